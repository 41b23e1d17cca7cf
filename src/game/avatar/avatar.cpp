// The player's damage, fall and respawn, and the small helpers of the player's body.
#include "game/avatar/avatar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/assembly.h"
#include "game/avatar/arms_pose.h"
#include "game/avatar/figure.h"
#include "game/avatar/placement.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/records/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/weapon_catalogue.h"
#include "game/ships/boats.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// Every transient action of the player back to idle (the fall and the respawn).
void idle_actions(Game& game) {
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    game.aim = AimRecord{};
    game.hands.melee_swing = MeleeSwing{};
    game.hands.queued_swing = 255;
    game.hands.swing_cooldown = 0.0f;
    game.hands.throw_item = -1;
    game.hands.throw_time = 0.0f;
    game.hands.guarding = 0;
    game.hands.guard_time = 0.0f;
    game.avatar.use_gesture = 0;
    game.avatar.hang.reset();
    game.avatar.climb.reset();
    game.avatar.grapple = GrappleLine{};
    game.avatar.gliding = 0;
    game.avatar.jetpack_on = 0;
}

std::atomic<float>& frost_slot() {
    static std::atomic<float> frost{0.0f};
    return frost;
}

}  // namespace

float frost_intensity() {
    return frost_slot().load(std::memory_order_relaxed);
}

void set_frost_intensity(float value) {
    frost_slot().store(std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f,
                       std::memory_order_relaxed);
}

float place_gravity(const world::World& world) {
    if (world.kind() == world::WorldKind::Moon) return 2.944f;
    if (world::is_planet(world.kind()))
        return 18.4f * sky::PLANETS[static_cast<uint8_t>(world.kind())].gravity;
    return 18.4f;
}

glm::vec3 find_free_spot(const world::World& world) {
    glm::vec3 p{world.spawn_point()[0], world.spawn_point()[1], world.spawn_point()[2]};
    for (int step = 0; step < 60 && box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p); ++step)
        p.y += 1.0f;
    return p;
}

void hurt_player(Game& game, float damage, glm::vec3 direction) {
    if (game.player.paired_finish || game.player.mode == GameMode::Dreamer ||
        !(game.avatar.hurt_cooldown <= 0.0f))
        return;
    if (damage > 0.0f && game.hands.shield_up) {
        game.hands.shield_charge -= 1.6f * damage;
        game.hands.shield_hit_flash = 0.35f;
        const glm::vec3 at = game.player.position + glm::vec3(0.0f, 1.1f, 0.0f);
        if (game.hands.shield_charge <= 0.0f) {
            game.hands.shield_charge = 0.0f;
            game.hands.shield_up = 0;
            push_sound_at(game.events, "gadget_shield_break", at, 0.8f, 1.0f);
            push_chat_line(game.events, translate_key("chat.gadget.shield_down"));
        } else {
            push_sound_at(game.events, "gadget_shield_hit", at, 0.7f, 1.0f);
        }
        game.avatar.hurt_cooldown = 0.3f;
        return;
    }
    const float taken = damage * world::player_damage_scale();
    game.player.health = std::max(0.0f, game.player.health - taken);
    // A rowed boat takes half the blow; its hull effects play even when it took nothing.
    if (game.ships.riding_boat && *game.ships.riding_boat < game.ships.boats.size()) {
        Boat& boat = game.ships.boats[*game.ships.riding_boat];
        const float half = taken * 0.5f;
        bool broke = false;
        if (half > 0.0f && boat.health > 0.0f) {
            boat.health = std::max(0.0f, boat.health - half);
            boat.damage_flash = 1.0f;
            broke = boat.health == 0.0f;
        }
        const HullChips chips =
            boat_hull_knock(game.ships, game.events, game.clock, *game.ships.riding_boat, broke);
        spawn_debris_burst(game.effects, chips.at, chips.seed, chips.colour, chips.count);
        boat_hull_line(game.ships, game.events, *game.ships.riding_boat, broke);
    }
    game.avatar.hurt_cooldown = 0.55f;
    game.avatar.hurt_timer = 0.24f;
    game.avatar.hurt_flash = 1.3f;
    if (game.player.health == 0.0f) {
        begin_player_fall(game, direction.x, direction.z);
        return;
    }
    push_sound_at(game.events, "player_hurt", game.player.position + glm::vec3(0.0f, 1.43f, 0.0f),
                  std::min(1.45f * taken + 0.42f, 0.95f), 1.0f);
}

