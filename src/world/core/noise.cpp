#include "world/core/noise.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

constexpr float kUnit24 = 5.9604645e-8f;  // 2^-24

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

int32_t wrapping_inc(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

}  // namespace

uint32_t lattice_hash(uint64_t seed, int32_t x, int32_t z) {
    uint64_t v = base::lattice_key(seed, x, z);
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    // The finaliser's last step does not touch the top 24 bits.
    return static_cast<uint32_t>(v >> 40);
}

float lattice_unit(uint64_t seed, int32_t x, int32_t z) {
    return static_cast<float>(lattice_hash(seed, x, z)) * kUnit24;
}

namespace {

// The smoothstep interpolation of value_noise between the lattice values of cell (ix, iz).
[[gnu::always_inline]] inline float interpolate(float x, float z, int32_t ix, int32_t iz,
                                                const float (&v)[4]) {
    const float tx = std::clamp(x - static_cast<float>(ix), 0.0f, 1.0f);
    const float tz = std::clamp(z - static_cast<float>(iz), 0.0f, 1.0f);
    const float sx = smooth(tx);
    const float sz = smooth(tz);
    const float a0 = v[0] + sx * (v[1] - v[0]);
    const float a1 = v[2] + sx * (v[3] - v[2]);
    return a0 + sz * (a1 - a0);
}

// The values at (ix, iz), (ix + 1, iz), (ix, iz + 1) and (ix + 1, iz + 1).
void lattice_corners(uint64_t seed, int32_t ix, int32_t iz, float (&v)[4]) {
    const int32_t ix1 = wrapping_inc(ix);
    const int32_t iz1 = wrapping_inc(iz);
    v[0] = lattice_unit(seed, ix, iz);
    v[1] = lattice_unit(seed, ix1, iz);
    v[2] = lattice_unit(seed, ix, iz1);
    v[3] = lattice_unit(seed, ix1, iz1);
}

}  // namespace

float value_noise(uint64_t seed, float x, float z) {
    const int32_t ix = base::floor_to<int32_t>(x);
    const int32_t iz = base::floor_to<int32_t>(z);
    float v[4];
    lattice_corners(seed, ix, iz, v);
    return interpolate(x, z, ix, iz, v);
}

float ValueNoiseCell::sample(uint64_t seed, float x, float z) {
    const int32_t ix = base::floor_to<int32_t>(x);
    const int32_t iz = base::floor_to<int32_t>(z);
    if (!valid_ || ix != ix_ || iz != iz_ || seed != seed_) {
        lattice_corners(seed, ix, iz, v_);
        seed_ = seed;
        ix_ = ix;
        iz_ = iz;
        valid_ = true;
    }
    return interpolate(x, z, ix, iz, v_);
}

float blend_noise_mask(uint64_t seed, float x, float z, float edge, float height) {
    const float fl = value_noise(seed ^ 0xB0D30010ull, x / 17.0f, z / 17.0f);
    const float ma = value_noise(seed ^ 0xB0D30011ull, x / 21.0f, z / 21.0f);
    const float mb = value_noise(seed ^ 0xB0D30012ull, x / 6.0f, z / 6.0f);
    const float m = 0.3f * mb + 0.7f * ma;
    const float base = height + smoothstep(0.0f, 0.3f, edge) * ((-4.0f * fl - 1.0f) - height);
    const float w = (1.0f - smoothstep(0.8f, 0.97f, edge)) *
                    (smoothstep(0.06f, 0.25f, edge) * smoothstep(0.64f, 0.78f, m));
    const float pa = value_noise(seed ^ 0xB0D30013ull, x / 31.0f, z / 31.0f);
    const float pb = value_noise(seed ^ 0xB0D30014ull, x * 0.25f, z * 0.25f);
    const float peak = 3.0f * pb + (13.0f * pa + 8.0f);
    return base + w * std::max(0.0f, peak - base);
}

}  // namespace mf::world
