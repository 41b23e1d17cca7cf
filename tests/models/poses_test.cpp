#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "helpers.h"
#include "models/avatar/player_pose.h"
#include "models/creatures/beasts.h"
#include "models/posing.h"

namespace mf::models {
namespace {

ClipKey key(float t, float mode, float v) {
    return {t, mode, {v, 0, 0}, {v, 0, 0}};
}

// A chain root → mid → tip along +y, one metre apart.
Model chain() {
    Model m;
    m.id = "chain";
    m.bones.push_back({"root", -1, {0, 0, 0}, {0, 0, 0}, std::nullopt});
    m.bones.push_back({"mid", 0, {0, 1, 0}, {0, 0, 0}, std::nullopt});
    m.bones.push_back({"tip", 1, {0, 2, 0}, {0, 0, 0}, std::nullopt});
    m.bones.push_back({"side", 0, {1, 0, 0}, {0, 0, 0}, std::nullopt});
    return m;
}

float px(const Model& m, const Clip& c, float t) {
    return sample_clip(m, c, t).bones[0].position.x;
}

TEST(ClipSampling, KeyTimesBetweenKeysAndEnds) {
    const Model m = chain();
    Clip lin{"lin", 3.0f, 1, {{0, ChannelKind::Position, {key(0, 0, 2), key(1, 0, 6)}}}, {}};
    Clip step = lin;
    step.channels[0].keys[0].mode = 2;
    Clip single{"one", 3.0f, 1, {{0, ChannelKind::Position, {{1.0f, 0, {3, 0, 0}, {5, 0, 0}}}}}, {}};
    struct Case {
        const Clip* clip;
        float t, want;
    } cases[] = {
        {&lin, 0.0f, 2.0f},    {&lin, 0.25f, 3.0f},  // 0.75·after₀ + 0.25·before₁
        {&lin, 1.0f, 6.0f},    {&lin, 2.0f, 6.0f},    {&step, 0.25f, 2.0f},  {&step, 0.99f, 2.0f},
        {&single, 0.5f, 3.0f}, {&single, 1.0f, 3.0f}, {&single, 1.5f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(px(m, *c.clip, c.t), c.want) << c.clip->name << " at " << c.t;

    // Before and after of a key: arriving takes `before`, leaving takes `after`.
    Clip jump{"jump",
              2.0f,
              1,
              {{0, ChannelKind::Position, {key(0, 0, 0), {1, 0, {1, 0, 0}, {9, 0, 0}}, key(2, 0, 9)}}},
              {}};
    EXPECT_FLOAT_EQ(px(m, jump, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(px(m, jump, 1.5f), 9.0f);

    // A later channel of the same kind and bone wins; other kinds stay at rest.
    Clip twice = lin;
    twice.channels.push_back({0, ChannelKind::Position, {key(0, 0, -1)}});
    const Pose p = sample_clip(m, twice, 0.5f);
    EXPECT_FLOAT_EQ(p.bones[0].position.x, -1.0f);
    EXPECT_EQ(p.bones[0].scale, glm::vec3(1.0f));
    EXPECT_EQ(p.bones[1].rotation, glm::vec3(0.0f));
}

TEST(ClipSampling, LoopingWrapsAndOneShotsHold) {
    const Model m = chain();
    Clip loop{
        "loop", 3.0f, 0, {{0, ChannelKind::Position, {key(0, 0, 0), key(1.5f, 0, 3), key(3, 0, 0)}}}, {}};
    EXPECT_FLOAT_EQ(px(m, loop, 7.0f), px(m, loop, 1.0f));
    EXPECT_FLOAT_EQ(px(m, loop, -0.5f), px(m, loop, 2.5f));
    for (uint8_t mode : {1, 2}) {
        Clip once = loop;
        once.mode = mode;
        EXPECT_FLOAT_EQ(px(m, once, 7.0f), px(m, once, 3.0f));
        EXPECT_FLOAT_EQ(px(m, once, -1.0f), px(m, once, 0.0f));
    }
    // Length 0 never loops: every time gives the pose at 0.
    Clip flat = loop;
    flat.length = 0.0f;
    EXPECT_FLOAT_EQ(px(m, flat, 2.0f), 0.0f);
}

TEST(ClipSampling, SmoothLoopHasNoSeam) {
    // A smooth looping cycle whose first and last keys are the same instant: the slope through the
    // seam matches the slope just inside it, because the tangents wrap past the end keys.
    const Model m = chain();
    Clip c{"cycle",
           2.0f,
           0,
           {{0,
             ChannelKind::Position,
             {key(0, 1, 0), key(0.5f, 1, 1), key(1, 1, 0), key(1.5f, 1, -1), key(2, 1, 0)}}},
           {}};
    const float e = 1e-3f;
    const float across = (px(m, c, e) - px(m, c, -e)) / (2 * e);
    const float inside = (px(m, c, 3 * e) - px(m, c, e)) / (2 * e);
    EXPECT_NEAR(across, inside, 0.02f);
    EXPECT_NEAR(across, 2.0f, 0.05f);  // (key 1 − key n−2) / 2 per 0.5 s
    // The same clip played once has a flat start instead (prev = p0).
    Clip once = c;
    once.mode = 1;
    const float start = (px(m, once, 2 * e) - px(m, once, e)) / e;
    EXPECT_LT(start, across * 0.8f);
}

TEST(PoseBlending, WeightsClampAndAimTakesTheShorterArc) {
    const Model m = chain();
    Pose a = rest_pose(m), b = rest_pose(m);
    b.bones[1].rotation = {1, 2, 3};
    b.bones[1].position = {4, 0, 0};
    b.bones[1].scale = {2, 2, 2};
    for (float w : {0.0f, -1.0f}) {
        Pose x = a;
        blend_poses(x, b, w);
        EXPECT_EQ(x.bones[1].rotation, glm::vec3(0.0f));
    }
    Pose x = a;
    blend_poses(x, b, 3.0f);
    EXPECT_EQ(x.bones[1].rotation, b.bones[1].rotation);
    EXPECT_EQ(x.bones[1].scale, glm::vec3(2.0f));
    Pose half = a;
    blend_poses(half, b, 0.5f);
    EXPECT_EQ(half.bones[1].position, glm::vec3(2, 0, 0));
    EXPECT_EQ(half.bones[1].scale, glm::vec3(1.5f));

    // q and −q are one rotation: blending them leaves it unchanged at any weight.
    const glm::quat q = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 2, 0)));
    Pose qa = rest_pose(m), qb = rest_pose(m);
    qa.bones[2].aim = q;
    qb.bones[2].aim = -q;
    for (float w : {0.1f, 0.5f, 0.9f}) {
        Pose y = qa;
        blend_poses(y, qb, w);
        EXPECT_NEAR(std::abs(glm::dot(y.bones[2].aim, q)), 1.0f, 1e-5f) << w;
    }

    // The mask limits the blend; the difference adds rotation and position only, unclamped.
    const BoneMask mid = bone_subtree_mask(m, 1);
    Pose masked = a;
    blend_poses_masked(masked, b, 1.0f, mid);
    EXPECT_EQ(masked.bones[1].position, glm::vec3(4, 0, 0));
    EXPECT_EQ(masked.bones[0].position, glm::vec3(0.0f));
    Pose d = a;
    add_pose_difference(d, b, a, 2.0f, mid);
    EXPECT_EQ(d.bones[1].rotation, glm::vec3(2, 4, 6));
    EXPECT_EQ(d.bones[1].scale, glm::vec3(1.0f));
    EXPECT_NE(test::panic_message([&] { blend_poses_masked(d, b, 1.0f, BoneMask(2, 1)); }), "");
}

TEST(PoseBlending, SubtreeMasks) {
    const Model m = chain();
    EXPECT_EQ(bone_subtree_mask(m, 0), (BoneMask{1, 1, 1, 1}));
    EXPECT_EQ(bone_subtree_mask(m, 1), (BoneMask{0, 1, 1, 0}));
    EXPECT_EQ(bone_subtree_mask(m, 2), (BoneMask{0, 0, 1, 0}));
    EXPECT_EQ(mask_union(bone_subtree_mask(m, 2), bone_subtree_mask(m, 3)), (BoneMask{0, 0, 1, 1}));
    Model bad = m;
    bad.bones[1].parent = 7;
    EXPECT_NE(test::panic_message([&] { bone_subtree_mask(bad, 0); }), "");
}

TEST(PoseMatrices, RestRotationAndAimOrder) {
    const Model m = chain();
    Pose p = rest_pose(m);
    auto w = pose_world_matrices(m, p, glm::mat4(1.0f));
    EXPECT_EQ(w[1], glm::translate(glm::mat4(1.0f), {0, 1, 0}));
    // A quarter turn about x sends the bone's local y to world +z.
    p.bones[1].rotation = {base::kHalfPi, 0, 0};
    w = pose_world_matrices(m, p, glm::mat4(1.0f));
    const glm::vec3 y = glm::mat3(w[1]) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);
    EXPECT_NEAR(y.y, 0.0f, 1e-6f);
    // Rest angles add to the pose's; the aim applies after Rz·Ry·Rx.
    Model r = m;
    r.bones[1].rest = {0.3f, 0, 0};
    Pose q = rest_pose(r);
    q.bones[1].rotation = {0.2f, 0.4f, -0.7f};
    q.bones[1].aim = glm::angleAxis(0.9f, glm::vec3(0, 0, 1));
    w = pose_world_matrices(r, q, glm::mat4(1.0f));
    const glm::mat4 e = glm::rotate(
        glm::rotate(glm::rotate(glm::mat4(1.0f), -0.7f, {0, 0, 1}), 0.4f, {0, 1, 0}), 0.5f, {1, 0, 0});
    const glm::mat4 want = glm::translate(glm::mat4(1.0f), {0, 1, 0}) * glm::mat4_cast(q.bones[1].aim) * e;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(w[1][c][k], want[c][k], 1e-5f) << c << k;
    Model bad = m;
    bad.bones[1].parent = 2;
    EXPECT_NE(test::panic_message([&] { pose_world_matrices(bad, rest_pose(bad), glm::mat4(1.0f)); }), "");
}

TEST(PoseMatrices, AimingAndTwoBoneLimbs) {
    const Model m = chain();
    Pose p = rest_pose(m);
    auto w = pose_world_matrices(m, p, glm::mat4(1.0f));
    aim_bone_towards(m, p, w, 1, {0, 1, 0}, {0, 3, 0});
    EXPECT_EQ(p.bones[1].aim, glm::quat(1, 0, 0, 0));
    aim_bone_towards(m, p, w, 1, {0, 1, 0}, {0, -1, 0});
    w = pose_world_matrices(m, p, glm::mat4(1.0f));
    EXPECT_NEAR((glm::mat3(w[1]) * glm::vec3(0, 1, 0)).y, -1.0f, 1e-5f);

    // Within reach the tip lands on the target, the middle joint bends toward the pole.
    Pose ik = rest_pose(m);
    const glm::vec3 target{1.2f, 0.3f, 0.0f};
    w = solve_two_bone_ik(m, ik, glm::mat4(1.0f), 1, 2, {0, 3, 0}, {1.2f + 0.0f, 1.3f, 0.0f}, {0, 0, 1});
    const glm::vec3 tip = glm::vec3(w[2] * glm::vec4(1.0f * glm::vec3(0, 1, 0), 1));
    EXPECT_NEAR(glm::length(tip - glm::vec3(1.2f, 1.3f, 0.0f)), 0.0f, 1e-3f);
    EXPECT_GT(glm::vec3(w[2][3]).z, 0.3f);
    // Beyond reach the limb straightens toward the target.
    Pose far = rest_pose(m);
    w = solve_two_bone_ik(m, far, glm::mat4(1.0f), 1, 2, {0, 3, 0}, {10, 1, 0}, {0, 0, 1});
    const glm::vec3 end = glm::vec3(w[2] * glm::vec4(0, 1, 0, 1));
    EXPECT_NEAR(end.x, 2.0f, 1e-3f);
    EXPECT_NEAR(end.y, 1.0f, 1e-3f);
    (void)target;
}

TEST(ModelInstances, CreatureWithoutTileEmitsNothing) {
    Model m = chain();
    m.bones[1].shape = 0;
    m.bones[2].shape = 1;
    m.legion = false;
    m.material = 7;
    std::vector<PosedPart> out;
    const auto w = pose_world_matrices(m, rest_pose(m), glm::mat4(1.0f));
    emit_model_instances(m, w, glm::vec4(1.0f), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].shape, uint16_t{105});
    EXPECT_EQ(out[1].shape, uint16_t{106});
    EXPECT_EQ(out[1].model, w[2]);
    EXPECT_EQ(out[0].packed_material, 7u);
    m.legion = true;
    emit_model_instances(m, w, glm::vec4(1.0f), out, [](uint32_t) { return TileAnswer{false, 0}; });
    EXPECT_EQ(out.size(), 2u);
    emit_model_instances(m, w, glm::vec4(1.0f), out, [](uint32_t) { return TileAnswer{true, 515}; });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].packed_material, 515u);
}

