// Stand-in for the hostile beasts: a beast that sees the target within its sight radius, runs at
// it and bites from close by after a short wind-up. Sight, leash, chase speed, reach and bite
// strength are the beasts' own; the attack clip, wandering and swimming are not modelled yet.
#include "game/creatures/hostile.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/body_box.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/species.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A beast sees the player within 7.4 blocks, 12 once it chases, and gives up beyond 22 blocks
// from its home.
constexpr float kSight = 7.4f;
constexpr float kSightEngaged = 12.0f;
constexpr float kLeashSquared = 484.0f;
constexpr float kWindUp = 0.4f;
constexpr float kBiteCooldown = 1.2f;

float run_speed(CreatureKind kind) {
    return kind == CreatureKind::Rirarod ? 2.4f : 3.75f;
}

float bite_reach(CreatureKind kind) {
    return kind == CreatureKind::Rirarod ? 1.46f : 1.78f;
}

float chest_height(CreatureKind kind) {
    return kind == CreatureKind::Rirarod ? 1.012f : 0.594f;
}

bool sees_target(const HostileCreature& c, const world::World& world, const CreatureTarget& target) {
    if (!target.present) return false;
    const glm::vec3 d = target.point - c.position;
    const float r = c.alert ? kSightEngaged : kSight;
    if (glm::dot(d, d) >= r * r) return false;
    const glm::vec3 from_home = c.position - c.anchor;
    if (glm::dot(from_home, from_home) >= kLeashSquared) return false;
    const glm::vec3 eye = c.position + glm::vec3(0.0f, chest_height(c.kind), 0.0f);
    const glm::vec3 seen = target.point + glm::vec3(0.0f, 0.85f, 0.0f);
    const glm::vec3 line = seen - eye;
    return glm::dot(line, line) < 0.0005f * 0.0005f || line_is_clear(world, eye, seen);
}

void fall_and_move(HostileCreature& c, const world::World& world, glm::vec3 horizontal) {
    const float hw = creature_half_width(c.kind);
    const float h = creature_height(c.kind);
    c.velocity.x = horizontal.x;
    c.velocity.z = horizontal.z;
    c.velocity.y = std::max(c.velocity.y - 18.4f / 60.0f, -27.0f);
    if (move_body_axis(hw, h, world, c.position, 1, c.velocity.y / 60.0f)) c.velocity.y = 0.0f;
    const glm::vec3 before = c.position;
    move_body_axis(hw, h, world, c.position, 0, c.velocity.x / 60.0f);
    move_body_axis(hw, h, world, c.position, 2, c.velocity.z / 60.0f);
    const float moved = std::hypot(c.position.x - before.x, c.position.z - before.z);
    c.gait_phase = std::fmod(c.gait_phase + moved / 1.8f, 1.0f);
}

}  // namespace

float creature_half_width(CreatureKind kind) {
    return kind == CreatureKind::Rirarod ? 0.32f : 0.31f;
}

float creature_height(CreatureKind kind) {
    return kind == CreatureKind::Rirarod ? 1.84f : 1.08f;
}

float bite_damage(const HostileCreature& creature) {
    return creature.kind == CreatureKind::Rirarod ? 0.22f : 0.14f;
}

float creature_bite_progress(const HostileCreature& c) {
    if (c.health == 0) return -1.0f;
    if (c.think_state == 3) return (kWindUp - c.attack_timer) / kWindUp;
    if (c.attack_cooldown > 0.0f) return 1.0f + (kBiteCooldown - c.attack_cooldown) / kWindUp;
    return -1.0f;
}

glm::vec3 creature_head_pose(const HostileCreature& creature) {
    return creature.position +
           glm::vec3(0.0f, creature.kind == CreatureKind::Rirarod ? 1.2696f : 0.7452f, 0.0f);
}

uint32_t update_creature_motion(HostileCreature& c, const world::World& world, CreatureTarget target, float) {
    c.attack_cooldown = std::max(0.0f, c.attack_cooldown - 1.0f / 60.0f);
    c.recoil_a *= 0.9f;
    c.recoil_b *= 0.9f;
    glm::vec3 to{0.0f};
    float distance = 1e9f;
    if (target.present) {
        to = target.point - c.position;
        to.y = 0.0f;
        distance = glm::length(to);
    }
    if (!sees_target(c, world, target)) {
        c.think_state = 0;
        c.alert = 0;
        fall_and_move(c, world, glm::vec3(0.0f));
        return 0;
    }
    c.alert = 1;
    const glm::vec3 dir = distance > 0.0f ? to / distance : glm::vec3(0.0f);
    if (distance > 0.0f) c.yaw = std::atan2(dir.x, -dir.z);
    // Winding up a bite: the think state leaves the chase until the bite lands.
    if (c.think_state == 3) {
        c.attack_timer -= 1.0f / 60.0f;
        fall_and_move(c, world, glm::vec3(0.0f));
        if (c.attack_timer > 0.0f) return 0;
        c.think_state = 2;
        c.attack_cooldown = kBiteCooldown;
        return distance <= bite_reach(c.kind) + 0.4f ? 1u : 0u;
    }
    if (distance <= bite_reach(c.kind) && c.attack_cooldown == 0.0f) {
        c.think_state = 3;
        c.attack_timer = kWindUp;
        fall_and_move(c, world, glm::vec3(0.0f));
        return 0;
    }
    c.think_state = 2;
    fall_and_move(c, world,
                  distance >= bite_reach(c.kind) * 0.85f ? dir * run_speed(c.kind) : glm::vec3(0.0f));
    return 0;
}

void creature_wait_by_body(HostileCreature& c, const world::World& world, float player_x, float player_z,
                           float player_height) {
    const float dx = player_x - c.position.x;
    const float dz = player_z - c.position.z;
    const float d = std::hypot(dx, dz);
    if (c.think_state == 2 && d < 5.0f &&
        stands_on_ground(creature_half_width(c.kind), creature_height(c.kind), world, c.position)) {
        c.velocity.x *= 0.78f;
        c.velocity.z *= 0.78f;
        c.attack_timer = std::max(0.0f, c.attack_timer - 1.0f / 60.0f);
        c.attack_cooldown = std::max(0.0f, c.attack_cooldown - 1.0f / 60.0f);
        if (d > 0.2f) {
            const float want = std::atan2(dx, -dz);
            const float turn = std::remainder(want - c.yaw, 6.2831855f);
            c.yaw += std::clamp(turn, -0.0275f, 0.0275f);
        }
        return;
    }
    update_creature_motion(c, world, CreatureTarget{}, player_height);
}

}  // namespace mf::game
