#pragma once
// Building pads: levels the ground under one settlement piece — a Brick foundation where the
// terrain is too low, one course of the floor block, and open air where the terrain rises
// above the floor.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

struct BlockSink;

struct PadPlacement {
    BlockSink* sink = nullptr;
    uint32_t rotation = 0;  // quarter turns in the two low bits
    int32_t origin_x = 0;   // world x of the piece's local origin
    int32_t level = 0;      // first y above the floor; the floor course lies at level − 1
    int32_t origin_z = 0;   // world z of the piece's local origin
};

// Levels the inclusive local rectangle lx0..lx1 × lz0..lz1, turned by the placement's rotation.
void lay_building_pad(const PadPlacement& placement, uint64_t seed, int32_t lx0, int32_t lz0, int32_t lx1,
                      int32_t lz1, Block floor);

}  // namespace mf::world
