#include "game/avatar/arms_reading.h"

#include "game/avatar/avatar.h"
#include "game/avatar/figure.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/gun_hold.h"
#include "models/player_pose.h"

namespace mf::game {

ArmsPoseInput arms_pose_input(const Game& game) {
    ArmsPoseInput in;
    const HandsState& h = game.hands;
    if (game.player.paired_finish) in.finish_weapon = static_cast<Slot>(game.player.paired_finish->weapon);
    const MeleeSwing& s = h.melee_swing;
    in.swing = figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time);
    in.held = held_item(game.items, game.player.mode);
    in.switch_time = game.items.held_swap_time;
    in.switch_from = game.items.held_from;
    in.switch_to = game.items.held_item;
    in.guard_weight = h.guard_weight;
    in.hand_action = h.hand_action;
    in.hand_action_time = h.hand_action_time;
    in.hurt_flinch = game.avatar.hurt_timer;
    in.fists_raised = h.fist_raise;
    if (h.punch_state != 2) in.punch = Punch{h.punch_index, h.punch_time};
    const models::ArmsState arms = figure_arms_state(game, shown_item(in).item);
    in.stowed = models::arms_occupied(arms);
    WeaponPoseInput& w = in.weapons;
    w.aim = model_view_direction(game.player);
    w.clock = game.clock;
    const WeaponsState& ws = game.weapons;
    const ArsenalWeapon* bow = arsenal_weapon(in.held);
    w.bow_held = in.held == item::Bow || (bow && bow->rig == Rig::Bow);
    w.bow_drawing = ws.bow_drawing != 0;
    w.bow_hold_time = ws.bow_hold_time;
    w.bow_released = ws.bow_release != 0;
    w.bow_release_time = ws.bow_release_time;
    w.bow_release_draw = ws.bow_release_draw;
    w.bow_up = ws.bow_up;
    w.bow_draw = ws.bow_draw;
    const Slot e = in.held;
    w.energy_served =
        is_tool_or_weapon(e) &&
        ((e >= kFirstEnergy && e <= kLastEnergy) || e == item::GrappleHook || e == item::Teleporter ||
         e == item::Scanner || e == item::MagnetGun || e == item::PortalGun);
    w.energy_hold = ws.energy_raise;
    w.energy_kick = ws.energy_kick;
    const auto spear_like = [](Slot item) {
        if (item == item::Spear) return true;
        const ArsenalWeapon* a = arsenal_weapon(item);
        return a && a->rig == Rig::Spear;
    };
    w.spear_held = spear_like(in.held);
    w.swing_spear = in.swing && spear_like(static_cast<Slot>(in.swing->item));
    w.throw_item = h.throw_item;
    w.throw_time = h.throw_time;
    w.throw_released = h.throw_released != 0;
    if (h.throw_item >= 0) {
        const auto thrown = static_cast<Slot>(h.throw_item);
        const ArsenalWeapon* a = arsenal_weapon(thrown);
        w.throw_spear = thrown == item::Spear || (a && a->point_first);
    }
    in.two_hand_weight = two_hand_hold_weight(in);
    const GunSpec* gun = gun_spec(in.held);
    if (gun && !in.stowed && !game.player.paired_finish && game.player.health > 0.0f && !in.swing) {
        const glm::mat4 body = models::body_frame(player_motion_of(game.player, game.avatar, game.clock),
                                                  posture_state_of(game.avatar, game.clock));
        const GunCarry carry{
            in.held,   game.hands.gun_aim, game.avatar.speed, game.avatar.gait_phase, game.avatar.gait_weight,
            game.clock};
        const glm::mat4 hand = hand_pose(game.weapons.gun, game.player, carry, *gun, body);
        in.gun = GunHoldInput{
            hand,
            support_hand_target(game.weapons.gun, *gun, hand, gun_aim_frame(game.player, body), false, body),
            hold_twist(*gun), game.clock};
    }
    return in;
}

}  // namespace mf::game
