#include "world/biomes/plant_spots.h"

#include <algorithm>

#include "base/hash.h"
#include "base/num.h"
#include "world/core/noise.h"

namespace mf::world {
namespace {

// Patches gather around points jittered inside cells of this many blocks.
constexpr int32_t kPatchCell = 18;
constexpr float kPatchThreshold = 0.55f;

}  // namespace

SurfacePatch surface_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t patch_hash, float coverage) {
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    // Broad cover with a finer octave, so patch edges wander.
    const float broad = value_noise(seed ^ 0x5ca1'ab1e, fx / 29.0f, fz / 29.0f);
    const float fine = value_noise(seed ^ 0x0ddb'a11e, fx / 7.0f, fz / 7.0f);
    // The patch hash moves single columns across the edge by up to ±0.04.
    const float fray = 0.08f * (base::unit_float(patch_hash) - 0.5f);
    const float cover = std::clamp(0.75f * broad + 0.25f * fine + coverage + fray, 0.0f, 1.0f);
    SurfacePatch out;
    out.coverage = cover;
    if (cover <= kPatchThreshold) return out;
    // The patch's kind comes from the cell its jittered position falls in.
    const float jx = 8.0f * value_noise(seed ^ 0x7a7c'4e01, fx / 11.0f, fz / 11.0f);
    const float jz = 8.0f * value_noise(seed ^ 0x7a7c'4e02, fx / 11.0f, fz / 11.0f);
    const int32_t cx = base::floor_to<int32_t>((fx + jx) / static_cast<float>(kPatchCell));
    const int32_t cz = base::floor_to<int32_t>((fz + jz) / static_cast<float>(kPatchCell));
    out.kind = static_cast<uint8_t>(1 + base::hash64(seed ^ 0x9a7c'be5d'0f1e'2d3cull, cx, cz) % 3);
    return out;
}

}  // namespace mf::world
