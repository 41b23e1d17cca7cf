#pragma once
// Seeded hashing shared by every generator and cache key.
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

namespace mf::base {

// The splitmix64 finaliser (all three steps).
constexpr uint64_t splitmix64(uint64_t v) {
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// A 32-bit integer finaliser (two multiply rounds): the pictures' generators pick colours and
// specks with it.
constexpr uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// The pre-image of the lattice hashes: signed coordinates widened to 64 bits, mixed with the
// seed (which callers XOR with a per-feature salt).
constexpr uint64_t lattice_key(uint64_t seed, int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<int64_t>(x)) * 0x517CC1B727220A95ull) ^
           (static_cast<uint64_t>(static_cast<int64_t>(z)) * 0x9E3779B97F4A7C15ull) ^ seed;
}

// splitmix64 of the lattice key: the full 64 bits.
constexpr uint64_t hash64(uint64_t seed, int32_t x, int32_t z) {
    return splitmix64(lattice_key(seed, x, z));
}

// A uniform float in [0, 1) from the top 24 bits of a 64-bit hash.
constexpr float unit_float(uint64_t h) {
    return static_cast<float>(h >> 40) * 5.9604645e-8f;
}

// The same of h rotated left by r: one hash gives several fractions, one a rotation.
constexpr float rotated_unit_float(uint64_t h, int r) {
    return unit_float(std::rotl(h, r));
}

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

constexpr uint64_t fnv1a64(std::string_view bytes, uint64_t h = kFnvOffset) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

inline uint64_t fnv1a64(std::span<const std::byte> bytes, uint64_t h = kFnvOffset) {
    for (std::byte b : bytes) {
        h ^= static_cast<uint8_t>(b);
        h *= kFnvPrime;
    }
    return h;
}

}  // namespace mf::base
