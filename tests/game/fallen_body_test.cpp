#include "game/avatar/fallen_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/avatar/avatar_state.h"
#include "game/records/player_values.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

PlayerFall fall_of(FallStyle style, float time) {
    PlayerFall f;
    f.style = style;
    f.time = time;
    f.elapsed = time;
    f.forward = true;
    f.room = 1.0f;
    return f;
}

AvatarState body_at(glm::vec3 p, bool grounded) {
    AvatarState a;
    a.position = p;
    a.grounded = grounded ? 1 : 0;
    return a;
}

float lowest(const std::vector<models::PosedPart>& parts, size_t from = 0) {
    float lo = INFINITY;
    for (size_t i = from; i < parts.size(); ++i) {
        const models::ShapeBox& b = models::shape_bounds().at(parts[i].shape);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 c{b.centre[0] + (k & 1 ? b.half[0] : -b.half[0]),
                              b.centre[1] + (k & 2 ? b.half[1] : -b.half[1]),
                              b.centre[2] + (k & 4 ? b.half[2] : -b.half[2])};
            lo = std::min(lo, (parts[i].model * glm::vec4(c, 1.0f)).y);
        }
    }
    return lo;
}

TEST(FallenBody, TheKeyedFallFollowsItsTable) {
    const models::PlayerRig& rig = models::player_rig();
    struct Case {
        float time;
        float leg, head_yaw, right_arm, root_pitch;  // degrees
    };
    // 0.2 s lies halfway (s(0.5) = 0.5) between the keys of 0.1 and 0.3; from 1.5 s the last key
    // holds. The root pitch is scaled by 0.35 + 0.65 × room (room 1 here).
    for (const Case& c : {Case{0.2f, 45.0f, 3.0f, 23.0f, -2.0f}, Case{0.1f, 58.0f, 0.0f, 32.0f, 0.0f},
                          Case{2.0f, 6.0f, 56.0f, 124.0f, -87.0f}, Case{1.5f, 6.0f, 56.0f, 124.0f, -87.0f}}) {
        SCOPED_TRACE(c.time);
        const FallPose p = fall_pose_at(fall_of(FallStyle::Fall, c.time), {}, true);
        EXPECT_NEAR(p.pose.bones[rig.right_leg].rotation.x, c.leg * kDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.left_leg].rotation.x, (c.leg - 7.0f) * kDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.head].rotation.y, c.head_yaw * kDegree, 1e-5f);
        EXPECT_NEAR(p.pose.bones[rig.right_arm].rotation.x, c.right_arm * kDegree, 1e-5f);
        // The root roll gains 0.25 × side × s(a): side 0 here.
        EXPECT_NEAR(p.pose.bones[rig.root].rotation.x, c.root_pitch * kDegree, 1e-5f);
    }
    // A backward fall mirrors the root's pitch and the torso's.
    PlayerFall back = fall_of(FallStyle::Fall, 2.0f);
    back.forward = false;
    const FallPose b = fall_pose_at(back, {}, true);
    EXPECT_NEAR(b.pose.bones[rig.root].rotation.x, 87.0f * kDegree, 1e-5f);
    EXPECT_NEAR(b.pose.bones[rig.torso].rotation.x, 5.0f * 0.6f * kDegree, 1e-5f);
}

TEST(FallenBody, TheBodyGoesDownOverTheFallAndTurnsToItsHeading) {
    // The clip fall (style 0): the head comes down from standing height to the ground over 1.58 s,
    // and the body turns from its start heading toward its heading within the first 28 %.
    const models::PlayerRig& rig = models::player_rig();
    PlayerFall f = fall_of(FallStyle::Slash, 0.0f);
    f.start_heading = 0.0f;
    f.heading = 3.0f;
    std::vector<float> heads;
    for (const float t : {0.0f, 0.2f, 0.5f, 1.0f, 1.58f}) {
        f.time = t;
        const FallPose p = fall_pose_at(f, {}, false);
        const auto world = models::pose_world_matrices(*rig.model, p.pose, p.model);
        heads.push_back(world[rig.head][3].y);
        const float a = std::min(t / kCollapseSeconds, 1.0f);
        const float turn = std::min(std::min(a / 0.28f, 1.0f) * 3.14159265f, 3.0f);
        const glm::vec3 forward = glm::vec3(p.model * glm::vec4(0, 0, -1, 0));
        EXPECT_NEAR(std::atan2(forward.x, -forward.z), turn, 1e-4f) << t;
    }
    EXPECT_GT(heads[0], 1.4f) << "standing at the start";
    EXPECT_LT(heads[2], heads[0]);
    EXPECT_LT(heads[3], heads[2]);
    EXPECT_LT(heads[4], 0.3f) << "the head lies low at the end of the fall";
}

