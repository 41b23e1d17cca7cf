#pragma once
// The hands' work on a test's game, its reaches answered as the tick answers a stage's, for the
// hands' steps taken one at a time.
#include "game/actions/blows/finish.h"
#include "game/actions/hand_actions.h"
#include "game/core/input.h"
#include "game/core/reach/hand_reaches.h"
#include "game/core/reach/kill_reach.h"
#include "game/core/reach/player_defence.h"
#include "game/core/stage.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"

namespace mf::game::testing {

struct StageHands {
    FrameInput input;
    StageContext stage;
    HandWork hands;
    StageHands(Game& g, world::World& w) : stage(g, w, input), hands(hand_work(g.hands, stage.tick())) {}
    const HandWork& work() const { return hands; }
    // Where the stage rewards a kill, and the player's side of the creatures' blows.
    KillReach& kills() { return stage.tick().hand_reaches.kills; }
    PlayerDefence& defence() { return stage.tick().defence; }
    // One tick of the paired finish under way, and its end at once.
    void finish_step() {
        const HandReaches& r = stage.tick().hand_reaches;
        paired_finish_step(hands.hands, hands.player, hands.events, r.effects, r.body, r.beasts, r.kills,
                           hands.world);
    }
    void end_finish() {
        const HandReaches& r = stage.tick().hand_reaches;
        end_paired_finish(hands.hands, hands.player, r.effects, r.beasts, r.kills);
    }
};

}  // namespace mf::game::testing
