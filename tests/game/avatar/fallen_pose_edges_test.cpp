// The fallen body's poses by their tables: every key of the hand-keyed fall, the jolt of a shot,
// the arm reaching up out of quicksand, and the airless death's struggle, float pose and tumble.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "base/num.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/core/player.h"
#include "game/records/saved/player_values.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

constexpr float kDeg = base::kRadiansPerDegree;

PlayerFall pose_edge_fall(FallStyle style, float time, bool forward = true) {
    PlayerFall f;
    f.style = style;
    f.time = time;
    f.elapsed = time;
    f.forward = forward;
    f.room = 1.0f;
    return f;
}

void expect_degrees(glm::vec3 radians, glm::vec3 degrees, const char* bone) {
    EXPECT_LT(glm::length(radians - degrees * kDeg), 1e-4f)
        << bone << ": (" << radians.x / kDeg << ", " << radians.y / kDeg << ", " << radians.z / kDeg << ")";
}

// At each key time of the keyed fall every bone takes that key's row: the legs (the left 7° less,
// yaws ±3°), the shins (the left 9° more), torso, head, the arms with their fixed yaws −10° and
// 12°, the forearms, the body's drop, and the root's pitch and shift (scaled by 0.35 + 0.65 room).
TEST(FallenPoseEdges, EveryKeyOfTheKeyedFallSetsItsBones) {
    const models::PlayerRig& rig = models::player_rig();
    struct Key {
        float t;
        float legs, shins, torso, head_pitch, head_yaw, ra_pitch, ra_roll, la_pitch, la_roll, rf, lf;
        float body_y, root_pitch, root_z;
    };
    const Key keys[] = {
        {0.0f, 0, 0, 0, 0, 0, 0, 8, 0, -8, 5, 5, 0, 0, 0},
        {0.1f, 58, -98, -28, -18, 0, 32, 30, 26, -28, 32, 26, -0.31f, 0, 0},
        {0.3f, 32, -102, -44, -32, 6, 14, 14, 10, -12, 16, 12, -0.37f, -4, 0.02f},
        {0.62f, 24, -88, -34, -24, 12, 52, 26, 44, -22, 22, 16, -0.36f, -34, -0.04f},
        {0.95f, 12, -54, -10, 12, 38, 108, 56, 20, -42, 36, 20, -0.3f, -85, -0.12f},
        {1.1f, 10, -46, -12, 15, 46, 114, 60, 14, -46, 40, 24, -0.3f, -79, -0.12f},
        {1.5f, 6, -30, -5, 18, 56, 124, 62, 8, -48, 50, 30, -0.3f, -87, -0.12f},
    };
    const models::Pose rest = models::rest_pose(*rig.model);
    for (const float room : {1.0f, 0.0f}) {
        const float r = 0.35f + 0.65f * room;
        for (const Key& k : keys) {
            SCOPED_TRACE(::testing::Message() << "key " << k.t << ", room " << room);
            PlayerFall fall = pose_edge_fall(FallStyle::Fall, k.t);
            fall.room = room;
            const models::Pose p = fall_pose_at(fall, {}, true).pose;
            expect_degrees(p.bones[rig.right_leg].rotation, {k.legs, 3, 0}, "right leg");
            expect_degrees(p.bones[rig.left_leg].rotation, {k.legs - 7, -3, 0}, "left leg");
            expect_degrees(p.bones[rig.right_shin].rotation, {k.shins, 0, 0}, "right shin");
            expect_degrees(p.bones[rig.left_shin].rotation, {k.shins + 9, 0, 0}, "left shin");
            EXPECT_NEAR(p.bones[rig.torso].rotation.x, k.torso * kDeg, 1e-5f);
            EXPECT_NEAR(p.bones[rig.head].rotation.x, k.head_pitch * kDeg, 1e-5f);
            EXPECT_NEAR(p.bones[rig.head].rotation.y, k.head_yaw * kDeg, 1e-5f);
            if (k.t >= 1.2f) {  // the torso's and head's rolls, once grown in
                EXPECT_NEAR(p.bones[rig.torso].rotation.z, 4.0f * kDeg, 1e-5f);
                EXPECT_NEAR(p.bones[rig.head].rotation.z, -6.0f * kDeg, 1e-5f);
            }
            expect_degrees(p.bones[rig.right_arm].rotation, {k.ra_pitch, -10, k.ra_roll}, "right arm");
            expect_degrees(p.bones[rig.left_arm].rotation, {k.la_pitch, 12, k.la_roll}, "left arm");
            expect_degrees(p.bones[rig.right_forearm].rotation, {k.rf, 0, 0}, "right forearm");
            expect_degrees(p.bones[rig.left_forearm].rotation, {k.lf, 0, 0}, "left forearm");
            EXPECT_NEAR(p.bones[rig.body].position.y - rest.bones[rig.body].position.y, k.body_y, 1e-5f);
            EXPECT_NEAR(p.bones[rig.root].rotation.x, k.root_pitch * r * kDeg, 1e-5f);
            EXPECT_NEAR(p.bones[rig.root].position.z - rest.bones[rig.root].position.z, k.root_z * r, 1e-5f);
        }
    }
}

