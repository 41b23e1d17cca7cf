#pragma once
// The "/gun" request on a test's game as the chat gives it: the weapons fill the pack in use, and
// a gun given goes into the selected bar slot.
#include "game/game.h"
#include "game/items/pack.h"
#include "game/weapons/guns/guns.h"

namespace mf::game::testing {

inline GunGiven request_gun(Game& g, Slot item) {
    const GunGiven given = give_gun(pack_in_use(g.items, g.player.mode), g.player.mode, item);
    if (!given.refused) set_bar_slot(g.items, g.player, item, g.items.selected);
    return given;
}

}  // namespace mf::game::testing