TEST(PlayerRig, RangerHasItsBonesClipsAndStrides) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    EXPECT_EQ(m.id, "ranger");
    EXPECT_EQ(m.bones[rig.torso].name, "torso");
    EXPECT_TRUE(rig.torso_mask[rig.head] && rig.torso_mask[rig.right_forearm]);
    EXPECT_FALSE(rig.torso_mask[rig.left_shin]);
    EXPECT_TRUE(rig.limbs_mask[rig.left_shin] && rig.limbs_mask[rig.right_forearm]);
    EXPECT_FALSE(rig.limbs_mask[rig.head]);
    // Every gait carries the foot over the ground, faster gaits farther per second.
    EXPECT_GT(rig.walk_stride, 0.2f);
    EXPECT_GT(rig.run_stride / rig.run->length, rig.walk_stride / rig.walk->length);
    EXPECT_GT(rig.sprint_stride / rig.sprint->length, rig.run_stride / rig.run->length);
    EXPECT_GT(rig.sneak_stride, 0.0f);
}

TEST(PlayerPose, GaitWeightsSumToOneAndSplitBySpeed) {
    for (float v = 0.0f; v <= 8.0f; v += 0.1f) {
        const auto w = gait_weights(v);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f) << v;
    }
    EXPECT_EQ(gait_weights(2.5f), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(gait_weights(4.0f), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(gait_weights(4.9f), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(gait_weights(6.0f), (std::array<float, 3>{0, 0, 1}));

    // Standing still is the idle clip alone; a full crouch replaces it.
    const Model& m = *player_rig().model;
    PlayerMotion still;
    still.clock = 0.7f;
    const Pose idle = sample_clip(m, clip_named(m, "player_idle"), 0.7f);
    const Pose stand = player_locomotion_pose(still);
    for (size_t j = 0; j < m.bones.size(); ++j)
        EXPECT_EQ(stand.bones[j].rotation, idle.bones[j].rotation) << j;
    PlayerMotion low = still;
    low.eye_height = 1.10f;
    const Pose crouch = sample_clip(m, clip_named(m, "crouch_idle"), 0.7f);
    const Pose down = player_locomotion_pose(low);
    for (size_t j = 0; j < m.bones.size(); ++j)
        EXPECT_EQ(down.bones[j].position, crouch.bones[j].position) << j;
}

TEST(PlayerPose, SwingTimingAndStrokeCurve) {
    const Model& m = *player_rig().model;
    // The crosscut is the first slash of the combo; the backcut the second.
    const SwingClip cross = swing_clip(m, 0, false), back = swing_clip(m, 1, false);
    EXPECT_EQ(cross.clip->name, "attack_combo");
    EXPECT_FLOAT_EQ(cross.contact, 0.07f + std::get<0>(cross.clip->events[0]));
    EXPECT_FLOAT_EQ(back.contact, 0.07f + std::get<0>(cross.clip->events[1]));
    EXPECT_EQ(swing_clip(m, 8, true).clip->name, "player_mine");
    EXPECT_EQ(swing_clip(m, 8, false).clip->name, "player_swing");

    SwingState s;
    s.kind = 3;
    s.item = 0;
    s.elapsed = -1.0f;
    const Clip& attack = clip_named(m, "attack");
    SwingPose early = player_swing_pose(s);
    const Pose at_start = sample_clip(m, attack, 0.0f);
    EXPECT_EQ(early.pose.bones[player_rig().right_arm].rotation,
              at_start.bones[player_rig().right_arm].rotation);
    EXPECT_FLOAT_EQ(early.weight, 0.0f);
    s.elapsed = 5.0f;
    const SwingPose late = player_swing_pose(s);
    EXPECT_EQ(late.pose.bones[player_rig().right_arm].rotation,
              sample_clip(m, attack, 0.75f).bones[player_rig().right_arm].rotation);
    EXPECT_FLOAT_EQ(late.weight, 0.0f);
    EXPECT_TRUE(late.whole_body);

    // Chained: starts on the previous kind's frozen curve, reaches its own by the crossfade end.
    SwingState c;
    c.kind = 1;
    c.prev_kind = 4;
    c.prev_elapsed = 0.5f;
    c.elapsed = 0.0f;
    SwingState frozen;
    frozen.kind = 4;
    frozen.elapsed = 0.5f;
    EXPECT_FLOAT_EQ(stroke_curve(c).lift, stroke_curve(frozen).lift);
    const float windup = swing_timing(1).windup;
    c.elapsed = std::max(windup - std::clamp(0.4f * windup, 0.055f, 0.1f), 0.05f);
    SwingState own = c;
    own.prev_kind = 255;
    EXPECT_FLOAT_EQ(stroke_curve(c).strike, stroke_curve(own).strike);
    // Halfway through the crossfade the curve is halfway between the two.
    c.elapsed *= 0.5f;
    own.elapsed = c.elapsed;
    EXPECT_NEAR(stroke_curve(c).strike, 0.5f * (stroke_curve(frozen).strike + stroke_curve(own).strike),
                1e-6f);
}

// Each kind's stroke by its timing row: the strike runs from windup × (1 − e) to
// windup + (1.22 d + 0.8) × e × windup, the recovery from d + 0.05 of the way on to the end.
TEST(PlayerPose, StrokeCurveOfEveryKind) {
    const struct {
        uint8_t kind;
        float strike_start, strike_end, recovery_start, total;
    } rows[] = {
        {0, 0.112860f, 0.242202f, 0.275667f, 0.46f}, {1, 0.112860f, 0.241088f, 0.271747f, 0.46f},
        {2, 0.134818f, 0.242347f, 0.276307f, 0.44f}, {3, 0.152967f, 0.337506f, 0.369870f, 0.58f},
        {4, 0.324095f, 0.543364f, 0.583019f, 0.86f}, {5, 0.153392f, 0.279990f, 0.311789f, 0.52f},
        {6, 0.186225f, 0.325445f, 0.361201f, 0.62f}, {7, 0.065646f, 0.205963f, 0.231953f, 0.42f},
        {8, 0.078300f, 0.158447f, 0.176680f, 0.28f},
    };
    for (const auto& r : rows) {
        for (bool tool : {false, true}) {
            SwingState s;
            s.kind = r.kind;
            s.item = 1;
            s.tool = tool;
            const auto at = [&](float t) {
                s.elapsed = t;
                return stroke_curve(s);
            };
            const int k = r.kind;
            EXPECT_NEAR(at(r.strike_start).strike, 0.0f, 1e-4f) << k;
            EXPECT_NEAR(at(r.strike_start).lift, 1.0f, 1e-4f) << k;
            EXPECT_NEAR(at(0.5f * r.strike_start).lift, 0.5f, 1e-4f) << k;
            EXPECT_NEAR(at(0.5f * (r.strike_start + r.strike_end)).strike, 0.5f, 2e-4f) << k;
            EXPECT_NEAR(at(r.strike_end).strike, 1.0f, 1e-4f) << k;
            EXPECT_NEAR(at(r.recovery_start).lift, 1.0f, 1e-4f) << k;
            EXPECT_NEAR(at(0.5f * (r.recovery_start + r.total)).lift, 0.5f, 2e-4f) << k;
            EXPECT_NEAR(at(r.total).lift, 0.0f, 1e-6f) << k;
        }
    }
}

// A fast fall flails from −10 m/s down, at half weight at −13 and whole from −16; not when flying
// or half in the water.
TEST(PlayerPose, FastFallFlails) {
    const struct {
        float air, vy, swim;
        bool flying;
        float flail;
    } rows[] = {
        {1.0f, -10.0f, 0.0f, false, 0.0f},  {1.0f, -13.0f, 0.0f, false, 0.5f},
        {1.0f, -16.0f, 0.0f, false, 1.0f},  {1.0f, -30.0f, 0.0f, false, 1.0f},
        {0.4f, -16.0f, 0.0f, false, 0.4f},  {1.0f, -16.0f, 0.0f, true, 0.0f},
        {1.0f, -16.0f, 0.49f, false, 1.0f}, {1.0f, -16.0f, 0.5f, false, 0.0f},
    };
    const PlayerRig& rig = player_rig();
    for (const auto& r : rows) {
        PlayerMotion in;
        in.clock = 0.3f;
        in.air_weight = r.air;
        in.vertical_speed = r.vy;
        in.swim_weight = r.swim;
        in.flying = r.flying;
        Pose got = player_locomotion_pose(in);
        player_air_pose(in, got);
        PlayerMotion calm = in;
        calm.flying = true;
        Pose want = player_locomotion_pose(calm);
        player_air_pose(calm, want);
        fall_flail(want, 0.3f, r.flail);
        for (size_t b : {rig.right_arm, rig.left_leg, rig.torso})
            EXPECT_NEAR(glm::length(got.bones[b].rotation - want.bones[b].rotation), 0.0f, 1e-5f)
                << r.vy << " " << r.air << " " << r.swim << " " << b;
    }
}

TEST(BeastRigs, ClipFallbacksAndHitTimes) {
    Clip a{"a", 1.0f, 1, {}, {{0.2f, "blood", "head"}, {0.5f, "impact", "head"}}};
    EXPECT_FLOAT_EQ(clip_hit_time(a), 0.2f);
    std::swap(a.events[0], a.events[1]);
    EXPECT_FLOAT_EQ(clip_hit_time(a), 0.5f);
    a.events = {{0.1f, "dust", "x"}};
    EXPECT_FLOAT_EQ(clip_hit_time(a), 0.45f);

    // A hound without leap_bite lunges with its attack; without a combat stance it uses idle.
    Model hound = animated_model("thornhound");
    std::erase_if(hound.clips,
                  [](const Clip& c) { return c.name == "leap_bite" || c.name == "combat_idle"; });
    const BeastRig r = build_beast_rig(hound, BeastKind::Thornhound);
    EXPECT_EQ(r.lunge->name, "attack");
    EXPECT_EQ(r.combat_idle->name, "idle");
    const auto& rigs = beast_rigs();
    EXPECT_EQ(rigs[1].lunge->name, "leap_bite");
    EXPECT_GT(rigs[0].run_stride, 0.05f);
    Model bare = hound;
    std::erase_if(bare.clips, [](const Clip& c) { return c.name == "death"; });
    EXPECT_EQ(test::panic_message([&] { build_beast_rig(bare, BeastKind::Thornhound); }),
              "thornhound has no clip death");
}

TEST(BeastDrawing, TwoPassesTintSinkAndAttackTime) {
    const BeastRig& rr = beast_rigs()[0];
    const Model& m = *rr.model;
    Beast b;
    b.kind = BeastKind::Rirarod;
    b.position = {10, 5, -3};
    std::vector<PosedPart> parts;
    const size_t second = draw_animated_actor(b, 1.0f, std::nullopt, parts);
    // The head's shapes come last, after every other shaped bone, each pass in bone order.
    const BoneMask& head = rr.side_masks[1];
    size_t shaped = 0, head_shapes = 0;
    for (size_t i = 0; i < m.bones.size(); ++i)
        if (m.bones[i].shape) {
            ++shaped;
            head_shapes += head[i] ? 1 : 0;
        }
    ASSERT_EQ(parts.size(), shaped);
    EXPECT_EQ(second, shaped - head_shapes);
    EXPECT_EQ(parts[second].shape, *bone_shape_id(m, bone_index(m, "head")));
    for (size_t i = 1; i < second; ++i)
        EXPECT_LT(parts[i - 1].shape, parts[i].shape);

    // Hurt tint; the dead sink 0.43 after three seconds.
    b.hurt_time = 0.09f;
    parts.clear();
    draw_animated_actor(b, 1.0f, std::nullopt, parts);
    EXPECT_NEAR(parts[0].tint.r, 1.8f, 1e-6f);
    EXPECT_NEAR(parts[0].tint.g, 0.87f, 1e-6f);
    EXPECT_NEAR(parts[0].tint.b, 0.74f, 1e-6f);
    Beast dead = b;
    dead.hurt_time = 0.0f;
    dead.state = 3;
    dead.death_time = 3.0f;
    std::vector<PosedPart> lying;
    draw_animated_actor(dead, 1.0f, std::nullopt, lying);
    Pose p = sample_clip(m, *rr.idle, float(dead.id % 17) * 0.37f + 1.0f);
    blend_poses(p, sample_clip(m, *rr.death, 3.0f), 1.0f);
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), {10.0f, 5.0f - 0.43f, -3.0f + 0.26f});
    const auto w = pose_world_matrices(m, p, root);
    EXPECT_NEAR(glm::length(glm::vec3(lying[0].model[3]) - glm::vec3(w[1][3])), 0.0f, 1e-4f);

    // An attack at 0.31 s on a Rirarod is at half its hit time: its pose equals that blend.
    Beast atk;
    atk.attack_flag = 0;
    atk.attack_item = 1;
    atk.attack_time = 0.31f;
    std::vector<PosedPart> hit;
    draw_animated_actor(atk, 0.0f, std::nullopt, hit);
    Pose q = sample_clip(m, *rr.idle, 0.0f);
    const float s = 0.31f / 0.12f > 1 ? 1.0f : 0.0f;
    blend_poses(q, sample_clip(m, *rr.attack, rr.attack_hit * 0.5f), s);
    const auto wq = pose_world_matrices(m, q, glm::mat4(1.0f));
    const size_t head_bone = bone_index(m, "head");
    EXPECT_NEAR(glm::length(glm::vec3(hit[second].model[3]) - glm::vec3(wq[head_bone][3])), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace mf::models
