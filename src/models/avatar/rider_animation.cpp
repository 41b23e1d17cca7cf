#include "models/avatar/rider_animation.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "base/panic.h"
#include "models/posing.h"

namespace mf::models {
namespace {

glm::vec3 rider_pivot(const Model& model, size_t bone) {
    if (bone >= model.bones.size())
        panic("rider bone " + std::to_string(bone) + " beyond the bones of " + model.id);
    const auto& p = model.bones[bone].pivot;
    return {p[0], p[1], p[2]};
}

glm::vec3 rider_point(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

glm::vec3 rider_unit(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

// Knees bend forward and a little out; elbows out, down and back.
constexpr glm::vec3 kRightKnee{0.25f, 0.1f, -1.0f}, kLeftKnee{-0.25f, 0.1f, -1.0f};
constexpr glm::vec3 kRightElbow{1.0f, -0.7f, 0.45f}, kLeftElbow{-1.0f, -0.7f, 0.45f};
// The most the torso turns in one bend pass, and the passes.
constexpr float kTorsoTurn = 1.15f;
constexpr int kTorsoPasses = 3;

glm::quat limited_torso_turn(const glm::quat& before, const glm::quat& after) {
    const float dot = std::min(std::abs(glm::dot(before, after)), 1.0f);
    const float angle = 2.0f * std::acos(dot);
    if (!(angle > kTorsoTurn)) return after;
    const float f = kTorsoTurn / angle;
    const glm::quat to = glm::dot(before, after) < 0.0f ? -after : after;
    if (dot > 0.9999999f) return glm::normalize(before * (1.0f - f) + to * f);
    return glm::slerp(before, to, f);
}

}  // namespace

std::optional<RiderRig> seat_rider_pose(const Model& model) {
    const auto ra = find_bone_index(model, "right_arm"), la = find_bone_index(model, "left_arm");
    const auto rf = find_bone_index(model, "right_forearm"), lf = find_bone_index(model, "left_forearm");
    const auto rl = find_bone_index(model, "right_leg"), ll = find_bone_index(model, "left_leg");
    const auto rs = find_bone_index(model, "right_shin"), ls = find_bone_index(model, "left_shin");
    const auto ri = find_bone_index(model, "right_item"), li = find_bone_index(model, "left_item");
    const auto body = find_bone_index(model, "body"), torso = find_bone_index(model, "torso");
    const auto head = find_bone_index(model, "head");
    if (!ra || !la || !rf || !lf || !rl || !ll || !rs || !ls || !body || !torso || !head) return std::nullopt;
    RiderRig r;
    r.right_arm = *ra, r.left_arm = *la, r.right_forearm = *rf, r.left_forearm = *lf;
    r.right_leg = *rl, r.left_leg = *ll, r.right_shin = *rs, r.left_shin = *ls;
    r.body = *body, r.torso = *torso, r.head = *head;
    // Without an item bone the hand holds one upper-arm length past the elbow.
    const glm::vec3 elbow = rider_pivot(model, *rf);
    r.right_item = ri ? rider_pivot(model, *ri) : elbow + (elbow - rider_pivot(model, *ra));
    glm::vec3 mirrored = r.right_item - elbow;
    mirrored.x = -mirrored.x;
    r.left_item = li ? rider_pivot(model, *li) : rider_pivot(model, *lf) + mirrored;
    r.right_sole = sole_or_pivot(model, model, *rs);
    r.left_sole = sole_or_pivot(model, model, *ls);
    r.hip_height = 0.5f * (rider_pivot(model, *rl).y + rider_pivot(model, *ll).y);
    return r;
}

RiderAnimation animate_riders(const Model& model, const RiderRig& rig, const RiderPose& rider, float scale) {
    const float yaw = std::atan2(-rider.facing.x, -rider.facing.z);
    const glm::quat q =
        glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(rider.lean, glm::vec3(1, 0, 0));
    const float H = rig.hip_height * scale;

    glm::vec3 standing;
    const float wr = rider.right_foot.w, wl = rider.left_foot.w;
    if (wr > 0.0f || wl > 0.0f) {
        const float W = std::max(wr + wl, 0.0001f);
        const glm::vec3 rf(rider.right_foot), lf(rider.left_foot);
        const glm::vec3 mean = (rf * wr + lf * wl) / W;
        standing = {mean.x, std::max(std::min(rf.y, lf.y), mean.y - 0.3f), mean.z};
    } else {
        standing = rider.seat_point - glm::vec3(0.0f, H, 0.0f);
    }
    const glm::vec3 seated = rider.seat_point - q * glm::vec3(0.0f, H, 0.0f);
    const float k = std::clamp(rider.seat_blend, 0.0f, 1.0f);
    glm::vec3 origin = standing * (1.0f - k) + seated * k;

    // Standing on feet that lie lower than the legs reach, the body drops (a little).
    if (k < 1.0f) {
        float drop = 0.0f;
        const auto shortfall = [&](size_t thigh, const glm::vec3& sole, const glm::vec4& foot) {
            if (foot.w < 0.5f) return;
            const glm::vec3 hip = origin + q * (scale * rider_pivot(model, thigh));
            const float L = 0.985f * scale * glm::length(rider_pivot(model, thigh) - sole);
            const float dh = glm::length(glm::vec2(hip.x - foot.x, hip.z - foot.z));
            const float reach = std::sqrt(L * L - std::pow(std::min(dh, 0.95f * L), 2.0f));
            drop = std::max(drop, hip.y - foot.y - reach);
        };
        shortfall(rig.right_leg, rig.right_sole, rider.right_foot);
        shortfall(rig.left_leg, rig.left_sole, rider.left_foot);
        origin.y -= std::min(drop, 0.35f) * (1.0f - k);
    }

    RiderAnimation out;
    Pose& pose = out.pose;
    pose = rest_pose(model);
    const auto set = [&](size_t bone, const glm::vec3& angles) {
        if (bone >= pose.bones.size()) panic("rider bone beyond the pose of " + model.id);
        pose.bones[bone].rotation = angles;
    };
    set(rig.torso, {-rider.torso.x, rider.torso.y, rider.torso.z});
    set(rig.head, {rider.head.x, rider.head.y, 0.0f});
    set(rig.right_leg, {rider.right_thigh, 0.0f, 0.0f});
    set(rig.left_leg, {rider.left_thigh, 0.0f, 0.0f});
    set(rig.right_shin, {rider.right_shin, 0.0f, 0.0f});
    set(rig.left_shin, {rider.left_shin, 0.0f, 0.0f});
    set(rig.right_arm, rider.right_arm);
    set(rig.left_arm, rider.left_arm);
    set(rig.right_forearm, rider.right_forearm);
    set(rig.left_forearm, rider.left_forearm);

    const glm::mat4 M = glm::translate(glm::mat4(1.0f), origin) * glm::mat4_cast(q) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(scale));
    const glm::mat4 inv = glm::inverse(M);
    const glm::mat4 identity(1.0f);

    std::vector<glm::mat4> B = pose_world_matrices(model, pose, identity);
    struct Limb {
        size_t upper, lower;
        glm::vec3 end;
        glm::vec4 target;
        glm::vec3 bend;
    };
    const Limb feet[2] = {{rig.right_leg, rig.right_shin, rig.right_sole, rider.right_foot, kRightKnee},
                          {rig.left_leg, rig.left_shin, rig.left_sole, rider.left_foot, kLeftKnee}};
    for (const Limb& f : feet) {
        if (!(f.target.w > 0.001f)) continue;
        const glm::vec3 current = rider_point(B[f.lower], f.end - rider_pivot(model, f.lower));
        const glm::vec3 goal =
            current + (rider_point(inv, glm::vec3(f.target)) - current) * std::min(f.target.w, 1.0f);
        B = solve_two_bone_ik(model, pose, identity, f.upper, f.lower, f.end, goal, f.bend);
    }

    const Limb hands[2] = {{rig.right_arm, rig.right_forearm, rig.right_item, rider.right_hand, kRightElbow},
                           {rig.left_arm, rig.left_forearm, rig.left_item, rider.left_hand, kLeftElbow}};
    bool active[2] = {false, false};
    glm::vec3 goals[2]{};
    B = pose_world_matrices(model, pose, identity);
    for (int i = 0; i < 2; ++i) {
        const Limb& h = hands[i];
        if (!(h.target.w > 0.001f)) continue;
        active[i] = true;
        const glm::vec3 current = rider_point(B[h.lower], h.end - rider_pivot(model, h.lower));
        goals[i] = current + (rider_point(inv, glm::vec3(h.target)) - current) * std::min(h.target.w, 1.0f);
    }

    // Hands beyond the arms' reach turn the torso toward them.
    for (int pass = 0; pass < kTorsoPasses; ++pass) {
        glm::vec3 rest_sum(0.0f), wanted_sum(0.0f);
        int n = 0;
        for (int i = 0; i < 2; ++i) {
            const Limb& h = hands[i];
            if (!active[i] || !(h.target.w > 0.5f)) continue;
            const glm::vec3 S(B[h.upper][3]);
            const float reach =
                0.97f * (glm::length(rider_pivot(model, h.lower) - rider_pivot(model, h.upper)) +
                         glm::length(h.end - rider_pivot(model, h.lower)));
            const float excess = glm::length(goals[i] - S) - reach;
            if (!(excess > 0.0f)) continue;
            const glm::vec3 moved = S + rider_unit(goals[i] - S) * excess;
            const glm::vec3 T(B[rig.torso][3]);
            wanted_sum += T + rider_unit(moved - T) * glm::length(S - T);
            rest_sum += rider_pivot(model, h.upper);
            ++n;
        }
        if (n == 0) break;
        const glm::quat before = pose.bones[rig.torso].aim;
        aim_bone_at(model, pose, B, rig.torso, rest_sum / float(n), wanted_sum / float(n));
        pose.bones[rig.torso].aim = limited_torso_turn(before, pose.bones[rig.torso].aim);
        B = pose_world_matrices(model, pose, identity);
    }

    for (int i = 0; i < 2; ++i) {
        if (!active[i]) continue;
        const Limb& h = hands[i];
        solve_two_bone_ik(model, pose, identity, h.upper, h.lower, h.end, goals[i], h.bend);
    }
    out.root = M;
    return out;
}

}  // namespace mf::models
