// Stand-in for the avatar subsystem: the least of its hurt, fall, respawn and locomotion rules
// that the game loop needs, with the locomotion's gravity, speeds and landing damage.
#include "game/avatar/avatar.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/actions/world_probes.h"
#include "game/body.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/text.h"
#include "sky/planets.h"
#include "world/gen/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kWalkSpeed = 4.3f;
constexpr float kRunSpeed = 12.8f;
constexpr float kJumpSpeed = 6.65f;
constexpr float kTerminalFall = 27.0f;
constexpr float kHurtCooldown = 0.5f;

world::Block block_at_point(const world::World& world, glm::vec3 p) {
    return world::block_at(world,
                           {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                            static_cast<int32_t>(std::floor(p.z))});
}

void land(Game& game, float fall_speed) {
    game.land_timer = 0.23f;
    if (fall_speed < -1.65f) {
        const bool hard = fall_speed < -10.9f;
        const float volume = hard ? 0.92f : std::min(0.92f, 0.3f + 0.0619f * -fall_speed);
        push_sound_at(game, hard ? "land_hard" : "land", game.position + glm::vec3(0.0f, 0.1f, 0.0f), volume,
                      hard ? 0.91f : 1.0f);
    }
    if (fall_speed < -10.9f && game.mode == GameMode::Normal) {
        const float damage = std::min(0.95f, (-10.9f - fall_speed) * 0.067f);
        hurt_player(game, damage, game.velocity);
    }
}

}  // namespace

float place_gravity(const world::World& world) {
    if (world.kind == world::WorldKind::Moon) return 2.944f;
    if (world::is_planet(world.kind)) return 18.4f * sky::PLANETS[static_cast<uint8_t>(world.kind)].gravity;
    return 18.4f;
}

glm::vec3 find_free_spot(const world::World& world) {
    glm::vec3 p{world.spawn_point[0], world.spawn_point[1], world.spawn_point[2]};
    for (int step = 0; step < 60 && box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p); ++step)
        p.y += 1.0f;
    return p;
}

void hurt_player(Game& game, float damage, glm::vec3 direction) {
    if (game.mode != GameMode::Normal || game.paired_finish || game.hurt_cooldown > 0.0f) return;
    game.health = std::max(0.0f, game.health - damage * world::player_damage_scale());
    game.hurt_cooldown = kHurtCooldown;
    if (game.health == 0.0f) {
        kill_player(game, direction.x, direction.z);
        return;
    }
    push_sound_at(game, "player_hurt", game.position, std::clamp(1.45f * damage + 0.42f, 0.0f, 0.95f), 1.0f);
}

void kill_player(Game& game, float dir_x, float dir_z) {
    if (game.paired_finish) return;
    push_sound_at(game, "player_fall", game.position + glm::vec3(0.0f, 1.43f, 0.0f), 0.83f,
                  game.head_under ? 0.88f : 1.0f);
    game.health = 0.0f;
    game.velocity.x = game.velocity.z = 0.0f;
    PlayerFall fall;
    fall.cause = game.breath <= 0.0f && game.head_under ? FallCause::Drowned : FallCause::Impact;
    if (game.submerged) {
        fall.style = 4;
        fall.swimming = 1;
    }
    const bool has_direction = dir_x * dir_x + dir_z * dir_z > 1e-8f;
    fall.heading = has_direction ? std::atan2(dir_x, -dir_z) : game.body_yaw;
    fall.start_heading = fall.heading;
    fall.forward = 1;
    game.fallen = fall;
    game.melee_swing = MeleeSwing{};
    game.flying = 0;
    game.ledge_grip.kind = 255;
    game.guarding = 0;
}

void respawn_player(Game& game, const world::World& world) {
    game.fallen.reset();
    game.fall_pose.clear();
    game.sunk_body = SunkBody{};
    game.quicksand = QuicksandCapture{};
    game.paired_finish.reset();
    game.creatures.clear();
    game.legion.clear();
    game.position = game.prev_position = find_free_spot(world);
    game.velocity = glm::vec3(0.0f);
    game.flying = 0;
    game.grounded = 1;
    game.health = 1.0f;
    game.stamina = 1.0f;
    game.breath = 10.0f;
    game.air_supply = 1.0f;
    game.hurt_cooldown = 0.0f;
    game.populated_cell_set = false;
    populate_player_cell(game, world);
    resolve_ground_props(game, world);
    push_sound(game, "respawn");
    push_chat_line(game, translate_key("chat.respawn"));
}

