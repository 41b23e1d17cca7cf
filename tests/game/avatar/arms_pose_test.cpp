#include "game/avatar/figure/arms_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <thread>

#include "game/records/items/slot.h"
#include "models/posing.h"

namespace mf::game {
namespace {

float smooth(float x) {
    const float u = std::clamp(x, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

models::Pose base_pose(float speed = 0.0f) {
    models::PlayerMotion m;
    m.clock = 0.7f;
    m.speed = speed;
    m.gait_phase = 0.3f;
    return models::player_locomotion_pose(m);
}

// Each pose fitted afresh, with nothing kept from an earlier one.
models::Pose posed(const ArmsPoseInput& in, float speed = 0.0f) {
    models::Pose p = base_pose(speed);
    PoseMemory memory;
    pose_arms(in, p, 1.0f, memory);
    return p;
}

ArmsPoseInput holding(Slot item) {
    ArmsPoseInput in;
    in.held = in.switch_to = item;
    in.switch_time = 1.0f;
    return in;
}

bool same(const models::Pose& a, const models::Pose& b) {
    for (size_t i = 0; i < a.bones.size(); ++i)
        if (glm::length(a.bones[i].rotation - b.bones[i].rotation) > 1e-6f ||
            glm::length(a.bones[i].position - b.bones[i].position) > 1e-6f ||
            a.bones[i].aim != b.bones[i].aim)
            return false;
    return true;
}

glm::vec3 fist_at(const models::Pose& p, int side) {
    const models::PlayerRig& rig = models::player_rig();
    const auto world = models::pose_world_matrices(*rig.model, p, glm::mat4(1.0f));
    const size_t fore = side == 0 ? rig.right_forearm : rig.left_forearm;
    const auto& fp = rig.model->bones[fore].pivot;
    return glm::vec3(world[fore] * glm::vec4(models::fist_pose(side) - glm::vec3(fp[0], fp[1], fp[2]), 1.0f));
}

TEST(ArmsPose, EmptyHandsLeaveThePoseAlone) {
    ArmsPoseInput in = holding(kEmptyHand);
    in.fists_raised = 0.02f;
    EXPECT_TRUE(same(posed(in), base_pose()));
    in.fists_raised = 0.03f;
    EXPECT_FALSE(same(posed(in), base_pose()));
}

// The item change: the old item goes down over 0.115 s, the new one comes up until 0.29 s; a
// guard cancels it.
TEST(ArmsPose, ItemChangeTable) {
    const struct {
        float time, guard;
        Slot shown;
        float lowered;
    } rows[] = {
        {0.0f, 0.0f, item::Planks, 0.0f},  {0.1149f, 0.0f, item::Planks, smooth(0.1149f / 0.115f)},
        {0.115f, 0.0f, item::Sword, 1.0f}, {0.2f, 0.0f, item::Sword, 1.0f - smooth(0.085f / 0.175f)},
        {0.29f, 0.0f, item::Sword, 0.0f},  {0.05f, 0.06f, item::Sword, 0.0f},
    };
    const models::PlayerRig& rig = models::player_rig();
    const float base = base_pose().bones[rig.right_arm].rotation.x;
    for (const auto& r : rows) {
        ArmsPoseInput in = holding(item::Sword);
        in.switch_from = item::Planks;
        in.switch_time = r.time;
        in.guard_weight = r.guard;
        const ShownItem s = shown_item(in);
        EXPECT_EQ(s.item, r.shown) << r.time;
        EXPECT_NEAR(s.switch_weight, r.lowered, 1e-5f) << r.time;
        if (r.guard > 0.0f) continue;
        EXPECT_NEAR(posed(in).bones[rig.right_arm].rotation.x, base * 0.45f + 0.32f - 0.6f * r.lowered, 1e-5f)
            << r.time;
    }
    // The swing's item and a finish's weapon come first, with no lowering.
    ArmsPoseInput in = holding(item::Planks);
    in.switch_time = 0.05f;
    in.finish_weapon = item::Spear;
    EXPECT_EQ(shown_item(in).item, item::Spear);
    EXPECT_EQ(shown_item(in).switch_weight, 0.0f);
}

// The carry: lanterns and torches lift the arm less; tools hold the forearm at 0.42 or more,
// blocks and food at 0.95 or more.
TEST(ArmsPose, CarryTable) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Pose base = base_pose();
    const struct {
        Slot item;
        float lift, forearm;
    } rows[] = {{item::Lantern, 0.12f, 0.95f}, {item::Torch, 0.12f, 0.95f},  {item::Sword, 0.32f, 0.42f},
                {item::Pickaxe, 0.32f, 0.42f}, {item::Planks, 0.32f, 0.95f}, {item::Berries, 0.32f, 0.95f}};
    for (const auto& r : rows) {
        const models::Pose p = posed(holding(r.item));
        EXPECT_NEAR(p.bones[rig.right_arm].rotation.x, base.bones[rig.right_arm].rotation.x * 0.45f + r.lift,
                    1e-5f)
            << r.item;
        EXPECT_NEAR(p.bones[rig.right_forearm].rotation.x,
                    std::max(base.bones[rig.right_forearm].rotation.x, r.forearm), 1e-5f)
            << r.item;
    }
    // Put away, nothing is carried.
    ArmsPoseInput stowed = holding(item::Sword);
    stowed.stowed = true;
    EXPECT_TRUE(same(posed(stowed), base));
}

// A held tool's total pitch stays within 0.45..1.05 rad, standing or walking, unless the guard
// owns it; a bow never takes the guard clip.
TEST(ArmsPose, ToolPitchAndGuard) {
    const models::PlayerRig& rig = models::player_rig();
    for (float speed : {0.0f, 1.5f, 3.0f, 6.0f}) {
        const models::Pose p = posed(holding(item::Hatchet), speed);
        const float sum = p.bones[rig.torso].rotation.x + p.bones[rig.right_arm].rotation.x +
                          p.bones[rig.right_forearm].rotation.x + p.bones[rig.right_item].rotation.x;
        EXPECT_GE(sum, 0.45f - 1e-5f) << speed;
        EXPECT_LE(sum, 1.05f + 1e-5f) << speed;
    }
    ArmsPoseInput guard = holding(item::Sword);
    guard.guard_weight = 1.0f;
    const models::Pose g = posed(guard);
    const models::Model& m = *rig.model;
    const models::Pose clip = models::sample_clip(m, models::clip_named(m, "guard"), 0.25f);
    EXPECT_EQ(g.bones[rig.left_forearm].rotation, clip.bones[rig.left_forearm].rotation);
    EXPECT_EQ(g.bones[rig.right_item].rotation, clip.bones[rig.right_item].rotation);
    ArmsPoseInput bow = holding(item::Bow);
    const models::Pose relaxed = posed(bow);
    bow.guard_weight = 1.0f;
    EXPECT_TRUE(same(posed(bow), relaxed));
}

// From the new swing's cross-fade time on, the swing it cut no longer shows.
TEST(ArmsPose, SwingCrossFadesFromTheSwingItCut) {
    ArmsPoseInput a = holding(item::Sword);
    models::SwingState s;
    s.item = item::Sword;
    s.kind = 1;
    s.tool = true;
    s.elapsed = 0.108f;  // 0.18 − max(0.055, 0.4 · 0.18)
    a.swing = s;
    ArmsPoseInput b = a;
    b.swing->prev_kind = 0;
    b.swing->prev_elapsed = 0.3f;
    EXPECT_TRUE(same(posed(a), posed(b)));
    a.swing->elapsed = b.swing->elapsed = 0.05f;
    EXPECT_FALSE(same(posed(a), posed(b)));
}

TEST(ArmsPose, PlacingAndEatingFade) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const struct {
        uint8_t action;
        float time, weight;
        const char* clip;
        size_t bone;
    } rows[] = {
        {1, 0.1f, 1.0f, "player_place", rig.right_arm}, {1, 0.35f, 0.5f, "player_place", rig.right_arm},
        {1, 0.4f, 0.0f, "player_place", rig.right_arm}, {2, 0.06f, 0.5f, "player_eat", rig.head},
        {2, 0.5f, 1.0f, "player_eat", rig.head},        {2, 1.075f, 0.5f, "player_eat", rig.head},
        {2, 1.2f, 0.0f, "player_eat", rig.head},
    };
    for (const auto& r : rows) {
        ArmsPoseInput in = holding(kEmptyHand);
        in.hand_action = r.action;
        in.hand_action_time = r.time;
        const models::Pose base = base_pose();
        const models::Pose clip = models::sample_clip(m, models::clip_named(m, r.clip), r.time);
        const glm::vec3 want = base.bones[r.bone].rotation +
                               r.weight * (clip.bones[r.bone].rotation - base.bones[r.bone].rotation);
        EXPECT_NEAR(glm::length(posed(in).bones[r.bone].rotation - want), 0.0f, 1e-5f)
            << r.clip << " " << r.time;
    }
}

// The raised fists hold both fists at their guard points; a kind-1 punch drives the right fist
// out through its wind-up to its reach and back.
TEST(ArmsPose, FistsAndPunch) {
    ArmsPoseInput in = holding(kEmptyHand);
    in.fists_raised = 1.0f;
    const models::Pose up = posed(in);
    for (int side : {0, 1})
        EXPECT_NEAR(glm::length(fist_at(up, side) - fist_guard_point(side)), 0.0f, 2e-3f) << side;
    EXPECT_GT(fist_guard_point(0).x, 0.0f);
    EXPECT_LT(fist_guard_point(1).x, 0.0f);

    const struct {
        float time;
        glm::vec3 want;
    } path[] = {{0.0f, {0.13f, 1.36f, -0.27f}},
                {0.036f, {0.15f, 1.32f, -0.18f}},
                {0.12f, {-0.02f, 1.36f, -1.02f}},
                {0.17f, {-0.02f, 1.36f, -1.02f}},
                {0.34f, {0.13f, 1.36f, -0.27f}}};
    for (const auto& p : path)
        EXPECT_NEAR(glm::length(punch_fist_point({1, p.time}) - p.want), 0.0f, 1e-5f) << p.time;
    // Mid-way the reach lies on the quadratic path from the wind-up through the control point.
    const float q = std::pow(0.5f, 1.6f);
    const glm::vec3 mid = (1 - q) * (1 - q) * glm::vec3(0.15f, 1.32f, -0.18f) +
                          2 * (1 - q) * q * glm::vec3(0.07f, 1.36f, -0.58f) +
                          q * q * glm::vec3(-0.02f, 1.36f, -1.02f);
    EXPECT_NEAR(glm::length(punch_fist_point({1, 0.078f}) - mid), 0.0f, 1e-5f);
    // The left jab (kind 0) mirrors to the left side.
    EXPECT_LT(punch_fist_point({0, 0.1f}).x, 0.0f);

    // In the pose, the guard arm holds while the punching fist moves toward its reach.
    in.punch = Punch{1, 0.036f};
    const models::Pose wind = posed(in);
    EXPECT_NEAR(glm::length(fist_at(wind, 0) - glm::vec3(0.15f, 1.32f, -0.18f)), 0.0f, 2e-3f);
    EXPECT_NEAR(glm::length(fist_at(wind, 1) - fist_guard_point(1)), 0.0f, 2e-3f);
    in.punch = Punch{1, 0.12f};
    EXPECT_LT(fist_at(posed(in), 0).z, fist_at(wind, 0).z - 0.2f);
}

// Every punch kind's fist path: from the guard point to its wind-up point A by T3, along the
// quadratic path through C to its reach E by T0, held 0.05 s, and back to the guard by T2; the
// x of every point mirrored to the punching arm (left for kinds 0 and 2, right for 1 and 3).
TEST(ArmsPose, EveryPunchKindFollowsItsPath) {
    const struct {
        int side;
        float t3, t0, t2;
        glm::vec3 a, c, e;
    } kinds[4] = {
        {1, 0.03f, 0.1f, 0.3f, {0.14f, 1.33f, -0.2f}, {0.1f, 1.37f, -0.55f}, {0.07f, 1.36f, -0.98f}},
        {0, 0.036f, 0.12f, 0.34f, {0.15f, 1.32f, -0.18f}, {0.07f, 1.36f, -0.58f}, {-0.02f, 1.36f, -1.02f}},
        {1, 0.048f, 0.16f, 0.4f, {0.24f, 1.34f, -0.2f}, {0.5f, 1.42f, -0.42f}, {-0.1f, 1.4f, -0.55f}},
        {0, 0.063f, 0.21f, 0.5f, {0.16f, 1.1f, -0.22f}, {0.1f, 1.0f, -0.42f}, {0.03f, 1.58f, -0.58f}},
    };
    for (uint8_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(int(k));
        const auto& r = kinds[k];
        const glm::vec3 g = fist_guard_point(r.side);
        const float s = g.x / 0.13f;  // the arm's side sign
        const auto mirror = [&](glm::vec3 p) { return glm::vec3(p.x * s, p.y, p.z); };
        const glm::vec3 a = mirror(r.a), c = mirror(r.c), e = mirror(r.e);
        const float q = std::pow(0.5f, 1.6f);
        const glm::vec3 mid = (1 - q) * (1 - q) * a + 2 * (1 - q) * q * c + q * q * e;
        const struct {
            float t;
            glm::vec3 want;
        } path[] = {{0.0f, g}, {0.5f * r.t3, g + (a - g) * 0.5f},
                    {r.t3, a}, {r.t3 + 0.5f * (r.t0 - r.t3), mid},
                    {r.t0, e}, {r.t0 + 0.05f, e},
                    {r.t2, g}};
        for (const auto& p : path)
            EXPECT_LT(glm::length(punch_fist_point({k, p.t}) - p.want), 2e-5f) << p.t;
    }
}

// The elbows bend toward their poles: with the fists raised, toward (0.5·s, −1, 0.2); in a
// kind-0 jab at its reach, the punching elbow toward (0.55·s, −1, 0.1).
// The arm fit remembers its elbow planes per thread, so the poses are taken on a fresh thread.
TEST(ArmsPose, ElbowsBendTowardTheirPoles) {
    std::thread fresh([] {
        const models::PlayerRig& rig = models::player_rig();
        const auto elbow_direction = [&](const models::Pose& p, int side) {
            const auto world = models::pose_world_matrices(*rig.model, p, glm::mat4(1.0f));
            const size_t arm = side == 0 ? rig.right_arm : rig.left_arm;
            const size_t fore = side == 0 ? rig.right_forearm : rig.left_forearm;
            const glm::vec3 shoulder(world[arm] * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            const glm::vec3 elbow(world[fore] * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            const glm::vec3 d = glm::normalize(fist_at(p, side) - shoulder);
            const glm::vec3 off = elbow - shoulder;
            return std::pair{glm::normalize(off - d * glm::dot(off, d)), d};
        };
        const auto toward = [](glm::vec3 pole, glm::vec3 d) {
            return glm::normalize(pole - d * glm::dot(pole, d));
        };
        ArmsPoseInput in = holding(kEmptyHand);
        in.fists_raised = 1.0f;
        const models::Pose up = posed(in);
        for (int side : {0, 1}) {
            const float s = fist_guard_point(side).x / 0.13f;
            const auto [bend, d] = elbow_direction(up, side);
            EXPECT_GT(glm::dot(bend, toward({0.5f * s, -1.0f, 0.2f}, d)), 0.9999f) << side;
        }
        in.punch = Punch{0, 0.1f};
        const models::Pose jab = posed(in);
        const float s = fist_guard_point(1).x / 0.13f;
        const auto [bend, d] = elbow_direction(jab, 1);
        EXPECT_GT(glm::dot(bend, toward({0.55f * s, -1.0f, 0.1f}, d)), 0.9999f);
    });
    fresh.join();
}

// The flinch adds the hurt clip's offsets from the rest pose at (1 − h / 0.24) · 0.9 of its length.
TEST(ArmsPose, FlinchAddsTheHurtClip) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const models::Clip& hurt = models::clip_named(m, "hurt");
    for (float h : {0.24f, 0.12f, 0.03f}) {
        ArmsPoseInput in = holding(kEmptyHand);
        in.hurt_flinch = h;
        const models::Pose p = posed(in);
        const models::Pose c = models::sample_clip(m, hurt, (1.0f - h / 0.24f) * hurt.length * 0.9f);
        for (size_t b : {rig.torso, rig.head, rig.right_arm})
            EXPECT_NEAR(
                glm::length(p.bones[b].rotation - base_pose().bones[b].rotation - c.bones[b].rotation), 0.0f,
                1e-5f)
                << h;
    }
}

}  // namespace
}  // namespace mf::game
