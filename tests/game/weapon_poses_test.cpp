// The weapon layers of the arms' pose (bow, energy weapon, spear, throw), the two-handed hold
// weight, and the hang from a ledge, by the hand points they reach at key times.
#include "game/avatar/weapon_poses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/arms_pose.h"
#include "game/avatar/figure.h"
#include "game/records/slot.h"
#include "models/finisher.h"
#include "models/posing.h"

namespace mf::game {
namespace {

glm::vec3 fist(const models::Pose& p, int side) {
    const models::PlayerRig& rig = models::player_rig();
    const auto world = models::pose_world_matrices(*rig.model, p, glm::mat4(1.0f));
    const size_t fore = side == 0 ? rig.right_forearm : rig.left_forearm;
    const auto& fp = rig.model->bones[fore].pivot;
    return glm::vec3(world[fore] * glm::vec4(models::fist_pose(side) - glm::vec3(fp[0], fp[1], fp[2]), 1.0f));
}

glm::vec3 bone_at(const models::Pose& p, size_t bone) {
    return glm::vec3(models::pose_world_matrices(*models::player_rig().model, p, glm::mat4(1.0f))[bone][3]);
}

models::Pose rest() {
    return models::rest_pose(*models::player_rig().model);
}

ArmsPoseInput holding(Slot item) {
    ArmsPoseInput in;
    in.held = in.switch_to = item;
    in.switch_time = 1.0f;
    return in;
}

float side_x() {
    return models::player_rig().model->bones[models::player_rig().right_arm].pivot[0] < 0.0f ? -1.0f : 1.0f;
}

TEST(WeaponPoses, TwoHandedHoldWeightByBowSpearAndThrow) {
    struct Case {
        const char* what;
        Slot held;
        float guard;
        int32_t throw_item;
        float throw_time;
        bool finishing;
        float expected;
    };
    const Case cases[] = {
        {"spear, guard 0.25", item::Spear, 0.25f, -1, 0.0f, false, 0.75f},
        {"spear during a throw", item::Spear, 0.0f, item::Spear, 0.3f, false, 1.0f},
        {"throw at the start", item::Sword, 0.0f, item::Stone, 0.0f, false, 0.0f},
        {"throw mid-way", item::Sword, 0.0f, item::Stone, 0.3f, false, 1.0f},
        {"throw ended", item::Sword, 0.0f, item::Stone, 0.8f, false, 0.0f},
        {"spear in a finish", item::Spear, 0.0f, -1, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        ArmsPoseInput in = holding(c.held);
        in.guard_weight = c.guard;
        in.weapons.spear_held = c.held == item::Spear;
        in.weapons.throw_item = c.throw_item;
        in.weapons.throw_time = c.throw_time;
        if (c.finishing) in.finish_weapon = item::Spear;
        EXPECT_NEAR(two_hand_hold_weight(in), c.expected, 1e-5f) << c.what;
    }
    // A work stroke with a spear holds it in one hand; a thrust in two.
    ArmsPoseInput in = holding(item::Spear);
    in.weapons.swing_spear = true;
    in.swing = models::SwingState{};
    in.swing->item = item::Spear;
    in.swing->kind = 8;
    EXPECT_EQ(two_hand_hold_weight(in), 0.0f);
    in.swing->kind = 2;
    EXPECT_EQ(two_hand_hold_weight(in), 1.0f);
    // The bow's draw weight, and its release weight that fades by 0.62 s.
    ArmsPoseInput bow = holding(item::Bow);
    bow.weapons.bow_held = true;
    bow.weapons.bow_draw = 0.4f;
    EXPECT_NEAR(two_hand_hold_weight(bow), 0.4f, 1e-6f);
    bow.weapons.bow_draw = 0.0f;
    bow.weapons.bow_released = true;
    bow.weapons.bow_release_time = 0.2f;
    EXPECT_NEAR(two_hand_hold_weight(bow), 1.0f, 1e-6f);
    bow.weapons.bow_release_time = 0.62f;
    EXPECT_EQ(two_hand_hold_weight(bow), 0.0f);
}

TEST(WeaponPoses, ASpearSwingRunsReadyWindUpStrikeAndBack) {
    const SpearGrip ready = ready_grip();
    // Kind 2: strike at 0.19, wind-up ends at 0.114, the strike holds to 0.225, ready again by 0.44.
    const SpearGrip wind = spear_swing_grip(2, 0.114f);
    EXPECT_NEAR(wind.yaw, -0.62f, 1e-5f);
    const SpearGrip strike = spear_swing_grip(2, 0.19f);
    EXPECT_NEAR(strike.yaw, -0.35f, 1e-5f);
    EXPECT_NEAR(spear_swing_grip(2, 0.22f).lean, 0.22f, 1e-6f);
    const SpearGrip back = spear_swing_grip(2, 0.44f);
    EXPECT_LT(glm::distance(back.origin, ready.origin), 1e-5f);
    EXPECT_NEAR(back.yaw, ready.yaw, 1e-5f);
    // The overhead kinds hold the front hand at an explicit point, still so on the way back.
    EXPECT_TRUE(spear_swing_grip(4, 0.2f).pointed);
    EXPECT_TRUE(spear_swing_grip(4, 0.7f).pointed);
    EXPECT_FALSE(spear_swing_grip(3, 0.2f).pointed);

    // Held with no swing and no guard, the rear hand holds the shaft at the ready grip's point.
    ArmsPoseInput in = holding(item::Spear);
    in.weapons.spear_held = true;
    models::Pose pose = rest();
    pose_arms(in, pose, 1.0f);
    // The torso turns with the grip, so compare in the posed torso's frame: the reach is exact.
    EXPECT_LT(glm::distance(fist(pose, 0), ready.origin), 0.02f);
    // At full guard the spear layer stays out.
    in.guard_weight = 1.0f;
    models::Pose guarded = rest();
    pose_arms(in, guarded, 1.0f);
    EXPECT_GT(glm::distance(fist(guarded, 0), ready.origin), 0.05f);
}

TEST(WeaponPoses, TheThrowFollowsItsKeysTimedToTheRelease) {
    struct Case {
        float time, weight;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.07f, 1.0f}, Case{0.54f, 1.0f}, Case{0.74f, 0.0f}})
        EXPECT_NEAR(throw_weight(c.time), c.weight, 1e-6f) << c.time;
    // Other items pass through the table's own keys; a spear's release key moves to 0.4 s and its
    // fourth key to 0.519 s.
    EXPECT_LT(glm::distance(throw_hand_point(0.34f, false), glm::vec3(0.22f, 1.66f, -0.3f)), 1e-5f);
    EXPECT_LT(glm::distance(throw_hand_point(0.48f, false), glm::vec3(0.0f, 1.12f, -0.42f)), 1e-5f);
    EXPECT_LT(glm::distance(throw_hand_point(0.4f, true), glm::vec3(0.22f, 1.66f, -0.3f)), 1e-5f);
    EXPECT_LT(glm::distance(throw_hand_point(0.4f + 0.34f * 0.35f, true), glm::vec3(0.0f, 1.12f, -0.42f)),
              1e-4f);
    // The path is smooth between keys: no jump across a key.
    EXPECT_LT(glm::distance(throw_hand_point(0.2599f, false), throw_hand_point(0.2601f, false)), 0.002f);

