#pragma once
// Structure pieces: the building pad (a levelled floor), the rotated box, and the two
// procedural buildings made from them, the tower and the house. Every piece writes through a
// block sink only, so one placing path fills a chunk, answers a one-voxel probe, counts building
// blocks and raises far-voxel columns alike.
#include <cstdint>
#include <utility>

#include "world/core/block.h"

namespace mf::world {

struct BlockSink;

// How a piece is put into the world: local (lx, lz) turns about the origin by the rotation's two
// low bits (0: (x+lx, z+lz), 1: (x−lz, z+lx), 2: (x−lx, z−lz), 3: (x+lz, z−lx)); local level
// ly lands on floor_y + ly.
struct Placement {
    BlockSink* sink = nullptr;
    uint64_t rotation = 0;
    int32_t origin_x = 0;
    int32_t floor_y = 0;
    int32_t origin_z = 0;

    std::pair<int32_t, int32_t> world_column(int32_t lx, int32_t lz) const;
    // One block at a local cell, dropped outside the sink's box.
    void put(int32_t lx, int32_t ly, int32_t lz, Block block) const;
};

struct LocalCell {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// Levels the inclusive local rectangle x0..x1 × z0..z1: Brick down to the ground where it is
// lower, the floor block at floor_y − 1, Air where the ground rises above the floor.
void for_each_column_in_rect(const Placement& placement, uint64_t seed, int32_t x0, int32_t z0, int32_t x1,
                             int32_t z1, Block floor_block);

// Fills the box between two local corners (any order), clipped to the sink's box.
void rotate_footprint(const Placement& placement, LocalCell a, LocalCell b, Block block);

// A 7 × 7 tower of `height` wall levels (at least 3) centred on local (cx, cz), its door on the
// side cz + 3·door_side; `gate` adds two pillars.
void build_tower(uint64_t seed, const Placement& placement, int32_t cx, int32_t cz, uint32_t height,
                 int32_t door_side, bool gate);

// A timber-framed house centred on world column (x, z) with its floor level y; `large` adds an
// annex instead of a woodshed; roof variant 0 is Tiles, 1 DarkStone.
void build_house(uint64_t seed, BlockSink& sink, int32_t x, int32_t y, int32_t z, uint64_t rotation,
                 bool large, uint8_t roof_variant);

}  // namespace mf::world
