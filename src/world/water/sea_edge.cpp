#include "world/water/sea_edge.h"

#include <algorithm>
#include <cstdlib>

#include "world/core/terrain_hash.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr int32_t kSinkFrom = 7433;
constexpr int32_t kFlatBeyond = 7832;
constexpr int32_t kEdgeFloor = -27;

// Loose and open blocks stay on the sinking floor; any other ground becomes Sand.
bool keeps_surface(Block b) {
    return !is_solid(b) || b == Block::Sand || b == Block::Gravel || b == Block::Clay;
}

}  // namespace

int32_t fold_to_window(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18;
}

void world_edge_falloff(int32_t x, int32_t z, Column& c) {
    const int32_t d = std::max(std::abs(fold_to_window(x)), std::abs(fold_to_window(z)));
    if (d < kSinkFrom) return;
    if (d > kFlatBeyond) {
        c.height = kEdgeFloor;
        c.soil_depth = 0;
        c.water_level = kSeaLevel;
        c.has_water = true;
        c.biome.kind = BiomeKind::Ocean;
        c.surface = Block::Sand;
        c.gap = {};
        c.terrain_class = 0;
        c.strata_offset = 0;
        return;
    }
    const float t = clamp01(static_cast<float>(8192 - d - 360) / 400.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    const int32_t target = round_to_i32((static_cast<float>(std::min(c.height, -3)) + 27.0f) * s - 27.0f);
    if (!(s < 1.0f) && c.height <= target) return;
    c.height = target;
    c.water_level = kSeaLevel;
    c.has_water = true;
    c.gap.present = false;
    c.terrain_class = 0;
    c.biome.kind = BiomeKind::Ocean;
    if (!keeps_surface(c.surface)) c.surface = Block::Sand;
}

}  // namespace mf::world
