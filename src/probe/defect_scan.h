#pragma once
// The defect scan: one square region of freshly generated chunks (no edits) copied into a block
// volume and searched for faults a player would see: seams that disagree, floating pieces, water
// standing in walls or over air, one-block pits and spikes, steps at chunk borders and small holes
// into caves. The result is a JSON object of counts with a few examples per kind.
#include <cstdint>

#include "base/json.h"
#include "world/core/block.h"

namespace mf::probe {

// Solid and neither Leaves nor GoldLeaves: what holds a piece up.
bool is_support_block(world::Block b);

// Scans the n × n chunks from (cx0, cz0) of the seed (n ≥ 1), on the calling thread. The seed's
// world kind must already be registered.
base::json::Value scan_world_defects(uint64_t seed, int32_t cx0, int32_t cz0, int32_t n);

}  // namespace mf::probe
