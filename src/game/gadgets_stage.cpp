#include "game/gadgets_stage.h"

#include <algorithm>

#include "game/game.h"
#include "game/grapple.h"
#include "game/items/pack.h"
#include "game/records/slot.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {

void count_down(float& timer) {
    timer = std::max(0.0f, timer - kTick);
}

// The shield drains while up (and drops when empty) and refills when lowered, full in 10 s.
void charge_shield(HandsState& hands) {
    if (hands.shield_up) {
        hands.shield_charge -= 0.00025f;
        if (hands.shield_charge <= 0.0f) {
            hands.shield_charge = 0.0f;
            hands.shield_up = 0;
        }
        return;
    }
    hands.shield_charge = std::min(1.0f, hands.shield_charge + 0.0016666668f);
}

// Thrust burns 4 s of fuel from full in Normal mode; standing or flying refills it.
void fuel_jetpack(AvatarState& a) {
    if (a.jetpack_thrust) {
        if (a.mode == GameMode::Normal) {
            a.jetpack_fuel -= 0.004166667f;
            if (a.jetpack_fuel <= 0.0f) {
                a.jetpack_fuel = 0.0f;
                a.jetpack_thrust = 0;
            }
        }
        return;
    }
    if (a.grounded || a.flying) a.jetpack_fuel = std::min(1.0f, a.jetpack_fuel + 0.0055f);
}

}  // namespace

void advance_gadgets(Game& game, const world::World& world, bool use_held) {
    GadgetsState& g = game.gadgets;
    count_down(g.pad_cooldown);
    count_down(game.avatar.gadget_sound_timer);
    for (float& t : g.cooldowns)
        count_down(t);
    for (TeleportRing& ring : g.teleport_rings)
        ring.age += kTick;
    std::erase_if(g.teleport_rings, [](const TeleportRing& r) { return r.age >= 0.8f; });
    game.hands.shield_hit_flash = std::max(0.0f, game.hands.shield_hit_flash - kTick);

    if (game.avatar.boots_on && pack_count(pack_in_use(game), item::GravityBoots) == 0)
        game.avatar.boots_on = 0;

    advance_grapple(game, world, use_held && held_item(game) == item::GrappleHook);

    charge_shield(game.hands);
    fuel_jetpack(game.avatar);
    g.input_flag = 0;
}

}  // namespace mf::game
