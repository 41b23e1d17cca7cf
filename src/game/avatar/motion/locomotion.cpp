// The player's locomotion step: the mode choice, the ordinary mode (walking, running, jumping,
// crouching, ladders, swimming, flight and the gadgets), the sky modes, moving decks, the
// landing, footsteps and animation values, and the hazards at the end of the step.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/body_harm.h"
#include "game/avatar/condition/condition.h"
#include "game/avatar/motion/decks.h"
#include "game/avatar/motion/gait.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/avatar/travel/travel.h"
#include "game/core/sight/body_box.h"
#include "game/core/cells.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "sky/orbit_band.h"
#include "world/core/terrain_hash.h"
#include "world/stream/edits/floor.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr Slot kGlider = 478;

world::Block block_at_point(const world::World& world, glm::vec3 p) {
    return world::block_at(world, {block_cell(p.x), block_cell(p.y), block_cell(p.z)});
}

float horizontal_speed(glm::vec3 v) {
    return std::hypot(v.x, v.z);
}

// The horizontal velocity moved toward the target by at most `max_change`.
void approach_horizontal(glm::vec3& v, glm::vec3 target, float max_change) {
    glm::vec3 change{target.x - v.x, 0.0f, target.z - v.z};
    const float len = glm::length(change);
    if (len > max_change) change *= max_change / len;
    v.x += change.x;
    v.z += change.z;
}

bool home_world(world::WorldKind kind) {
    return world::is_overworld(kind) || kind == world::WorldKind::Hell;
}

bool in_sky_site_column(glm::vec3 p) {
    return std::hypot(p.x - 2600.0f, p.z + 3400.0f) < 1301.0f;
}

float fluid_fill(uint8_t code) {
    return code >= 241 && code <= 247 ? static_cast<float>(8 - (code - 240)) * 0.125f * 0.9f : 1.0f;
}

glm::vec3 loco_look_direction(const Mover& mv) {
    return {std::sin(mv.player.yaw) * std::cos(mv.player.pitch), std::sin(mv.player.pitch),
            -std::cos(mv.player.yaw) * std::cos(mv.player.pitch)};
}

