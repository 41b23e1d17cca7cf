#include "game/avatar/figure/limb_clearance.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "game/avatar/figure/gun_body.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

constexpr float kClear = 0.002f;

size_t upper_arm_of(int side) {
    return side == 0 ? models::player_rig().right_arm : models::player_rig().left_arm;
}
size_t forearm_of(int side) {
    return side == 0 ? models::player_rig().right_forearm : models::player_rig().left_forearm;
}

std::vector<glm::mat4> limb_world(const models::Pose& pose) {
    return models::pose_world_matrices(*models::player_rig().model, pose, glm::mat4(1.0f));
}

// Forward declarations: the depths are defined with the public functions below.
float arm_depth(const models::Pose& pose, int side);
float leg_depth(const models::Pose& pose, int side);

glm::quat turn_towards_rest(const glm::quat& from, float g) {
    const glm::quat to(1.0f, 0.0f, 0.0f, 0.0f);
    glm::quat a = from;
    float d = glm::dot(a, to);
    if (d < 0.0f) {
        a = -a;
        d = -d;
    }
    if (d > 0.9999999f) return glm::normalize(a * (1.0f - g) + to * g);
    return glm::slerp(a, to, g);
}

void clear_arm(models::Pose& pose, int side) {
    const size_t upper = upper_arm_of(side), fore = forearm_of(side);
    float d = arm_depth(pose, side);
    // Small turns of the shoulder, the elbow straightening when none helps.
    static constexpr glm::vec3 kNudges[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    float budget = 0.0f;
    for (int i = 0; i < 38 && d > kClear && budget < 3.0f; ++i) {
        models::Pose best;
        float best_depth = std::numeric_limits<float>::infinity();
        for (const glm::vec3& n : kNudges) {
            models::Pose c = pose;
            c.bones[upper].rotation += 0.08f * n;
            const float a = arm_depth(c, side);
            if (a < best_depth) {
                best_depth = a;
                best = std::move(c);
            }
        }
        if (d > best_depth) {
            pose = std::move(best);
            d = best_depth;
        } else {
            pose.bones[fore].rotation.x *= 0.8f;
            d = arm_depth(pose, side);
        }
        budget += 0.08f;
    }
    if (d <= kClear) return;
    // Still inside: the nearest whole-arm pose that is clear (or least inside), eased to in steps.
    const glm::vec3 u = pose.bones[upper].rotation;
    float best_score = std::numeric_limits<float>::max(), best_distance = std::numeric_limits<float>::max();
    glm::vec3 winner = u;
    for (int i = -4; i <= 8; ++i)
        for (int j = -6; j <= 6; ++j) {
            const float x = 0.25f * float(i), z = 0.25f * float(j);
            models::Pose c = pose;
            c.bones[upper].rotation = {x, 0.0f, z};
            c.bones[fore].rotation = glm::vec3(0.0f);
            c.bones[upper].aim = c.bones[fore].aim = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            const float score = std::max(arm_depth(c, side) - kClear, 0.0f);
            const float distance = std::sqrt((x - u.x) * (x - u.x) + u.y * u.y + (z - u.z) * (z - u.z));
            if (score < best_score || (score == best_score && distance < best_distance)) {
                best_score = score;
                best_distance = distance;
                winner = {x, 0.0f, z};
            }
        }
    const models::Pose current = pose;
    for (int s = 1; s <= 10; ++s) {
        const float g = float(s) / 10.0f;
        pose.bones[upper].rotation = current.bones[upper].rotation * (1.0f - g) + winner * g;
        pose.bones[fore].rotation = current.bones[fore].rotation * (1.0f - g);
        pose.bones[upper].aim = turn_towards_rest(current.bones[upper].aim, g);
        pose.bones[fore].aim = turn_towards_rest(current.bones[fore].aim, g);
        if (arm_depth(pose, side) <= kClear) break;
    }
}

void clear_leg(models::Pose& pose, int side) {
    const size_t thigh = side == 0 ? models::player_rig().right_leg : models::player_rig().left_leg;
    float d = leg_depth(pose, side);
    float budget = 0.0f;
    while (d > kClear && budget < 3.0f) {
        models::Pose best;
        float best_depth = std::numeric_limits<float>::infinity();
        for (const float step : {0.08f, -0.08f}) {
            models::Pose c = pose;
            c.bones[thigh].rotation.x += step;
            const float l = leg_depth(c, side);
            if (l < best_depth) {
                best_depth = l;
                best = std::move(c);
            }
        }
        if (!(d > best_depth)) return;
        pose = std::move(best);
        d = best_depth;
        budget += 0.08f;
    }
}

}  // namespace

float arm_trunk_depth(std::span<const glm::mat4> world, int side) {
    const models::PlayerRig& rig = models::player_rig();
    const size_t upper = upper_arm_of(side), fore = forearm_of(side);
    return std::max({bone_overlap(world, upper, rig.torso), bone_overlap(world, upper, rig.body),
                     bone_overlap(world, fore, rig.torso), bone_overlap(world, fore, rig.body)});
}

float leg_trunk_depth(std::span<const glm::mat4> world, int side) {
    const models::PlayerRig& rig = models::player_rig();
    const size_t thigh = side == 0 ? rig.right_leg : rig.left_leg,
                 shin = side == 0 ? rig.right_shin : rig.left_shin;
    return std::max({0.0f, bone_overlap(world, thigh, rig.torso), bone_overlap(world, shin, rig.torso)});
}

namespace {

float arm_depth(const models::Pose& pose, int side) {
    return arm_trunk_depth(limb_world(pose), side);
}
float leg_depth(const models::Pose& pose, int side) {
    return leg_trunk_depth(limb_world(pose), side);
}

}  // namespace

void clear_limbs(models::Pose& pose, bool arms_exempt) {
    if (!arms_exempt) {
        clear_arm(pose, 0);
        clear_arm(pose, 1);
    }
    clear_leg(pose, 0);
    clear_leg(pose, 1);
}

}  // namespace mf::game
