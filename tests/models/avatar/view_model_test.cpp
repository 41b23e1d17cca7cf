#include "models/avatar/view_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "base/num.h"
#include "models/animated.h"
#include "models/held/held_energy_pose.h"
#include "models/posing.h"

namespace mf::models {
namespace {

TEST(SpeedFovBonus, NothingBelowWalkingUpTo21Degrees) {
    const struct {
        float speed, want;
    } cases[] = {{0.0f, 0.0f},         {4.3f, 0.0f},          {12.8f, 0.12217305f},
                 {13.0f, 0.12217305f}, {200.0f, 0.36651915f}, {5000.0f, 0.36651915f}};
    for (const auto& c : cases)
        EXPECT_NEAR(speed_fov_bonus(c.speed), c.want, 1e-6f) << c.speed;
    // Halfway through the second ramp the square root gives 14° × sqrt(0.5) on top of 7°.
    EXPECT_NEAR(speed_fov_bonus(13.0f + 93.5f), (7.0f + 14.0f * std::sqrt(0.5f)) * base::kRadiansPerDegree,
                1e-6f);
}

TEST(ViewCameraFrame, TurnsTheViewByYawAndPitch) {
    const glm::mat4 f = view_camera_frame({1, 2, 3}, base::kHalfPi, 0.0f);
    const glm::vec3 ahead = glm::vec3(f * glm::vec4(0, 0, -1, 1));
    EXPECT_NEAR(ahead.x, 2.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 2.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, 3.0f, 1e-5f);
    const glm::vec3 up =
        glm::vec3(view_camera_frame({0, 0, 0}, 0.0f, base::kHalfPi) * glm::vec4(0, 0, -1, 0));
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}

ViewModelInput standing() {
    ViewModelInput in;
    in.held = in.held_item = in.held_from = 7;
    return in;
}

TEST(ViewModel, DeadAvatarOnlyWritesTheSway) {
    ViewModelInput in = standing();
    in.health = 0.0f;
    in.motion.clock = 2.0f;
    in.motion.gait_phase = 0.125f;
    in.gait_weight = 1.0f;
    in.velocity = {3.0f, 9.0f, 4.0f};  // 5 m/s across the ground
    std::vector<PosedPart> parts;
    const ViewModelDraw d = draw_view_model(in, parts);
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(d.item_frame);
    EXPECT_NEAR(d.sway.x, std::sin(2.6f) * 0.025f - 0.05f + 0.16f, 1e-5f);
    EXPECT_NEAR(d.sway.y, std::sin(2.8f) * 0.02f + std::cos(base::kQuarterPi) * 0.12f, 1e-5f);
    EXPECT_EQ(d.sway.clock, 2.0f);
}

TEST(ViewModel, SwapShowsTheOldItemGoingDownThenTheNewComingUp) {
    const struct {
        float time, guard;
        uint16_t item;
        float weight;
    } cases[] = {
        {0.0f, 0.0f, 3, 0.0f},    {0.0575f, 0.0f, 3, 0.5f},   {0.114f, 0.0f, 3, 0.99975f},
        {0.2025f, 0.0f, 7, 0.5f}, {0.28f, 0.0f, 7, 0.00942f}, {0.29f, 0.0f, 7, 0.0f},
        {0.05f, 0.1f, 7, 0.0f},  // a raised guard shows no swap
    };
    for (const auto& c : cases) {
        ViewModelInput in = standing();
        in.held_from = 3;
        in.held_swap_time = c.time;
        in.guard_weight = c.guard;
        const HeldSwap s = held_swap(in);
        EXPECT_EQ(s.item, c.item) << c.time;
        EXPECT_NEAR(s.weight, c.weight, 1e-3f) << c.time;
    }
}

// The part of the named bone; fails the test when there is none.
const PosedPart* part_of(const std::vector<PosedPart>& parts, std::string_view bone) {
    const uint16_t shape = named_bone_shape(bone);
    for (const PosedPart& p : parts)
        if (p.shape == shape) return &p;
    ADD_FAILURE() << "no part for " << bone;
    return nullptr;
}

TEST(ViewModel, ArmsHangFromTheShouldersInFrontOfTheEye) {
    ViewModelInput in = standing();
    in.eye = {10.0f, 20.0f, 30.0f};
    in.yaw = base::kHalfPi;  // looking along +x: the view's right is +z
    std::vector<PosedPart> parts;
    const ViewModelDraw one = draw_view_model(in, parts);
    ASSERT_EQ(parts.size(), 2u);  // the right arm alone
    const PosedPart* arm = part_of(parts, "right_arm");
    ASSERT_TRUE(arm);
    // The shoulder sits at the view offset (0.25, -0.25, -0.13) with the room to reach.
    const glm::vec3 shoulder(arm->model[3]);
    EXPECT_NEAR(shoulder.x, 10.13f, 1e-4f);
    EXPECT_NEAR(shoulder.y, 19.75f, 1e-4f);
    EXPECT_NEAR(shoulder.z, 30.25f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(arm->model[0])), 0.62f, 1e-4f);
    ASSERT_TRUE(one.item_frame);
    EXPECT_EQ(one.item, 7);

