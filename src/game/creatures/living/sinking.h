#pragma once
// Creatures caught in quicksand.
#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

// Creatures standing in quicksand sink at a rate of their size, gone in 22 s, and drown when 92 %
// of them is under; fliers and swimmers never sink.
void sink_beasts(CreaturesState& creatures, Events& events, const world::World& world);

}  // namespace mf::game