// The water's drift (swimming) or the push of flowing liquid (wading) on the body, as a velocity.
glm::vec3 liquid_carry_at(const world::World& world, glm::vec3 feet, bool in_water) {
    const glm::vec2 c =
        in_water ? water_drift_at(world, feet + glm::vec3(0.0f, 0.58f, 0.0f)) : fluid_push_at(world, feet);
    return {c.x, 0.0f, c.y};
}
float flora_prop_blocks_move(const world::World& world, glm::vec3 lo, glm::vec3 hi) {
    return world::flora_slowdown(world::flora_feed_of(world), {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
}
// The rock of the orbit band under the feet; a jump on a small rock stays within 8 of its top.
std::optional<DomeSurface> asteroid_under(glm::vec3 p) {
    constexpr float kDomeReach = 8.0f;
    std::vector<sky::OrbitRock> near;
    sky::near_orbit_band(p, kDomeReach, near);
    return dome_surface_under(near, p, kDomeReach);
}
bool standing_in_fire(const world::World& world, glm::vec3 p) {
    return world::cell_is_burning(world, {block_cell(p.x), block_cell(p.y), block_cell(p.z)});
}
// The cold water's step; a shiver is heard at the body, louder the colder it is.
float cold_exposure_step(Mover& mv, const world::World& world, glm::vec3 feet, bool exposed) {
    const ColdStep step =
        update_cold_exposure({mv.avatar.chill, mv.avatar.shiver_timer}, world, feet, exposed, kTick);
    set_frost(mv.avatar, mv.avatar.chill);  // the frost over the view follows the cold
    if (step.shiver)
        push_sound_at(mv.events, "cold_shiver", feet, std::clamp(0.3f * mv.avatar.chill + 0.5f, 0.0f, 2.0f),
                      1.0f);
    return step.health_loss;
}
// The abyss swallows the player, once while no trip is pending: it is counted and told, and a
// planet or the Moon sends the player home to the surface, an island or biome world down to the
// depths; from Hell it leads nowhere.
void fall_into_abyss(Mover& mv, const world::World& world) {
    if (trip_pending(mv.trip)) return;
    const world::WorldKind kind = world.kind();
    const bool sky_world = world::is_planet(kind) || kind == world::WorldKind::Moon;
    ++mv.avatar.abyss_falls;
    push_chat_line(mv.events, translate_key(sky_world ? "chat.abyss.into_space" : "chat.abyss.swallows"));
    if (kind == world::WorldKind::Hell) return;
    request_trip(mv.trip, sky_world ? kTargetHomeSurface : kTargetDepths, kTripAbyss);
}
struct Gait {
    float k = 0.0f, u = 0.0f, stride = 0.0f, scale = 1.0f, e = 0.0f, f = 0.0f;
};

Gait gait_at(float v, bool crouch) {
    Gait g;
    g.k = std::clamp((v - 3.35f) / 2.05f, 0.0f, 1.0f);
    const bool running = v >= 3.7f;
    const float a = running ? -3.7f : -1.85f;
    const float c = running ? 2.6f : 2.25f;
    const float gg = running ? -0.02017f : 0.14632f;
    const float h = running ? 0.67712f : 0.5308f;
    g.e = running ? 0.0386f : -0.16372f;
    g.f = running ? 0.47021f : 0.63393f;
    g.u = std::clamp((v + a) / c, 0.0f, 1.0f);
    g.stride = (gg * g.u + h) * 1.02f + 0.19f;
    if (crouch) {
        g.stride = 0.9834274f;
        g.scale = 0.79f;
    }
    return g;
}

// Lifts a body caught in blocks to the first free height; true when it moved.
void unstick_player(Mover& mv, const world::World& world, float height) {
    if (!box_hits_solid(kPlayerHalfWidth, height, world, mv.player.position)) return;
    const glm::vec3 p = mv.player.position;
    for (int i = 1; i <= 12; ++i) {
        const glm::vec3 q = p + glm::vec3(0.0f, 0.05f * static_cast<float>(i), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, height, world, q)) {
            mv.player.position = q;
            mv.player.velocity.y = std::max(mv.player.velocity.y, 0.0f);
            return;
        }
    }
    for (int i = 1; i <= 160; ++i) {
        const glm::vec3 q{p.x, std::floor(p.y) + static_cast<float>(i), p.z};
        if (!box_hits_solid(kPlayerHalfWidth, height, world, q)) {
            mv.player.position = q;
            mv.player.velocity.y = std::max(mv.player.velocity.y, 0.0f);
            return;
        }
    }
}

// The sky modes move the body without block collision, so they take over only where neither
// this tick's move nor the next can meet the ground: peaks and cliffs rise far above 150.
bool clear_of_ground(const world::World& world, glm::vec3 p, glm::vec3 v) {
    const glm::vec3 ahead = p + glm::vec3(v.x, 0.0f, v.z) * (2.0f / 60.0f);
    int32_t ground = world::world_height_at(world, block_cell(p.x), block_cell(p.z));
    ground = std::max(ground, world::world_height_at(world, block_cell(ahead.x), block_cell(ahead.z)));
    return p.y - static_cast<float>(ground) > 6.0f + 2.0f * glm::length(v) / 60.0f;
}

// The fall was a fall from height: the body faces the way it flew.
void mark_fall_death(Mover& mv) {
    if (!mv.avatar.fallen) return;
    mv.avatar.fallen->style = FallStyle::Fall;
    if (horizontal_speed(mv.player.velocity) > 1.5f)
        mv.avatar.fallen->heading = std::atan2(mv.player.velocity.x, -mv.player.velocity.z);
    push_sound_at(mv.events, "death_fall_thud", mv.player.position + glm::vec3(0.0f, 0.3f, 0.0f), 0.86f,
                  0.92f);
}

bool on_ladder_at(const world::World& world, glm::vec3 p, float height) {
    const float hw = kPlayerHalfWidth - 0.0005f;
    for (int32_t y = block_cell(p.y + 0.0005f); y <= block_cell(p.y + height - 0.0005f); ++y)
        for (int32_t z = block_cell(p.z - hw); z <= block_cell(p.z + hw); ++z)
            for (int32_t x = block_cell(p.x - hw); x <= block_cell(p.x + hw); ++x)
                if (world::block_at(world, {x, y, z}) == world::Block::Ladder) return true;
    return false;
}

struct WaterState {
    bool in_water = false;
    std::optional<float> surface;
};

WaterState detect_water(const Mover& mv, const world::World& world) {
    WaterState w;
    const glm::vec3 p = mv.player.position;
    const glm::vec3 probe = p + glm::vec3(0.0f, 0.58f, 0.0f);
    if (ship_deck_at(mv.player, mv.avatar, p)) return w;
    w.in_water = point_under_water(world, probe);
    if (!w.in_water) return w;
    const int32_t x = block_cell(p.x);
    const int32_t z = block_cell(p.z);
    // Feet resting on the bottom may sit within the box test's margin of the cell below.
    const int32_t y0 = block_cell(p.y + 0.001f);
    std::optional<int32_t> top;
    for (int32_t y = y0; y <= y0 + 2; ++y) {
        if (world::block_at(world, {x, y, z}) != world::Block::Water) break;
        top = y;
    }
    const float still = top ? static_cast<float>(*top) + fluid_fill(cell_shape_at(world, {x, *top, z}))
                            : static_cast<float>(y0);
    w.surface = still + water_surface_at(world, p.x, p.z, top.value_or(y0));
    return w;
}

MoveInput read_input(Mover& mv, const FrameInput& input) {
    MoveInput in;
    in.strafe = input.move[0];
    in.forward = input.move[1];
    in.jump_held = input.thrust_key != 0;
    in.crouch_held = input.chute_key != 0;
    in.sprint_held = input.sprint_key != 0;
    in.jump_pressed = in.jump_held && !mv.avatar.jump_held_before;
    mv.avatar.jump_held_before = in.jump_held ? 1 : 0;
    float s = in.strafe;
    float f = in.forward;
    const float len = std::hypot(s, f);
    if (len > 1.0f) {
        s /= len;
        f /= len;
    }
    const glm::vec3 forward{std::sin(mv.player.yaw), 0.0f, -std::cos(mv.player.yaw)};
    const glm::vec3 right{std::cos(mv.player.yaw), 0.0f, std::sin(mv.player.yaw)};
    in.wish = right * s + forward * f;
    in.wish_len2 = glm::dot(in.wish, in.wish);
    return in;
}

// ---- Sky modes ----

void sky_animation(Mover& mv, float s) {
    mv.avatar.speed += (s - mv.avatar.speed) * 0.2f;
    mv.avatar.gait_weight += s / 60.0f;
    if (s > 0.3f)
        mv.player.body_yaw = turn_toward(
            mv.player.body_yaw, std::atan2(mv.player.velocity.x, -mv.player.velocity.z), 0.13333334f);
    mv.avatar.air_weight += ((mv.player.grounded ? 0.0f : 1.0f) - mv.avatar.air_weight) * 0.1f;
}

// The walk of the light places: speeds, grips (on the ground and in the air), and the jump.
struct LightWalk {
    float walk = 0.0f;
    float sprint = 0.0f;
    float grip = 0.0f;
    float air_grip = 0.0f;
    float jump = 0.0f;
    float jump_volume = 0.0f;
};

// Steering toward the wish, a jump from the ground, `fall` taken off the vertical speed, and the
// step's move.
void light_walk_step(Mover& mv, const MoveInput& in, const LightWalk& w, float fall) {
    glm::vec3& v = mv.player.velocity;
    approach_horizontal(v, in.wish * (in.sprint_held ? w.sprint : w.walk),
                        mv.player.grounded ? w.grip : w.air_grip);
    if (in.jump_pressed && mv.player.grounded) {
        v.y = w.jump;
        mv.player.grounded = 0;
        push_sound_at(mv.events, "jump", mv.player.position, w.jump_volume, 0.9f);
    }
    v.y -= fall;
    mv.player.position += v / 60.0f;
}

// Standing on the ground at height `ground` once not rising fast and at most 0.02 above it (a hard
// landing sounds); false while above it.
bool land_light_walk(Mover& mv, float ground, std::string_view sound, float pitch) {
    glm::vec3& v = mv.player.velocity;
    if (!(v.y <= 0.5f && mv.player.position.y <= ground + 0.02f)) return false;
    if (v.y < -2.0f && !mv.player.grounded) push_sound_at(mv.events, sound, mv.player.position, 0.4f, pitch);
    mv.player.position.y = ground;
    v.y = std::max(v.y, 0.0f);
    mv.player.grounded = 1;
    return true;
}

void sky_site_mode(Mover& mv, const MoveInput& in) {
    light_walk_step(mv, in, {4.3f, 7.68f, 0.23333335f, 0.041666668f, 3.4f, 0.35f}, 0.049066667f);
    const auto floor = space_cell_at(mv.player.position);
    if (!floor || !land_light_walk(mv, *floor, "land", 0.85f)) {
        if (const auto out = sky_sphere_contact(mv.player.position)) {
            mv.player.position = *out;
            mv.player.velocity.y = std::max(mv.player.velocity.y, 0.0f);
        }
        mv.player.grounded = 0;
    }
    sky_animation(mv, horizontal_speed(mv.player.velocity));
}

void asteroid_mode(Mover& mv, const MoveInput& in, const DomeSurface& a) {
    light_walk_step(mv, in, {3.44f, 6.4f, 0.2f, 0.033333335f, 2.6f, 0.3f},
                    std::min(2.6f, a.radius / 140.0f + 0.35f) / 60.0f);
    const float d = std::hypot(mv.player.position.x - a.centre.x, mv.player.position.z - a.centre.z);
    const float r = 0.92f * a.radius;
    const float ground = d < r ? a.centre.y + std::sqrt(r * r - d * d) : a.top;
    if (!land_light_walk(mv, ground, "asteroid_touch", 1.0f)) mv.player.grounded = 0;
    sky_animation(mv, horizontal_speed(mv.player.velocity));
}

glm::vec3 wish_3d(const Mover& mv, const MoveInput& in) {
    const glm::vec3 right{std::cos(mv.player.yaw), 0.0f, std::sin(mv.player.yaw)};
    glm::vec3 w = right * in.strafe + loco_look_direction(mv) * in.forward +
                  glm::vec3(0.0f, (in.jump_held ? 1.0f : 0.0f) - (in.crouch_held ? 1.0f : 0.0f), 0.0f);
    const float len = glm::length(w);
    if (len > 1.0f) w /= len;
    return w;
}

void space_flight_mode(Mover& mv, const MoveInput& in) {
    const glm::vec3 w = wish_3d(mv, in);
    glm::vec3& v = mv.player.velocity;
    const float old_speed = glm::length(v);
    v += w * ((in.sprint_held ? 5.4f : 1.8f) / 60.0f);
    v.y -= 0.0005f;
    const float limit = in.sprint_held ? 60.0f : 30.0f;
    const float speed = glm::length(v);
    if (speed > limit && speed > old_speed) v *= std::max(old_speed, limit) / speed;
    mv.player.position += v / 60.0f;
    mv.player.position.y = std::min(mv.player.position.y, 40000.0f);
    const float wl = glm::length(w);
    const float t = mv.clock;
    std::array<float, 4>& l = mv.avatar.space_lean;
    const float vertical = (in.jump_held ? 1.0f : 0.0f) - (in.crouch_held ? 1.0f : 0.0f);
    l[2] += (-1.1f * l[2] + 1.4f * ((1.0f - wl) * (0.22f * std::sin(0.21f * t) - 0.12f) +
                                    wl * (0.35f * vertical - 1.05f * in.forward) - l[0])) /
            60.0f;
    l[3] += (-1.1f * l[3] +
             1.4f * ((1.0f - wl) * 0.2f * std::sin(0.17f * t + 1.0f) - 0.35f * wl * in.strafe - l[1])) /
            60.0f;
    l[0] += l[2] / 60.0f;
    l[1] += l[3] / 60.0f;
    if (wl > 0.1f) {
        mv.player.body_yaw = turn_toward(mv.player.body_yaw, mv.player.yaw, 0.02f);
    } else {
        mv.player.body_yaw += 0.0008333334f;
    }
    mv.avatar.weightless = 1;
    mv.player.grounded = 0;
    mv.player.submerged = 0;
    mv.avatar.swim_weight *= 0.8f;
    mv.avatar.speed *= 0.9f;
    mv.avatar.air_weight *= 0.9f;
}

void high_fall_mode(Mover& mv) {
    glm::vec3& v = mv.player.velocity;
    const float y = mv.player.position.y;
    if (y < 1000.0f) {
        const float thin = 48000.0f / (std::max(y, 0.0f) + 48000.0f);
        v.y -= (1.0f - 0.9f * world::smooth01((y - 700.0f) / 300.0f)) * 18.4f * thin * thin / 60.0f;
    }
    const float limit = 27.0f / std::sqrt(std::max(std::exp(-std::max(y, 0.0f) / 1400.0f), 0.0001f));
    float speed = glm::length(v);
    if (speed > limit) v *= std::pow(limit / speed, 0.01f);
    speed = glm::length(v);
    if (y < 210.0f && speed > 60.0f) v *= 60.0f / speed;
    mv.player.position += v / 60.0f;
    mv.player.position.y = std::min(mv.player.position.y, 40000.0f);
    mv.player.grounded = 0;
}

void high_flight_mode(Mover& mv, const MoveInput& in) {
    const glm::vec3 w = wish_3d(mv, in);
    const float y = mv.player.position.y;
    mv.avatar.high_boost = in.sprint_held ? mv.avatar.high_boost + kTick : 0.0f;
    const float cap = 200.0f + 2300.0f * world::smooth01((y - 300.0f) / 2500.0f);
    const float target_speed =
        in.sprint_held ? std::min(13.0f * std::pow(1.5f, 1.6f * mv.avatar.high_boost), cap) : 9.0f;
    glm::vec3& v = mv.player.velocity;
    const float current = glm::length(v);
    glm::vec3 change = w * target_speed - v;
    const float max_change = std::max(std::max(current, target_speed) * 1.6f, 18.0f) / 60.0f;
    const float len = glm::length(change);
    if (len > max_change) change *= max_change / len;
    v += change;
    const float limit = std::max(200.0f, cap);
    if (glm::length(v) > limit) v *= limit / glm::length(v);
    mv.player.position += v / 60.0f;
    if (const auto out = sky_sphere_contact(mv.player.position)) {
        if (v.y < 0.0f) v.y = 0.0f;
        mv.player.position = *out;
        v *= 0.8f;
    }
    mv.player.position.y = std::min(mv.player.position.y, 40000.0f);
    mv.player.grounded = 0;
}

// ---- Hazards ----

void hazards(Mover& mv, const world::World& world, bool in_ordinary) {
    const bool normal = mv.player.mode == GameMode::Normal;
    const bool alive = !mv.avatar.fallen && mv.player.health > 0.0f;
    const glm::vec3 eye = view_bob_offset(mv.player);
    // Air and drowning.
    mv.player.head_under =
        !ship_deck_at(mv.player, mv.avatar, mv.player.position) && point_under_water(world, eye) ? 1 : 0;
    if (mv.player.head_under && normal) {
        count_down(mv.avatar.breath);
        if (mv.avatar.breath == 0.0f && mv.avatar.hurt_cooldown == 0.0f)
            mv.harm.hurt(0.09f, mv.player.velocity);
    } else {
        mv.avatar.breath = std::min(10.0f, mv.avatar.breath + 0.043333333f);
    }
    // Cold water.
    const float loss = cold_exposure_step(mv, world, mv.player.position, mv.player.submerged && normal);
    if (loss > 0.0f && !mv.player.paired_finish && !mv.avatar.fallen) {
        mv.player.health = std::max(0.0f, mv.player.health - loss);
        if (mv.player.health == 0.0f) {
            mv.harm.fall(0.0f, 0.0f);
            if (mv.avatar.fallen) mv.avatar.fallen->cause = FallCause::Frozen;
        }
    }
    // The abyss.
    const glm::vec3 p = mv.player.position;
    const bool void_column = world::column_is_void(world.seed(), block_cell(p.x), block_cell(p.z)) ||
                             world::floor_cell_is_open(world, block_cell(p.x), block_cell(p.z));
    const bool in_abyss = p.y < -59.0f && void_column;
    if (!in_abyss) {
        mv.avatar.abyss_fog[0] *= 0.9f;
        mv.avatar.abyss_fog[1] *= 0.9f;
        mv.avatar.abyss_time = 0.0f;
    } else {
        if (!mv.player.flying) mv.avatar.abyss_time += kTick;
        const float fog = std::min(0.97f, std::max(std::clamp(mv.avatar.abyss_time / 2.2f, 0.0f, 1.0f),
                                                   std::clamp((-60.0f - p.y) / 40.0f, 0.0f, 1.0f)));
        mv.avatar.abyss_fog = {fog, fog};
        mv.avatar.abyss_shade =
            trip_pending(mv.trip) ? 1.0f : std::clamp((mv.avatar.abyss_time - 7.8f) / 5.5f, 0.0f, 1.0f);
        if (mv.clock >= mv.avatar.abyss_wind_at) {
            mv.avatar.abyss_wind_at = mv.clock + 4.2f;
            const float k = std::clamp(mv.avatar.abyss_time / 13.3f, 0.0f, 1.0f);
            push_sound_at(mv.events, "abyss_wind", eye, 0.5f + 0.45f * k, 1.02f - 0.12f * k);
        }
        const uint64_t n = static_cast<uint64_t>(std::max(0.0f, mv.clock * 60.0f));
        if (n % 2 == 0) {
            const float a = 2.399f * static_cast<float>(n);
            const float s = mv.avatar.abyss_shade;
            spawn_debris_burst(mv.effects,
                               {eye.x + 1.4f * std::sin(a), eye.y - 2.5f, eye.z + 1.4f * std::cos(a)}, n,
                               {0.55f + 0.45f * s, 0.62f - 0.4f * s, 0.72f - 0.6f * s, 0.8f}, 2);
        }
        if (p.y < -502.0f || mv.avatar.abyss_time >= 13.3f) fall_into_abyss(mv, world);
    }
    // Timers.
    count_down(mv.avatar.shrine_cooldown);
    if (in_ordinary && mv.avatar.descent_time > 0.0f)
        mv.avatar.descent_time =
            mv.player.submerged || mv.player.grounded ? 0.0f : std::max(0.0f, mv.avatar.descent_time - kTick);
    // A pending trip holds the player still.
    if (trip_pending(mv.trip) && world.kind() != world::WorldKind::Hell && !mv.avatar.fallen && !in_abyss) {
        mv.player.velocity.x = 0.0f;
        mv.player.velocity.z = 0.0f;
    }
    // Lava and fire.
    const bool lava = block_at_point(world, p) == world::Block::Lava ||
                      block_at_point(world, p + glm::vec3(0.0f, 0.7f, 0.0f)) == world::Block::Lava ||
                      block_at_point(world, p + glm::vec3(0.0f, 1.3f, 0.0f)) == world::Block::Lava;
    if (lava && !mv.avatar.in_lava)
        push_sound_at(mv.events, "lava_sear", p + glm::vec3(0.0f, 0.3f, 0.0f), 0.85f, 1.0f);
    mv.avatar.in_lava = lava ? 1 : 0;
    if (lava) {
        mv.player.velocity.x *= 0.82f;
        mv.player.velocity.z *= 0.82f;
        mv.player.velocity.y = std::max(mv.player.velocity.y, -2.0f);
    }
    if (!normal) {
        mv.avatar.burn_time = 0.0f;
    } else {
        if (lava) {
            mv.avatar.burn_time = 5.0f;
        } else {
            count_down(mv.avatar.burn_time);
            if (standing_in_fire(world, p)) mv.avatar.burn_time = std::max(mv.avatar.burn_time, 2.5f);
        }
        if (mv.avatar.burn_time > 0.0f || lava) {
            mv.avatar.burn_sound_timer -= kTick;
            if (mv.avatar.burn_sound_timer <= 0.0f) {
                mv.avatar.burn_sound_timer = 0.6f;
                push_sound_at(mv.events, "player_hurt", p + glm::vec3(0.0f, 1.1f, 0.0f), lava ? 0.7f : 0.35f,
                              1.1f);
            }
            if (!mv.player.paired_finish && !mv.avatar.fallen && mv.player.health > 0.0f) {
                mv.player.health = std::max(0.0f, mv.player.health - (lava ? 0.0053333333f : 0.00075f));
                mv.avatar.hurt_flash = std::max(mv.avatar.hurt_flash, 0.1f);
                if (mv.player.health == 0.0f) {
                    mv.harm.fall(0.0f, 0.0f);
                    if (mv.avatar.fallen) mv.avatar.fallen->cause = FallCause::Lava;
                }
            }
        }
    }
    // The ascension shrine of Hell lifts the player home.
    if (world.kind() == world::WorldKind::Hell && mv.avatar.shrine_cooldown == 0.0f &&
        mv.player.health > 0.0f &&
        (block_at_point(world, p) == world::Block::AscensionCore ||
         block_at_point(world, p - glm::vec3(0.0f, 1.0f, 0.0f)) == world::Block::AscensionCore)) {
        mv.avatar.shrine_cooldown = 6.0f;
        push_chat_line(mv.events, translate_key("chat.shrine.lifts"));
        request_trip(mv.trip, kTargetHomeSurface, kTripShrine);
    }
    // Falling out of the world.
    if (!in_abyss && mv.player.position.y < -74.0f && alive) {
        if (home_world(world.kind())) {
            if (normal) {
                mv.harm.fall(0.0f, 0.0f);
            } else {
                mv.harm.respawn();
            }
        } else {
            fall_into_abyss(mv, world);
        }
    }
}

// ---- The ordinary mode ----

struct Ordinary {
    bool on_ladder = false;
    bool in_water = false;
    std::optional<float> surface;
};

// Moves the body one sub-step, on a deck in the deck's frame, else in the world.
void move_sub_step(Mover& mv, const world::World& world, float height, float dt) {
    const std::optional<uint32_t> deck = ship_deck_at(mv.player, mv.avatar, mv.player.position);
    // Stepping aboard makes the velocity relative to the frame; stepping off gives it back.
    if (deck && mv.avatar.deck_aboard != deck) {
        if (mv.avatar.deck_aboard && *mv.avatar.deck_aboard < mv.avatar.decks.size())
            mv.player.velocity +=
                deck_point_velocity(mv.avatar.decks[*mv.avatar.deck_aboard], mv.player.position);
        mv.player.velocity -= deck_point_velocity(mv.avatar.decks[*deck], mv.player.position);
        mv.avatar.deck_aboard = deck;
    } else if (!deck && mv.avatar.deck_aboard) {
        if (*mv.avatar.deck_aboard < mv.avatar.decks.size())
            mv.player.velocity +=
                deck_point_velocity(mv.avatar.decks[*mv.avatar.deck_aboard], mv.player.position);
        mv.avatar.deck_aboard.reset();
        mv.avatar.on_deck = 0;
    }
    if (mv.avatar.deck_aboard) {
        const MovingDeck& d = mv.avatar.decks[*mv.avatar.deck_aboard];
        const bool craft = d.kind == DeckKind::Craft;
        // A craft's layout is tested through its own queries, the other frames' boxes directly.
        const auto hits = [&](float half_width, glm::vec3 local) {
            if (!craft) return body_hits_boxes(d.boxes, half_width, height, local);
            const glm::vec3 w = deck_world(d, local);
            return craft_layout_overlaps(d.boxes,
                                         DeckBox{{w.x - half_width, w.y + 0.002f, w.z - half_width},
                                                 {w.x + half_width, w.y + height - 0.002f, w.z + half_width}},
                                         d);
        };
        const auto move = [&](glm::vec3& local, int axis, float delta) {
            if (!craft) return move_body_axis_in_boxes(d.boxes, height, local, axis, delta);
            CraftBody body{local, height};
            const bool blocked = craft_move_axis(d.boxes, axis, delta, body);
            local = body.feet;
            return blocked;
        };
        glm::vec3 local = deck_local(d, mv.player.position);
        const float c = std::cos(-d.yaw);
        const float s = std::sin(-d.yaw);
        glm::vec3 v{mv.player.velocity.x * c - mv.player.velocity.z * s, mv.player.velocity.y,
                    mv.player.velocity.x * s + mv.player.velocity.z * c};
        if (hits(0.258f, local)) {
            bool freed = false;
            for (int i = 1; i <= 23 && !freed; ++i) {
                const glm::vec3 q = local + glm::vec3(0.0f, 0.05f * static_cast<float>(i), 0.0f);
                if (!hits(0.278f, q)) {
                    local = q;
                    freed = true;
                }
            }
            if (!freed && !hits(0.278f, local + glm::vec3(0.0f, 1.2f, 0.0f))) {
                local.y += 1.2f;
                freed = true;
            }
            if (freed) v.y = std::max(v.y, 0.0f);
        }
        if (move(local, 1, v.y * dt)) v.y = 0.0f;
        move(local, 0, v.x * dt);
        move(local, 2, v.z * dt);
        mv.avatar.on_deck = hits(0.278f, local - glm::vec3(0.0f, 0.04f, 0.0f)) ? 1 : 0;
        mv.player.position = deck_world(d, local);
        const float cb = std::cos(d.yaw);
        const float sb = std::sin(d.yaw);
        mv.player.velocity = {v.x * cb - v.z * sb, v.y, v.x * sb + v.z * cb};
        return;
    }
    mv.avatar.on_deck = 0;
    const glm::vec3 before = mv.player.position;
    if (move_body_axis(kPlayerHalfWidth, height, world, mv.player.position, 1, mv.player.velocity.y * dt))
        mv.player.velocity.y = 0.0f;
    move_body_axis(kPlayerHalfWidth, height, world, mv.player.position, 0, mv.player.velocity.x * dt);
    move_body_axis(kPlayerHalfWidth, height, world, mv.player.position, 2, mv.player.velocity.z * dt);
    if (box_hits_unloaded_terrain(world, mv.player.position, kPlayerHalfWidth, height)) {
        if (!box_hits_unloaded_terrain(world, before, kPlayerHalfWidth, height)) {
            mv.player.position = before;
        } else {
            mv.player.position.x = before.x;
            mv.player.position.z = before.z;
            mv.player.position.y = std::max(mv.player.position.y, before.y);
        }
        mv.player.velocity.x = mv.player.velocity.z = 0.0f;
        mv.player.velocity.y = std::max(mv.player.velocity.y, 0.0f);
    }
}

void footsteps(Mover& mv, const world::World& world, float phase_before, float phase_after, float w,
               bool was_grounded, float moved, bool on_ladder) {
    const Gait g = gait_at(mv.avatar.speed, mv.player.crouched != 0);
    float p0 = 0.0f;
    if (w < 0.0f)
        p0 = mv.player.crouched ? std::clamp(0.41435f - 0.14f * g.k, 0.36f, 0.72f)
                                : std::clamp(g.e * g.u + g.f + 0.02f - 0.14f * g.k, 0.36f, 0.72f);
    const auto wrap = [](float v) { return v - std::floor(v); };
    for (const float side : {-1.0f, 1.0f}) {
        const float point = side < 0.0f ? p0 : wrap(p0 + 0.5f);
        const float a = wrap(phase_before - point);
        const float b = wrap(phase_after - point);
        const bool passed = w > 0.0f ? b < a : b > a;
        if (!passed) continue;
        if (!mv.player.grounded || !was_grounded || !(moved > 0.003f) || mv.player.flying || on_ladder ||
            mv.avatar.gait_weight < 0.18f || mv.clock < mv.avatar.step_time)
            continue;
        if (side == mv.avatar.step_side && mv.clock < mv.avatar.step_time + 0.22f) continue;
        mv.avatar.step_time = mv.clock + 0.14f;
        mv.avatar.step_side = side;
        const float b_yaw = mv.player.body_yaw;
        const glm::vec3 fwd{std::sin(b_yaw), 0.0f, -std::cos(b_yaw)};
        const glm::vec3 right{std::cos(b_yaw), 0.0f, std::sin(b_yaw)};
        const float o = w * mv.avatar.gait_weight * (g.stride + 0.065f * g.k) * g.scale * 0.5f;
        const glm::vec3 at = mv.player.position + fwd * o + right * (0.16f * side);
        const world::Block under = ground_block_under(world, at, mv.player.position);
        const float volume = mv.player.crouched ? 0.23f : std::min(0.81f, 0.36f + 0.071f * mv.avatar.speed);
        push_sound_at(mv.events, step_sound_name(under), at + glm::vec3(0.0f, 0.06f, 0.0f), volume,
                      mv.avatar.speed > 3.7f ? 1.025f : 1.0f);
    }
}

void swim_animation(Mover& mv, const world::World& world, bool in_water) {
    const float hs = horizontal_speed(mv.player.velocity);
    mv.avatar.swim_stroke +=
        ((in_water ? std::min(1.0f, 0.2f * std::fabs(mv.player.velocity.y) + hs / 2.55f) : 0.0f) -
         mv.avatar.swim_stroke) *
        0.12f;
    const float stroke = mv.avatar.swim_stroke;
    const float before = mv.avatar.stroke_phase;
    mv.avatar.stroke_phase += (0.56f + 0.33f * stroke) / 60.0f;
    const bool wrapped = mv.avatar.stroke_phase >= 1.0f;
    mv.avatar.stroke_phase -= std::floor(mv.avatar.stroke_phase);
    const float after = mv.avatar.stroke_phase;
    if (in_water && stroke > 0.19f && !mv.player.grounded && !mv.avatar.crawling) {
        const glm::vec3 right{std::cos(mv.player.yaw), 0.0f, std::sin(mv.player.yaw)};
        for (const auto& [mark, side] : {std::pair{0.18f, -1.0f}, std::pair{0.68f, 1.0f}}) {
            const bool passed = wrapped ? (before < mark || after >= mark) : (before < mark && after >= mark);
            if (passed)
                push_sound_at(mv.events, "swim_stroke",
                              mv.player.position + glm::vec3(0.0f, 1.14f, 0.0f) + right * (0.36f * side),
                              std::min(2.0f, 0.26f + 0.42f * stroke), mv.player.head_under ? 0.87f : 1.0f);
        }
    }
    if (mv.avatar.crawling) {
        const float cb = mv.avatar.crawl_phase;
        mv.avatar.crawl_phase += 0.013666667f;
        const bool cw = mv.avatar.crawl_phase >= 1.0f;
        mv.avatar.crawl_phase -= std::floor(mv.avatar.crawl_phase);
        const float ca = mv.avatar.crawl_phase;
        const glm::vec3 fwd{std::sin(mv.player.yaw), 0.0f, -std::cos(mv.player.yaw)};
        const glm::vec3 right{std::cos(mv.player.yaw), 0.0f, std::sin(mv.player.yaw)};
        const auto arm = [&](float side, float pitch) {
            const glm::vec3 at =
                mv.player.position + glm::vec3(0.0f, 1.2f, 0.0f) + fwd * 0.9f + right * (0.3f * side);
            push_sound_at(mv.events, "crawl_stroke", at, 0.55f, pitch);
            spawn_splash(mv.effects.splash, world, at, fwd.x * 5.1f, fwd.z * 5.1f, 0.32f, 10);
        };
        if (cw) arm(1.0f, 1.04f);
        if (cb < 0.5f && ca >= 0.5f) arm(-1.0f, 0.94f);
        if ((cb < 0.62f && ca >= 0.62f) || (cw && ca >= 0.62f))
            push_sound_at(mv.events, "crawl_breath", view_bob_offset(mv.player), 0.5f, 1.0f);
    }
}

void ordinary_mode(Mover& mv, const world::World& world, const MoveInput& in) {
    const bool normal = mv.player.mode == GameMode::Normal;
    const float gravity = place_gravity(world);
    const bool flying = mv.player.flying != 0;
    // The climbs read the footing the tick began with: a jump leaves the ground before they run.
    const bool stood = mv.player.grounded != 0;
    Ordinary o;
    const float stand_height = mv.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    if (!flying)
        o.on_ladder = on_ladder_at(world, mv.player.position, stand_height) ||
                      on_deck_ladder(mv.avatar, mv.player.position, stand_height);
    if (!flying && !o.on_ladder) {
        const WaterState w = detect_water(mv, world);
        o.in_water = w.in_water;
        o.surface = w.surface;
    }
    mv.player.submerged = o.in_water ? 1 : 0;
    // Crouching.
    if (flying || o.on_ladder || o.in_water) {
        mv.player.crouched = 0;
    } else if (in.crouch_held) {
        mv.player.crouched = 1;
    } else if (mv.player.crouched) {
        mv.player.crouched =
            box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, mv.player.position) ? 1 : 0;
    }
    // Front crawl.
    mv.avatar.crawling =
        o.in_water && in.sprint_held && in.forward > 0.25f && !o.on_ladder && !flying && !mv.avatar.exhausted;
    mv.avatar.crawl_blend += ((mv.avatar.crawling ? 1.0f : 0.0f) - mv.avatar.crawl_blend) * 0.1f;
    if (mv.avatar.crawling && normal) pay_stamina(mv, 0.0015f);
    // Target speed.
    float speed = 4.3f;
    const bool running = in.sprint_held && in.forward > 0.25f && !mv.avatar.exhausted && !o.in_water &&
                         !mv.hands.guarding && !mv.player.crouched;
    if (flying) {
        mv.avatar.fly_boost = in.sprint_held ? mv.avatar.fly_boost + kTick : 0.0f;
        speed = !in.sprint_held
                    ? 7.0f
                    : (normal ? 13.0f : std::min(13.0f * std::pow(1.5f, mv.avatar.fly_boost), 200.0f));
    } else if (o.in_water) {
        speed = 2.55f * (1.0f + mv.avatar.crawl_blend);
    } else if (running) {
        speed = 12.8f;
    } else if (mv.player.crouched) {
        speed = 1.8f;
    } else if (mv.hands.guarding) {
        speed = 1.72f;
    }
    if (running && in.wish_len2 > 0.01f && normal) {
        if (mv.player.stamina + 0.0001f >= 0.0023333335f) {
            mv.player.stamina = std::max(0.0f, mv.player.stamina - 0.0023333335f);
            mv.player.stamina_pause = 0.55f;
        }
    }
    const glm::vec3 p = mv.player.position;
    const float flora =
        flora_prop_blocks_move(world, p - glm::vec3(0.3f, 0.0f, 0.3f), p + glm::vec3(0.3f, 1.2f, 0.3f));
    const float ground_factor =
        block_at_point(world, p - glm::vec3(0.0f, 0.2f, 0.0f)) == world::Block::SoulSand ? 0.55f : 1.0f;
    glm::vec3 target = in.wish * speed * flora * ground_factor;
    if (mv.hands.swing_item != -1) target *= mv.hands.swing_kind == 8 ? 0.82f : 0.47f;
    target += liquid_carry_at(world, p, o.in_water);
    // Horizontal acceleration.
    float accel = 11.0f;
    if (flying) {
        accel = std::max(std::max(horizontal_speed(mv.player.velocity), speed) * 1.6f, 18.0f);
    } else if (o.in_water) {
        accel = 18.0f;
    } else if (mv.player.grounded) {
        accel = block_at_point(world, p - glm::vec3(0.0f, 0.08f, 0.0f)) == world::Block::PackedIce ? 2.61f
                                                                                                   : 29.0f;
    }
    glm::vec3& v = mv.player.velocity;
    approach_horizontal(v, target, accel / 60.0f);
    // Vertical velocity.
    const float jump = in.jump_held ? 1.0f : 0.0f;
    const float crouch = in.crouch_held ? 1.0f : 0.0f;
    if (o.on_ladder) {
        v.y = (jump - crouch) * 2.9f;
    } else if (flying) {
        v.y = speed * (jump - crouch) * 0.78f;
    } else if (o.in_water) {
        const float pf = std::sin(mv.player.pitch) * in.forward;
        float t = 0.0f;
        bool may_step = false;
        if (in.crouch_held) {
            t = -2.6f;
        } else if (o.surface && (pf > -0.28f || in.jump_held)) {
            t = std::clamp(5.0f * (*o.surface - 1.29f - 0.16f * mv.avatar.crawl_blend + 0.07f * jump +
                                   0.24f * mv.avatar.swim_stroke - p.y),
                           -1.4f, 3.6f);
            may_step = true;
        } else if (!in.jump_held) {
            t = pf * 2.15f;
        } else {
            t = 3.6f;
            may_step = true;
        }
        if (may_step && in.jump_held && pf > -0.3f && in.wish_len2 > 0.06f) {
            if (const BankClimb bank = bank_climb_target(1.25f, world, p, in.wish / std::sqrt(in.wish_len2));
                bank.found)
                t = std::max(t, std::min(3.0f, (bank.height - p.y) * 7.0f));
        }
        v.y += std::clamp(t - v.y, -0.28333336f, 0.28333336f);
    } else {
        if (in.jump_pressed && mv.player.grounded && !mv.player.crouched) {
            push_sound_at(mv.events, "jump", p + glm::vec3(0.0f, 0.22f, 0.0f), 0.5f, 1.0f);
            v.y = 6.65f;
            mv.player.grounded = 0;
        }
        v.y = std::max(v.y - gravity / 60.0f, -27.0f);
        if (mv.avatar.descent_time > 0.0f)
            v.y =
                std::max(v.y, -std::min(22.0f, 3.5f + 0.33f * std::max(0.0f, p.y - mv.avatar.descent_floor)));
    }
    // Gadgets.
    bool gliding_now = false;
    if (!flying) {
        bool line_acts = false;
        if (!o.in_water && (mv.gadgets.line.state == 0 || mv.gadgets.line.state == 1)) {
            // A creature too small to bear the player is dragged in instead of pulling.
            if (mv.gadgets.line.state == 0 || mv.gadgets.line.bears) {
                line_acts = true;
                if (in.jump_held && !mv.player.grounded && mv.gadgets.line.length < 30.0f) {
                    mv.gadgets.let_go_of_line();
                    const float b = mv.player.body_yaw;
                    const glm::vec3 hand = p + glm::vec3(0.31f * std::sin(b) + 0.23f * std::cos(b), 1.02f,
                                                         -0.31f * std::cos(b) + 0.23f * std::sin(b));
                    push_sound_at(mv.events, "gadget_grapple_release", hand, 0.5f, 1.0f);
                    v.y = std::max(v.y, 0.0f) + 5.0f;
                } else {
                    const glm::vec3 hook = p + glm::vec3(0.0f, 0.9f, 0.0f);
                    const glm::vec3 off = hook - mv.gadgets.line.anchor;
                    const float d = glm::length(off);
                    if (d >= 0.001f) {
                        const glm::vec3 u = off / d;
                        glm::vec3 vel = v;
                        if (!mv.player.grounded || mv.gadgets.line.reel) {
                            vel.x = mv.player.prev_velocity.x;
                            vel.z = mv.player.prev_velocity.z;
                        }
                        if (d > mv.gadgets.line.length) {
                            const float away = glm::dot(vel, u);
                            if (away > 0.0f) vel -= u * away;
                            vel -= u * (10.0f * (d - mv.gadgets.line.length) / 60.0f);
                        }
                        if (mv.gadgets.line.reel) {
                            vel -= u * 4.0f;
                            const float len = glm::length(vel);
                            if (len > 16.0f) vel *= 16.0f / len;
                        }
                        v = vel * 0.998f;
                    }
                }
            }
        }
        if (!line_acts) {
            const bool hover =
                mv.gadgets.jetpack_on && (p.y <= 150.0f || world.kind() == world::WorldKind::Moon);
            if (hover) {
                const glm::vec3 fwd{std::sin(mv.player.yaw), 0.0f, -std::cos(mv.player.yaw)};
                const glm::vec3 right{std::cos(mv.player.yaw), 0.0f, std::sin(mv.player.yaw)};
                const glm::vec3 want =
                    right * (in.strafe * 4.0f) + fwd * (7.5f * std::max(in.forward, 0.25f));
                glm::vec3 h{mv.player.prev_velocity.x, 0.0f, mv.player.prev_velocity.z};
                approach_horizontal(h, want, 0.23333335f);
                v.x = h.x;
                v.z = h.z;
                if (v.y < 9.0f) v.y = std::min(9.0f, v.y + 0.38333336f);
                mv.player.grounded = 0;
            } else if (mv.held == kGlider && !mv.gadgets.glider_folded &&
                       ((!mv.player.grounded && v.y < -2.5f) || mv.avatar.gliding)) {
                gliding_now = true;
                const float d = std::clamp(-mv.player.pitch, 0.0f, 1.0f);
                const glm::vec3 fwd{std::sin(mv.player.yaw), 0.0f, -std::cos(mv.player.yaw)};
                glm::vec3 h{mv.player.prev_velocity.x, 0.0f, mv.player.prev_velocity.z};
                approach_horizontal(h, fwd * ((1.0f + 0.6f * d) * 10.0f), 0.1f);
                v.x = h.x;
                v.z = h.z;
                v.y = std::max(v.y, -2.2f * (1.0f + 1.5f * d));
                mv.avatar.gliding = mv.player.grounded ? 0 : 1;
                if (!mv.player.grounded && mv.gadgets.sound_turn(0.6f)) {
                    push_sound_at(mv.events, "gadget_glide_wind", p + glm::vec3(0.0f, 1.5f, 0.0f), 0.35f,
                                  1.0f);
                }
            }
            if (!gliding_now) mv.avatar.gliding = 0;
            if (!gliding_now && mv.gadgets.boots_on) {
                if (!mv.player.grounded) {
                    v.y += 0.6f * gravity / 60.0f;
                } else if (in.jump_held) {
                    v.y = std::max(v.y, 9.5f);
                }
            }
        }
        if (mv.gadgets.jetpack_on && mv.gadgets.sound_turn(0.28f)) {
            push_sound_at(mv.events, "gadget_jetpack", p + glm::vec3(0.0f, 0.9f, 0.0f), 0.6f, 1.0f);
        }
    }
    // Ledges and planned climbs.
    if (!flying && try_ledge_grab(mv, world, in, o.on_ladder, o.in_water, o.surface)) return;
    if (!flying && try_climbs(mv, world, in, stood, o.on_ladder, o.in_water, o.surface)) return;
    // Integration with collisions.
    const float height = mv.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    const float fall_speed = v.y;
    const bool was_grounded = mv.player.grounded != 0;
    const glm::vec3 before = mv.player.position;
    int n = 1;
    if (flying) n = std::min(16, std::max(1, static_cast<int>(std::ceil(glm::length(v) * kTick / 0.4f))));
    if (!mv.avatar.deck_aboard) unstick_player(mv, world, height);
    for (int i = 0; i < n; ++i)
        move_sub_step(mv, world, height, kTick / static_cast<float>(n));
    mv.player.position.x = std::clamp(mv.player.position.x, -999900.0f, 999900.0f);
    mv.player.position.z = std::clamp(mv.player.position.z, -999900.0f, 999900.0f);
    mv.player.position.y = std::min(mv.player.position.y, 40000.0f);
    // Standing and landing.
    if (flying || v.y > 0.0f) {
        mv.player.grounded = 0;
    } else {
        mv.player.grounded =
            mv.avatar.on_deck || stands_on_ground(kPlayerHalfWidth, height, world, mv.player.position) ? 1
                                                                                                       : 0;
    }
    if (mv.player.grounded && !was_grounded && !o.in_water) {
        mv.avatar.land_timer = 0.23f;
        if (!o.on_ladder && fall_speed < -1.65f) {
            mv.avatar.step_time = mv.clock + 0.14f;
            const float t = std::clamp(-fall_speed / 11.0f, 0.24f, 1.0f);
            push_sound_at(mv.events, fall_speed >= -9.0f ? "land" : "land_hard", mv.player.position,
                          std::min(2.0f, 0.35f + 0.57f * t), std::clamp(1.06f - 0.15f * t, 0.45f, 2.4f));
            push_sound_at(mv.events,
                          step_sound_name(ground_block_under(world, mv.player.position, mv.player.position)),
                          mv.player.position, std::min(2.0f, 0.19f + 0.25f * t), 0.88f);
        }
        const bool line = mv.gadgets.line.state != -2 && mv.gadgets.line.state != -1;
        if (fall_speed < -10.9f && normal && !(mv.avatar.descent_time > 0.0f) && !gliding_now &&
            !mv.gadgets.boots_on && !line) {
            const bool alive_before = mv.player.health > 0.0f;
            mv.harm.hurt(std::min(0.95f, (-10.9f - fall_speed) * 0.067f), mv.player.velocity);
            if (alive_before && mv.player.health == 0.0f) mark_fall_death(mv);
        }
    }
    // Facing.
    const bool swinging = mv.hands.swing_item != -1;
    float wanted = mv.player.yaw;
    if (in.forward >= -0.1f && in.wish_len2 > 0.035f && !mv.hands.guarding)
        wanted = std::atan2(in.wish.x, -in.wish.z);
    mv.player.body_yaw = turn_toward(mv.player.body_yaw, wanted, swinging ? 0.26666668f : 0.18333334f);
    // Animation values.
    const glm::vec3 moved = mv.player.position - before;
    const float distance = std::hypot(moved.x, moved.z);
    mv.avatar.speed += (distance * 60.0f - mv.avatar.speed) * 0.23f;
    mv.avatar.gait_weight += (std::min(1.0f, mv.avatar.speed / 4.3f) - mv.avatar.gait_weight) * 0.25f;
    mv.avatar.air_weight +=
        ((!flying && !mv.player.grounded && !o.in_water ? 1.0f : 0.0f) - mv.avatar.air_weight) * 0.22f;
    const glm::vec3 facing{std::sin(mv.player.body_yaw), 0.0f, -std::cos(mv.player.body_yaw)};
    const float w = glm::dot(in.wish, facing) < -0.05f ? -1.0f : 1.0f;
    const float phase_before = mv.avatar.gait_phase;
    mv.avatar.gait_phase += distance * w / gait_stride(mv.avatar.speed, mv.player.crouched != 0).stride;
    mv.avatar.gait_phase -= std::floor(mv.avatar.gait_phase);
    footsteps(mv, world, phase_before, mv.avatar.gait_phase, w, was_grounded, distance, o.on_ladder);
    // Ladder rungs.
    if (o.on_ladder && std::fabs(moved.y) > 0.005f) {
        const int32_t from = block_cell(before.y / 0.48f);
        const int32_t to = block_cell(mv.player.position.y / 0.48f);
        for (int32_t i = 0; i < std::abs(to - from); ++i)
            push_sound_at(mv.events, "ladder_rung", mv.player.position + glm::vec3(0.0f, 0.91f, 0.0f), 0.51f,
                          moved.y > 0.0f ? 1.03f : 0.95f);
    }
    mv.avatar.swim_weight += ((o.in_water ? 1.0f : 0.0f) - mv.avatar.swim_weight) * 0.12f;
    swim_animation(mv, world, o.in_water);
    const float eye_target =
        mv.player.crouched ? 1.1f : 1.61f - (0.09f + 0.24f * mv.avatar.swim_stroke) * mv.avatar.swim_weight;
    mv.player.eye_height += (eye_target - mv.player.eye_height) * 0.26f;
}

}  // namespace