// A shot fall holds the clip's first frame for 0.34 s while a jolt j = sin(π t / 0.34) throws the
// chest: 0.32 j on the torso's pitch and 0.22 j on the head's, backward for a forward fall; a
// backward fall mirrors the torso (× −0.6) after the jolt.
TEST(FallenPoseEdges, AShotJoltsTheChestWhileTheClipWaits) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const models::Pose first = models::sample_clip(m, models::clip_named(m, "death"), 0.0f);
    const float torso0 = first.bones[rig.torso].rotation.x;
    const float head0 = first.bones[rig.head].rotation.x;
    struct Case {
        float t;
        bool forward;
        float jolt;
    };
    const Case cases[] = {{0.17f, true, 1.0f},
                          {0.17f, false, 1.0f},
                          {0.085f, true, 0.70710677f},
                          {0.255f, false, 0.70710677f},
                          {0.0f, true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t " << c.t << (c.forward ? " forward" : " backward"));
        const models::Pose p = fall_pose_at(pose_edge_fall(FallStyle::Arrow, c.t, c.forward), {}, true).pose;
        const float rho = c.forward ? -1.0f : 1.0f;
        const float torso = torso0 + 0.32f * rho * c.jolt;
        EXPECT_NEAR(p.bones[rig.torso].rotation.x, c.forward ? torso : -0.6f * torso, 1e-5f);
        EXPECT_NEAR(p.bones[rig.head].rotation.x, head0 + 0.22f * rho * c.jolt, 1e-5f);
    }
}

// Sinking in quicksand only the right arm shows, reaching up from the hand held at the anchor
// raised by the sink depth: the shoulder lies A·(−0.0576 σ / L + …, 0.48 / L, −0.0864 / L + …)
// below it, with A = 0.88 + 0.12 k sin(7.3 e) and L = √1.0468.
TEST(FallenPoseEdges, TheSinkingArmReachesUpFromTheHand) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const float sigma = m.bones[rig.right_arm].pivot[0] < 0.0f ? -1.0f : 1.0f;
    const auto arm_shape = models::bone_shape_id(m, rig.right_arm);
    ASSERT_TRUE(arm_shape);
    struct Case {
        float e;
        float depth;
        glm::vec3 reach;  // from the shoulder to the hand, with the σ part of x apart
        float reach_sigma_x;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.41284978f, -0.03031296f}, -0.04954197f},
        {0.45f, 0.62f, {0.05814305f, 0.40480392f, -0.06916778f}, -0.04857647f},
    };
    const glm::vec3 anchor{3.0f, 50.0f, -2.0f};
    for (const Case& c : cases) {
        PlayerFall f = pose_edge_fall(FallStyle::Slash, 1.0f);
        f.cause = FallCause::Quicksand;
        f.elapsed = c.e;
        f.start_heading = 0.0f;
        Player player;
        player.position = anchor;
        player.grounded = 1;
        AvatarState avatar;
        std::vector<models::PosedPart> parts;
        draw_fallen_body(player, avatar, f, false, parts);
        ASSERT_EQ(parts.size(), 2u) << c.e;
        const models::PosedPart* arm = parts[0].shape == *arm_shape ? &parts[0] : &parts[1];
        ASSERT_EQ(arm->shape, *arm_shape) << c.e;
        const glm::vec3 reach = c.reach + glm::vec3(sigma * c.reach_sigma_x, 0.0f, 0.0f);
        const glm::vec3 hand = anchor + glm::vec3(0.0f, c.depth, 0.0f);
        EXPECT_LT(glm::length(glm::vec3(arm->model[3]) - (hand - reach)), 2e-3f)
            << c.e << ": shoulder at " << arm->model[3].x << ", " << arm->model[3].y << ", "
            << arm->model[3].z;
    }
}

