#pragma once
// The hashes of the cave and Hell generators: the uniform fractions read from a 64-bit hash, and
// (from the core) the seeded cell hashes and the key of a seed's grid cell.
#include <bit>
#include <cstdint>
#include <utility>

#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"

namespace mf::world {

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
