#pragma once
// The block edits the crafts leave in the world. They wait until the world has worked out, off the
// main thread, the generated blocks of the cells they touch, then reach the world under a time
// budget so that a large batch spreads over several ticks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CraftEdit {
    world::BlockPos cell;
    world::Block block = world::Block::Air;
};

struct CraftEdits {
    std::vector<CraftEdit> now;      // written at the stage's start, in order
    std::vector<CraftEdit> waiting;  // oldest first
    uint64_t hinted = 0;             // how many at the front were sent for hints
};

using EditClock = std::function<std::chrono::steady_clock::time_point()>;

// The "apply_craft_edits" stage: writes the edits of `now` (leaving it empty), sends the edits not yet hinted
// to the world's hint thread, and once no hint job is pending writes edits from the front, checking the clock
// before every 64th and stopping once 1.5 ms have passed. The hints are forgotten when every edit is written.
void apply_craft_edits(CraftEdits& edits, world::World& world, const EditClock& clock = {});

}  // namespace mf::game