    // No room in front pulls the shoulder back and down; a one-hand record brings the left arm.
    in.reach_room = 0.0f;
    in.one_hand_state = 0;
    parts.clear();
    draw_view_model(in, parts);
    ASSERT_EQ(parts.size(), 4u);
    const glm::vec3 pulled(part_of(parts, "right_arm")->model[3]);
    EXPECT_NEAR(pulled.x, 9.93f, 1e-4f);
    EXPECT_NEAR(pulled.y, 19.63f, 1e-4f);
    EXPECT_NEAR(pulled.z, 30.2f, 1e-4f);
    const glm::vec3 left(part_of(parts, "left_arm")->model[3]);
    EXPECT_NEAR(left.z, 29.7f, 1e-4f);
}

TEST(ViewModel, ArmsReachForwardAndInward) {
    // A hanging arm is aimed fully: the upper arm runs along (-0.18 σ, 0.2, -0.96) in view space.
    ViewModelInput in = standing();
    in.one_hand_state = 0;
    std::vector<PosedPart> parts;
    draw_view_model(in, parts);
    for (const auto& [arm, sigma] : {std::pair{"right_arm", 1.0f}, std::pair{"left_arm", -1.0f}}) {
        const PosedPart* p = part_of(parts, arm);
        ASSERT_TRUE(p);
        // The bone's own down axis, scaled by 0.62, is carried onto the aim.
        const glm::vec3 down = glm::normalize(glm::vec3(p->model * glm::vec4(0, -1, 0, 0)));
        const glm::vec3 want = glm::normalize(glm::vec3(-0.18f * sigma, 0.2f, -0.96f));
        EXPECT_GT(glm::dot(down, want), 0.999f) << arm;
    }
}

TEST(ViewModel, ItemsInHandFollowTheArmsAndTheWater) {
    struct Case {
        const char* what;
        uint16_t held;
        bool occupied;
        float swim;
        bool drawn;
    };
    const Case cases[] = {
        {"free hand", 7, false, 0.0f, true},
        {"arms occupied", 7, true, 0.0f, false},
        {"swimming hides the item", 7, false, 1.0f, false},
        {"the lantern stays while swimming", 5, false, 1.0f, true},
    };
    for (const Case& c : cases) {
        ViewModelInput in = standing();
        in.held = in.held_item = in.held_from = c.held;
        in.arms_occupied = c.occupied;
        in.motion.swim_weight = c.swim;
        std::vector<PosedPart> parts;
        const ViewModelDraw d = draw_view_model(in, parts);
        EXPECT_EQ(d.item_frame.has_value(), c.drawn) << c.what;
        // Swimming takes both arms.
        EXPECT_EQ(parts.size(), c.swim > 0.45f ? 4u : 2u) << c.what;
    }
}

TEST(ViewModel, HangingAndTallClimbsTakeBothHandsAndHideTheItem) {
    const struct {
        const char* what;
        bool hanging;
        uint8_t kind;
        float rise;
        float swim;
        size_t arms;
        bool item;
    } cases[] = {
        {"standing", false, 255, 0.0f, 0.0f, 2, true},
        {"hanging", true, 255, 0.0f, 0.0f, 4, false},
        {"a step-up", false, 0, 1.0f, 0.0f, 2, true},
        {"a step-up out of the water is no swim", false, 1, 1.0f, 1.0f, 2, true},
        {"a tall climb", false, 2, 1.6f, 0.0f, 4, false},
    };
    for (const auto& c : cases) {
        ViewModelInput in = standing();
        in.hanging = c.hanging;
        in.climb_kind = c.kind;
        in.climb_rise = c.rise;
        in.motion.swim_weight = c.swim;
        std::vector<PosedPart> parts;
        const ViewModelDraw d = draw_view_model(in, parts);
        EXPECT_EQ(parts.size(), c.arms) << c.what;
        EXPECT_EQ(d.item_frame.has_value(), c.item) << c.what;
    }
}

TEST(ViewModel, WaterShadesTheArms) {
    const struct {
        float submersion, weight, shade;
    } cases[] = {{0.0f, 1.0f, 1.0f},
                 {0.77f, 1.0f, 1.0f},
                 {0.855f, 1.0f, 0.5f},
                 {0.855f, 0.5f, 0.75f},
                 {2.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        ViewModelInput in = standing();
        in.submersion = c.submersion;
        in.submersion_weight = c.weight;
        std::vector<PosedPart> parts;
        const ViewModelDraw d = draw_view_model(in, parts);
        EXPECT_NEAR(d.shade, c.shade, 1e-4f) << c.submersion;
        ASSERT_FALSE(parts.empty());
        EXPECT_NEAR(parts[0].tint.w, c.shade, 1e-4f) << c.submersion;
    }
}

GunLook carbine() {
    GunLook g;
    g.id = "carbine";
    g.family = "rifle";
    g.ammo = "RifleCartridge";
    g.length = 0.9f;
    g.magazine = 30;
    g.index = 1;
    return g;
}

TEST(ViewModel, GunViewDrawsTheTwoForearmsOnTheGunAndTheGun) {
    ViewModelInput in = standing();
    in.eye = {5.0f, 70.0f, -3.0f};
    in.gun = carbine();
    in.gun_hold = glm::translate(glm::mat4(1.0f), glm::vec3(0.15f, -0.2f, -0.3f));
    in.gun_grip = {0.0f, -0.19f, -0.62f};
    std::vector<PosedPart> parts;
    const ViewModelDraw d = draw_view_model(in, parts);
    EXPECT_FALSE(d.item_frame);
    std::vector<PosedPart> gun;
    const float k = view_model_scale(view_model_half_fov(0.0f, 1.0f), 0.5f);
    const glm::mat4 hold =
        view_camera_frame(in.eye, 0.0f, 0.0f) * glm::scale(glm::mat4(1.0f), glm::vec3(k)) * in.gun_hold;
    draw_gun_model(*in.gun, hold, 0.0f, gun);
    // Two forearms, no upper arms, then the gun at the hold.
    ASSERT_EQ(parts.size(), 2u + gun.size());
    EXPECT_EQ(parts[0].shape, named_bone_shape("right_forearm"));
    EXPECT_EQ(parts[1].shape, named_bone_shape("left_forearm"));
    for (size_t i = 0; i < gun.size(); ++i)
        EXPECT_EQ(parts[2 + i].model, gun[i].model) << i;
    // The forearms are drawn at 62 % of the view's scale.
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])), 0.62f * k, 1e-4f);
    // The right fist reaches the grip: the forearm's far end lies at the hold's origin.
    const glm::vec3 grip(hold[3]);
    const glm::vec3 elbow(parts[0].model[3]);
    EXPECT_LT(glm::distance(elbow, grip), 0.62f * k * 0.45f);
    // The left fist holds the support grip.
    const auto& fp = player_rig().model->bones[player_rig().left_forearm].pivot;
    const glm::vec3 fist_local = fist_pose(1) - glm::vec3(fp[0], fp[1], fp[2]);
    const glm::vec3 left_fist(parts[1].model * glm::vec4(fist_local, 1.0f));
    const glm::vec3 support(hold * glm::inverse(in.gun_hold) * glm::vec4(in.gun_grip, 1.0f));
    EXPECT_LT(glm::distance(left_fist, support), 0.01f);

    // A scoped gun aimed through the scope hides everything; at 0.8 it still shows.
    in.gun->scope = true;
    in.gun_aim = 0.81f;
    parts.clear();
    draw_view_model(in, parts);
    EXPECT_TRUE(parts.empty());
    in.gun_aim = 0.8f;
    draw_view_model(in, parts);
    EXPECT_FALSE(parts.empty());
    // Aimed through a 4x sight the view's scale stops at its gun-view floor of 0.5.
    in.gun->scope = false;
    in.gun_zoom = 4.0f;
    in.gun_aim = 1.0f;
    parts.clear();
    draw_view_model(in, parts);
    ASSERT_GE(parts.size(), 1u);
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])), 0.62f * 0.5f, 1e-5f);
    in.gun_zoom = 1.0f;
    in.gun_aim = 0.0f;
    // A reload under way: the ammunition follows the support grip, last, after the gun.
    ReloadProgress reload;
    reload.style = 1;
    reload.progress = 0.3f;
    reload.steps = {{0.2f, 1}, {0.6f, 2}};
    in.reload = reload;
    parts.clear();
    draw_view_model(in, parts);
    std::vector<PosedPart> piece;
    draw_reload_piece(reload, *in.gun, support, glm::vec3(hold[1]), glm::vec3(hold[2]), piece);
    ASSERT_EQ(piece.size(), 1u);
    ASSERT_EQ(parts.size(), 2u + gun.size() + 1u);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(glm::distance(parts.back().model[c], piece[0].model[c]), 0.0f, 1e-5f) << c;
    in.reload.reset();
    // Swimming takes the arms: the body view draws both arms and no gun.
    in.motion.swim_weight = 1.0f;
    parts.clear();
    draw_view_model(in, parts);
    EXPECT_EQ(parts.size(), 4u);
}

