// The weapons' glue: the weapons' steps read and move other systems (the hands' aim and swing,
// the avatar's body, the pack in use, the creatures and beasts a shot, an arrow or a blow strikes,
// the player an explosion hurts). Their logic is in game/weapons with narrow parameters; these
// functions gather the arguments from the Game, hand the creatures' strike service through which
// the steps strike, call, and apply what comes back, in the order the steps always ran. A melee
// blow's strike is the creatures' own; the paired finish it may open stops the player and the
// hands here. The weapons' rows of the tick are their own (game/weapons/weapons_rows.cpp).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "game/actions/aim.h"
#include "game/actions/blows/finish_open.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/view/view.h"
#include "game/commands/blast_commands.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/hand_strikes.h"
#include "game/destruction/turns.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/held_kinds.h"
#include "game/records/melee_strikes.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/ships.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/tick_rows.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_hud.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/energy/energy_trigger.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/gun_draw.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/melee.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/shot_strikes.h"
#include "models/posing.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world.h"

namespace mf::game {

// --- weapons

Camera frame_camera(const Game& game, const world::World& world, float base_fov) {
    if (const auto helm = helm_view(game.ships, game.player, world))
        return {helm->eye, helm->target, helm->fov, true};
    // The craft's eye is not the body's: no first-person arms (the seated body is not drawn).
    if (const CraftView craft = craft_view(game.spacecraft, game.player, world); craft.active)
        return {craft.eye, craft.target, craft.fov, true};
    // A ride's camera takes the frame while it is active.
    const VehicleView ride = vehicle_camera(game.vehicles.camera, game.vehicles.vehicles,
                                            vehicle_camera_ride(game.vehicles), world);
    if (ride.active) return {ride.eye, ride.look_at, ride.fov, true};
    const PlayerView view = player_view(game.player, game.avatar, world);
    const Slot held = held_item(game.items, game.player.mode);
    const Camera cam{
        view.eye, view.target,
        zoomed_fov(game.weapons, held, gun_zoom_scale(game.player, held, game.hands.gun_aim), base_fov)};
    const auto& finish = game.player.paired_finish;
    if (!finish || game.avatar.fallen || !(game.player.health > 0.0f)) return cam;
    return finish_camera_step_out(cam, *finish, game.player.position, world);
}

GunCarry gun_carry(const Game& game) {
    return {held_item(game.items, game.player.mode),
            game.hands.gun_aim,
            game.avatar.speed,
            game.avatar.gait_phase,
            game.avatar.gait_weight,
            game.clock};
}

namespace {

GunFooting gun_footing(const AvatarState& a) {
    const float climb_dip =
        a.climb ? climb_eye_dip(a.climb->end.y - a.climb->start.y, a.climb->kind, a.climb->time) : 0.0f;
    return {a.on_deck != 0, a.swim_weight, climb_dip};
}

}  // namespace

Slot GameWeaponBearer::held() {
    return held_item(game.items, game.player.mode);
}
Pockets& GameWeaponBearer::pack() {
    return pack_in_use(game.items, game.player.mode);
}
float& GameWeaponBearer::gun_aim() {
    return game.hands.gun_aim;
}
float& GameWeaponBearer::gun_spin() {
    return game.hands.gun_spin;
}
GunCarry GameWeaponBearer::carry() {
    return gun_carry(game);
}
GunFooting GameWeaponBearer::footing() {
    return gun_footing(game.avatar);
}
glm::mat4 GameWeaponBearer::body_frame() {
    return body_frame_of(game.player, game.avatar, game.clock);
}

glm::vec3 eye_position(const Game& game) {
    return eye_position(game.player, game.weapons, gun_carry(game), gun_footing(game.avatar).climb_dip);
}

std::pair<std::string, bool> give_gun_command(Game& game, Slot item) {
    const GunSpec* gun = gun_spec(item);
    if (!gun) return {translate_key("chat.gun.not_firearm"), true};
    if (game.player.mode == GameMode::Normal && !pack_gun(game.items.pocket_sets.pockets[0], *gun, item))
        return {translate_key("chat.gun.pack_full"), true};
    set_bar_slot(game.items, game.player, item, game.items.selected);
    return {gun_given_line(*gun, item), false};
}

namespace {

// Where the melee strike comes from: the chest, no lower than a quicksand's hold lets it.
glm::vec3 melee_strike_origin(const Game& game) {
    glm::vec3 p = game.player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    if (game.avatar.quicksand.state != 2) p.y = std::max(p.y, game.avatar.quicksand.anchor.y + 0.45f);
    return p;
}

// The strike of a melee blow on the beasts, creatures and remains in the arc, with the rewards of
// what it kills; a killing blow on a beast may open a paired finish, which stops the player and
// the hands. True when it hit.
bool melee_strike(Game& game, const world::World& world, const MeleeBlow& blow) {
    GameKillRewards rewards = kill_rewards(game);
    const MeleeStrike strike = melee_strike_in_front(
        game.creatures, game.events, game.effects, game.player, world, blow, melee_strike_origin(game),
        eye_position(game), look_direction(game.player), game.hands.finish_hold == 1, game.clock, rewards);
    if (const auto& f = strike.finish) {
        const uint32_t counter = game.hands.finish_counts[f->kind]++;
        const Finish opened =
            open_paired_finish(f->beast_id, f->kind, counter, static_cast<uint16_t>(blow.item), f->aim,
                               f->yaw, f->beast_yaw, f->health, f->distance, f->radius, std::nullopt);
        game.player.velocity = glm::vec3(0.0f);
        game.hands.use_target = -1;
        game.hands.use_progress = 0;
        game.hands.prop_hit.active = 0;
        game.player.paired_finish =
            choose_finish_side(world, opened, game.player.position + glm::vec3(0.0f, 1.26f, 0.0f));
    }
    return strike.hit;
}

}  // namespace

EnergyVfxView energy_vfx_view(const Game& game) {
    const Slot held = held_item(game.items, game.player.mode);
    // The effects start at the weapon as drawn this frame.
    return {game.clock, held, game.player.health,
            fires_from_fist(game.player, held)
                ? figure_muzzle_point(avatar_item_frame(game.player, game.avatar, game.clock,
                                                        arms_reading(game), helm_grips(game.ships)),
                                      held)
                : energy_muzzle_point(game.weapons, game.player, held, game.avatar.speed)};
}

void melee_step(Game& game, const world::World& world) {
    HandsState& hands = game.hands;
    const bool melee_held = is_melee_weapon(held_item(game.items, game.player.mode));
    const SwingFollow next = step_melee_swing(
        hands.melee_swing, hands.queued_swing, hands.swing_cooldown, melee_held, game.player, game.events,
        hands.strike_flag, [&](const MeleeBlow& blow) { return melee_strike(game, world, blow); });
    if (next.start == 255) return;
    start_swing(hands, game.player, game.events, held_item(game.items, game.player.mode),
                hand_point(game.player), static_cast<SwingKind>(next.start));
    if (next.chained && hands.melee_swing.item >= 0) chain_swing(hands.melee_swing, next);
}

}  // namespace mf::game
