#include "game/creatures/beasts/hostile.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/herds.h"
#include "game/records/tick_step.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

struct BeastRow {
    float half_width;
    float height;
    float chest;
    uint16_t health;
    uint8_t swim_class;
    float reach;
    float chase_speed;
    float clip_length;
    float strike_from, strike_to;
    float cooldown;
    float strike_radius;
    float strength;
};

constexpr BeastRow kHostileRows[2] = {
    {0.32f, 1.84f, 1.012f, 54, 4, 1.46f, 2.4f, 1.27f, 0.51f, 0.73f, 0.6f, 0.18f, 0.22f},
    {0.31f, 1.08f, 0.594f, 36, 3, 1.78f, 3.75f, 1.03f, 0.36f, 0.59f, 0.52f, 0.14f, 0.14f},
};

const BeastRow& hostile_row(CreatureKind kind) {
    return kHostileRows[kind == CreatureKind::Rirarod ? 0 : 1];
}

constexpr float kWanderSpeed = 0.73f;
constexpr float kSight = 7.4f;
constexpr float kSightEngaged = 12.0f;
constexpr float kLeashSquared = 484.0f;
constexpr float kTurnRate = 1.0f / 6.0f;
constexpr float kGravityStep = 0.28333336f;
constexpr float kFallFloor = -16.0f;
// Horizontal speed in water by swim class, aquatic to nonswimmer.
constexpr float kBeastSwimFactor[5] = {1.0f, 0.85f, 0.68f, 0.55f, 0.35f};

float hostile_smooth(float x) {
    const float c = std::clamp(x, 0.0f, 1.0f);
    return (3.0f - 2.0f * c) * c * c;
}

float death_side(uint64_t id) {
    return (id & 1) != 0 ? 1.0f : -1.0f;
}

// Turns (y, z) about the body's x axis.
glm::vec3 turn_about_x(glm::vec3 p, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}

bool segment_touches(const world::World& world, glm::vec3 from, glm::vec3 to, float t, float lo, float hi,
                     glm::vec3 feet, float reach2) {
    const glm::vec3 p = from + std::clamp(t, 0.0f, 1.0f) * (to - from);
    const glm::vec3 a{feet.x, std::clamp(p.y, lo, hi), feet.z};
    const glm::vec3 gap = p - a;
    if (glm::dot(gap, gap) > reach2) return false;
    return line_is_clear(world, from, p) && line_is_clear(world, p, a);
}

}  // namespace

float creature_half_width(CreatureKind kind) {
    return hostile_row(kind).half_width;
}

float creature_height(CreatureKind kind) {
    return hostile_row(kind).height;
}

float creature_chest_height(CreatureKind kind) {
    return hostile_row(kind).chest;
}

float strike_window_start(CreatureKind kind) {
    return hostile_row(kind).strike_from;
}

HostileCreature new_hostile_creature(uint64_t id, CreatureKind kind, std::array<int32_t, 2> region,
                                     glm::vec3 at, float yaw, float swing_side) {
    const BeastRow& row = hostile_row(kind);
    HostileCreature c;
    c.water = new_water_state(row.swim_class);
    c.id = id;
    c.region = region;
    c.position = c.home = at;
    c.yaw = yaw;
    c.swing_side = swing_side;
    c.health = row.health;
    c.kind = kind;
    // Out of step with each other from birth.
    c.stride_phase = static_cast<float>(id % 97) / 97.0f;
    c.distance_walked = static_cast<float>(id % 89) * 0.37f;
    c.age = static_cast<float>(id % 31) * 0.2f;
    return c;
}

void start_death_fall(HostileCreature& c) {
    c.fall = BeastClip{0.0f, death_side(c.id), 0, {}};
}

HostileCreature* find_beast(std::vector<HostileCreature>& beasts, uint64_t id) {
    for (HostileCreature& b : beasts)
        if (b.id == id) return &b;
    return nullptr;
}

glm::vec3 beast_centre(const HostileCreature& beast) {
    return beast.position + glm::vec3(0.0f, beast.kind == CreatureKind::Thornhound ? 0.594f : 1.012f, 0.0f);
}