// The airless death's struggle a second in (onset and struggle both 1, no fade yet), by its
// table; the same for a death on the Moon.
TEST(FallenPoseEdges, TheAirlessStruggleASecondIn) {
    const models::PlayerRig& rig = models::player_rig();
    Player player;
    player.position = {1.0f, 90.0f, 2.0f};
    for (const FallCause cause : {FallCause::Vacuum, FallCause::Moon}) {
        SCOPED_TRACE(static_cast<int>(cause));
        PlayerFall f = pose_edge_fall(FallStyle::Slash, 1.0f);
        f.cause = cause;
        const models::Pose p = vacuum_death_pose(player, f).pose;
        expect_degrees(p.bones[rig.torso].rotation, {16.78188f, 3.651781f, -0.3970553f}, "torso");
        expect_degrees(p.bones[rig.head].rotation, {26.58782f, 6.695698f, 0.0f}, "head");
        expect_degrees(p.bones[rig.right_leg].rotation, {10.231615f, 0.0f, 4.0f}, "right leg");
        expect_degrees(p.bones[rig.right_shin].rotation, {-33.346623f, 0.0f, 0.0f}, "right shin");
        expect_degrees(p.bones[rig.left_leg].rotation, {11.494077f, 0.0f, -4.0f}, "left leg");
        expect_degrees(p.bones[rig.left_shin].rotation, {-29.964595f, 0.0f, 0.0f}, "left shin");
    }
}

// From 5 s on a death in space has settled into the float pose, whole, and tumbles about the axis
// (1, 0.25 side, 0.45 side) turned by the body's heading.
TEST(FallenPoseEdges, TheSpaceDeathFloatsAndTumblesAboutItsTiltedAxis) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    Player player;
    player.position = {1.0f, 90.0f, 2.0f};
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        PlayerFall f = pose_edge_fall(FallStyle::Slash, 6.0f);
        f.cause = FallCause::Vacuum;
        f.side = side;
        f.start_heading = 0.4f;
        const VacuumBody b = vacuum_death_pose(player, f);
        const models::Pose& p = b.pose;
        expect_degrees(p.bones[rig.right_arm].rotation, {48, 0, 46}, "right arm");
        expect_degrees(p.bones[rig.right_forearm].rotation, {34, 0, 0}, "right forearm");
        expect_degrees(p.bones[rig.right_leg].rotation, {22, 0, 8}, "right leg");
        expect_degrees(p.bones[rig.right_shin].rotation, {-38, 0, 0}, "right shin");
        expect_degrees(p.bones[rig.left_arm].rotation, {48, 0, -46}, "left arm");
        expect_degrees(p.bones[rig.left_forearm].rotation, {34, 0, 0}, "left forearm");
        expect_degrees(p.bones[rig.left_leg].rotation, {22, 0, -8}, "left leg");
        expect_degrees(p.bones[rig.left_shin].rotation, {-38, 0, 0}, "left shin");
        expect_degrees(p.bones[rig.torso].rotation, {-10, 0, 0}, "torso");
        expect_degrees(p.bones[rig.head].rotation, {-22, 14, 6}, "head");
        // The tumble's axis, from the turn between the still and the tumbled torso.
        const auto still = models::pose_world_matrices(m, b.pose, b.model);
        const glm::mat3 turn = glm::mat3(b.world[rig.torso] * glm::inverse(still[rig.torso]));
        const glm::vec3 axis = glm::normalize(
            glm::vec3(turn[1][2] - turn[2][1], turn[2][0] - turn[0][2], turn[0][1] - turn[1][0]));
        const glm::vec3 want =
            glm::normalize(glm::vec3(glm::rotate(glm::mat4(1.0f), -0.4f, glm::vec3(0, 1, 0)) *
                                     glm::vec4(1.0f, 0.25f * side, 0.45f * side, 0.0f)));
        EXPECT_LT(glm::length(axis - want), 1e-3f) << "axis " << axis.x << ", " << axis.y << ", " << axis.z
                                                   << " want " << want.x << ", " << want.y << ", " << want.z;
    }
}