    // Mid-throw the right hand reaches the path.
    ArmsPoseInput in = holding(item::Stone);
    in.weapons.throw_item = item::Stone;
    in.weapons.throw_time = 0.34f;
    models::Pose pose = rest();
    pose_arms(in, pose, 1.0f);
    glm::vec3 key(0.22f, 1.66f, -0.3f);
    key.x *= side_x();
    EXPECT_LT(glm::distance(fist(pose, 0), key), 0.02f);
}

TEST(WeaponPoses, TheBowDrawPullsTheStringHandBackAlongTheAim) {
    const models::PlayerRig& rig = models::player_rig();
    ArmsPoseInput in = holding(item::Bow);
    in.weapons.bow_held = true;
    in.weapons.bow_drawing = true;
    in.weapons.bow_up = 1.0f;
    in.weapons.aim = {0.0f, 0.0f, -1.0f};
    struct Case {
        float hold, back;  // the string hand's distance behind the grip along the aim
    };
    for (const Case& c : {Case{0.62f, 0.475f}, Case{1.0f, 0.58f}}) {
        in.weapons.bow_hold_time = c.hold;
        models::Pose pose = rest();
        pose_arms(in, pose, 1.0f);
        const glm::vec3 grip = bone_at(pose, rig.right_item);
        EXPECT_LT(glm::distance(fist(pose, 1), grip + glm::vec3(0.0f, 0.0f, c.back)), 0.03f) << c.hold;
    }
    // Just released: the kick is 0 and the bow stays raised until 0.3 s.
    in.weapons.bow_drawing = false;
    in.weapons.bow_up = 0.0f;
    in.weapons.bow_released = true;
    in.weapons.bow_release_time = 0.0f;
    in.weapons.bow_release_draw = 1.0f;
    models::Pose pose = rest();
    pose_arms(in, pose, 1.0f);
    EXPECT_GT(bone_at(pose, rig.right_item).y, bone_at(rest(), rig.right_item).y + 0.3f);
}

TEST(WeaponPoses, AnEnergyWeaponRisesToTheAimByItsHold) {
    const models::PlayerRig& rig = models::player_rig();
    ArmsPoseInput in = holding(static_cast<Slot>(kFirstEnergy));
    in.weapons.energy_served = true;
    in.weapons.aim = {0.0f, 0.0f, -1.0f};
    in.weapons.energy_hold = 0.009f;
    models::Pose low = rest();
    pose_arms(in, low, 1.0f);
    models::Pose carried = rest();
    ArmsPoseInput none = in;
    none.weapons.energy_served = false;
    pose_arms(none, carried, 1.0f);
    EXPECT_LT(glm::distance(fist(low, 0), fist(carried, 0)), 1e-6f);
    in.weapons.energy_hold = 1.0f;
    models::Pose raised = rest();
    pose_arms(in, raised, 1.0f);
    const glm::vec3 shoulder = bone_at(raised, rig.right_arm);
    EXPECT_LT(glm::distance(fist(raised, 0), shoulder + glm::vec3(0.0f, 0.0f, -0.6f) +
                                                 glm::vec3(-0.04f * side_x(), -0.03f, 0.0f)),
              0.03f);
    // A kick of 1 shortens the reach to 0.54.
    in.weapons.energy_kick = 1.0f;
    models::Pose kicked = rest();
    pose_arms(in, kicked, 1.0f);
    EXPECT_NEAR(fist(kicked, 0).z - fist(raised, 0).z, 0.06f, 0.01f);
}

TEST(WeaponPoses, HangingHandsReachTheLedgeAndTheLegsSwing) {
    const models::PlayerRig& rig = models::player_rig();
    const float s = side_x();
    const glm::vec3 ledge(0.21f * s, 1.73f, -0.33f);
    // After 0.1 s the hands are at the ledge points (no shimmy, no strain).
    models::Pose held = rest();
    hang_pose({0.5f, 0.0f, 0.0f, 0.0f}, 0.0f, held);
    EXPECT_LT(glm::distance(fist(held, 0), ledge), 0.02f);
    EXPECT_EQ(held.bones[rig.right_leg].rotation.z, 0.0f);  // no side lean without a shimmy
    // At the grab they aim a quarter of the way from the elbow to the ledge.
    models::Pose grab = rest();
    hang_pose({0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, grab);
    EXPECT_GT(glm::distance(fist(grab, 0), ledge), 0.1f);
    // Fully strained, the head drops to -0.24.
    models::Pose tired = rest();
    hang_pose({2.0f, 0.0f, 0.0f, 1.0f}, 1.0f, tired);
    EXPECT_NEAR(tired.bones[rig.head].rotation.x, -0.24f, 1e-6f);
}

TEST(WeaponPoses, APairedFinishTakesTheBodyOverAndGivesItBack) {
    const float end = models::finish_script(0).end;
    struct Case {
        float time, weight;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.12f, 1.0f}, Case{1.85f, 1.0f}, Case{end, 0.0f},
                          Case{(1.85f + end) / 2.0f, 0.5f}})
        EXPECT_NEAR(finish_blend_weight(0, c.time), c.weight, 1e-5f) << c.time;
    // Each script releases the body at its own time.
    EXPECT_LT(finish_blend_weight(1, 1.5f), 1.0f);
    EXPECT_EQ(finish_blend_weight(0, 1.5f), 1.0f);
}

TEST(WeaponPoses, TurnBoneToReachesTheRotationAtFullWeight) {
    const models::PlayerRig& rig = models::player_rig();
    models::Pose pose = rest();
    const glm::quat want = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
    turn_bone_to(*rig.model, pose, rig.right_item, want, 1.0f);
    const auto world = models::pose_world_matrices(*rig.model, pose, glm::mat4(1.0f));
    const glm::mat3 got(glm::normalize(glm::vec3(world[rig.right_item][0])),
                        glm::normalize(glm::vec3(world[rig.right_item][1])),
                        glm::normalize(glm::vec3(world[rig.right_item][2])));
    const glm::mat3 expected = glm::mat3_cast(want);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(glm::distance(got[i], expected[i]), 1e-4f) << i;
    EXPECT_EQ(pose.bones[rig.right_item].rotation, glm::vec3(0.0f));
}

}  // namespace
}  // namespace mf::game