void begin_player_fall(Game& game, float dir_x, float dir_z) {
    if (game.player.paired_finish) return;
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    push_sound_at(game.events, "player_fall", game.player.position + glm::vec3(0.0f, 1.43f, 0.0f), 0.83f,
                  game.player.head_under ? 0.88f : 1.0f);
    game.player.health = 0.0f;
    game.player.velocity.x = game.player.velocity.z = 0.0f;
    // The body as it stands now: every posed part that draws a shape.
    game.avatar.fall_pose.clear();
    std::vector<models::PosedPart> parts;
    parts.reserve(64);
    pose_figure(game.player, game.avatar, game.clock, arms_pose_input(game), figure_finish(game), parts);
    for (const models::PosedPart& part : parts) {
        if (part.shape == 0) continue;
        FallJoint joint;
        joint.shape = part.shape;
        joint.material = part.packed_material;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                joint.transform[static_cast<size_t>(c * 4 + r)] = part.model[c][r];
        game.avatar.fall_pose.push_back(joint);
    }
    const float len = std::sqrt(dir_x * dir_x + dir_z * dir_z);
    const float inv = 1.0f / len;
    float x = dir_x * inv;
    float z = dir_z * inv;
    if (!(len > 0.0f) || !std::isfinite(inv) || !std::isfinite(x) || !std::isfinite(z)) {
        x = -std::sin(game.player.body_yaw);
        z = std::cos(game.player.body_yaw);
    }
    const float c = std::cos(game.player.body_yaw);
    const float s = std::sin(game.player.body_yaw);
    PlayerFall fall;
    fall.cause =
        game.avatar.breath <= 0.0f && game.player.head_under ? FallCause::Drowned : FallCause::Impact;
    fall.style = game.player.submerged ? FallStyle::Drowned : FallStyle::Slash;
    fall.side = c * x + s * z < -0.1f ? -1.0f : 1.0f;
    fall.forward = (s * x - c * z) > 0.15f ? 1 : 0;
    fall.heading = std::atan2(x, -z) + (fall.forward ? 0.0f : base::kPi);
    fall.start_heading = game.player.body_yaw;
    fall.room = 1.0f;
    fall.swimming = game.player.submerged;
    game.avatar.fallen = fall;
    game.player.flying = 0;
    game.avatar.flight_weight = 0.0f;
    game.player.paired_finish.reset();
    idle_actions(game);
    if (game.avatar.quicksand.state != 2) {
        // The body stays where the sand holds it.
        const QuicksandCapture& q = game.avatar.quicksand;
        game.player.position = {q.anchor.x, q.surface - q.depth, q.anchor.z};
        game.avatar.quicksand.state = 2;
        game.player.velocity = glm::vec3(0.0f);
        game.player.grounded = 1;
        game.player.eye_height = 1.61f;
        game.avatar.sunk_body = SunkBody{game.player.position, game.player.body_yaw, 0, 0, 0};
        game.avatar.fallen->style = FallStyle::Drowned;
        game.avatar.fallen->swimming = 1;
    }
}

void respawn_player(Game& game, const world::World& world) {
    // Ships and crafts are left once they exist.
    game.ships.riding_boat.reset();
    game.vehicles.vehicle_seat.reset();
    game.avatar.deck_aboard.reset();
    game.avatar.on_deck = 0;
    game.avatar.quicksand = QuicksandCapture{};
    game.avatar.sunk_body = SunkBody{};
    game.player.paired_finish.reset();
    game.avatar.fallen.reset();
    game.avatar.fall_pose.clear();
    game.player.position = game.player.prev_position = find_free_spot(world);
    game.player.velocity = glm::vec3(0.0f);
    game.player.health = 1.0f;
    game.player.stamina = 1.0f;
    game.avatar.breath = 10.0f;
    game.player.flying = 0;
    game.player.grounded = 1;
    game.player.submerged = 0;
    game.player.head_under = 0;
    game.player.eye_height = 1.61f;
    game.avatar.chill = 0.0f;
    set_frost_intensity(0.0f);
    const WaterSurface water = probe_water_surface(world, game.player.position, false);
    game.avatar.water.in_water = water.in_water != 0;
    game.avatar.water.surface_found = water.found != 0;
    game.avatar.water.surface = water.height;
    game.avatar.water.submersion =
        !water.in_water ? 0.0f : (water.found ? water.height - game.player.position.y : 1.7f);
    game.avatar.water.submersion_weight = std::clamp(game.avatar.water.submersion / 1.43f, 0.0f, 1.0f);
    game.avatar.hurt_cooldown = 1.5f;
    idle_actions(game);
    game.avatar.burn_time = 0.0f;
    game.avatar.in_lava = 0;
    game.avatar.abyss_time = 0.0f;
    game.creatures.hostiles.clear();
    game.creatures.creatures.clear();
    game.creatures.populated_cell_set = false;
    populate_beasts_around(game, world);
    update_aim(game, world);
    push_sound_at(game.events, "respawn", game.player.position + glm::vec3(0.0f, 1.15f, 0.0f), 0.72f, 1.0f);
    push_chat_line(game.events, translate_key("chat.respawn"));
}

