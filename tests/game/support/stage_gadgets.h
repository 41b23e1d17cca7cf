#pragma once
// What the gadgets reach on a test's game, answered as the tick answers a stage's.
#include "game/core/input.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/stage.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"

namespace mf::game::testing {

struct StageGadgets {
    FrameInput input;
    StageContext stage;
    StageGadgets(Game& g, world::World& w) : stage(g, w, input) {}
    GadgetReach& reach() { return stage.tick().gadget_reach; }
};

}  // namespace mf::game::testing
