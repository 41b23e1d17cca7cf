// The avatar's glue: the hit that meets the shield in hand and a rowed boat, the fall and the
// respawn that also reset the hands, the aim and the rides, the walk, which reads the hands, the
// items, the weapons and the beasts around the avatar's own, and the beasts' hunt of a held player.
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands.h"
#include "game/actions/pickups.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/condition/body_harm.h"
#include "game/avatar/condition/on_foot.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/figure/weapon_poses.h"
#include "game/avatar/motion/locomotion.h"
#include "game/avatar/travel/placement.h"
#include "game/avatar/view/body.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/bestiary.h"
#include "game/effects/water_drops.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/game.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/ships/boats/boat_wear.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/tick_rows.h"
#include "game/weapons/arrows.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/guns/guns.h"
#include "models/posing.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::game {
// --- avatar

GameHarmReach::GameHarmReach(Game& game) : game(game) {}

bool GameHarmReach::shield_takes(glm::vec3 feet, float damage) {
    return shield_takes_hit(game.gadgets, game.events, feet, damage);
}

void GameHarmReach::boat_takes(float share) {
    if (!game.ships.riding_boat || *game.ships.riding_boat >= game.ships.boats.size()) return;
    const uint64_t index = *game.ships.riding_boat;
    const bool broke = boat_takes_blow(game.ships.boats[index], share);
    const HullChips chips = boat_hull_knock(game.ships, game.events, game.clock, index, broke);
    spawn_debris_burst(game.effects, chips.at, chips.seed, chips.colour, chips.count);
    boat_hull_line(game.ships, game.events, index, broke);
}

ArmsPoseInput GameHarmReach::arms_pose() {
    return arms_pose_input(game);
}

void GameHarmReach::body_fallen() {
    drop_from_body(game.gadgets);
    idle_hands(game.hands);
    game.aim = AimRecord{};
}

void hurt_player(Game& game, float damage, glm::vec3 direction) {
    GameHarmReach reach(game);
    hurt_player(game.player, game.avatar, game.events, game.clock, reach, damage, direction);
}

void begin_player_fall(Game& game, float dir_x, float dir_z) {
    GameHarmReach reach(game);
    begin_player_fall(game.player, game.avatar, game.events, game.clock, reach, dir_x, dir_z);
}

void respawn_player(Game& game, const world::World& world) {
    // Ships and crafts are left once they exist.
    game.ships.riding_boat.reset();
    game.vehicles.vehicle_seat.reset();
    respawn_body(game.player, game.avatar, world);
    drop_from_body(game.gadgets);
    idle_hands(game.hands);
    game.aim = AimRecord{};
    forget_beasts(game.creatures);
    populate_beasts_around(game.creatures, world, game.player.position, game.wait_for_chunks != 0);
    update_aim(game, world);
    respawn_cues(game.player, game.events);
}

namespace {

// The three above as the avatar's steps call them.
BodyHarm body_harm(Game& game, const world::World& world) {
    return BodyHarm{[&game](float damage, glm::vec3 direction) { hurt_player(game, damage, direction); },
                    [&game](float dir_x, float dir_z) { begin_player_fall(game, dir_x, dir_z); },
                    [&game, &world] { respawn_player(game, world); }};
}

}  // namespace

void player_locomotion_step(Game& game, const world::World& world, const FrameInput& input) {
    const MeleeSwing& swing = game.hands.melee_swing;
    const HandsReading hands{game.hands.guarding, swing.item, swing.kind};
    GadgetsState& g = game.gadgets;
    const GadgetsReading gadgets{g.grapple,
                                 g.jetpack_on,
                                 g.glider_folded,
                                 g.boots_on,
                                 [&g] { jump_off_line(g); },
                                 [&g](float wait) { return take_sound_turn(g, wait); }};
    player_locomotion_step(game.player, game.avatar, game.trip, game.effects, game.events, game.clock, hands,
                           gadgets, game.items.held_item, body_harm(game, world), world, input);
}

bool on_foot(const Game& game, uint8_t rides) {
    const uint8_t now =
        vehicles_carry(game.vehicles) | ships_carry(game.ships) | spacecraft_carry(game.spacecraft);
    return (now & rides) == 0;
}

