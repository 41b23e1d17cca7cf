#pragma once
// The floor below the lowest stored level: endless Stone under y = -59, except void columns
// (past a map limit, in an abyss core, everywhere on The Belt) and floor cells the player has
// opened on Islands and Biomes worlds with the Hell option on.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct ExtremeFeature;

// The floor is the lowest level.
inline constexpr int32_t kFloorY = kMinY;

// The block at a position below y = -59 (inside the horizontal limits).
Block floor_block(const World& world, const BlockPos& pos);

bool column_is_void(uint64_t seed, int32_t x, int32_t z);
// Whether column (x, z) lies in the void core of an abyss feature (the noisy rim around its
// centre).
bool abyss_core_contains(uint64_t seed, const ExtremeFeature& feature, int32_t x, int32_t z);

// Whether the floor cell (x, -60, z) holds an edit of Air on an Islands or Biomes world.
bool floor_cell_is_open(const World& world, int32_t x, int32_t z);

// Opens the floor cell of pos's column when pos lies below y = -59; true when it did.
bool open_floor_cell(World& world, const BlockPos& pos);

}  // namespace mf::world
