#pragma once
// Stand-in for the plant spots of the ground cover until the flora system lands: a plant on
// every free cell over grass, a patch plant (tall) where the patch test says so, with seeded
// environment values. It sees no cover, so no spot is covered.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/water/column.h"

namespace mf::world {

struct PlantSpot {
    uint8_t kind = 2;          // 0 single (low) plant, 1 patch plant (tall), 2 none
    float tall_height = 0.0f;  // a patch plant's size
    uint64_t hash = 0;
    float a = 0.0f;
    float b = 0.0f;
    float base_height = 0.0f;
    uint8_t shore = 0;
    uint8_t shade = 0;
};

// The spot of a cell from the block below it, the cell itself and the block above it; `columns`
// gives the finished terrain columns.
PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, Block ground, Block here, Block above,
                           GroundSampler columns);
// The ground-cover patch (0..3) of a column.
uint8_t surface_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash);

}  // namespace mf::world
