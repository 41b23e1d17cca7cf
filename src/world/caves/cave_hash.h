#pragma once
// The seeded hashes of the cave and Hell generators: two- and three-coordinate hashes with a
// salt, the uniform fractions read from a 64-bit hash, and (from the core) the key of a seed's
// grid cell.
#include <bit>
#include <cstdint>
#include <utility>

#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"

namespace mf::world {

constexpr uint64_t hash2(uint64_t seed, int32_t a, int32_t b, uint64_t salt) {
    return mix(widen(a) * K1 ^ widen(b) * K2 ^ seed ^ salt);
}

constexpr uint64_t hash3(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t salt) {
    return mix(widen(x) * K1 ^ widen(y) * K3 ^ widen(z) * K2 ^ seed ^ salt);
}

// The top 24 bits as a fraction in [0, 1).
constexpr float hash_unit(uint64_t h) {
    return static_cast<float>(h >> 40) * 5.9604645e-8f;
}

// The 24 bits from bit s as a fraction in [0, 1).
constexpr float hash_bits(uint64_t h, int s) {
    return static_cast<float>((h >> s) & 0xFFFFFFull) * 5.9604645e-8f;
}

// The top 24 bits of h rotated left by r, as a fraction in [0, 1).
constexpr float hash_rot(uint64_t h, int r) {
    return hash_unit(std::rotl(h, r));
}

}  // namespace mf::world
