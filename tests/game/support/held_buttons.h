#pragma once
// The held item's buttons for one tick as the gadgets' stage hands them to the energy weapons and
// the gadgets: the use button pressed and held, the attack button held (an energy weapon's aim).
#include "game/core/input.h"
#include "game/game.h"
#include "stage_run.h"
#include "world/stream/world.h"

namespace mf::game::testing {

inline void press_held_item(Game& g, world::World& w, bool use_pressed, bool use_held, bool attack_held) {
    FrameInput in;
    in.use_key = use_pressed ? 1 : 0;
    in.use_held = use_held ? 1 : 0;
    in.attack_held = attack_held ? 1 : 0;
    testing::run_tick_stage_on(g, w, "held_buttons", in);
}

}  // namespace mf::game::testing
