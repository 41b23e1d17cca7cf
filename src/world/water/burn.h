#pragma once
// How each block kind burns, shared by the fire code and the lava rules of the fluids.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

inline constexpr uint8_t kDoesNotBurn = 255;

struct BurnProfile {
    float burn_seconds = 0.0f;
    uint8_t residue = kDoesNotBurn;  // the Block left when the fire is out
    float spread_chance = 0.0f;
};

BurnProfile burn_profile(Block block);

// Blocks lava sets alight around itself.
bool lava_ignites(Block block);
// Small blocks lava burns away.
bool lava_burns_away(Block block);

}  // namespace mf::world
