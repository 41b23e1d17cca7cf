#include "world/trees/tree_models.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/num.h"
#include "base/switches.h"
#include "world/biomes/biome.h"
#include "world/biomes/ext_biomes.h"
#include "world/core/noise.h"
#include "world/gen/block_sinks.h"
#include "world/gen/tree_fill.h"
#include "world/seeds/world_kind.h"
#include "world/trees/tree_layout.h"

namespace mf::world {
namespace {

bool deep_forest_biome(uint8_t kind) {
    switch (static_cast<BiomeKind>(kind)) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
        case BiomeKind::Jungle:
        case BiomeKind::BirchGrove:
            return true;
        default:
            return false;
    }
}

Block probe_fill(uint64_t seed, uint8_t forest, Block start, const BlockPos& pos, bool near_settlements) {
    Block answer = start;
    BlockSink sink = BlockSink::for_probe(answer, pos);
    if (near_settlements) sink = sink.near_settlements(seed);
    fill_trees(seed, static_cast<ForestGenerator>(forest), sink);
    return answer;
}

}  // namespace

bool deep_forest_enabled() {
    static const bool enabled = !base::switch_is(base::Switch::DeepForest, "0");
    return enabled;
}

float tree_spot_weight(uint64_t seed, float x, float z, uint8_t biome_kind, uint8_t biome_payload) {
    // Extended biomes are scaled by their record's tree cover.
    float scale = 1.0f;
    if (static_cast<BiomeKind>(biome_kind) == BiomeKind::Ext) {
        scale = extended_biome(biome_payload).tree_cover;
    } else if (!deep_forest_biome(biome_kind)) {
        return 0.0f;
    }
    return scale * value_noise(seed ^ 0xdf0e57ull, x / 37.0f, z / 37.0f);
}

bool clear_of_trees(uint64_t seed, float x, float z, float reach) {
    const int32_t cx = base::floor_div(base::floor_to<int32_t>(x), kTreeCellSide);
    const int32_t cz = base::floor_div(base::floor_to<int32_t>(z), kTreeCellSide);
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (const TreeInstance& t : tree_tile_layout(seed, cx + dx, cz + dz))
                if (std::hypot(t.x - x, t.z - z) < t.scale + reach + 0.35f) return false;
    return true;
}

void model_tree_block_at(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos) {
    slot = probe_fill(seed, forest, slot, pos, false);
}

void model_tree_block_near_settlements(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos) {
    slot = probe_fill(seed, forest, slot, pos, true);
}

}  // namespace mf::world