// On the ground the body tilts along the ground under it as the fall goes on, by
// g = s((a − 0.3) / 0.4) of the full tilt: pitched by atan2(rise from behind to ahead, 1.7), rolled
// by atan2(rise between the feet, 0.8); even the first sliver of g tilts it.
TEST(FallenPoseEdges, TheBodyTiltsAlongTheGroundFromThirtyPercentOfTheFall) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const auto torso_shape = models::bone_shape_id(m, rig.torso);
    ASSERT_TRUE(torso_shape);
    struct Case {
        float a;  // the share of the collapse
        std::array<float, 5> ground;
        float angle;  // of the tilt, radians
        glm::vec3 axis;
    };
    // The body faces −z (heading 0): its side axis is +x, its length −z.
    const Case cases[] = {
        {0.3f, {0, 0.2f, 0.4f, 0, 0}, 0.0f, {1, 0, 0}},
        {0.34f, {0, 0.2f, 0.4f, 0, 0}, 0.028f * 0.2310907f, {1, 0, 0}},
        {1.0f, {0, 0.2f, 0.4f, 0, 0}, 0.2310907f, {1, 0, 0}},
        {1.0f, {0, 0, 0, 0.2f, 0}, 0.2449787f, {0, 0, 1}},
        {1.0f, {0, 0, 2.0f, 0, 0}, 0.6f, {1, 0, 0}},  // the pitch is held to 0.6
    };
    Player player;
    player.position = {4.0f, 30.0f, -6.0f};
    player.grounded = 1;
    AvatarState avatar;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a " << c.a << ", ground " << c.ground[2] << " " << c.ground[3]);
        PlayerFall f = pose_edge_fall(FallStyle::Slash, c.a * kCollapseSeconds);
        f.ground = c.ground;
        std::vector<models::PosedPart> parts;
        draw_fallen_body(player, avatar, f, false, parts);
        const FallPose still = fall_pose_at(f, player.position, true);
        const auto world = models::pose_world_matrices(m, still.pose, still.model);
        const models::PosedPart* torso = nullptr;
        for (const models::PosedPart& p : parts)
            if (p.shape == *torso_shape && !torso) torso = &p;
        ASSERT_NE(torso, nullptr);
        const glm::mat3 turn = glm::mat3(torso->model) * glm::inverse(glm::mat3(world[rig.torso]));
        const glm::vec3 sine =
            0.5f * glm::vec3(turn[1][2] - turn[2][1], turn[2][0] - turn[0][2], turn[0][1] - turn[1][0]);
        const float angle = std::asin(std::min(1.0f, glm::length(sine)));
        EXPECT_NEAR(angle, c.angle, 2e-4f);
        if (c.angle > 0.0f) EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(sine), c.axis)), 1.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace mf::game
