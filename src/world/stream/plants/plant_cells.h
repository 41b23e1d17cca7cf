#pragma once
// The world's wild plants as the player meets them: whether a cell shows a plant, the map of cut
// and tilled plant cells that never show one again, and where saplings may be planted.
#include <cstdint>

#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct PlantAtCell {
    uint8_t kind = 2;  // 0 low plant, 1 tall plant (two cells high), 2 none
    float height = 0.0f;
};

PlantAtCell plant_cell_ok(const World& world, const BlockPos& cell);
// Records a cut plant; false (nothing recorded) when no plant stands there.
bool add_plant_cell(World& world, const BlockPos& cell);
// The ground-cover patch kind of a plant cell: 0, 1 or 2.
uint8_t plant_patch_kind(const World& world, const BlockPos& cell);

// 0.25 under cover (a solid block within 24 above), 0.55 in a tree's shade, else 1.0.
float sapling_light_at(const World& world, const BlockPos& cell);
// Plants a sapling when the ground, the space, the trees and the other saplings allow it.
bool plant_sapling_at(World& world, const BlockPos& cell);

}  // namespace mf::world