const char* kind_name_from_table(world::Block block) {
    switch (block) {
        case world::Block::Sand:
        case world::Block::Gravel:
            return "step_sand";
        case world::Block::Planks:
        case world::Block::Timber:
            return "step_wood";
        case world::Block::Grass:
        case world::Block::Dirt:
        case world::Block::Moss:
            return "step_grass";
        case world::Block::Water:
            return "step_water";
        default:
            return "step_stone";
    }
}
models::ArmsState figure_arms_state(const Game& game, Slot item) {
    const HandsState& h = game.hands;
    models::ArmsState arms;
    arms.item = item;
    if (game.player.paired_finish) {
        arms.finish_sequence = static_cast<uint8_t>(game.player.paired_finish->sequence);
        arms.finish_time = game.player.paired_finish->time;
    }
    const MeleeSwing& s = h.melee_swing;
    if (auto swing = figure_swing(s.item, s.kind, s.time, s.chained, s.prev_kind, s.prev_time))
        arms.swing = *swing;
    arms.guard_weight = h.guard_weight;
    const AvatarState& a = game.avatar;
    if (a.climb) {
        arms.ledge_climb = true;
        arms.climb_rise = a.climb->end.y - a.climb->start.y;
    }
    arms.fallen = a.fallen.has_value();
    arms.swim_weight = a.swim_weight;
    arms.flight_weight = a.flight_weight;
    arms.hanging = a.hang.has_value();
    return arms;
}

std::optional<FigureFinish> figure_finish(const Game& game) {
    const auto& f = game.player.paired_finish;
    if (!f) return std::nullopt;
    return FigureFinish{static_cast<uint8_t>(f->sequence), f->time};
}

glm::vec3 view_bob_offset(const Player& player) {
    return player.position + glm::vec3(0.0f, player.eye_height, 0.0f);
}

glm::vec3 camera_point(const Player& player, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(player);
    if (player.camera_mode == 0) return eye;
    const float sign = player.camera_mode == 1 ? -1.0f : 1.0f;
    const glm::vec3 look{std::sin(player.yaw) * std::cos(player.pitch), std::sin(player.pitch),
                         -std::cos(player.yaw) * std::cos(player.pitch)};
    const glm::vec3 chase = approach_point(world, eye, eye + sign * 3.5f * look);
    return glm::length(chase - eye) < 0.67f ? eye : chase;
}

std::array<glm::vec3, 2> hand_item_transform(const Player& player, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(player);
    const glm::vec3 look{std::sin(player.yaw) * std::cos(player.pitch), std::sin(player.pitch),
                         -std::cos(player.yaw) * std::cos(player.pitch)};
    if (player.camera_mode == 0) return {eye, eye + look};
    // Behind the player the camera looks along the view; in front of the player it looks back.
    const glm::vec3 chase = camera_point(player, world);
    return {chase, player.camera_mode == 1 ? chase + look : eye};
}

std::array<glm::vec3, 5> fall_body_points(const Player& player, const PlayerFall& fall) {
    const float s = fall.forward & 1 ? 1.0f : -1.0f;
    const glm::vec3 f = s * glm::vec3(std::sin(fall.heading), 0.0f, -std::cos(fall.heading));
    const glm::vec3 r = s * glm::vec3(std::cos(fall.heading), 0.0f, std::sin(fall.heading));
    const glm::vec3 base = player.position + glm::vec3(0.0f, 0.15f, 0.0f);
    return {base + 1.45f * f, base + 0.9f * f, base + 0.55f * f, base + 0.9f * f + 0.4f * r,
            base + 0.9f * f - 0.4f * r};
}

glm::vec3 interpolate_player_position(Game& game, const world::World&, float alpha) {
    const glm::vec3 p = game.player.position;
    if (game.ships.riding_boat) return p;
    // The ship's helm, the rocket's helm, a piloted craft and a vehicle seat each keep their own
    // view of the player.
    if (game.ships.at_helm || game.spacecraft.rocket || game.spacecraft.craft_piloted ||
        game.vehicles.vehicle_seat)
        return p;
    const glm::vec3 s = game.player.prev_position;
    const glm::vec3 d = p - s;
    if (!(glm::dot(d, d) < 64.0f)) return p;
    const float f = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    game.player.position = f * p + (1.0f - f) * s;
    return p;
}

}  // namespace mf::game
