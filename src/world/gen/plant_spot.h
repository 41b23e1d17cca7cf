#pragma once
// Whether a small flower may stand on a block cell, and with which look: the ground and the
// headroom it needs, clear of tree trunks, ground props and flora props, thinned on Podzol and
// on the shore.
#include <cstdint>
#include <functional>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct PlantSpot {
    uint32_t kind = 2;  // 0 plain flower, 1 patch flower, 2 no plant
    float size = 0.0f;  // 0 when the cell above is not Air
    uint64_t hash = 0;
    float bloom = 0.0f;
    float spread = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the flower inside the cell
    float tint = 0.0f;
    bool shore = false;   // on Sand, Gravel or Mud
    bool shaded = false;  // leaves above or a tree canopy over the cell
};

// The block at a cell, as the world holds it now.
using PlantBlocks = std::function<Block(const BlockPos&)>;

PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, const PlantBlocks& blocks);

}  // namespace mf::world
