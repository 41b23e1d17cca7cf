// Both hands placed on their targets with the arms kept out of the trunk: the elbow plane search,
// the cost of a fitted pose and the torso lean.
#include "game/avatar/figure/arm_clearance.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/avatar/figure/limb_clearance.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::game {
namespace {

const models::PlayerRig& fit_rig() {
    return models::player_rig();
}

std::vector<glm::mat4> fit_matrices(const models::Pose& pose) {
    return models::pose_world_matrices(*fit_rig().model, pose, glm::mat4(1.0f));
}

// The two hand points the cost measures.
std::array<glm::vec3, 2> fit_hands(const models::Pose& pose) {
    const auto w = fit_matrices(pose);
    const auto& lp = fit_rig().model->bones[fit_rig().left_forearm].pivot;
    return {glm::vec3(w[fit_rig().right_item][3]),
            glm::vec3(w[fit_rig().left_forearm] *
                      glm::vec4(models::fist_pose(1) - glm::vec3(lp[0], lp[1], lp[2]), 1.0f))};
}

ArmFitContext fit_context(const models::Pose& pose, const ArmReach& a, const ArmReach& b) {
    ArmFitContext ctx;
    ctx.base_turn = pose.bones[fit_rig().torso].aim;
    ctx.requests = {a, b};
    ctx.unfitted = pose;
    ctx.poles = {a.pole, b.pole};
    return ctx;
}

// In front of the chest (the right side is +x), each fist on its own side, the elbows down and out: clear of
// the trunk.
const ArmReach kRightGuard{0, {0.2f, 1.3f, -0.35f}, {0.5f, -1.0f, 0.2f}};
const ArmReach kLeftGuard{1, {-0.2f, 1.3f, -0.35f}, {-0.5f, -1.0f, 0.2f}};

TEST(ArmClearance, AClearReachKeepsItsPoleAndABuriedOneSearchesTheElbowPlane) {
    const models::Pose rest = models::rest_pose(*fit_rig().model);
    {
        models::Pose pose = rest;
        const ArmFitContext ctx = fit_context(rest, kRightGuard, kLeftGuard);
        const ArmFit fit = fit_arms(ctx, pose, glm::vec3(0.0f), {});
        for (int side : {0, 1}) {
            SCOPED_TRACE(side);
            EXPECT_EQ(fit.memos[size_t(side)].present, 1u);
            EXPECT_EQ(fit.memos[size_t(side)].step, 0);
            EXPECT_LE(fit.memos[size_t(side)].depth, 0.002f);
            EXPECT_EQ(fit.poles[size_t(side)], ctx.requests[size_t(side)].pole);
        }
        EXPECT_NEAR(arm_clearance_cost(ctx, pose), 0.0f, 1e-6f);
    }
    // A reach that buries the arm, deeply (the right fist across to the left hip, the elbow told
    // to bend into the belly) or a little (the fist before the breastbone): the search finds a
    // plane that sinks less, and the memo keeps it.
    const ArmReach buried_reaches[] = {{0, {-0.12f, 0.95f, -0.12f}, {-0.2f, 0.0f, 1.0f}},
                                       {0, {0.05f, 1.3f, -0.3f}, kRightGuard.pole}};
    for (const ArmReach& across : buried_reaches) {
        SCOPED_TRACE(across.target.x);
        models::Pose plain = rest;
        models::reach_fist(plain, 0, across.target, across.pole);
        const float buried = arm_trunk_depth(fit_matrices(plain), 0);
        ASSERT_GT(buried, 0.002f);
        models::Pose pose = rest;
        const ArmFitContext ctx = fit_context(rest, across, kLeftGuard);
        const ArmFit fit = fit_arms(ctx, pose, glm::vec3(0.0f), {});
        EXPECT_NE(fit.memos[0].step, 0);
        EXPECT_LT(fit.memos[0].depth, buried);
        EXPECT_NEAR(arm_trunk_depth(fit_matrices(pose), 0), fit.memos[0].depth, 1e-6f);
        models::Pose again = rest;
        const ArmFit kept = fit_arms(ctx, again, glm::vec3(0.0f), fit.memos);
        EXPECT_EQ(kept.memos[0].step, fit.memos[0].step);
        // A remembered plane that now buries the arm deeper than it did is searched again.
        std::array<ElbowMemo, 2> stale = fit.memos;
        stale[0] = {1, 0, 0.0f};
        models::Pose searched = rest;
        EXPECT_EQ(fit_arms(ctx, searched, glm::vec3(0.0f), stale).memos[0].step, fit.memos[0].step);
    }
}

TEST(ArmClearance, TheCostCountsDepthAndTenTimesTheMiss) {
    const models::Pose rest = models::rest_pose(*fit_rig().model);
    const auto hands = fit_hands(rest);
    const struct {
        const char* what;
        glm::vec3 right_miss;
        float cost;
    } cases[] = {
        {"both hands on their targets", {0.0f, 0.0f, 0.0f}, 0.0f},
        {"the right hand 0.01 off", {0.0f, 0.01f, 0.0f}, 10.0f * (0.01f - 0.00001f)},
        {"the right hand 0.05 off", {0.03f, 0.0f, 0.04f}, 10.0f * (0.05f - 0.00001f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ArmFitContext ctx =
            fit_context(rest, {0, hands[0] + c.right_miss, {0, -1, 0}}, {1, hands[1], {0, -1, 0}});
        EXPECT_NEAR(arm_clearance_cost(ctx, rest), c.cost, 1e-5f);
    }
}

TEST(ArmClearance, TheTorsoLeansWithinItsLimitsToBringAHandOnTarget) {
    const models::Pose rest = models::rest_pose(*fit_rig().model);
    static constexpr glm::vec3 kDirs[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                           {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // A target just beyond the right arm's reach ahead and across: only a turn of the torso brings
    // the fist nearer.
    const ArmReach far_reach{0, {-0.1f, 1.35f, -0.75f}, {0.5f, -1.0f, 0.2f}};
    models::Pose pose = rest;
    ArmFitContext ctx = fit_context(rest, far_reach, kLeftGuard);
    const ArmFit fit = fit_arms(ctx, pose, glm::vec3(0.0f), {});
    ctx.poles = fit.poles;
    const float start = arm_clearance_cost(ctx, pose);
    ASSERT_GT(start, 0.0f);
    const LeanState leaned = search_torso_lean(kDirs, ctx, {start, glm::vec3(0.0f), pose});
    EXPECT_LT(leaned.cost, start);
    EXPECT_LE(std::abs(leaned.lean.x), 0.1501f);
    EXPECT_LE(std::abs(leaned.lean.y), 0.3001f);
    EXPECT_LE(std::abs(leaned.lean.z), 0.1501f);
    EXPECT_GT(glm::length(leaned.lean), 0.0f);
    // Started at x = 0.13, a step forward would pass 0.15: it is never taken.
    const LeanState edge = search_torso_lean(kDirs, ctx, {1e9f, {0.13f, 0.0f, 0.0f}, pose});
    EXPECT_LE(edge.lean.x, 0.1501f);
}

}  // namespace
}  // namespace mf::game
