#pragma once
// Runs one stage of the game's tick by the mark that closes it, so a test can watch what that
// stage alone does to the game; the notices it posted are handed on as the tick hands them. Gives
// where the tick would go next.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "game/core/input.h"
#include "game/game.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"

namespace mf::game::testing {

// On the caller's input, which is left as the stages after this one would get it.
inline Flow run_tick_stage_on(Game& g, world::World& w, std::string_view mark, FrameInput& input) {
    for (const Stage& stage : tick_stages())
        if (stage.row.mark == mark && stage.row.step) {
            const Flow flow = run_stage(stage, g, w, input);
            hand_notices(g, w);
            return flow;
        }
    ADD_FAILURE() << "no stage " << mark;
    return Flow::Next;
}

// On a copy of the input.
inline Flow run_tick_stage(Game& g, world::World& w, std::string_view mark, FrameInput input = {}) {
    return run_tick_stage_on(g, w, mark, input);
}

}  // namespace mf::game::testing
