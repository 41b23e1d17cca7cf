#pragma once
// Stand-in for the plant spots of the ground cover until the flora system lands: a low plant on
// every free cell over grass, with seeded environment values.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct PlantSpot {
    uint8_t kind = 2;  // 0 low plant, 1 tall plant, 2 none
    float tall_height = 0.0f;
    uint64_t hash = 0;
    float a = 0.0f;
    float b = 0.0f;
    float base_height = 0.0f;
    uint8_t shore = 0;
    uint8_t shade = 0;
};

// The spot of a cell from the block below it and the cell itself.
PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, Block ground, Block here);
// The ground-cover patch (0..3) of a column.
uint8_t surface_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash);

}  // namespace mf::world