void step_locomotion(Game& game, const world::World& world, const FrameInput& input) {
    const float height = game.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    const glm::vec3 forward{std::sin(game.yaw), 0.0f, -std::cos(game.yaw)};
    const glm::vec3 right{std::cos(game.yaw), 0.0f, std::sin(game.yaw)};
    glm::vec3 wish = forward * input.move[1] + right * input.move[0];
    const float wish_len = glm::length(wish);
    if (wish_len > 1.0f) wish /= wish_len;

    const bool in_water =
        block_at_point(world, game.position + glm::vec3(0.0f, 0.58f, 0.0f)) == world::Block::Water;
    game.submerged = in_water;
    game.head_under = block_at_point(world, view_bob_offset(game)) == world::Block::Water;

    const bool running = input.sprint_key && input.move[1] > 0.25f && !in_water && !game.guarding;
    float speed = running ? kRunSpeed : (game.guarding ? 1.72f : kWalkSpeed);
    if (game.flying) speed = running ? kRunSpeed * 2.0f : kRunSpeed;
    const glm::vec3 target = wish * speed;
    glm::vec3 horizontal{game.velocity.x, 0.0f, game.velocity.z};
    const float accel =
        game.flying ? std::max(18.0f, speed * 1.6f) : (game.grounded ? 29.0f : (in_water ? 18.0f : 11.0f));
    glm::vec3 change = target - horizontal;
    const float change_len = glm::length(change);
    if (change_len > accel / 60.0f) change *= (accel / 60.0f) / change_len;
    horizontal += change;
    game.velocity.x = horizontal.x;
    game.velocity.z = horizontal.z;

    if (game.flying) {
        game.velocity.y = (input.thrust_key ? speed : 0.0f) - (input.chute_key ? speed : 0.0f);
    } else if (in_water) {
        game.velocity.y = std::max((game.velocity.y + 0.65f) * 0.89f - 0.65f, -1.6f);
        if (input.thrust_key) game.velocity.y = std::min(game.velocity.y + 0.5f, 3.0f);
    } else {
        if (input.thrust_key && game.grounded) {
            push_sound_at(game, "jump", game.position + glm::vec3(0.0f, 0.22f, 0.0f), 0.5f, 1.0f);
            game.velocity.y = kJumpSpeed;
            game.grounded = 0;
        }
        game.velocity.y = std::max(game.velocity.y - place_gravity(world) / 60.0f, -kTerminalFall);
    }

    const glm::vec3 before = game.position;
    const float fall_speed = game.velocity.y;
    const bool was_grounded = game.grounded != 0;
    if (move_body_axis(kPlayerHalfWidth, height, world, game.position, 1, game.velocity.y / 60.0f))
        game.velocity.y = 0.0f;
    if (move_body_axis(kPlayerHalfWidth, height, world, game.position, 0, game.velocity.x / 60.0f))
        game.velocity.x = 0.0f;
    if (move_body_axis(kPlayerHalfWidth, height, world, game.position, 2, game.velocity.z / 60.0f))
        game.velocity.z = 0.0f;
    game.grounded = stands_on_ground(kPlayerHalfWidth, height, world, game.position);
    if (game.grounded && !was_grounded && !in_water && !game.flying) land(game, fall_speed);

    const glm::vec3 moved = game.position - before;
    const float distance = std::hypot(moved.x, moved.z);
    game.speed += (distance * 60.0f - game.speed) * 0.23f;
    game.gait_weight += (std::min(1.0f, game.speed / kWalkSpeed) - game.gait_weight) * 0.25f;
    game.gait_phase = std::fmod(game.gait_phase + distance / 1.6f, 1.0f);
    game.air_weight +=
        ((!game.flying && !game.grounded && !in_water ? 1.0f : 0.0f) - game.air_weight) * 0.22f;
    // The body turns toward the look.
    const float turn = std::remainder(game.yaw - game.body_yaw, 6.2831855f);
    game.body_yaw += turn * 0.25f;
    // Stamina returns while resting.
    if (game.stamina_pause == 0.0f) game.stamina = std::min(1.0f, game.stamina + 0.05f / 60.0f);
    // The fall out of the world.
    if (game.position.y < -74.0f && game.health > 0.0f) hurt_player(game, 1.0f, game.velocity);
}

glm::vec3 view_bob_offset(const Game& game) {
    return game.position + glm::vec3(0.0f, game.eye_height, 0.0f);
}

glm::vec3 camera_point(const Game& game, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(game);
    if (game.camera_mode == 0) return eye;
    const float sign = game.camera_mode == 1 ? -1.0f : 1.0f;
    const glm::vec3 look{std::sin(game.yaw) * std::cos(game.pitch), std::sin(game.pitch),
                         -std::cos(game.yaw) * std::cos(game.pitch)};
    const glm::vec3 chase = approach_point(world, eye, eye + sign * 3.5f * look);
    return glm::length(chase - eye) < 0.67f ? eye : chase;
}

std::array<glm::vec3, 5> fall_body_points(const Game& game, const PlayerFall& fall) {
    const float s = fall.forward & 1 ? 1.0f : -1.0f;
    const glm::vec3 f = s * glm::vec3(std::sin(fall.heading), 0.0f, -std::cos(fall.heading));
    const glm::vec3 r = s * glm::vec3(std::cos(fall.heading), 0.0f, std::sin(fall.heading));
    const glm::vec3 base = game.position + glm::vec3(0.0f, 0.15f, 0.0f);
    return {base + 1.45f * f, base + 0.9f * f, base + 0.55f * f, base + 0.9f * f + 0.4f * r,
            base + 0.9f * f - 0.4f * r};
}

}  // namespace mf::game
