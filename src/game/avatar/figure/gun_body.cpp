#include "game/avatar/figure/gun_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <string>

#include "base/panic.h"
#include "game/avatar/figure/weapon_poses.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

struct Candidate {
    models::Pose pose;
    glm::vec3 offsets{0.0f};
    float cost = 0.0f;
};

float side_sign(size_t arm) {
    return models::player_rig().model->bones[arm].pivot[0] < 0.0f ? -1.0f : 1.0f;
}

// The hold before any extra turn: the torso's idle angles and twist, the arms at rest.
struct HoldBase {
    models::Pose pose;
    glm::quat torso_turn{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 right_target{0.0f}, left_target{0.0f};
};

Candidate pose_candidate(const HoldBase& base, const glm::vec3& t) {
    const models::PlayerRig& rig = models::player_rig();
    Candidate c{base.pose, t, 0.0f};
    const glm::quat turn = glm::angleAxis(t.x, glm::vec3(0.0f, 1.0f, 0.0f)) *
                           glm::angleAxis(t.y, glm::vec3(1.0f, 0.0f, 0.0f)) *
                           glm::angleAxis(t.z, glm::vec3(0.0f, 0.0f, 1.0f));
    c.pose.bones[rig.torso].aim = turn * base.torso_turn;
    const float sr = side_sign(rig.right_arm), sl = side_sign(rig.left_arm);
    models::reach_fist(c.pose, 0, base.right_target, {0.7f * sr, -1.0f, 0.3f});
    models::reach_fist(c.pose, 1, base.left_target, {0.6f * sl, -1.0f, 0.2f});
    c.cost = clearance_cost(c.pose) + 0.02f * glm::length(t);
    return c;
}

// A few rounds of steps along each turn axis, halving the step, keeping any lower cost.
Candidate refine(const HoldBase& base, Candidate best) {
    float step = 0.06f;
    for (int round = 0; round < 3; ++round, step *= 0.5f)
        for (int axis = 0; axis < 3; ++axis)
            for (const float sign : {1.0f, -1.0f}) {
                glm::vec3 t = best.offsets;
                t[axis] += sign * step;
                Candidate c = pose_candidate(base, t);
                if (c.cost < best.cost) best = std::move(c);
            }
    return best;
}

}  // namespace

float bone_overlap(std::span<const glm::mat4> world, size_t a, size_t b) {
    if (a >= world.size() || b >= world.size())
        panic("bone overlap of bones " + std::to_string(a) + " and " + std::to_string(b) + " beyond " +
              std::to_string(world.size()));
    const auto A = models::player_bone_shape(a), B = models::player_bone_shape(b);
    if (!A || !B) return 0.0f;
    const glm::vec3 ca(A->centre[0], A->centre[1], A->centre[2]), ha(A->half[0], A->half[1], A->half[2]);
    const glm::vec3 cb(B->centre[0], B->centre[1], B->centre[2]);
    const glm::vec3 hb = glm::max(glm::vec3(B->half[0], B->half[1], B->half[2]) - 0.025f, glm::vec3(0.01f));
    const glm::mat4 T = glm::inverse(world[b]) * world[a];
    float best = 0.0f;
    for (int i = 0; i < 27; ++i) {
        const glm::vec3 g(float(i % 3 - 1), float((i / 3) % 3 - 1), float(i / 9 - 1));
        const glm::vec3 q = ca + 0.97f * g * ha;
        // The joint itself always touches its neighbour: points near bone a's origin never count.
        if (glm::length(q) < 0.09f) continue;
        const glm::vec3 p = glm::vec3(T * glm::vec4(q, 1.0f));
        float d = std::numeric_limits<float>::quiet_NaN();
        for (int k = 0; k < 3; ++k) {
            const float e = hb[k] - std::fabs(p[k] - cb[k]);
            if (std::isnan(d) || e < d) d = std::isnan(e) ? d : e;
        }
        if (d > 0.0f) best = std::max(best, d);
    }
    return best;
}

float clearance_cost(const models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const std::vector<glm::mat4> world = models::pose_world_matrices(*rig.model, pose, glm::mat4(1.0f));
    float cost = 0.0f;
    for (const size_t limb : {rig.right_forearm, rig.left_forearm})
        for (const size_t body : {rig.torso, rig.body, rig.head})
            cost += bone_overlap(world, limb, body);
    return cost;
}

void gun_body_layer(const GunHoldInput& in, models::Pose& pose, ClearanceMemory& memory) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const std::vector<glm::mat4> world = models::pose_world_matrices(m, pose, glm::mat4(1.0f));
    const glm::quat rel = glm::conjugate(world_rotation(world[rig.root])) * world_rotation(world[rig.body]);

    HoldBase base{pose};
    const models::Pose idle = models::sample_clip(m, models::clip_named(m, "player_idle"), in.clock);
    base.pose.bones[rig.torso].rotation = idle.bones[rig.torso].rotation;
    base.torso_turn =
        glm::normalize(rel * glm::angleAxis(side_sign(rig.left_arm) * in.twist, glm::vec3(0.0f, 1.0f, 0.0f)));
    for (const size_t b : {rig.right_arm, rig.left_arm, rig.right_forearm, rig.left_forearm}) {
        base.pose.bones[b].rotation = glm::vec3(0.0f);
        base.pose.bones[b].aim = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    base.right_target = glm::vec3(in.hand[3]);
    base.left_target = in.support;

    const Candidate first = pose_candidate(base, memory.has_offsets ? memory.offsets : glm::vec3(0.0f));
    Candidate taken;
    if (first.cost <= 0.0f) {
        taken = first;
        memory = ClearanceMemory{};
    } else {
        Candidate standing = refine(base, first);
        if (!memory.has_offsets || standing.cost > memory.cost + 0.005f) {
            Candidate best = standing;
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j)
                    for (int k = -1; k <= 1; ++k) {
                        Candidate c =
                            pose_candidate(base, {float(j) * 0.15f, float(i) * 0.075f, float(k) * 0.15f});
                        if (c.cost < best.cost) best = std::move(c);
                    }
            standing = refine(base, std::move(best));
        }
        memory = ClearanceMemory{true, standing.offsets, standing.cost};
        taken = std::move(standing);
    }

    models::BoneMask chain(m.bones.size(), 0);
    for (const size_t b :
         {rig.torso, rig.right_arm, rig.left_arm, rig.right_forearm, rig.left_forearm, rig.right_item})
        chain[b] = 1;
    models::blend_poses_masked(pose, taken.pose, 1.0f, chain);
}

}  // namespace mf::game
