#pragma once
// The columns a tree's footing fit reads, sampled once each and shared by every probe of the fit,
// and the lowest and highest ground under a disc.
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <utility>

#include "world/core/block.h"

namespace mf::world {

struct FootingGround {
    int32_t height = 0;
    Block surface = Block::Air;
};

// Cell (x, z) → its surface height and block; nothing is evicted while the fit runs.
using FootingColumns = absl::flat_hash_map<std::pair<int32_t, int32_t>, FootingGround>;

// The ground of cell (x, z), sampled and kept on the first ask.
FootingGround footing_ground(FootingColumns& columns, uint64_t seed, int32_t x, int32_t z);

struct HeightRange {
    int32_t min = INT32_MAX;
    int32_t max = INT32_MIN;
    bool low = false;  // some column lower than 4
};

// The range of the heights of the cells whose unit square comes within `radius` of (x, z); a cell
// holding the point is always in. No cell gives the empty range.
HeightRange disc_height_range(FootingColumns& columns, uint64_t seed, float x, float z, float radius);

}  // namespace mf::world
