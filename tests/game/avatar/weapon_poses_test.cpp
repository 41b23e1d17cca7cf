// The weapon layers of the arms' pose (bow, energy weapon, spear, throw), the two-handed hold
// weight, and the hang from a ledge, by the hand points they reach at key times.
#include "game/avatar/figure/weapon_poses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <glm/geometric.hpp>

#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/records/items/slot.h"
#include "models/avatar/finisher.h"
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
    bow.weapons.motion.bow_draw = 0.4f;
    EXPECT_NEAR(two_hand_hold_weight(bow), 0.4f, 1e-6f);
    bow.weapons.motion.bow_draw = 0.0f;
    bow.weapons.motion.bow_released = true;
    bow.weapons.motion.bow_release_time = 0.2f;
    EXPECT_NEAR(two_hand_hold_weight(bow), 1.0f, 1e-6f);
    bow.weapons.motion.bow_release_time = 0.62f;
    EXPECT_EQ(two_hand_hold_weight(bow), 0.0f);
}

TEST(WeaponPoses, ASpearSwingRunsReadyWindUpStrikeAndBack) {
    PoseMemory memory;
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
    pose_arms(in, pose, 1.0f, memory);
    // The torso turns with the grip, so compare in the posed torso's frame: the reach is exact.
    EXPECT_LT(glm::distance(fist(pose, 0), ready.origin), 0.02f);
    // At full guard the spear layer stays out.
    in.guard_weight = 1.0f;
    models::Pose guarded = rest();
    pose_arms(in, guarded, 1.0f, memory);
    EXPECT_GT(glm::distance(fist(guarded, 0), ready.origin), 0.05f);
}

TEST(WeaponPoses, TheThrowFollowsItsKeysTimedToTheRelease) {
    PoseMemory memory;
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
    pose_arms(in, pose, 1.0f, memory);
    glm::vec3 key(0.22f, 1.66f, -0.3f);
    key.x *= side_x();
    EXPECT_LT(glm::distance(fist(pose, 0), key), 0.02f);
}

TEST(WeaponPoses, TheBowDrawPullsTheStringHandBackAlongTheAim) {
    PoseMemory memory;
    const models::PlayerRig& rig = models::player_rig();
    ArmsPoseInput in = holding(item::Bow);
    in.weapons.bow_held = true;
    in.weapons.motion.bow_drawing = true;
    in.weapons.motion.bow_up = 1.0f;
    in.weapons.aim = {0.0f, 0.0f, -1.0f};
    struct Case {
        float hold, back;  // the string hand's distance behind the grip along the aim
    };
    for (const Case& c : {Case{0.62f, 0.475f}, Case{1.0f, 0.58f}}) {
        in.weapons.motion.bow_hold_time = c.hold;
        models::Pose pose = rest();
        pose_arms(in, pose, 1.0f, memory);
        const glm::vec3 grip = bone_at(pose, rig.right_item);
        EXPECT_LT(glm::distance(fist(pose, 1), grip + glm::vec3(0.0f, 0.0f, c.back)), 0.03f) << c.hold;
    }
    // Just released: the kick is 0 and the bow stays raised until 0.3 s.
    in.weapons.motion.bow_drawing = false;
    in.weapons.motion.bow_up = 0.0f;
    in.weapons.motion.bow_released = true;
    in.weapons.motion.bow_release_time = 0.0f;
    in.weapons.motion.bow_release_draw = 1.0f;
    models::Pose pose = rest();
    pose_arms(in, pose, 1.0f, memory);
    EXPECT_GT(bone_at(pose, rig.right_item).y, bone_at(rest(), rig.right_item).y + 0.3f);
}

