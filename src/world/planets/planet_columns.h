#pragma once
// The column record of a planet world, as the planet terrain gives it to the column generator:
// the sea (its fluid and the level it fills below), the ground height (first open level), the top
// block, the three below it, the rock under them, and whether the ground is steep (`flag`).
#include <cstdint>
#include <optional>

#include "world/core/block.h"

namespace mf::world {

struct PlanetColumn {
    std::optional<Block> fluid;  // Water, Lava or none
    int32_t fluid_level = 0;
    int32_t ground_height = 0;  // first y above the ground
    Block surface = Block::Air;
    Block subsurface = Block::Air;
    Block deep = Block::Air;
    bool flag = false;
};

PlanetColumn planet_surface_blocks(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
