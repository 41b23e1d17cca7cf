// The weapons' rows of the tick: the arrows' flight, the shots' and the energy weapons' stage.
// What they strike answers at once through the services the tick hands them, so a later arrow,
// pellet or bolt of the same stage flies past a body an earlier one killed.
#include <span>

#include "game/core/stage.h"
#include "game/core/reach/strike_services.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/shot_strikes.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

void archery_stage(WeaponsState& weapons, TickContext& tick) {
    advance_archery(weapons, tick.events, tick.player, tick.world, tick.services);
}

void guns_stage(WeaponsState& weapons, TickContext& tick) {
    const GunInHand in_hand = gun_in_hand(weapons, tick.player, tick.bearer);
    tick_shots(weapons, tick.events, tick.world, tick.player, tick.clock, in_hand, tick.services);
}

void energy_stage(WeaponsState& weapons, TickContext& tick) {
    advance_energy_stage(weapons, tick.events, tick.world, tick.clock, tick.views.held_item,
                         tick.services.creatures);
}

constexpr TickRow kWeaponsRows[] = {
    row<archery_stage>("advance_archery", "advance_corpses"),
    row<guns_stage>("advance_guns", "advance_throw"),
    row<energy_stage>("advance_energy", "advance_destruction"),
};

}  // namespace

extern constexpr std::span<const TickRow> weapons_rows = kWeaponsRows;

}  // namespace mf::game
