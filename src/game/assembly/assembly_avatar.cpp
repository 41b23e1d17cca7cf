// The avatar's glue: the hit that meets the shield in hand and a rowed boat, the fall that also
// stops the hands and clears the aim, the placing of the player, the arms as the figure holds them
// and the wrap of a world that repeats.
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
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/figure/weapon_poses.h"
#include "game/avatar/motion/locomotion.h"
#include "game/avatar/travel/placement.h"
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
    rowed_boat_takes(game.ships, game.events, game.effects, game.clock, share);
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

}  // namespace mf::game
