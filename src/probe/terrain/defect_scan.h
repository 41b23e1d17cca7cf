#pragma once
// The defect scan: one square region of freshly generated chunks (no edits) copied into a block
// volume and searched for faults a player would see: seams that disagree, floating pieces, water
// standing in walls or over air, one-block pits and spikes, steps at chunk borders and small holes
// into caves. The result is a JSON object of counts with a few examples per kind.
#include <cstdint>
#include <span>
#include <vector>

#include "base/json.h"
#include "world/core/block.h"

namespace mf::probe {

// Solid and neither Leaves nor GoldLeaves: what holds a piece up.
bool is_support_block(world::Block b);

// A group of opened columns (the ground's top two blocks missing) joined side by side: its first
// column in row order (dz, then dx), its size, and whether the ground stands at full height all
// around it (no unopened neighbour in the grid lower than the member's terrain height − 1).
struct OpeningGroup {
    int32_t dx = 0;
    int32_t dz = 0;
    uint64_t size = 0;
    bool enclosed = true;
};
// The groups of a side × side grid in row order; `opened`, the height map `hm` and each column's
// terrain height − 1 `ground_top` are indexed dx + side · dz.
std::vector<OpeningGroup> group_openings(int32_t side, std::span<const uint8_t> opened,
                                         std::span<const int32_t> hm, std::span<const int32_t> ground_top);

// Scans the n × n chunks from (cx0, cz0) of the seed (n ≥ 1), on the calling thread. The seed's
// world kind must already be registered.
base::json::Value scan_world_defects(uint64_t seed, int32_t cx0, int32_t cz0, int32_t n);

}  // namespace mf::probe
