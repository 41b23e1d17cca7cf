#include "app/scene/actors.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "app/scene/cosmetic_parts.h"
#include "app/scene/held_items.h"
#include "app/scene/item_instances.h"
#include "base/num.h"
#include "game/actions/actions_view.h"
#include "game/avatar/avatar_view.h"
#include "game/core/camera/finish_curves.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/ships/ships_view.h"
#include "game/spacecraft/spacecraft_view.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicles_view.h"
#include "game/weapons/weapons_view.h"
#include "models/avatar/finisher.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/feeds/flora_feed.h"

namespace mf::app {
namespace {

// How the body carries the item in hand, as the gun's drawing reads it.
game::GunCarry carry_of(const game::Game& game) {
    return game::gun_carry(avatar_of(game), game::held_item(items_of(game), player_of(game).mode),
                           hands_of(game).gun_aim, game_clock(game));
}

}  // namespace

models::PlayerMotion player_motion_of(const game::Game& game) {
    return game::player_motion_of(player_of(game), avatar_of(game), game_clock(game));
}

cosmetics::AvatarSample avatar_sample(const game::Game& game) {
    const game::Player& player = player_of(game);
    return {game_clock(game), player.position, player.velocity, player.body_yaw, player.grounded};
}

namespace {

// The item at the hand matrix of the figure: a gun by its model, an energy weapon along the hand's
// aim, a haft running forward out of the fist (the rig's item point carries no turn of its own),
// a bow standing upright in it.
void draw_item_in_hand(const game::Game& game, const glm::mat4& hand, uint16_t item,
                       const models::ViewSway& sway, bool swinging,
                       std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts,
                       const std::optional<glm::vec3>& left_fist = std::nullopt) {
    if (const game::GunSpec* gun = game::gun_spec(item); gun && !swinging) {
        models::draw_gun_model(gun_look(*gun), hand, hands_of(game).gun_spin, parts);
    } else if (item >= game::kFirstEnergy && item <= game::kLastGadget) {
        draw_energy_in_figure_hand(hand, item, parts);
    } else if (is_bow_item(item) || gear_look(item)) {
        const glm::mat4 turned = glm::rotate(hand, -base::kHalfPi, glm::vec3(1.0f, 0.0f, 0.0f));
        if (is_bow_item(item))
            held_item_pose(weapons_of(game), items_of(game), player_of(game), hands_of(game), turned,
                           left_fist, parts);
        else
            draw_held_item(turned, item, sway, instances, parts);
    } else {
        draw_held_item(hand, item, sway, instances, parts);
    }
}

}  // namespace

void draw_player_avatar(const game::Game& game, const cosmetics::Equipped& worn,
                        std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    const game::MeleeSwing& s = hands_of(game).melee_swing;
    const game::ArmsPoseInput arms =
        game::arms_pose_input(player_of(game), avatar_of(game), game_clock(game), game::arms_reading(game));
    const size_t body = parts.size();
    const std::vector<glm::mat4> world =
        game::pose_figure(player_of(game), avatar_of(game), game_clock(game), arms,
                          game::figure_finish(player_of(game)), parts, game::helm_grips(ships_of(game)));
    build_cosmetic_parts(worn, avatar_sample(game),
                         {models::player_rig().model, world, body, parts.size() - body}, parts);

    // The item in hand: a finish's weapon, the swing's item while one is under way, else the
    // hotbar item, the previous one for the first 0.115 s of a change.
    const auto item = static_cast<uint16_t>(game::shown_item(arms).item);
    const models::ViewModelInput in = view_model_input(game, player_of(game).position);
    if (arms.stowed) {
        if (game::is_tool_or_weapon(item)) {
            // Put away, a tool or weapon hangs across the back.
            const glm::mat4& t = world[models::player_rig().torso];
            const glm::vec3 X(t[0]), Y(t[1]), Z(t[2]), T(t[3]);
            const glm::vec3 along = -0.6377646f * X - 0.7702312f * Y, flat = 0.6377646f * Y - 0.7702312f * X;
            const glm::mat4 back(glm::vec4(-flat, 0.0f), glm::vec4(along, 0.0f), glm::vec4(-Z, 0.0f),
                                 glm::vec4(T + 0.33f * Y + 0.19f * Z, 1.0f));
            draw_carried_item(back, item, models::view_sway(in), instances, parts);
            return;
        }
        // Anything else is put away, but a lantern stays in hand while swimming.
        const bool swimming =
            !avatar_of(game).climb &&
            (1.0f - std::max(in.swing_lift, arms.guard_weight)) * avatar_of(game).swim_weight > 0.45f;
        if (item != game::item::Lantern || !swimming) return;
    }
    const game::GunSpec* gun = game::gun_spec(game::held_item(items_of(game), player_of(game).mode));
    if (gun && !player_of(game).paired_finish && player_of(game).health > 0.0f && s.item < 0) {
        // The gun sits where both hands hold it; a reload's ammunition rides in the support hand.
        const glm::mat4 hold = game::held_gun_pose(
            weapons_of(game).gun, player_of(game), carry_of(game), *gun,
            game::body_frame_of(player_of(game), avatar_of(game), game::game_clock(game)));
        models::draw_gun_model(gun_look(*gun), hold, hands_of(game).gun_spin, parts);
        if (in.reload) {
            const glm::mat4 body =
                game::body_frame_of(player_of(game), avatar_of(game), game::game_clock(game));
            const glm::mat4 hand =
                game::hand_pose(weapons_of(game).gun, player_of(game), carry_of(game), *gun, body);
            const glm::vec3 support = game::support_hand_target(
                weapons_of(game).gun, *gun, hand, game::gun_aim_frame(player_of(game), body), false, body);
            const glm::mat4 placed = glm::rotate(glm::translate(glm::mat4(1.0f), player_of(game).position),
                                                 -player_of(game).body_yaw, glm::vec3(0.0f, 1.0f, 0.0f));
            models::draw_reload_piece(in.reload, gun_look(*gun), glm::vec3(placed * glm::vec4(support, 1.0f)),
                                      glm::vec3(hold[1]), glm::vec3(hold[2]), parts);
        }
        return;
    }
    // The bow's string follows the left fist.
    const models::PlayerRig& rig = models::player_rig();
    const auto& fp = rig.model->bones[rig.left_forearm].pivot;
    const glm::vec3 left_fist(world[rig.left_forearm] *
                              glm::vec4(models::fist_pose(1) - glm::vec3(fp[0], fp[1], fp[2]), 1.0f));
    draw_item_in_hand(game, world[rig.right_item], item, models::view_sway(in), s.item >= 0, instances, parts,
                      left_fist);
}

void draw_fallen_avatar(const game::Game& game, const cosmetics::Equipped& worn,
                        std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    const auto item = static_cast<uint16_t>(game::held_item(items_of(game), player_of(game).mode));
    const game::FallenDraw drawn = game::draw_fallen_body(
        player_of(game), avatar_of(game), *avatar_of(game).fallen, game::is_melee_weapon(item), parts);
    // The worn look stays on the fallen and waking body.
    if (!drawn.bones.empty())
        build_cosmetic_parts(worn, avatar_sample(game),
                             {models::player_rig().model, drawn.bones, drawn.body_first, drawn.body_count},
                             parts);
    if (!drawn.item || item == game::kEmptyHand) return;
    draw_item_in_hand(game, *drawn.item, item,
                      models::view_sway(view_model_input(game, player_of(game).position)), false, instances,
                      parts);
}

models::ViewModelInput view_model_input(const game::Game& game, const glm::vec3& eye) {
    const auto& a = avatar_of(game);
    models::ViewModelInput in;
    in.motion = player_motion_of(game);
    in.swim_stroke = a.swim_stroke;
    in.eye = eye;
    in.yaw = player_of(game).yaw;
    in.pitch = player_of(game).pitch;
    in.velocity = player_of(game).velocity;
    in.gait_weight = a.gait_weight;
    in.health = player_of(game).health;
    in.submersion = a.water.submersion;
    in.submersion_weight = a.water.submersion_weight;
    in.reach_room = a.reach_room;
    const game::HandsState& h = hands_of(game);
    const game::MeleeSwing& s = h.melee_swing;
    if (const auto swing = game::figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time)) {
        in.swing_lift = models::stroke_curve(*swing).lift;
        in.swinging = true;
        in.swing_item = swing->item;
    }
    in.guard_weight = h.guard_weight;
    in.one_hand_state = h.one_hand_state;
    in.one_hand_time = h.one_hand_time;
    in.hanging = a.hang.has_value();
    if (a.climb) {
        in.climb_kind = a.climb->kind;
        in.climb_rise = a.climb->end.y - a.climb->start.y;
        in.climb_time = a.climb->time;
    }
    in.held = static_cast<uint16_t>(game::held_item(items_of(game), player_of(game).mode));
    in.arms_occupied = models::arms_occupied(
        game::figure_arms_state(player_of(game), avatar_of(game), game::hands_arms(hands_of(game)), in.held));
    in.held_item = static_cast<uint16_t>(items_of(game).held_item);
    in.held_from = static_cast<uint16_t>(items_of(game).held_from);
    in.held_swap_time = items_of(game).held_swap_time;
    const uint16_t shown = models::held_swap(in).item;
    in.tool_or_weapon = game::is_tool_or_weapon(static_cast<game::Slot>(shown));
    in.bow = is_bow_item(shown);
    if (const game::GunSpec* gun = game::gun_spec(in.held)) {
        in.gun = gun_look(*gun);
        in.gun_zoom = gun->zoom;
        in.gun_hold = game::gun_view_pose(weapons_of(game).gun, carry_of(game), *gun, true);
        in.gun_grip = game::support_hand_target(
            weapons_of(game).gun, *gun, in.gun_hold, glm::mat4(1.0f), true,
            game::body_frame_of(player_of(game), avatar_of(game), game::game_clock(game)));
        if (const auto reload = game::reload_progress(weapons_of(game).gun, *gun)) {
            models::ReloadProgress r;
            r.progress = reload->progress;
            r.style = static_cast<uint8_t>(reload->plan.style);
            for (const game::ReloadEvent& e : reload->plan.events)
                if (e.action != game::ReloadAction::Sound)
                    r.steps.push_back({e.at, static_cast<uint8_t>(e.action)});
            in.reload = std::move(r);
        }
    }
    in.gun_aim = h.gun_aim;
    in.gun_spin = h.gun_spin;
    if (shown >= game::kFirstEnergy && shown <= game::kLastGadget && in.tool_or_weapon && !in.swinging) {
        in.energy = energy_look(shown);
        // The weapon rises and kicks as the shots' muzzle does.
        in.energy_aim = weapons_of(game).energy_aim;
        in.energy_kick = weapons_of(game).energy_kick;
    }
    return in;
}