TEST(FallenBody, QuicksandShowsOnlyTheWavingArmUntilItGoesUnder) {
    EXPECT_NEAR(sink_depth(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(sink_depth(0.45f), 0.62f, 1e-5f);
    EXPECT_NEAR(sink_depth(2.6f), 0.62f - 0.32f * 2.15f / 2.2f, 1e-4f);
    EXPECT_GT(sink_depth(2.98f), -0.05f);
    EXPECT_LT(sink_depth(2.99f), -0.05f);

    PlayerFall f = fall_of(FallStyle::Slash, 1.0f);
    f.cause = FallCause::Quicksand;
    const glm::vec3 at{5.0f, 60.0f, -3.0f};
    std::vector<models::PosedPart> parts;
    draw_fallen_body(body_at(at, true), f, true, parts);
    ASSERT_EQ(parts.size(), 2u) << "the upper arm and the forearm";
    f.elapsed = 3.1f;
    parts.clear();
    EXPECT_FALSE(draw_fallen_body(body_at(at, true), f, true, parts).item);
    EXPECT_TRUE(parts.empty());
    // A weightless body is not this drawing's.
    f.cause = FallCause::Moon;
    f.elapsed = 1.0f;
    EXPECT_FALSE(draw_fallen_body(body_at(at, true), f, true, parts).item);
    EXPECT_TRUE(parts.empty());
}

TEST(FallenBody, TheBodyRestsOnTheGroundUnlessSwimming) {
    const glm::vec3 at{0.0f, 40.0f, 0.0f};
    PlayerFall f = fall_of(FallStyle::Slash, 1.58f);
    std::vector<models::PosedPart> ground, water, air;
    draw_fallen_body(body_at(at, true), f, false, ground);
    EXPECT_NEAR(lowest(ground), at.y + 0.012f, 1e-4f) << "lifted or lowered onto flat ground";
    f.swimming = true;
    draw_fallen_body(body_at(at, true), f, false, water);
    draw_fallen_body(body_at(at, false), f, false, air);
    ASSERT_EQ(water.size(), air.size());
    for (size_t i = 0; i < water.size(); ++i)
        EXPECT_EQ(water[i].model, air[i].model) << "no tilt and no lift in water";
    // A slope under the body pitches it: the head end follows the ground up.
    f.swimming = false;
    f.ground = {0.0f, 0.2f, 0.4f, 0.0f, 0.0f};
    std::vector<models::PosedPart> slope;
    draw_fallen_body(body_at(at, true), f, false, slope);
    ASSERT_EQ(slope.size(), ground.size());
    bool moved = false;
    for (size_t i = 0; i < slope.size(); ++i)
        moved |= slope[i].model != ground[i].model;
    EXPECT_TRUE(moved);
}

TEST(FallenBody, AWeaponDropsBesideTheBodyAndOtherItemsStayInHand) {
    const glm::vec3 at{2.0f, 30.0f, 1.0f};
    PlayerFall f = fall_of(FallStyle::Slash, 0.6f);  // a = 0.38: the drop is over
    f.start_heading = f.heading = 0.0f;
    std::vector<models::PosedPart> parts;
    const FallenDraw sword = draw_fallen_body(body_at(at, false), f, true, parts);
    ASSERT_TRUE(sword.item);
    const glm::vec3 rest =
        at + 0.53f * glm::vec3(1, 0, 0) - 0.13f * glm::vec3(0, 0, 1) + glm::vec3(0, 0.04f, 0);
    EXPECT_NEAR(glm::length(glm::vec3((*sword.item)[3]) - rest), 0.0f, 1e-4f);
    // Lying flat: the item's length (its y axis) runs along the ground.
    EXPECT_NEAR(glm::vec3((*sword.item)[1]).y, 0.0f, 1e-4f);

    const models::PlayerRig& rig = models::player_rig();
    const FallPose p = fall_pose_at(f, at, false);
    const auto world = models::pose_world_matrices(*rig.model, p.pose, p.model);
    parts.clear();
    const FallenDraw bow = draw_fallen_body(body_at(at, false), f, false, parts);
    ASSERT_TRUE(bow.item);
    EXPECT_EQ(*bow.item, world[rig.right_item]) << "kept in the hand";
}

TEST(FallenBody, AShotLeavesAnArrowInTheChest) {
    std::vector<models::PosedPart> plain, shot;
    draw_fallen_body(body_at({}, false), fall_of(FallStyle::Slash, 1.0f), false, plain);
    draw_fallen_body(body_at({}, false), fall_of(FallStyle::Arrow, 1.0f), false, shot);
    EXPECT_EQ(shot.size(), plain.size() + 3);

    // Pointing along −z the arrow needs no turn: shaft, head and fletching lie along +z behind it.
    std::vector<models::PosedPart> arrow;
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    draw_stuck_arrow(p, {0.0f, 0.0f, -1.0f}, arrow);
    ASSERT_EQ(arrow.size(), 3u);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[0].model[3]) - (p + glm::vec3(0, 0, 0.31f))), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[1].model[3]) - p), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[2].model[3]) - (p + glm::vec3(0, 0, 0.56f))), 0.0f, 1e-5f);
    EXPECT_NEAR(arrow[0].model[2].z, 0.62f, 1e-5f);
    // The other way round: the half turn.
    arrow.clear();
    draw_stuck_arrow(p, {0.0f, 0.0f, 1.0f}, arrow);
    EXPECT_NEAR(glm::length(glm::vec3(arrow[0].model[3]) - (p - glm::vec3(0, 0, 0.31f))), 0.0f, 1e-4f);
}

TEST(FallenBody, TheFlailingFallCrumplesOnlyInTheAir) {
    const models::PlayerRig& rig = models::player_rig();
    const PlayerFall f = fall_of(FallStyle::Heavy, 0.5f);
    const FallPose ground = fall_pose_at(f, {}, true);
    const FallPose air = fall_pose_at(f, {}, false);
    // Weight 0.8 × s(1) toward 28 + 32 sin(0.8 × 8.7 × 0.5) degrees at the right thigh.
    const float want = 28.0f + 32.0f * std::sin(0.8f * 8.7f * 0.5f);
    const float old = ground.pose.bones[rig.right_leg].rotation.x;
    EXPECT_NEAR(air.pose.bones[rig.right_leg].rotation.x, old * 0.2f + want * kDegree * 0.8f, 1e-5f);
}

}  // namespace
}  // namespace mf::game