TEST(ViewModel, AimingZoomsAndSpeedWidensTheViewModel) {
    // At rest the view model scale is tan(34°) / tan(25°).
    EXPECT_NEAR(view_model_scale(view_model_half_fov(0.0f, 1.0f), 0.5f), std::tan(0.5934119f) / 0.46630767f,
                1e-5f);
    EXPECT_NEAR(aim_zoom(4.0f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(aim_zoom(4.0f, 1.0f), 0.25f, 1e-6f);
    EXPECT_NEAR(aim_zoom(0.5f, 1.0f), 1.0f, 1e-6f);  // a zoom below 1 counts as 1
    // Aimed through a 4x sight the scale drops to its floor; a fast run raises it.
    EXPECT_EQ(view_model_scale(view_model_half_fov(0.0f, aim_zoom(4.0f, 1.0f)), 0.5f), 0.5f);
    EXPECT_GT(view_model_half_fov(20.0f, 1.0f), view_model_half_fov(0.0f, 1.0f) + 0.06f);
    EXPECT_EQ(view_model_scale(1.5f, 0.8f), 2.0f);
}

TEST(ViewModel, EnergyWeaponsRiseToTheEyeLineWithTheForearmBehind) {
    ViewModelInput in = standing();
    in.energy = EnergyLook{.baked_shape = uint16_t(3)};
    in.tool_or_weapon = true;
    std::vector<PosedPart> parts;
    const ViewModelDraw d = draw_view_model(in, parts);
    EXPECT_FALSE(d.item_frame);
    ASSERT_EQ(parts.size(), 2u);  // the weapon, then the right forearm
    EXPECT_EQ(parts[1].shape, named_bone_shape("right_forearm"));
    // The hand's point: the weapon's mesh hangs from it through its held pose.
    const auto hand_of = [](const PosedPart& p) {
        return glm::vec3((p.model * glm::inverse(held_energy_pose(held_energy_span(0.0f, false))))[3]);
    };
    const glm::vec3 hip = hand_of(parts[0]);
    EXPECT_NEAR(hip.x, 0.2f, 1e-5f);
    EXPECT_NEAR(hip.y, -0.26f, 1e-5f);
    EXPECT_NEAR(hip.z, -0.34f, 1e-5f);
    in.energy_aim = 1.0f;
    parts.clear();
    draw_view_model(in, parts);
    const float k = view_model_scale(view_model_half_fov(0.0f, 1.0f), 0.8f);
    const glm::vec3 aimed = hand_of(parts[0]);
    EXPECT_NEAR(aimed.x, 0.0f, 1e-5f);
    EXPECT_NEAR(aimed.y, -0.11f * k, 1e-5f);
    EXPECT_NEAR(aimed.z, -0.3f, 1e-5f);
    // A swing puts the weapon back to the body view.
    in.swinging = true;
    parts.clear();
    EXPECT_TRUE(draw_view_model(in, parts).item_frame);
}

// A tool held in one free hand leans its shaft along (-0.2997, 0.6594, -0.6894) in the view; held
// in both hands, or while guarding, it keeps the fist's frame.
TEST(ViewModel, ToolsLeanForwardUnlessHeldInBothHands) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const struct {
        float two_hand, guard;
        bool leans;
    } rows[] = {{0.0f, 0.0f, true}, {1.0f, 0.0f, false}, {0.0f, 1.0f, false}};
    for (const auto& r : rows) {
        ViewModelInput in = standing();
        in.tool_or_weapon = true;
        in.two_hand_weight = r.two_hand;
        in.guard_weight = r.guard;
        std::vector<PosedPart> parts;
        const ViewModelDraw d = draw_view_model(in, parts);
        ASSERT_TRUE(d.item_frame) << r.two_hand << " " << r.guard;
        const glm::mat4 view = glm::inverse(view_camera_frame(in.eye, in.yaw, in.pitch)) * *d.item_frame;
        if (r.leans) {
            const glm::vec3 axis = glm::normalize(glm::vec3(view[1]));
            EXPECT_GT(glm::dot(axis, glm::vec3(-0.29974535f, 0.65943974f, -0.68941426f)), 0.99999f);
            continue;
        }
        // The item sits at the fist's point of the forearm, turned with it.
        const PosedPart* forearm = part_of(parts, "right_forearm");
        ASSERT_TRUE(forearm);
        const glm::mat4 rel = glm::inverse(forearm->model) * *d.item_frame;
        const auto& a = m.bones[rig.right_item].pivot;
        const auto& b = m.bones[rig.right_forearm].pivot;
        const glm::vec3 offset(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(glm::distance(glm::vec3(rel[c]), glm::vec3(glm::mat4(1.0f)[c])), 0.0f, 1e-4f)
                << r.two_hand << " " << r.guard << " " << c;
        EXPECT_NEAR(glm::distance(glm::vec3(rel[3]), offset), 0.0f, 1e-4f) << r.two_hand << " " << r.guard;
    }
}

TEST(ViewModel, ATwoHandedHoldRecordsTheLeftFist) {
    ViewModelInput in = standing();
    std::vector<PosedPart> parts;
    EXPECT_FALSE(draw_view_model(in, parts).left_fist);
    in.two_hand_weight = 1.0f;
    parts.clear();
    const ViewModelDraw d = draw_view_model(in, parts);
    ASSERT_TRUE(d.left_fist);
    ASSERT_TRUE(d.item_frame);
    // Both arms in the right hand's frame: the left fist is within reach of the right one.
    EXPECT_LT(glm::distance(*d.left_fist, glm::vec3((*d.item_frame)[3])), 0.5f);
}

}  // namespace
}  // namespace mf::models