void drag_hooked_beast(HostileCreature& beast, const world::World& world, glm::vec3 by) {
    const glm::vec3 to = beast.position + by;
    const world::BlockPos above{static_cast<int32_t>(std::floor(to.x)),
                                static_cast<int32_t>(std::floor(to.y + 0.5f)),
                                static_cast<int32_t>(std::floor(to.z))};
    if (!world::is_solid(world::block_at(world, above))) beast.position = to;
    beast.stun = std::max(beast.stun, 0.2f);
}

BeastPose creature_body_pose(const BeastClip& attack, CreatureKind kind) {
    const bool rirarod = kind == CreatureKind::Rirarod;
    const float t = attack.time, s = attack.side;
    const float a0 = rirarod ? 0.46f : 0.29f, a1 = 0.18f;
    const float b0 = rirarod ? 0.79f : 0.62f, b1 = rirarod ? 0.64f : 0.47f;
    const float d0 = rirarod ? 0.48f : 0.41f, d1 = 0.15f;
    const float w1 = hostile_smooth(t / a0);
    const float s2 = hostile_smooth((t - a0) / a1);
    const float s3 = hostile_smooth((t - b0) / d0);
    const float e = hostile_smooth((t - b1) / d1);
    BeastPose p;
    p.wind = w1 * (1.0f - s2);
    p.hit = s2 * (1.0f - s3);
    if (rirarod) {
        p.rise = -0.085f * p.wind - 0.055f * p.hit;
        p.lunge = 0.05f * e + 0.44f * s2;
    } else {
        const float v = hostile_smooth((t - a0) / 0.33f);
        p.rise = 0.19f * std::sin(base::kPi * v) - 0.15f * p.wind;
        p.lunge = 0.79f * v;
    }
    p.hand.x = (1.0f - e) * (0.05f * s * s2 + 0.88f * s * (1.0f - s2)) - 0.36f * e * s;
    p.hand.y = (1.0f - e) * (1.11f * s2 + 1.67f * (1.0f - s2)) + 0.86f * e;
    p.hand.z = (1.0f - e) * (0.23f * (1.0f - s2) - 0.89f * s2) - 0.48f * e;
    return p;
}

glm::vec3 strike_point(CreatureKind kind, const BeastClip& attack, glm::vec3 feet, float yaw) {
    const BeastPose p = creature_body_pose(attack, kind);
    glm::vec3 local;
    if (kind == CreatureKind::Rirarod) {
        local = {p.hand.x, p.hand.y + p.rise, p.hand.z};
    } else {
        const float a1 = 0.16f * p.hit - 0.19f * p.wind;
        const float a12 = -0.08f * p.hit;
        local = glm::vec3(0.0f, 0.594f + p.rise, 0.013f) +
                turn_about_x({0.0f, 0.152f - 0.025f * p.hit, -0.52f - 0.165f * p.hit}, a1) +
                turn_about_x({0.0f, -0.04f, -0.39f}, a12);
    }
    const float c = std::cos(yaw), s = std::sin(yaw);
    return feet + glm::vec3(local.x * c - local.z * s, local.y, local.x * s + local.z * c);
}

bool strike_reaches_player(const world::World& world, glm::vec3 from, glm::vec3 to, float r, float height,
                           glm::vec3 feet, CreatureKind kind) {
    const float lo = feet.y + r, hi = feet.y + height - r;
    const float reach = hostile_row(kind).strike_radius + r;
    const float reach2 = reach * reach;
    const glm::vec3 d = to - from;
    // Nearest in x and z to the player's column, then nearest to each end of the body.
    const float flat = std::max(d.x * d.x + d.z * d.z, 0.00000001f);
    const float t_flat = ((feet.x - from.x) * d.x + (feet.z - from.z) * d.z) / flat;
    const float full = std::max(glm::dot(d, d), 0.00000001f);
    const glm::vec3 low{feet.x, lo, feet.z}, high{feet.x, hi, feet.z};
    const float t_low = glm::dot(low - from, d) / full;
    const float t_high = glm::dot(high - from, d) / full;
    for (const float t : {t_flat, t_low, t_high})
        if (segment_touches(world, from, to, t, lo, hi, feet, reach2)) return true;
    return false;
}