namespace {

// The on-foot part of the player stage; true when the player died and the tick must end.
bool walk_on_foot(Game& game, TickContext& tick) {
    world::World& world = tick.world;
    FrameInput& input = tick.input;
    const Slot held = game.items.held_item;
    const bool alive = game.player.health > 0.0f;
    const bool firearm = is_firearm(held) && alive && !game.player.paired_finish;
    // 1. The use key first interacts when a firearm or energy item is in hand.
    if (input.use_key && (firearm || is_energy_item(held)) && alive) {
        const HandWork hands = hand_work(game.hands, tick);
        update_aim(hands);
        if (interact_in_reach(hands)) {
            input.use_key = 0;
            input.use_held = 0;
        }
    }
    // 2. The firearm takes the trigger keys for itself.
    GameWeaponBearer bearer(game);
    if (firearm) {
        // R (the swing key) reloads a gun, as U does.
        const uint8_t reload = input.unflip_key | input.swing_key;
        update_held_gun(game.weapons, game.player, game.events, bearer,
                        {true, input.attack_held, input.use_held, input.use_key, reload, input.mode_key});
        input.use_held = input.attack_key = input.attack_held = input.mine_held = 0;
        input.special_key = input.place_key = input.use_key = input.swing_key = 0;
    } else {
        update_held_gun(game.weapons, game.player, game.events, bearer, {});
    }
    // The bow takes the right button while it is in hand.
    if (update_bow(game.weapons, game.events, game.player, bearer, input.use_held != 0))
        input.use_held = input.place_key = 0;
    // 3-4. Guard and the hands' timers.
    guard_step(game.hands, input.use_held != 0, is_melee_item(held), game.player.stamina);
    on_foot_timers(game.player, game.avatar, game.hands.guarding != 0, world);
    // 6-7. Quicksand may catch the player; otherwise the body moves.
    const glm::vec3 before = game.player.position;
    catch_in_quicksand(game.player, game.avatar, game.events, game.clock, world);
    if (game.avatar.quicksand.state == 2) player_locomotion_step(game, world, input);
    // 8-10. Stuck or escaping, then the prickly plants.
    quicksand_and_plants(game.player, game.avatar, game.events, world, input, body_harm(game, world));
    // 11. The body's water: splashes, ripples, drips and at most one sound.
    if (const auto cue =
            update_water_entry(game.effects.water, world, game.player.position, game.player.head_under != 0,
                               game.player.position - before, game.player.body_yaw, game.avatar.gait_phase))
        push_sound_at(game.events, cue->name, cue->position, std::isfinite(cue->volume) ? cue->volume : 0.0f,
                      1.0f);
    // 12. Death check.
    if (game.player.health == 0.0f) {
        game.aim = AimRecord{};
        return true;
    }
    return false;
}

// The fall's camera shot, keeping clear of the beasts near the body.
void plan_fall_shot(Game& game, const world::World& world) {
    std::vector<BeastNearBody> beasts;
    beasts.reserve(game.creatures.hostiles.size());
    for (const HostileCreature& c : game.creatures.hostiles)
        beasts.push_back({c.position, c.yaw, c.kind, c.health != 0});
    plan_fall_shot(game.player, game.avatar, world, beasts);
}

}  // namespace

glm::vec3 place_player_at(Game& game, const world::World& world, glm::vec3 position, float yaw, float pitch) {
    const glm::vec3 found = free_spot_above(world, position);
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    shut_furnace_panel(game.items, game.events);
    take_waiting_items(game.items, game.player.mode);
    game.ships.riding_boat.reset();
    game.aim = AimRecord{};
    set_player_place(game.player, game.avatar, world, found, yaw, pitch);
    update_aim(game, world);
    return found;
}

