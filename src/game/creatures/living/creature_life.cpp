#include "game/creatures/living/creature_life.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "world/core/terrain_hash.h"

namespace mf::game {
namespace {

constexpr float kLifeReachSquared = 1024.0f;  // 32 m

uint64_t life_mix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    return z;
}

// A 0.05 s close and a 0.1 s open.
float blink_shape(float h) {
    if (h >= 0.0f && h < 0.05f) return h / 0.05f;
    if (h >= 0.05f && h <= 0.15f) return 1.0f - (h - 0.05f) / 0.1f;
    return 0.0f;
}

float attention(const Creature& c, float dist, float t) {
    const uint8_t s = c.state;
    const bool busy = s == kFlee || s == kAttack || s == kHurt || (s >= kTakeOff && s <= kHeld);
    if (busy) return 0.0f;
    const bool glancing = !c.engaged && !(s == kChase || s == kShoot || s == kThreat);
    if (!glancing) return 1.0f - world::smooth01((dist - 16.0f) / 6.0f);
    const float period = 7.0f + 5.0f * life_hash(c.id, 11);
    const float raw = life_hash(c.id, 12) + t / period;
    const float x = raw - std::floor(raw);
    return world::smooth01(x / 0.08f) * (1.0f - world::smooth01((x - 0.58f) / 0.1f)) *
           (1.0f - world::smooth01((dist - 8.0f) / 4.0f));
}

glm::quat turn_about(float angle, const glm::vec3& axis) {
    return glm::quat(std::cos(0.5f * angle), axis * std::sin(0.5f * angle));
}

}  // namespace

float life_hash(uint64_t seed, uint64_t n) {
    const uint64_t z = life_mix((seed * 0x9E3779B97F4A7C15ull) ^ (n + 0x632BE59BD9B4E019ull));
    return float(z >> 40) * (1.0f / 16777216.0f);
}

float blink_amount(uint64_t id, float t) {
    const int64_t window = base::saturating_cast<int64_t>(std::floor(t / 4.0f));
    float best = 0.0f;
    for (const int64_t n : {window - 1, window}) {
        const uint64_t key = uint64_t(n);
        const float start = 4.0f * float(n) + 0.2f + 3.4f * life_hash(id, key);
        best = std::max(best, blink_shape(t - start));
        if (life_hash(id ^ 0xB1, key) < 0.2f) best = std::max(best, blink_shape(t - start - 0.26f));
    }
    return best;
}

void creature_life_pose(const Creature& c, const RigLife& life, models::Pose& pose, const LookTarget& look) {
    if (life.eye_bones.empty() && !life.head_bone && life.eyeglow_bones.empty() && !life.tail_root &&
        life.ear_bones.empty())
        return;
    const glm::vec3 off = c.position - look.point;
    if (glm::dot(off, off) > kLifeReachSquared) return;
    auto& bones = pose.bones;
    const float t = look.time;
    const float closure = c.state == kDying ? 0.9f : 0.9f * blink_amount(c.id, t);
    for (const size_t e : life.eye_bones)
        bones.at(e).scale.y *= 1.0f - closure;
    if (c.state == kDying) return;

    const glm::vec3 head = c.position + glm::vec3(0.0f, 0.85f * species_of(c.kind).height * c.size, 0.0f);
    const glm::vec3 d = look.point - head;
    const float dist = glm::length(d);
    const glm::quat into(std::cos(0.5f * c.yaw), 0.0f, std::sin(0.5f * c.yaw), 0.0f);
    const glm::vec3 l = into * d;
    const float a = std::atan2(-l.x, -l.z);
    const float b = std::atan2(l.y, std::hypot(l.x, l.z));
    float w = attention(c, dist, t);
    if (std::fabs(a) > 2.4f) w = 0.0f;
    const float hy = std::clamp(a, -0.87f, 0.87f) * w;
    const float hp = std::clamp(b, -0.44f, 0.44f) * w;
    if (life.head_bone) {
        glm::quat& q = bones.at(*life.head_bone).aim;
        q = turn_about(hy, {0.0f, 1.0f, 0.0f}) * turn_about(hp, {1.0f, 0.0f, 0.0f}) * q;
    }

    const uint64_t k = base::saturating_cast<uint64_t>(std::floor((1.8f * life_hash(c.id, 21) + t) / 1.8f));
    glm::vec2 wander{0.0f};
    if (life_hash(c.id ^ 0x5A, k) >= 0.4f)
        wander = {(life_hash(c.id, 3 * k) - 0.5f) * 1.6f, (life_hash(c.id, 3 * k + 1) - 0.5f) * 0.9f};
    const glm::vec2 follow = glm::clamp(glm::vec2((a - hy) * -1.6f, (b - hp) * 1.6f), -1.0f, 1.0f);
    const glm::vec2 o = glm::clamp((1.0f - w) * wander + w * follow, -1.0f, 1.0f);
    for (const size_t p : life.pupil_bones) {
        bones.at(p).position.x += o.x * life.pupil_travel[0];
        bones.at(p).position.y += o.y * life.pupil_travel[1];
    }

    const uint64_t j = base::saturating_cast<uint64_t>(std::floor(t / 3.7f));
    const float r = t - 3.7f * float(j);
    for (size_t i = 0; i < life.ear_bones.size(); ++i) {
        const float e = r - 3.2f * life_hash(c.id ^ uint64_t(i), j);
        const float twitch = e >= 0.0f && e < 0.24f ? std::sin(base::kPi * e / 0.24f) : 0.0f;
        bones.at(life.ear_bones[i]).rotation.z += twitch * (i % 2 == 0 ? 0.32f : -0.32f);
    }

    const float v = 6.28f * life_hash(c.id, 31);
    const bool resting =
        c.state == kIdle || c.state == kIdleVariant || c.state == kWalk || c.state == kPerched;
    if (resting && life.tail_root) bones.at(*life.tail_root).rotation.y += 0.16f * std::sin(2.1f * t + v);
    if (life.body_bone) {
        const float breath = 1.0f + 0.012f * std::sin(1.6f * t + v);
        bones.at(*life.body_bone).scale.x *= breath;
        bones.at(*life.body_bone).scale.z *= breath;
    }
}

}  // namespace mf::game