MotionResult update_creature_motion(HostileCreature& c, const world::World& world, CreatureTarget target,
                                    float viewer_height) {
    if (c.health == 0) return {};
    const BeastRow& row = hostile_row(c.kind);
    WaterState& w = c.water;

    // 1. Drowning.
    if (const uint16_t harm = breath_step(w, row.health); harm != 0) {
        c.health = c.health > harm ? static_cast<uint16_t>(c.health - harm) : 0;
        c.hurt_flash = 0.12f;
        if (c.health == 0) {
            w.drowned = 1;
            c.attack.state = 2;
            c.engaged = 0;
            start_death_fall(c);
            push_water_event(w, WaterEvent{2, 0.0f, c.position + glm::vec3(0.0f, row.chest, 0.0f)});
            return {};
        }
    }
    // 2. Timers.
    count_down(c.hurt_flash);
    count_down(c.stun);
    count_down(c.cooldown);
    c.age += kTick;

    // 3. Sight.
    bool chasing = false;
    bool has_goal = false;
    glm::vec3 goal{0.0f};
    bool seen = false;
    if (target.present) {
        const glm::vec3 to = target.point - c.position;
        const float d2 = glm::dot(to, to);
        const float r = c.engaged ? kSightEngaged : kSight;
        if (d2 < r * r) {
            const float cover = concealment_at(world, target.point);
            float f = viewer_height < 1.5f ? (1.0f - 0.84f * cover) * 0.88f : 1.0f - 0.58f * cover;
            if (c.engaged) f = 0.55f * f + 0.45f;
            const glm::vec3 chest = c.position + glm::vec3(0.0f, row.chest, 0.0f);
            const glm::vec3 from_home = c.position - c.home;
            seen = d2 < (r * f) * (r * f) &&
                   line_is_clear(world, chest, target.point + glm::vec3(0.0f, 0.85f, 0.0f)) &&
                   glm::dot(from_home, from_home) < kLeashSquared;
        }
    }
    if (seen) {
        c.engaged = w.seeking_shore ? 0 : 1;
        if (!w.seeking_shore) {
            goal = target.point;
            has_goal = chasing = true;
        }
    } else {
        c.engaged = 0;
    }
    // 4. Shore.
    ShoreTarget shore;
    if (w.seeking_shore) {
        shore = find_shore_target(w, world, c.position, c.age);
        if (shore.found) {
            goal = shore.point;
            has_goal = true;
            chasing = false;
        }
    }
    // 5. Wander round home.
    if (!has_goal)
        goal = {c.home.x + 2.8f * std::sin(0.29f * c.age), c.home.y,
                c.home.z + 2.0f * std::cos(0.29f * c.age)};

    // 6. Direction.
    const float dx = goal.x - c.position.x, dz = goal.z - c.position.z;
    const float dist = std::hypot(dx, dz);
    glm::vec3 dir = dist > 0.0f ? glm::vec3(dx / dist, 0.0f, dz / dist) : glm::vec3(0.0f);
    const glm::vec3 goal_dir = dir;
    // 7. A stun cancels the clip.
    if (c.stun > 0.0f) c.attack.state = 2;
    // 8. Turning.
    if (c.stun == 0.0f && c.attack.state == 2 && dist > 0.1f) {
        float turn = std::fmod(std::atan2(dx, -dz) - c.yaw + base::kPi, base::kTwoPi);
        if (turn < 0.0f) turn += base::kTwoPi;
        c.yaw += std::clamp(turn - base::kPi, -kTurnRate, kTurnRate);
    }
    // 9. Attack start.
    const auto facing_goal = [&] { return std::sin(c.yaw) * goal_dir.x - std::cos(c.yaw) * goal_dir.z; };
    if (c.stun == 0.0f && c.attack.state == 2 && std::fabs(goal.y - c.position.y) < 1.1f &&
        dist <= row.reach && c.cooldown == 0.0f && c.engaged && facing_goal() > 0.85f) {
        c.swing_side = -c.swing_side;
        c.attack = BeastClip{0.0f, c.swing_side, 0, {}};
    }
    // 10. Speed.
    float speed = 0.0f;
    if (c.stun <= 0.0f) {
        if (c.engaged)
            speed = dist >= 0.85f * row.reach ? row.chase_speed : 0.0f;
        else
            speed = dist < 0.23f ? 0.0f : (w.seeking_shore ? row.chase_speed : kWanderSpeed);
    }
    // 11. The clip moves the body only by its lunge.
    const bool clip_running = c.attack.state == 0 || c.attack.state == 1;
    const BeastClip clip_before = c.attack;
    if (clip_running) {
        const float before = creature_body_pose(c.attack, c.kind).lunge;
        c.attack.time += kTick;
        const float after = creature_body_pose(c.attack, c.kind).lunge;
        speed = (after - before) * 60.0f;
        dir = {std::sin(c.yaw), 0.0f, -std::cos(c.yaw)};
        if (chasing && dist < 0.48f && facing_goal() > 0.0f) speed = 0.0f;
    }
    // 12. Water ahead.
    if (water_ahead_blocks(w, world, c.position + 0.5f * dir, row.height, c.engaged != 0)) speed = 0.0f;
    // 13-14. Water contact, buoyancy or gravity.
    update_water_state(w, world, c.position, row.height, c.fall_speed);
    float factor = 1.0f;
    if (w.in_water && w.swimming) {
        const uint8_t cls = std::min<uint8_t>(w.swim_class, 4);
        if (cls == 0 || c.health == 0 || w.exhausted) {
            float v = c.fall_speed;
            if (v < -1.4f) v += (-1.4f - v) * 0.1f;
            if (v > 0.0f) v *= 0.9f;
            c.fall_speed = std::max(v - 0.07083334f, kFallFloor);
        } else {
            const float phase = static_cast<float>(c.id % 97);
            float k = 0.0f, bob = 0.035f * std::sin(2.6f * c.age + phase);
            if (cls == 1) {
                k = 0.78f;
            } else if (cls == 2) {
                k = 0.66f;
            } else if (cls == 3) {
                k = 0.62f;
            } else {
                const float u = std::clamp(w.swim_time / 60.0f, 0.0f, 1.0f);
                k = 0.8f + 0.32f * u * u * u * u;
                bob = std::min(row.height, 1.0f) *
                      (0.22f * std::sin(7.3f * c.age + phase) + 0.1f * std::sin(2.0f * phase + 3.1f * c.age));
            }
            const float want = w.water_level - row.height * k + bob;
            const float a = std::clamp((want - c.position.y) * 4.0f, -2.5f, 2.5f);
            c.fall_speed += std::clamp(a - c.fall_speed, -0.23333335f, 0.23333335f);
        }
        factor = kBeastSwimFactor[cls];
    } else {
        c.fall_speed = std::max(c.fall_speed - kGravityStep, kFallFloor);
    }
    // 15. Move.
    const glm::vec3 before = c.position;
    glm::vec3 velocity{factor * speed * dir.x, c.fall_speed, factor * speed * dir.z};
    move_with_step_up(row.half_width, row.height, world, c.position, velocity, c.attack.state == 2);
    c.fall_speed = velocity.y;
    const float moved = std::hypot(c.position.x - before.x, c.position.z - before.z);
    // 16. Out of the water: a hop onto the bank, panic splashes.
    if (w.seeking_shore) {
        if (shore.found && moved < 1.0f / 600.0f && glm::length(shore.point - c.position) <= 1.9f)
            c.fall_speed = 5.0f;
        if (c.age >= w.next_splash) {
            w.next_splash = c.age + 1.2f + static_cast<float>(c.id % 7) * 0.1f;
            if (w.in_water)
                push_water_event(w, WaterEvent{1, 0.0f, {c.position.x, w.water_level, c.position.z}});
        }
    }
    // 17. Walk cycle.
    const float x = c.stride_phase + 0.82f * moved;
    c.stride_phase = x - std::trunc(x);
    c.gait += (std::min(moved / 0.02f, 1.0f) - c.gait) * 0.24f;
    c.distance_walked += moved;
    // 18. Clip end and strike.
    if (!clip_running || !(c.attack.state == 0 || c.attack.state == 1)) return {};
    if (c.attack.time >= row.clip_length) {
        c.attack.state = 2;
        c.cooldown = row.cooldown;
        return {};
    }
    if (c.attack.state == 1) return {};
    if (!(c.attack.time >= row.strike_from && c.attack.time < row.strike_to)) return {};
    const glm::vec3 old_point = strike_point(c.kind, clip_before, before, c.yaw);
    const glm::vec3 new_point = strike_point(c.kind, c.attack, c.position, c.yaw);
    if (!target.present) return {};
    if (!line_is_clear(world, c.position + glm::vec3(0.0f, row.chest, 0.0f), new_point)) return {};
    if (!strike_reaches_player(world, old_point, new_point, kPlayerHalfWidth, viewer_height, target.point,
                               c.kind))
        return {};
    c.attack.state = 1;
    return {true, row.strength};
}

}  // namespace mf::game