TEST(WeaponPoses, AnEnergyWeaponRisesToTheAimByItsHold) {
    PoseMemory memory;
    const models::PlayerRig& rig = models::player_rig();
    ArmsPoseInput in = holding(static_cast<Slot>(kFirstEnergy));
    in.weapons.energy_served = true;
    in.weapons.aim = {0.0f, 0.0f, -1.0f};
    in.weapons.motion.energy_hold = 0.009f;
    models::Pose low = rest();
    pose_arms(in, low, 1.0f, memory);
    models::Pose carried = rest();
    ArmsPoseInput none = in;
    none.weapons.energy_served = false;
    pose_arms(none, carried, 1.0f, memory);
    EXPECT_LT(glm::distance(fist(low, 0), fist(carried, 0)), 1e-6f);
    in.weapons.motion.energy_hold = 1.0f;
    models::Pose raised = rest();
    pose_arms(in, raised, 1.0f, memory);
    const glm::vec3 shoulder = bone_at(raised, rig.right_arm);
    EXPECT_LT(glm::distance(fist(raised, 0), shoulder + glm::vec3(0.0f, 0.0f, -0.6f) +
                                                 glm::vec3(-0.04f * side_x(), -0.03f, 0.0f)),
              0.03f);
    // A kick of 1 shortens the reach to 0.54.
    in.weapons.motion.energy_kick = 1.0f;
    models::Pose kicked = rest();
    pose_arms(in, kicked, 1.0f, memory);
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

float left_side_x() {
    return models::player_rig().model->bones[models::player_rig().left_arm].pivot[0] < 0.0f ? -1.0f : 1.0f;
}

// An arm that reached with a pole bends its elbow toward the pole: the elbow's offset from the
// shoulder-to-fist line points the pole's way across that line.
void expect_elbow_toward_pole(const models::Pose& p, int side, glm::vec3 pole, const std::string& what) {
    const models::PlayerRig& rig = models::player_rig();
    const auto world = models::pose_world_matrices(*rig.model, p, glm::mat4(1.0f));
    const glm::vec3 shoulder(world[side == 0 ? rig.right_arm : rig.left_arm][3]);
    const glm::vec3 elbow(world[side == 0 ? rig.right_forearm : rig.left_forearm][3]);
    const glm::vec3 n = glm::normalize(fist(p, side) - shoulder);
    const glm::vec3 bend = (elbow - shoulder) - glm::dot(elbow - shoulder, n) * n;
    const glm::vec3 across = pole - glm::dot(pole, n) * n;
    ASSERT_GT(glm::length(bend), 0.02f) << what << ": the arm is bent";
    EXPECT_LT(glm::length(glm::cross(glm::normalize(bend), glm::normalize(across))), 1e-3f) << what;
    EXPECT_GT(glm::dot(bend, across), 0.0f) << what;
}

TEST(WeaponPoses, EachLayerBendsTheElbowsTowardTheirPoles) {
    const float s = side_x(), sL = left_side_x();
    struct Case {
        std::string what;
        ArmsPoseInput in;
        int side;
        glm::vec3 pole;
    };
    ArmsPoseInput bow = holding(item::Bow);
    bow.weapons.bow_held = true;
    ArmsPoseInput drawn = bow;
    drawn.weapons.motion.bow_drawing = true;
    drawn.weapons.motion.bow_hold_time = 1.0f;
    drawn.weapons.motion.bow_up = 1.0f;
    ArmsPoseInput energy = holding(static_cast<Slot>(kFirstEnergy));
    energy.weapons.energy_served = true;
    energy.weapons.motion.energy_hold = 1.0f;
    ArmsPoseInput spear = holding(item::Spear);
    spear.weapons.spear_held = true;
    ArmsPoseInput thrust = spear;
    thrust.weapons.swing_spear = true;
    thrust.swing = models::SwingState{};
    thrust.swing->item = item::Spear;
    thrust.swing->kind = 2;
    thrust.swing->elapsed = 0.2f;
    const auto throwing = [](float time) {
        ArmsPoseInput in = holding(item::Stone);
        in.weapons.throw_item = item::Stone;
        in.weapons.throw_time = time;
        return in;
    };
    const Case cases[] = {
        {"the bow carried low", bow, 0, {0.3f * s, -0.2f, 1.0f}},
        {"the bow arm of a draw", drawn, 0, {0.6f * s, -1.0f, 0.0f}},
        {"the string hand of a draw", drawn, 1, {0.8f * sL, 0.25f, 0.5f}},
        {"an energy weapon raised", energy, 0, {0.6f * s, -1.0f, 0.0f}},
        {"the rear hand on a ready spear", spear, 0, {0.9f * s, -0.6f, 0.7f}},
        {"the front hand on a ready spear", spear, 1, {0.7f * sL, -1.0f, 0.15f}},
        {"the rear hand in a thrust", thrust, 0, {0.9f * s, -0.6f, 0.7f}},
        {"the front hand in a thrust", thrust, 1, {0.7f * sL, -1.0f, 0.15f}},
        // The throwing hand's pole passes through the keys with the hand.
        {"the throwing hand at the second key", throwing(0.12f), 0, {1.0f * s, -0.2f, 0.3f}},
        {"the throwing hand at the release", throwing(0.34f), 0, {1.0f * s, 0.1f, 0.0f}},
        {"the throwing hand at the fifth key", throwing(0.48f), 0, {1.0f * s, -0.6f, 0.2f}},
        {"the other hand in a throw", throwing(0.34f), 1, {0.8f * sL, -1.0f, 0.2f}},
    };
    for (const Case& c : cases) {
        models::Pose pose = rest();
        weapon_layers(c.in, true, pose);
        expect_elbow_toward_pole(pose, c.side, c.pole, c.what);
    }
    for (int side = 0; side < 2; ++side) {
        models::Pose hung = rest();
        hang_pose({0.5f, 0.0f, 0.0f, 0.0f}, 0.0f, hung);
        const float sign = side == 0 ? s : sL;
        expect_elbow_toward_pole(hung, side, {0.9f * sign, -0.3f, 0.6f}, "hanging, side " + std::to_string(side));
    }
}

// Carried low, the bow hand goes 70 % of the way from the bow's place toward (0.31, 0.86, −0.12),
// and the bow sits in the frame that aims it back down along normalise(0, 0.12, 1), its up the
// part of normalise(0.1, 1, −0.35) across that aim.
TEST(WeaponPoses, TheCarriedBowHangsLowInItsFrame) {
    const models::PlayerRig& rig = models::player_rig();
    const float s = side_x();
    ArmsPoseInput in = holding(item::Bow);
    in.weapons.bow_held = true;
    models::Pose pose = rest();
    const glm::vec3 before = bone_at(pose, rig.right_item);
    weapon_layers(in, true, pose);
    EXPECT_LT(glm::distance(fist(pose, 0), 0.3f * before + 0.7f * glm::vec3(0.31f * s, 0.86f, -0.12f)), 0.02f);

    const glm::vec3 nc = glm::normalize(glm::vec3(0.0f, 0.12f, 1.0f));
    const glm::vec3 raw = glm::normalize(glm::vec3(0.1f * s, 1.0f, -0.35f));
    const glm::vec3 up = glm::normalize(raw - glm::dot(raw, nc) * nc);
    const glm::vec3 aim = -nc;
    const glm::mat3 frame(glm::cross(aim, up), -aim, -up);
    const auto world = models::pose_world_matrices(*rig.model, pose, glm::mat4(1.0f));
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(glm::distance(glm::normalize(glm::vec3(world[rig.right_item][i])), frame[i]), 1e-4f) << i;
}

// The nocking draws the string hand from where it is, along its curve, into the draw: at the
// first instant it has not moved, and the curve ends where the draw takes over at 0.24.
TEST(WeaponPoses, TheNockStartsAtTheStringHandAndRunsIntoTheDraw) {
    ArmsPoseInput in = holding(item::Bow);
    in.weapons.bow_held = true;
    in.weapons.motion.bow_drawing = true;
    in.weapons.motion.bow_up = 1.0f;
    const auto string_hand = [&](float hold) {
        in.weapons.motion.bow_hold_time = hold;
        models::Pose pose = rest();
        weapon_layers(in, true, pose);
        return fist(pose, 1);
    };
    EXPECT_LT(glm::distance(string_hand(0.0f), fist(rest(), 1)), 1e-3f);
    EXPECT_LT(glm::distance(string_hand(0.2399f), string_hand(0.24f)), 0.01f);
    EXPECT_GT(glm::distance(string_hand(0.12f), fist(rest(), 1)), 0.05f);
}

// Every key of the throw is passed at its time: the table's own times for a stone, and for a
// spear the first four stretched so the release falls on 0.4 and the last two between 0.4 and
// 0.74. The hand rests at the first and last keys.
TEST(WeaponPoses, TheThrowingHandPassesEveryKey) {
    const glm::vec3 hands[6] = {{0.3f, 0.95f, -0.12f}, {0.34f, 1.36f, 0.16f}, {0.36f, 1.6f, 0.3f},
                                {0.22f, 1.66f, -0.3f}, {0.0f, 1.12f, -0.42f}, {0.28f, 0.92f, -0.12f}};
    const float stone[6] = {0.0f, 0.12f, 0.26f, 0.34f, 0.48f, 0.74f};
    const float spear[6] = {0.0f, 0.12f * 0.4f / 0.34f, 0.26f * 0.4f / 0.34f, 0.4f, 0.519f, 0.74f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_LT(glm::distance(throw_hand_point(stone[k], false), hands[k]), 1e-4f) << "stone, key " << k;
        EXPECT_LT(glm::distance(throw_hand_point(spear[k], true), hands[k]), 1e-4f) << "spear, key " << k;
    }
    // Past the last key the hand stays there.
    EXPECT_LT(glm::distance(throw_hand_point(0.9f, false), hands[5]), 1e-6f);
    for (const float t : {0.0f, 0.74f - 0.0005f}) {
        const float moved = glm::distance(throw_hand_point(t, false), throw_hand_point(t + 0.0005f, false));
        EXPECT_LT(moved, 1e-4f) << t;
    }
    EXPECT_GT(glm::distance(throw_hand_point(0.3f, false), throw_hand_point(0.3005f, false)), 1e-3f);
}

// Each swing kind's wind-up ends at t_s − min(0.1, max(0.055, 0.4 t_s)), strikes at t_s, holds the
// strike for 0.035 s and is back at the ready grip by its end.
TEST(WeaponPoses, EachSpearSwingKeepsItsOwnTimes) {
    const float s = side_x();
    struct Kind {
        uint8_t kind;
        float strike, total;
    };
    const Kind kinds[] = {{0, 0.18f, 0.46f}, {1, 0.18f, 0.46f}, {2, 0.19f, 0.44f}, {3, 0.25f, 0.58f},
                          {4, 0.44f, 0.86f}, {5, 0.22f, 0.52f}, {6, 0.26f, 0.62f}, {7, 0.14f, 0.42f}};
    struct Grip {
        glm::vec3 front, origin, direction;
        float yaw, lean;
    };
    const auto along = [](glm::vec3 origin, glm::vec3 direction, float front) {
        return origin + glm::normalize(direction) * front;
    };
    const Grip thrust_wind{along({0.28f * s, 1.04f, 0.24f}, {-0.2f * s, 0.26f, -1.0f}, 0.5f),
                           {0.28f * s, 1.04f, 0.24f},
                           glm::normalize(glm::vec3(-0.2f * s, 0.26f, -1.0f)),
                           -0.62f,
                           -0.05f};
    const Grip thrust_strike{along({0.1f * s, 1.16f, -0.46f}, {-0.08f * s, 0.04f, -1.0f}, 0.12f),
                             {0.1f * s, 1.16f, -0.46f},
                             glm::normalize(glm::vec3(-0.08f * s, 0.04f, -1.0f)),
                             -0.35f,
                             0.22f};
    const Grip overhead_wind{{-0.26f * s, 1.3f, -0.36f},
                             {0.3f * s, 1.62f, 0.12f},
                             glm::normalize(glm::vec3(-0.1f * s, -0.28f, -1.0f)),
                             -0.55f,
                             -0.1f};
    const Grip overhead_strike{{-0.32f * s, 1.0f, 0.12f},
                               {0.12f * s, 1.3f, -0.42f},
                               glm::normalize(glm::vec3(-0.05f * s, -0.5f, -1.0f)),
                               0.35f,
                               0.28f};
    const Grip ready{along({0.26f * s, 1.0f, 0.1f}, {-0.22f * s, 0.25f, -1.0f}, 0.42f),
                     {0.26f * s, 1.0f, 0.1f},
                     glm::normalize(glm::vec3(-0.22f * s, 0.25f, -1.0f)),
                     -0.45f,
                     0.0f};
    const auto expect_grip = [](const SpearGrip& got, const Grip& want, const std::string& what) {
        EXPECT_LT(glm::distance(front_hand(got), want.front), 1e-4f) << what;
        EXPECT_LT(glm::distance(got.origin, want.origin), 1e-4f) << what;
        EXPECT_LT(glm::distance(got.direction, want.direction), 1e-4f) << what;
        EXPECT_NEAR(got.yaw, want.yaw, 1e-4f) << what;
        EXPECT_NEAR(got.lean, want.lean, 1e-4f) << what;
    };
    for (const Kind& k : kinds) {
        const bool overhead = k.kind == 4 || k.kind == 6;
        const float tw = k.strike - std::min(0.1f, std::max(0.055f, 0.4f * k.strike));
        const std::string kind = "kind " + std::to_string(k.kind);
        expect_grip(spear_swing_grip(k.kind, tw), overhead ? overhead_wind : thrust_wind, kind + " wound up");
        expect_grip(spear_swing_grip(k.kind, k.strike), overhead ? overhead_strike : thrust_strike,
                    kind + " striking");
        expect_grip(spear_swing_grip(k.kind, k.strike + 0.03f), overhead ? overhead_strike : thrust_strike,
                    kind + " holding the strike");
        expect_grip(spear_swing_grip(k.kind, k.total), ready, kind + " back at the ready");
        EXPECT_EQ(spear_swing_grip(k.kind, k.total).pointed, overhead) << kind;
    }
}

// The hang sets the legs, body, torso and head outright: a grab at rest, and a tired shimmy a
// quarter through its cycle (side lean 0.12) either way along the ledge.
TEST(WeaponPoses, HangingSetsTheLegsBodyAndHeadAngles) {
    const models::PlayerRig& rig = models::player_rig();
    struct Case {
        const char* what;
        HangPoseInput hang;
        glm::vec3 leg, left_leg, shin, body, torso, head;
    };
    const float l0 = 0.1f + 0.05f * std::sin(1.3f);
    const Case cases[] = {
        {"the grab", {0.0f, 0.0f, 0.0f, 0.0f},
         {0.1f, 0.0f, 0.0f}, {l0, 0.0f, 0.0f}, {-0.18f, 0.0f, 0.0f}, {-0.04f, 0.0f, 0.0f},
         {-0.05f, 0.0f, 0.0f}, {0.38f, 0.0f, 0.0f}},
        // Long after the grab the swing has died away; strain 1 curls the legs by 0.55.
        {"tired, shimmying one way", {20.0f, 0.95f, 0.25f, 1.0f},
         {0.65f, 0.0f, 0.072f}, {l0 + 0.55f, 0.0f, 0.072f}, {-0.4f, 0.0f, 0.0f}, {-0.04f, 0.0f, 0.12f},
         {-0.05f, 0.0f, -0.06f}, {-0.24f, 0.0f, 0.0f}},
        {"tired, shimmying the other way", {20.0f, -1.9f, 0.25f, 1.0f},
         {0.65f, 0.0f, -0.072f}, {l0 + 0.55f, 0.0f, -0.072f}, {-0.4f, 0.0f, 0.0f}, {-0.04f, 0.0f, -0.12f},
         {-0.05f, 0.0f, 0.06f}, {-0.24f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        models::Pose pose = rest();
        hang_pose(c.hang, 0.0f, pose);
        const auto near = [](glm::vec3 got, glm::vec3 want) { return glm::distance(got, want) < 1e-5f; };
        EXPECT_TRUE(near(pose.bones[rig.right_leg].rotation, c.leg));
        EXPECT_TRUE(near(pose.bones[rig.left_leg].rotation, c.left_leg));
        EXPECT_TRUE(near(pose.bones[rig.right_shin].rotation, c.shin));
        EXPECT_TRUE(near(pose.bones[rig.left_shin].rotation, c.shin));
        EXPECT_TRUE(near(pose.bones[rig.body].rotation, c.body));
        EXPECT_TRUE(near(pose.bones[rig.torso].rotation, c.torso));
        EXPECT_TRUE(near(pose.bones[rig.head].rotation, c.head));
    }
}

// Each paired finish holds the body until its own release (1.85, 1.32, 1.45, 1.5, 1.4 and 1.65 s)
// and gives it back by the end of its script, half of it halfway there.
TEST(WeaponPoses, EachPairedFinishReleasesTheBodyAtItsOwnTime) {
    const float release[6] = {1.85f, 1.32f, 1.45f, 1.5f, 1.4f, 1.65f};
    for (uint8_t q = 0; q < 6; ++q) {
        SCOPED_TRACE(::testing::Message() << "sequence " << int(q));
        const float end = models::finish_script(q).end;
        ASSERT_GT(end, release[q] + 0.1f);
        EXPECT_NEAR(finish_blend_weight(q, release[q]), 1.0f, 1e-6f);
        EXPECT_LT(finish_blend_weight(q, release[q] + 0.05f), 1.0f);
        EXPECT_NEAR(finish_blend_weight(q, (release[q] + end) / 2.0f), 0.5f, 1e-4f);
        EXPECT_NEAR(finish_blend_weight(q, end), 0.0f, 1e-6f);
    }
}

// After a full draw's release, aiming along −z, the string hand follows through from the draw
// (0.58 behind the grip) by (1 − q²) of (0.1 across the aim toward the left side, 0.03 up, 0.12
// back), q going from 1 to 0 over the first 0.08 s. (Lighter draws put the hand nearer the grip
// than the arm folds, so it stops short of its target there.) The fist reaches its target exactly.
TEST(WeaponPoses, AfterAFullDrawsReleaseTheStringHandFollowsThroughAcrossTheAim) {
    PoseMemory memory;
    const models::PlayerRig& rig = models::player_rig();
    const float left = -side_x();
    struct Case {
        const char* what;
        float release_time;
        glm::vec3 from_grip;
    };
    const Case cases[] = {
        {"the whole way, past 0.08 s", 0.1f, {0.1f * left, 0.03f, 0.70f}},
        {"three quarters of the way, at q = 0.5", 0.04f, {0.075f * left, 0.0225f, 0.67f}},
        {"at the release itself", 0.0f, {0.0f, 0.0f, 0.58f}},
    };
    for (const Case& c : cases) {
        ArmsPoseInput in = holding(item::Bow);
        in.weapons.bow_held = true;
        in.weapons.aim = {0.0f, 0.0f, -1.0f};
        in.weapons.motion.bow_up = 1.0f;
        in.weapons.motion.bow_released = true;
        in.weapons.motion.bow_release_time = c.release_time;
        in.weapons.motion.bow_release_draw = 1.0f;
        models::Pose pose = rest();
        pose_arms(in, pose, 1.0f, memory);
        const glm::vec3 off = fist(pose, 1) - bone_at(pose, rig.right_item);
        EXPECT_LT(glm::distance(off, c.from_grip), 1e-4f)
            << c.what << ": " << off.x << ", " << off.y << ", " << off.z;
    }
}

// A draw held past 1 s trembles from the first instant: the bow hand moves by A (sin 31t, sin(23t + 1),
// sin(17t + 2)) plus 0.006 sin 1.9t up, at clock t, from where a draw held 1 s puts it; A grows from 0.0025
// by 0.007 × smoothstep((held − 2.4) / 2.5).
TEST(WeaponPoses, ADrawHeldPastASecondTremblesByItsOwnAmplitude) {
    PoseMemory memory;
    struct Case {
        float held, clock;
        float amplitude;
    };
    const float ramp = 0.64f * 0.64f * (3.0f - 2.0f * 0.64f);  // smoothstep at (4 − 2.4) / 2.5
    const Case cases[] = {{1.05f, 0.5f, 0.0025f},
                          {1.5f, 0.3f, 0.0025f},
                          {1.5f, 1.1f, 0.0025f},
                          {4.0f, 0.7f, 0.0025f + 0.007f * ramp}};
    for (const Case& c : cases) {
        ArmsPoseInput in = holding(item::Bow);
        in.weapons.bow_held = true;
        in.weapons.aim = {0.0f, 0.0f, -1.0f};
        in.weapons.motion.bow_up = 1.0f;
        in.weapons.motion.bow_drawing = true;
        in.weapons.clock = c.clock;
        const auto bow_hand = [&](float held) {
            in.weapons.motion.bow_hold_time = held;
            models::Pose pose = rest();
            pose_arms(in, pose, 1.0f, memory);
            return fist(pose, 0);
        };
        const float t = c.clock, a = c.amplitude;
        const glm::vec3 tremor(a * std::sin(31.0f * t),
                               a * std::sin(23.0f * t + 1.0f) + 0.006f * std::sin(1.9f * t),
                               a * std::sin(17.0f * t + 2.0f));
        EXPECT_LT(glm::distance(bow_hand(c.held) - bow_hand(1.0f), tremor), 1e-5f)
            << c.held << " at " << c.clock;
    }
}

}  // namespace
}  // namespace mf::game
