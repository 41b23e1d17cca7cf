#pragma once
// Breaking a list of cells with an energy budget: the shared core of blasts and rams. Cells are
// paid for in the caller's order; what the budget cannot break it wears down, and the wear stays
// in the damage map for the next blow.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

class SimWorld;

inline constexpr std::size_t kMaxDamageEntries = 4096;

struct BlockBreakEntry {
    int32_t x = 0, y = 0, z = 0;
    bool counted = false;  // the caller wants it in `held` and `counted`
};

struct BrokenBlock {
    int32_t x = 0, y = 0, z = 0;
    Block block = Block::Air;  // what the cell held
};

// Damage worn into blocks that were hit but not broken; emptied when it would exceed 4096 cells.
using BlockDamageMap = absl::flat_hash_map<BlockPos, float>;

struct BlockBreakReport {
    std::vector<BrokenBlock> broken;
    uint64_t held = 0;     // counted cells that stayed solid, or met the world floor
    uint64_t counted = 0;  // counted cells seen
    float spent = 0.0f;
    bool hard_stop = false;  // an unbreakable block or the world floor was met
};

// Spends `budget` on the cells in order, shielding from `origin`; wakes the fluids around every
// broken cell. An infinite budget or an empty list does nothing.
BlockBreakReport break_block_list(SimWorld& world, const std::vector<BlockBreakEntry>& entries,
                                  std::array<float, 3> origin, float budget, BlockDamageMap& damage);

}  // namespace mf::world
