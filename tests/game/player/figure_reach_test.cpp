// The avatar's hands reaching for what they hold: the ledge a climb goes over, the wheel of the
// ship the player steers.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player.h"
#include "game/game.h"
#include "game/records/saved/world_objects.h"
#include "game/ships/ships.h"
#include "models/posing.h"

namespace mf::game {
namespace {

// Where a hand's point (model space, on the forearm) is in the posed figure.
glm::vec3 reach_hand_at(const std::vector<glm::mat4>& world, int side, const glm::vec3& point) {
    const models::PlayerRig& rig = models::player_rig();
    const size_t fore = side == 0 ? rig.right_forearm : rig.left_forearm;
    const auto& fp = rig.model->bones[fore].pivot;
    return glm::vec3(world[fore] * glm::vec4(point - glm::vec3(fp[0], fp[1], fp[2]), 1.0f));
}

glm::vec3 reach_pivot(size_t bone) {
    const auto& p = models::player_rig().model->bones[bone].pivot;
    return {p[0], p[1], p[2]};
}

TEST(FigureReach, TheClimbWeightsRiseAndLetGoByKind) {
    struct Case {
        uint8_t kind;
        float rise, time, pose, reach;
    };
    const Case cases[] = {
        // A low step up lasts 0.24 s and has no reach at all.
        {0, 1.5f, 0.12f, 1.0f, 0.0f},
        {0, 1.5f, 0.24f, 0.0f, 0.0f},
        {0, 2.0f, 0.0f, 0.0f, 0.0f},
        {0, 2.0f, 0.245f, 1.0f, 1.0f},
        {0, 2.0f, 0.49f, 0.0f, 0.0f},
        {1, 1.0f, 0.0f, 0.0f, 0.0f},
        {1, 1.0f, 0.36f, 1.0f, 1.0f},
        {1, 1.0f, 0.72f, 0.0f, 0.0f},
        {2, 1.0f, 0.0f, 0.0f, 1.0f},
        {2, 1.0f, 0.43f, 1.0f, 1.0f},
        {2, 1.0f, 0.86f * 0.95f, 0.0f, 0.0f},
        // Halfway through the hands' letting go (the pose weight is not checked here).
        {2, 1.0f, 0.86f * 0.83f, -1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        ClimbPlan plan;
        plan.kind = c.kind;
        plan.start = {0.0f, 10.0f, 0.0f};
        plan.end = {0.0f, 10.0f + c.rise, 0.5f};
        plan.time = c.time;
        const std::string what =
            std::to_string(c.kind) + " " + std::to_string(c.rise) + " " + std::to_string(c.time);
        if (c.pose >= 0.0f) EXPECT_NEAR(climb_pose_weight(plan), c.pose, 1e-4f) << what;
        EXPECT_NEAR(climb_reach_weight(plan), c.reach, 1e-3f) << what;
    }
}

TEST(FigureReach, ClimbingHandsReachForTheLedgeAndHelmHandsHoldTheWheel) {
    const models::PlayerRig& rig = models::player_rig();
    Player player;
    AvatarState avatar;
    player.position = {10.0f, 64.0f, -5.0f};
    player.body_yaw = 0.7f;
    const glm::vec3 ahead(std::sin(0.7f), 0.0f, -std::cos(0.7f)), side(std::cos(0.7f), 0.0f, std::sin(0.7f));
    std::vector<models::PosedPart> parts;
    const auto standing = pose_figure(player, avatar, 1.0f, ArmsPoseInput{}, std::nullopt, parts);

    // Up from a hang at its start: the hands at the ledge, a little apart.
    ClimbPlan climb;
    climb.kind = 2;
    climb.start = player.position;
    climb.end = player.position + 0.6f * ahead + glm::vec3(0.0f, 1.0f, 0.0f);
    climb.approach = player.position + 0.35f * ahead + glm::vec3(0.0f, 1.6f, 0.0f);
    avatar.climb = climb;
    const auto climbing = pose_figure(player, avatar, 1.0f, ArmsPoseInput{}, std::nullopt, parts);
    for (int s = 0; s < 2; ++s) {
        const size_t fore = s == 0 ? rig.right_forearm : rig.left_forearm;
        const glm::vec3 hand = reach_pivot(fore) + glm::vec3(0.0f, -0.22f, 0.0f);
        const glm::vec3 grip = climb.approach + (s == 0 ? 0.2f : -0.2f) * side;
        EXPECT_LT(glm::distance(reach_hand_at(climbing, s, hand), grip), 0.03f) << s;
        EXPECT_GT(glm::distance(reach_hand_at(standing, s, hand), grip), 0.3f) << s;
    }
    // Late in the climb they have let go.
    avatar.climb->time = 0.86f;
    const auto done = pose_figure(player, avatar, 1.0f, ArmsPoseInput{}, std::nullopt, parts);
    EXPECT_LT(glm::distance(glm::vec3(done[rig.right_forearm][3]), glm::vec3(standing[rig.right_forearm][3])),
              1e-4f);
    avatar.climb.reset();

    // At the helm: the item points of both hands on the grips.
    const std::array<glm::vec3, 2> grips{
        player.position + 0.4f * ahead + 0.2f * side + glm::vec3(0, 1.2f, 0),
        player.position + 0.4f * ahead - 0.2f * side + glm::vec3(0, 1.2f, 0)};
    const auto steering = pose_figure(player, avatar, 1.0f, ArmsPoseInput{}, std::nullopt, parts, grips);
    const glm::vec3 item = reach_pivot(rig.right_item);
    EXPECT_LT(glm::distance(reach_hand_at(steering, 0, item), grips[0]), 0.03f);
    EXPECT_LT(glm::distance(reach_hand_at(steering, 1, {-item.x, item.y, item.z}), grips[1]), 0.03f);
}

// The right hand's item point read back from a drawn figure is where the pose put it.
TEST(FigureReach, TheRightHandAnchorIsTheItemPointOfTheDrawnForearm) {
    EXPECT_FALSE(right_hand_anchor({})) << "an empty list";
    Player player;
    AvatarState avatar;
    player.position = {-3.0f, 70.0f, 8.0f};
    player.body_yaw = 2.1f;
    std::vector<models::PosedPart> parts;
    const auto world = pose_figure(player, avatar, 4.0f, ArmsPoseInput{}, std::nullopt, parts);
    const auto anchor = right_hand_anchor(parts);
    ASSERT_TRUE(anchor);
    const models::PlayerRig& rig = models::player_rig();
    EXPECT_LT(glm::distance(glm::vec3((*anchor)[3]), glm::vec3(world[rig.right_item][3])), 1e-4f);
    EXPECT_EQ(glm::vec3((*anchor)[0]), glm::vec3(world[rig.right_forearm][0])) << "the forearm's turn";
    // Without the forearm's part there is no anchor.
    std::erase_if(parts, [&](const models::PosedPart& p) {
        return p.shape == models::bone_shape_id(*rig.model, rig.right_forearm);
    });
    EXPECT_FALSE(right_hand_anchor(parts));
}

TEST(FigureReach, HelmGripsOnlyAtAHelmOnTheWheelsRim) {
    Game g;
    EXPECT_FALSE(helm_grips(g.ships)) << "no ship";
    saved::Ship ship;
    ship.position = {100.0f, 62.0f, 40.0f};
    ship.yaw = 1.0f;
    g.ships.ships.push_back(ship);
    g.ships.helm = 0;
    EXPECT_FALSE(helm_grips(g.ships)) << "a ship steered but not held";
    g.ships.at_helm = 1;
    const auto grips = helm_grips(g.ships);
    ASSERT_TRUE(grips);
    // On the rim, 0.625 from the hub (raised 0.08), high on either side; they turn with the wheel.
    const glm::vec3 hub(ship_model_matrix(ship) *
                        glm::vec4(ship_wheel_point(ship) + glm::vec3(0.0f, 0.08f, 0.0f), 1.0f));
    for (const glm::vec3& grip : *grips) {
        EXPECT_NEAR(glm::distance(grip, hub), 0.625f, 1e-4f);
        EXPECT_NEAR(grip.y - hub.y, 0.625f * 0.4976f, 1e-4f);
    }
    EXPECT_NEAR(glm::distance((*grips)[0], (*grips)[1]), 2.0f * 0.625f * 0.8674f, 1e-4f);
    g.ships.ships[0].wheel_angle = base::kHalfPi;
    const auto turned = helm_grips(g.ships);
    ASSERT_TRUE(turned);
    EXPECT_NEAR(glm::distance((*turned)[0], hub), 0.625f, 1e-4f);
    EXPECT_NEAR((*turned)[0].y - hub.y, 0.625f * 0.8674f, 1e-4f) << "a quarter turn lifts the first hand";
    g.ships.ships[0].state = saved::Wreck{};
    EXPECT_FALSE(helm_grips(g.ships)) << "a wreck's helm is held by nobody";
    g.ships.ships[0].state = saved::Afloat{};
    g.ships.helm = 3;
    EXPECT_FALSE(helm_grips(g.ships)) << "a helm index past the ships";
}

}  // namespace
}  // namespace mf::game