glm::mat4 avatar_item_frame(const Game& game) {
    std::vector<models::PosedPart> parts;
    const std::vector<glm::mat4> bones =
        pose_figure(game.player, game.avatar, game.clock, arms_pose_input(game), figure_finish(game.player),
                    parts, helm_grips(game.ships));
    return bones[models::player_rig().right_item];
}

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
    WeaponPoseInput& w = in.weapons;
    w.aim = model_view_direction(game.player);
    w.clock = game.clock;
    const WeaponsState& ws = game.weapons;
    w.bow_drawing = ws.bow_drawing != 0;
    w.bow_hold_time = ws.bow_hold_time;
    w.bow_released = ws.bow_release != 0;
    w.bow_release_time = ws.bow_release_time;
    w.bow_release_draw = ws.bow_release_draw;
    w.bow_up = ws.bow_up;
    w.bow_draw = ws.bow_draw;
    w.energy_hold = ws.energy_raise;
    w.energy_kick = ws.energy_kick;
    w.throw_item = h.throw_item;
    w.throw_time = h.throw_time;
    w.throw_released = h.throw_released != 0;
    const GunSpec* gun = gun_spec(in.held);
    if (settle_arms_input(in, figure_arms_state(game, shown_item(in).item), game.player, gun != nullptr)) {
        const glm::mat4 body = body_frame_of(game.player, game.avatar, game.clock);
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

models::ArmsState figure_arms_state(const Game& game, Slot item) {
    const MeleeSwing& s = game.hands.melee_swing;
    return body_arms_state(game.player, game.avatar,
                           figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time),
                           game.hands.guard_weight, item);
}

std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world) {
    // Creatures keep one point today; the pair's second point travels along unused.
    std::vector<std::pair<glm::vec3, glm::vec3>> creatures;
    creatures.reserve(game.creatures.hostiles.size());
    for (const HostileCreature& c : game.creatures.hostiles)
        creatures.emplace_back(c.position, c.position);

    world::WrapScene scene;
    scene.player = &game.player.position;
    scene.creatures = creatures;
    const auto shift = world::wrap_finite_world(world.kind(), world.seed(), scene);
    if (!shift) return std::nullopt;

    for (size_t i = 0; i < creatures.size(); ++i)
        game.creatures.hostiles[i].position = creatures[i].first;
    // The tick-start copy follows, so nothing reads the jump as movement.
    game.player.prev_position.x += shift->first;
    game.player.prev_position.z += shift->second;
    game.effects.debris.clear();
    return shift;
}

// The avatar's rows of the tick.

namespace {

// The fallen player's branch, which opens the player's stages (health exactly 0; anything above,
// or a stray negative, lives on): the respawn once the collapse is complete ends the tick, else the
// body moves, pinned and thudding, the camera's shot is planned once, and the fall claims the
// player, so that the beasts wait by the body before the tick ends.
Flow fallen_stage(Game& game, TickContext& tick) {
    if (game.player.health != 0.0f) return Flow::Next;
    if (fallen_wants_respawn(game.avatar, tick.input)) {
        respawn_player(game, tick.world);
        return Flow::End;
    }
    fallen_body_step(game.player, game.avatar, game.events, game.effects, game.clock, tick.world);
    plan_fall_shot(game, tick.world);
    tick.claim = Claim::Fallen;
    return Flow::Next;
}

// The walk, after a ride's and a rocket's helm's stages left the player to it. A player holding a
// ledge skips populate and actions: the hang itself is a locomotion step, and the beasts hunt the
// hanging player within this stage, after the walk and before what it posted is handed on.
Flow walk_stage(Game& game, TickContext& tick) {
    const bool hanging = game.avatar.hang.has_value();
    const bool ended = walk_on_foot(game, tick);
    set_frost(game.avatar, game.avatar.chill);
    if (ended) return Flow::End;
    if (!hanging) return Flow::Next;
    hunt_player(game.creatures, tick);
    return Flow::SkipToAim;
}

// clang-format off
constexpr TickRow kAvatarRows[] = {
    row<fallen_stage>("fallen_player", "water_cues", "helm_input"),
    under(kUnclaimed, row<walk_stage>("walk", "pilot_rocket")),
};
// clang-format on

}  // namespace

std::span<const TickRow> avatar_glue_rows() {
    return kAvatarRows;
}

}  // namespace mf::game
