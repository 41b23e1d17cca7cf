#include "game/avatar/figure/arm_clearance.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "game/avatar/figure/limb_clearance.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

constexpr float kStepAngle = 0.2617994f;  // 15°

std::vector<glm::mat4> fit_world(const models::Pose& pose) {
    return models::pose_world_matrices(*models::player_rig().model, pose, glm::mat4(1.0f));
}

int side_of(const ArmReach& r) {
    if (r.side > 1) panic("an arm reach for side " + std::to_string(r.side));
    return static_cast<int>(r.side);
}

glm::vec3 unit_or_down(const glm::vec3& v) {
    const float l = glm::length(v);
    return std::isfinite(l) && l > 0.0f ? v / l : glm::vec3(0.0f, -1.0f, 0.0f);
}

float reach_depth(models::Pose& pose, int side, const glm::vec3& target, const glm::vec3& pole) {
    models::reach_fist(pose, side, target, pole);
    return arm_trunk_depth(fit_world(pose), side);
}

}  // namespace

glm::quat lean_turn(const glm::vec3& a) {
    return glm::angleAxis(a.y, glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::angleAxis(a.x, glm::vec3(1.0f, 0.0f, 0.0f)) *
           glm::angleAxis(a.z, glm::vec3(0.0f, 0.0f, 1.0f));
}

ArmFit fit_arms(const ArmFitContext& ctx, models::Pose& pose, const glm::vec3& lean,
                const std::array<ElbowMemo, 2>& memos) {
    const models::PlayerRig& rig = models::player_rig();
    pose.bones[rig.torso].aim = lean_turn(lean) * ctx.base_turn;
    ArmFit fit;
    for (size_t i = 0; i < 2; ++i) {
        const ArmReach& req = ctx.requests[i];
        const int side = side_of(req);
        const glm::vec3 shoulder(fit_world(pose)[side == 0 ? rig.right_arm : rig.left_arm][3]);
        const glm::vec3 d = unit_or_down(req.target - shoulder);
        const glm::vec3 n = unit_or_down(req.pole - d * glm::dot(req.pole, d));
        const auto step_pole = [&](int k) {
            return k == 0 ? req.pole : glm::angleAxis(float(k) * kStepAngle, d) * n;
        };
        const ElbowMemo& memo = memos[size_t(side)];
        if (memo.present) {
            models::Pose copy = pose;
            const float depth = reach_depth(copy, side, req.target, step_pole(memo.step));
            if (depth <= std::max(memo.depth + 0.001f, 0.002f)) {
                pose = std::move(copy);
                fit.poles[i] = step_pole(memo.step);
                fit.memos[size_t(side)] = {1, memo.step, depth};
                continue;
            }
        }
        models::Pose best = pose;
        const float d0 = reach_depth(best, side, req.target, req.pole);
        int best_step = 0;
        float best_score = std::max(d0 - 0.002f, 0.0f), best_angle = 0.0f, best_depth = d0;
        if (d0 > 0.002f) {
            for (int k = 1; k <= 23; ++k) {
                models::Pose copy = pose;
                const float depth = reach_depth(copy, side, req.target, step_pole(k));
                const float score = std::max(depth - 0.002f, 0.0f);
                const float theta = float(k) * kStepAngle;
                const float angle = std::min(theta, base::kTwoPi - theta);
                if (score < best_score || (score == best_score && angle < best_angle)) {
                    best = std::move(copy);
                    best_step = k;
                    best_score = score;
                    best_angle = angle;
                    best_depth = depth;
                }
            }
        }
        pose = std::move(best);
        fit.poles[i] = step_pole(best_step);
        fit.memos[size_t(side)] = {1, static_cast<uint8_t>(best_step), best_depth};
    }
    return fit;
}

float arm_clearance_cost(const ArmFitContext& ctx, const models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const auto world = fit_world(pose);
    const float arms = std::max(arm_trunk_depth(world, side_of(ctx.requests[0])),
                                arm_trunk_depth(world, side_of(ctx.requests[1])));
    const float legs = std::max(leg_trunk_depth(world, 0), leg_trunk_depth(world, 1));
    const auto& lp = rig.model->bones[rig.left_forearm].pivot;
    const glm::vec3 hands[2] = {
        glm::vec3(world[rig.right_item][3]),
        glm::vec3(world[rig.left_forearm] *
                  glm::vec4(models::fist_pose(1) - glm::vec3(lp[0], lp[1], lp[2]), 1.0f))};
    float miss = 0.0f;
    for (const ArmReach& r : ctx.requests)
        miss = std::max(miss, glm::distance(hands[side_of(r)], r.target));
    return std::max(std::max(arms, legs) - 0.002f, 0.0f) + 10.0f * std::max(miss - 0.00001f, 0.0f);
}

LeanState search_torso_lean(std::span<const glm::vec3> directions, const ArmFitContext& ctx,
                            LeanState start) {
    const models::PlayerRig& rig = models::player_rig();
    LeanState cur = std::move(start);
    for (;;) {
        bool any = false;
        float best_w = 0.0f;
        glm::vec3 best_lean{0.0f};
        models::Pose best_pose;
        for (const glm::vec3& dir : directions) {
            const glm::vec3 a = cur.lean + 0.03f * dir;
            if (std::abs(a.x) > 0.1501f || std::abs(a.y) > 0.3001f || std::abs(a.z) > 0.1501f) continue;
            models::Pose c = ctx.unfitted;
            c.bones[rig.torso].aim = lean_turn(a) * ctx.base_turn;
            for (size_t i = 0; i < 2; ++i)
                models::reach_fist(c, side_of(ctx.requests[i]), ctx.requests[i].target, ctx.poles[i]);
            const float w = arm_clearance_cost(ctx, c) + 0.02f * glm::length(a);
            if (!any || w < best_w) {
                any = true;
                best_w = w;
                best_lean = a;
                best_pose = std::move(c);
            }
        }
        if (!any || !(best_w < cur.cost - 0.00001f)) return cur;
        cur = {best_w, best_lean, std::move(best_pose)};
    }
}

void place_both_fists(models::Pose& pose, const std::array<ArmReach, 2>& requests, FistsMemory& kept) {
    static constexpr glm::vec3 kDirections[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    ArmFitContext ctx;
    ctx.base_turn = pose.bones[models::player_rig().torso].aim;
    ctx.requests = requests;
    ctx.unfitted = pose;
    const ArmFit fit = fit_arms(ctx, pose, kept.lean, kept.memos);
    kept.memos = fit.memos;
    ctx.poles = fit.poles;
    const float cost = arm_clearance_cost(ctx, pose) + 0.02f * glm::length(kept.lean);
    if (cost > 0.0f) {
        LeanState s = search_torso_lean(kDirections, ctx, {cost, kept.lean, pose});
        kept.lean = s.lean;
        pose = std::move(s.pose);
    }
}

}  // namespace mf::game
