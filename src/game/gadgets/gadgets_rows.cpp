// The gadgets' rows of the tick: their timers, the hook's line, the pads and portals, the shield,
// the drone and the jetpack's fuel; and the held item's buttons, which the gadgets share with the
// energy weapons. The bodies the hook and the drone reach answer at once through the game
// (game/core/gadget_reach.h), and so does the weapon in hand (game/core/reach/held_weapon_reach.h);
// the muzzle and the boots in the pack are the others' views.
#include <span>

#include "game/core/player_pose.h"
#include "game/core/reach/held_weapon_reach.h"
#include "game/core/reach/strike_services.h"
#include "game/core/stage.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/gadgets_state.h"

namespace mf::game {
namespace {

void gadgets_stage(GadgetsState& gadgets, TickContext& tick) {
    const GadgetsTick in{tick.views.held_item, tick.input.use_held != 0, tick.views.boots_in_pack,
                         tick.views.energy_muzzle, tick.clock};
    advance_gadgets(gadgets, tick.player, tick.events, tick.world, in, tick.gadget_reach);
}

// The held item's buttons where no ride takes them, before the hands' actions. An energy weapon
// in a living hand fires on them (the jetpack's thrust off and the hook let go first); a gadget
// there acts on them, the weapon lowered and its aim the gadget's. Both then take the buttons.
// With anything else in hand, or no living hand, the weapon is lowered, the hook let go and the
// gadgets' effects end, and the buttons are left to the rest. The weapon is posed in the fist
// first whatever is in hand.
void held_buttons_stage(GadgetsState& gadgets, TickContext& tick) {
    if (!on_foot(tick.views, carried::ForTheButtons)) return;
    HeldWeaponReach& weapon = tick.held_weapon;
    FrameInput& input = tick.input;
    const Player& player = tick.player;
    const Slot held = tick.views.held_item;
    const bool alive = player.health > 0.0f && !player.paired_finish;
    const bool energy = held >= kFirstEnergy && held <= kLastEnergy;
    const bool gadget = held >= kFirstGadget && held <= kLastGadget;
    if (!alive || !(energy || gadget)) {
        weapon.pose_in_fist();
        weapon.lower();
        release_gadgets(gadgets, tick.events, held, hand_point(player));
        rest_gadgets(gadgets, tick.events, held, hand_point(player));
        return;
    }
    if (energy) {
        set_jetpack_thrust(gadgets, false);
        weapon.pose_in_fist();
        release_gadgets(gadgets, tick.events, held, hand_point(player));
        weapon.trigger({input.use_key != 0, input.use_held != 0, input.attack_held != 0});
    } else {
        weapon.pose_in_fist();
        weapon.lower();
        weapon.aim(input.attack_held && gadget_aims(held - kFirstGadget));
        const GadgetUse use{held,
                            input.use_key != 0,
                            input.use_held != 0,
                            input.attack_key != 0,
                            hand_point(player),
                            weapon.eye(),
                            look_direction(player),
                            weapon.muzzle(),
                            player.mode};
        use_held_gadget(gadgets, tick.player, tick.events, tick.world, tick.services.pack.contents(), use,
                        tick.gadget_reach);
    }
    input.use_key = input.use_held = input.attack_key = input.attack_held = input.place_key =
        input.mine_held = 0;
}

constexpr TickRow kGadgetsRows[] = {
    row<gadgets_stage>("advance_gadgets", "advance_energy"),
    row<held_buttons_stage>("held_buttons", "hunt_player", "actions"),
};

}  // namespace

extern constexpr std::span<const TickRow> gadgets_rows = kGadgetsRows;

}  // namespace mf::game
