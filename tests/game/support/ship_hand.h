#pragma once
// What the hand brings to the ships and boats in a whole game, gathered as the hands' use and
// strike gather it: the look, the block the aim rests on, the item in hand, and a vehicle's seat or
// a craft's controls holding the player.
#include "game/actions/aim.h"
#include "game/avatar/avatar.h"
#include "game/core/sight/aim.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/ships/aboard/ship_hands.h"
#include "world/stream/world.h"

namespace mf::game::testing {

inline ShipHand ship_hand_of(const Game& g, const world::World& w) {
    return {view_ray(g.player, w), aimed_block_distance(g.aim), held_item(g.items, g.player.mode),
            !on_foot(g, carried::Seat | carried::Craft)};
}

}  // namespace mf::game::testing