size_t draw_first_person(const game::Game& game, const glm::vec3& eye, float time,
                         std::vector<world::ShapeInstance>& instances,
                         std::vector<models::PosedPart>& parts) {
    (void)time;  // the flames and the lantern's swing run on the view sway's clock
    const models::ViewModelDraw drawn = models::draw_view_model(view_model_input(game, eye), parts);
    if (!drawn.item_frame) return 0;
    const size_t before = parts.size() + instances.size();
    if (is_bow_item(drawn.item))
        held_item_pose(weapons_of(game), items_of(game), player_of(game), hands_of(game), *drawn.item_frame,
                       drawn.left_fist, parts);
    else
        draw_held_item(*drawn.item_frame, drawn.item, drawn.sway, instances, parts);
    return parts.size() + instances.size() - before;
}

void gather_actor_parts(const game::Game& game, const cosmetics::Equipped& worn, CosmeticsState& trail_pet,
                        const glm::vec3& viewer, float range, std::vector<world::ShapeInstance>& instances,
                        std::vector<models::PosedPart>& parts, bool whole_avatar) {
    update_trail_and_pet(worn, trail_pet, viewer, avatar_sample(game), parts);
    const game::Player& player = player_of(game);
    const bool shown = player.camera_mode != 0 || whole_avatar;
    if (avatar_of(game).fallen)
        draw_fallen_avatar(game, worn, instances, parts);
    else if (shown &&
             (vehicles_of(game).vehicle_seat || vehicles_of(game).tumble.stage != game::BoardingStage::None ||
              vehicles_of(game).boarding.stage != game::BoardingStage::None)) {
        // In a vehicle the figure sits in its seat.
        const models::Model& ranger = *models::player_rig().model;
        if (const auto rider = game::vehicle_rider_pose(vehicles_of(game), ranger)) {
            const std::vector<glm::mat4> world =
                models::pose_world_matrices(ranger, rider->pose, rider->world);
            models::emit_model_instances(ranger, world, game::avatar_tint(player, avatar_of(game)), parts);
        }
    } else if (shown && ships_of(game).riding_boat) {
        // In a rowboat the figure sits at the oars.
        game::draw_rower(ships_of(game), *models::player_rig().model,
                         game::avatar_tint(player, avatar_of(game)), parts);
    } else if (shown && !spacecraft_of(game).craft_piloted) {
        draw_player_avatar(game, worn, instances, parts);
        // A body falling back through the air glows in its shock layer.
        game::reentry_plasma_parts(player.position, player.velocity, avatar_of(game).reentry_heat,
                                   game_clock(game), parts);
    }
    game::draw_creature_scene(creatures_of(game), player_of(game), game_clock(game), viewer, range,
                              world::detail_factor(), parts, models::legion_tile_slot);
}

