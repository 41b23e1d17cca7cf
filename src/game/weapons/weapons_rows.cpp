// The weapons' rows of the tick: the arrows' flight and the shots'. What they strike answers at
// once through the services the tick hands them, so a later arrow or pellet of the same stage
// flies past a body an earlier one killed.
#include <span>

#include "game/core/stage.h"
#include "game/core/strike_services.h"
#include "game/weapons/arrows.h"
#include "game/weapons/shot_strikes.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

void archery_stage(WeaponsState& weapons, TickContext& tick) {
    advance_archery(weapons, tick.events, tick.player, tick.world, tick.services);
}

void guns_stage(WeaponsState& weapons, TickContext& tick) {
    const GunInHand in_hand = tick.services.aftermath.gun_in_hand();
    tick_shots(weapons, tick.events, tick.world, tick.player, tick.clock, in_hand, tick.services);
}

constexpr TickRow kWeaponsRows[] = {
    row<archery_stage>("advance_archery", "advance_corpses"),
    row<guns_stage>("advance_guns", "advance_throw"),
};

}  // namespace

extern constexpr std::span<const TickRow> weapons_rows = kWeaponsRows;

}  // namespace mf::game
