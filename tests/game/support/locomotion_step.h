#pragma once
// The player's movement step alone on a game, without the rest of the tick (which is slow to run):
// the body's hurt and fall as the game answers them, and a respawn handed on at once.
#include "game/actions/hands.h"
#include "game/avatar/condition/body_harm.h"
#include "game/avatar/motion/locomotion.h"
#include "game/core/input.h"
#include "game/gadgets/gadget_actions.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "world/stream/world.h"

namespace mf::game::testing {

inline void locomotion_step(Game& g, const world::World& w, const FrameInput& input) {
    const BodyHarm harm{[&g](float damage, glm::vec3 direction) { hurt_player(g, damage, direction); },
                        [&g](float dir_x, float dir_z) { begin_player_fall(g, dir_x, dir_z); },
                        [&g, &w] { respawn_game(g, w); }};
    player_locomotion_step(g.player, g.avatar, g.trip, g.effects, g.events, g.clock, hands_reading(g.hands),
                           worn_gadgets(g.gadgets), g.items.held_item, harm, w, input);
}

}  // namespace mf::game::testing
