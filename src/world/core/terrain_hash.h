#pragma once
// Hash helpers of the terrain generators: the position multipliers, the SplitMix64 finaliser
// with and without a salt, the seeded cell hashes, and the 24-bit unit fractions taken from a
// hash.
#include <cmath>
#include <cstdint>

#include "base/hash.h"
#include "base/num.h"

namespace mf::world {

// Position multipliers for x, z and y.
constexpr uint64_t K1 = 0x517cc1b727220a95ull;
constexpr uint64_t K2 = 0x9e3779b97f4a7c15ull;
constexpr uint64_t K3 = 0xc4ceb9fe1a85ec53ull;

// A signed coordinate or cell index widened with its sign, ready to be multiplied.
constexpr uint64_t widen(int32_t v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

constexpr uint64_t mix(uint64_t v) {
    return base::splitmix64(v);
}

// The seeded hash of a two-coordinate cell with a salt, and of a three-coordinate one (y takes K3).
constexpr uint64_t hash2(uint64_t seed, int32_t a, int32_t b, uint64_t salt) {
    return mix(widen(a) * K1 ^ widen(b) * K2 ^ seed ^ salt);
}

constexpr uint64_t hash3(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t salt) {
    return mix(widen(x) * K1 ^ widen(y) * K3 ^ widen(z) * K2 ^ seed ^ salt);
}

// The finaliser with a salt XORed in after the first xor-shift.
constexpr uint64_t salted_mix(uint64_t v, uint64_t salt) {
    v ^= v >> 30;
    v ^= salt;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 27;
    v *= 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// The 24 bits of v starting at bit k, as a float in [0, 1).
constexpr float unit(uint64_t v, int k) {
    return static_cast<float>((v >> k) & 0xFFFFFFull) * 5.9604645e-8f;
}

using base::clamp01;
using base::rotated_unit_float;
using base::smooth01;
using base::unit_float;

// smooth01 of x's place from edge e0 to edge e1 (e1 may lie below e0).
inline float smoothstep(float e0, float e1, float x) {
    return smooth01((x - e0) / (e1 - e0));
}

// Nearest integer, halves away from zero, saturating, NaN giving 0.
inline int32_t round_to_i32(float v) {
    return base::saturating_cast<int32_t>(std::round(v));
}

}  // namespace mf::world
