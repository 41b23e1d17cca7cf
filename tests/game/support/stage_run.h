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
            Claim claim = Claim::None;
            const Flow flow = run_stage(stage, g, w, input, claim);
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

// The player's stages from the ride to the hunt of a held player, as the tick runs them: a stage
// that claims the player passes over the walk's, and a flow other than the next stage stops them.
// Gives where the tick would go after them.
inline Flow run_player_stages_on(Game& g, world::World& w, FrameInput& input) {
    Claim claim = Claim::None;
    bool within = false;
    for (const Stage& stage : tick_stages()) {
        within = within || stage.row.mark == "ride_vehicle";
        if (!within) continue;
        if (runs_under(stage.row, claim)) {
            const Flow flow = run_stage(stage, g, w, input, claim);
            hand_notices(g, w);
            if (flow != Flow::Next) return flow;
        }
        if (stage.row.mark == "hunt_held_player") return Flow::Next;
    }
    ADD_FAILURE() << "no player stages";
    return Flow::Next;
}

inline Flow run_player_stages(Game& g, world::World& w, FrameInput input = {}) {
    return run_player_stages_on(g, w, input);
}

}  // namespace mf::game::testing