void gather_object_parts(const game::Game& game, const glm::vec3& viewer,
                         std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts,
                         float far_view) {
    game::draw_stations(items_of(game), game_clock(game), viewer, parts);
    game::draw_boats(ships_of(game), parts);
    game::draw_ships(ships_of(game), viewer, parts);
    game::draw_ship_effects(ships_of(game), viewer, parts);
    for (const game::DebrisPiece& piece : effects_of(game).debris)
        game::draw_flying_debris(piece, parts);
    game::draw_rockets(spacecraft_of(game), viewer, game_clock(game), parts);
    game::draw_crafts(spacecraft_of(game), viewer, game::craft_view_limit(far_view),
                      player_of(game).camera_mode == 0, parts);
    game::draw_vehicles(vehicles_of(game), viewer, parts);
    draw_loosed_arrows(weapons_of(game).arrows, parts);
    draw_pickups(hands_of(game).loose_blocks, viewer, game_clock(game), instances, parts);
    draw_thrown_items(hands_of(game).thrown, player_of(game).position, instances, parts);
}

std::optional<glm::ivec3> selected_block(const game::Game& game) {
    const game::AimRecord& aim = aim_of(game);
    if (aim.target_kind != 2 || aim.state == 2 || avatar_of(game).fallen || player_of(game).health <= 0.0f)
        return std::nullopt;
    return glm::ivec3(aim.cell[0], aim.cell[1], aim.cell[2]);
}

}  // namespace mf::app