float stamina_regen_rate(float s, bool guarding) {
    float rate = 0.0f;
    if (s <= 0.35f) {
        rate = 0.05f;
    } else if (s <= 1.9f) {
        rate = 0.05f - 0.025f * std::clamp((s - 0.35f) / 1.55f, 0.0f, 1.0f);
    } else {
        rate = 0.025f - 0.011666667f * std::clamp((s - 1.9f) / 1.6f, 0.0f, 1.0f);
    }
    return guarding ? rate * 0.6f : rate;
}

void player_locomotion_step(Player& player, AvatarState& avatar, PendingTrip& trip, EffectsState& effects,
                            Events& events, float clock, const HandsReading& hands,
                            const GadgetsReading& gadgets, Slot held, const BodyHarm& harm,
                            const world::World& world, const FrameInput& input) {
    Mover mv{player, avatar, trip, effects, events, clock, hands, gadgets, held, harm};
    const MoveInput in = read_input(mv, input);
    mv.avatar.flight_weight += ((mv.player.flying ? 1.0f : 0.0f) - mv.avatar.flight_weight) * 0.14f;
    if (mv.avatar.climb) {
        advance_climb(mv, world);
        return;
    }
    if (mv.avatar.hang) {
        hang_tick(mv, world, in);
        return;
    }
    count_down(mv.avatar.regrab_cooldown);
    mv.player.prev_velocity = mv.player.velocity;
    if (mv.player.stamina < 0.06f) mv.avatar.exhausted = 1;
    if (mv.player.stamina > 0.23f) mv.avatar.exhausted = 0;
    mv.avatar.weightless = 0;
    const glm::vec3 p = mv.player.position;
    const bool overworld = world::is_overworld(world.kind()) || world.kind() == world::WorldKind::Hell;
    // The jetpack's boost in the sky.
    if (mv.gadgets.jetpack_on && !mv.player.flying && p.y > 150.0f &&
        world.kind() != world::WorldKind::Moon) {
        if (p.y > 1000.0f && overworld && !in_sky_site_column(p)) {
            mv.player.velocity += loco_look_direction(mv) * (12.0f / 60.0f);
        } else {
            mv.player.velocity +=
                loco_look_direction(mv) * (4.0f / 60.0f) + glm::vec3(0.0f, 0.38333336f, 0.0f);
        }
    }
    // Mode choice.
    const bool aboard = mv.avatar.deck_aboard.has_value();
    if (mv.player.flying) {
        if (p.y > 150.0f && !aboard && clear_of_ground(world, p, mv.player.velocity)) {
            high_flight_mode(mv, in);
            return;
        }
    } else if (!aboard) {
        if (in_sky_site_column(p) && p.y > 5791.84f && p.y < 7440.8f) {
            sky_site_mode(mv, in);
            return;
        }
        const float ring = std::hypot(p.x, p.z);
        if (ring >= 6600.0f && ring <= 11900.0f && std::fabs(p.y - 12000.0f) <= 850.0f) {
            if (const auto a = asteroid_under(p)) {
                asteroid_mode(mv, in, *a);
                return;
            }
        }
        if (p.y > 1000.0f && overworld && !in_sky_site_column(p)) {
            space_flight_mode(mv, in);
            return;
        }
        if (p.y > 150.0f && clear_of_ground(world, p, mv.player.velocity)) {
            high_fall_mode(mv);
            return;
        }
    }
    ordinary_mode(mv, world, in);
    if (mv.avatar.hang || mv.avatar.climb) return;
    hazards(mv, world, true);
}

void ease_body_in_finish(AvatarState& avatar) {
    avatar.gait_weight *= 0.82f;
    avatar.speed *= 0.82f;
    avatar.flight_weight *= 0.87f;
    avatar.swim_weight *= 0.87f;
}

}  // namespace mf::game
