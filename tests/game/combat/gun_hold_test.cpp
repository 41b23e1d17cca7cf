// The held gun's place: its view frame (hip to sights, kick, running), the first- and third-person
// transforms, the grip within the arms' reach, the support hand's point, and the body that holds
// it with both arms clear of the torso.
#include "game/weapons/guns/gun_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "base/panic.h"
#include "game/avatar/avatar.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/figure/gun_body.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/tick_rows.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/guns/reload.h"
#include "game_test_world.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaZ;

const GunSpec& first_gun(GunHold hold) {
    for (const GunSpec& g : gun_catalog().guns)
        if (g.hold == hold) return g;
    ADD_FAILURE() << "no gun of hold " << int(hold);
    return gun_catalog().guns.front();
}

struct HoldGame {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    explicit HoldGame(const GunSpec& gun) {
        set_pack_slot(g.items, g.player.mode, 0, static_cast<Slot>(142 + gun.index), 1);
        g.items.held_item = held_item(g.items, g.player.mode);
    }
};

glm::vec3 at(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

glm::vec3 fist_of(const models::Pose& p, int side) {
    const models::PlayerRig& rig = models::player_rig();
    const auto world = models::pose_world_matrices(*rig.model, p, glm::mat4(1.0f));
    const size_t fore = side == 0 ? rig.right_forearm : rig.left_forearm;
    const auto& fp = rig.model->bones[fore].pivot;
    return glm::vec3(world[fore] * glm::vec4(models::fist_pose(side) - glm::vec3(fp[0], fp[1], fp[2]), 1.0f));
}

TEST(GunHold, TheViewPoseBlendsHipToSightsByHoldAndView) {
    struct Case {
        GunHold hold;
        bool first_person;
        glm::vec3 hip, aim;  // the aim's y before the sight height
    };
    const Case cases[] = {
        {GunHold::Pistol, true, {0.13f, -0.155f, -0.33f}, {0.0f, 0.0f, -0.31f}},
        {GunHold::Pistol, false, {0.06f, -0.26f, -0.36f}, {0.02f, -0.14f, -0.42f}},
        {GunHold::Rifle, true, {0.15f, -0.2f, -0.3f}, {0.0f, 0.0f, -0.27f}},
        {GunHold::Rifle, false, {0.08f, -0.32f, -0.24f}, {0.25f, -0.02f, -0.3f}},
        {GunHold::Hip, true, {0.18f, -0.34f, -0.3f}, {0.0f, 0.0f, -0.3f}},
        {GunHold::Hip, false, {0.1f, -0.46f, -0.2f}, {0.25f, -0.02f, -0.3f}},
        {GunHold::Shoulder, true, {0.17f, -0.1f, -0.18f}, {0.0f, 0.0f, -0.2f}},
        {GunHold::Shoulder, false, {0.2f, -0.1f, -0.06f}, {0.25f, -0.02f, -0.2f}},
    };
    for (const Case& c : cases) {
        const GunSpec& gun = first_gun(c.hold);
        HoldGame t(gun);
        const float h_s = gun_geometry(gun).sight_height;
        t.g.hands.gun_aim = 0.0f;
        const glm::mat4 hip =
            gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, c.first_person);
        SCOPED_TRACE(gun.id + (c.first_person ? " first" : " third"));
        EXPECT_NEAR(glm::distance(at(hip), c.hip), 0.0f, 1e-5f);
        // At the hip the muzzle turns 0.06 rad toward -x.
        EXPECT_NEAR(std::atan2(-hip[2].x, hip[2].z), -0.06f, 1e-4f);
        t.g.hands.gun_aim = 1.0f;
        const glm::mat4 aimed =
            gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, c.first_person);
        EXPECT_NEAR(glm::distance(at(aimed), c.aim - glm::vec3(0.0f, h_s, 0.0f)), 0.0f, 1e-5f);
        EXPECT_NEAR(aimed[2].z, 1.0f, 1e-6f);
        t.g.hands.gun_aim = 0.5f;
        EXPECT_NEAR(glm::distance(at(gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun,
                                                   c.first_person)),
                                  0.5f * (c.hip + c.aim - glm::vec3(0.0f, h_s, 0.0f))),
                    0.0f, 1e-5f);
    }
}

TEST(GunHold, KickPushesBackAndRunningLowersExceptJustAfterAShot) {
    const GunSpec& gun = first_gun(GunHold::Rifle);
    HoldGame t(gun);
    const glm::vec3 rest = at(gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false));
    t.g.weapons.gun.kick = 1.0f;
    const glm::mat4 kicked = gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false);
    const float c = std::clamp(gun.recoil / 6.0f, 0.3f, 1.5f);
    EXPECT_NEAR(at(kicked).z - rest.z, 0.07f * c, 1e-5f);
    EXPECT_GT(-kicked[2].y, 0.1f * c);  // the muzzle (-z) lifts
    t.g.weapons.gun.kick = 0.0f;

    t.g.avatar.speed = 9.5f;  // smoothstep(1): the full run lowering
    t.g.weapons.gun.time_since_shot = 10.0f;
    const glm::vec3 low = at(gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false));
    EXPECT_NEAR(glm::distance(low - rest, glm::vec3(-0.04f, -0.08f, 0.06f)), 0.0f, 1e-5f);
    t.g.weapons.gun.time_since_shot = 0.3f;
    EXPECT_NEAR(
        glm::distance(at(gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false)) - rest,
                      glm::vec3(-0.02f, -0.04f, 0.03f)),
        0.0f, 1e-5f);
    t.g.hands.gun_aim = 1.0f;  // aimed: no lowering
    t.g.weapons.gun.time_since_shot = 10.0f;
    const glm::mat4 aimed = gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false);
    t.g.avatar.speed = 0.0f;
    EXPECT_NEAR(glm::distance(at(aimed),
                              at(gun_view_pose(t.g.weapons.gun, GameWeaponBearer(t.g).carry(), gun, false))),
                0.0f, 1e-6f);
}

TEST(GunHold, TheWorldPoseScalesWithTheViewAndAPistolGrowsOutside) {
    const GunSpec& pistol = first_gun(GunHold::Pistol);
    HoldGame t(pistol);
    t.g.player.camera_mode = 0;
    const glm::mat4 first = held_gun_pose(t.g.weapons.gun, t.g.player, GameWeaponBearer(t.g).carry(), pistol,
                                          body_frame_of(t.g.player, t.g.avatar, t.g.clock));
    // At rest the field of view is 68°: k = tan 34° / tan 25°, on the x and y axes only (the hip's
    // cant turns about y, so the y axis shows the scale alone).
    const float k = std::tan(0.5934119f) / 0.46630767f;
    EXPECT_NEAR(glm::length(glm::vec3(first[1])), k, 1e-4f);
    // Aimed, the sight's zoom narrows the view and the gun shrinks with it; z is never scaled.
    t.g.hands.gun_aim = 1.0f;
    const glm::mat4 aimed = held_gun_pose(t.g.weapons.gun, t.g.player, GameWeaponBearer(t.g).carry(), pistol,
                                          body_frame_of(t.g.player, t.g.avatar, t.g.clock));
    const float zoomed =
        std::clamp(std::tan(1.1868238f / (2.0f * std::max(pistol.zoom, 1.0f))) / 0.46630767f, 0.5f, 2.0f);
    EXPECT_NEAR(glm::length(glm::vec3(aimed[0])), zoomed, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(aimed[2])), 1.0f, 1e-5f);
    t.g.hands.gun_aim = 0.0f;
    t.g.player.camera_mode = 1;
    const glm::mat4 third = held_gun_pose(t.g.weapons.gun, t.g.player, GameWeaponBearer(t.g).carry(), pistol,
                                          body_frame_of(t.g.player, t.g.avatar, t.g.clock));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(glm::length(glm::vec3(third[i])), 1.4f, 1e-4f) << i;
    // The gun stands at the player, about the shoulders' height.
    const glm::vec3 p = at(third) - t.g.player.position;
    EXPECT_LT(glm::length(glm::vec2(p.x, p.z)), 0.8f);
    EXPECT_GT(p.y, 0.9f);
    EXPECT_LT(p.y, 1.7f);
}

TEST(GunHold, TheThirdPersonGripStaysWithinBothArmsReach) {
    const float reach = 0.97f * arm_reach();
    for (const GunHold hold : {GunHold::Pistol, GunHold::Rifle, GunHold::Hip, GunHold::Shoulder})
        for (const float pitch : {-1.2f, 0.0f, 1.2f}) {
            const GunSpec& gun = first_gun(hold);
            HoldGame t(gun);
            t.g.player.pitch = pitch;
            t.g.player.yaw = t.g.player.body_yaw + 0.4f;
            const glm::mat4 body = body_frame_of(t.g.player, t.g.avatar, t.g.clock);
            const glm::mat4 H =
                hand_pose(t.g.weapons.gun, t.g.player, GameWeaponBearer(t.g).carry(), gun, body);
            const auto shoulders = shoulder_points(gun, body);
            SCOPED_TRACE(gun.id + " pitch " + std::to_string(pitch));
            EXPECT_LE(glm::distance(at(H), shoulders[0]), reach + 1e-4f);
            const glm::vec3 support =
                support_hand_target(t.g.weapons.gun, gun, H, gun_aim_frame(t.g.player, body), false, body);
            if (hold == GunHold::Pistol) {
                // A pistol's support hand cups the gun at its support point, wherever that is.
                const models::GunGeometry geo = gun_geometry(gun);
                const glm::vec3 s = geo.has_support ? geo.support : glm::vec3(-0.035f, -0.035f, 0.035f);
                EXPECT_NEAR(glm::distance(support, glm::vec3(H * glm::vec4(s, 1.0f))), 0.0f, 1e-5f);
            } else {
                // Slid back toward the grip, the support hand reaches unless the gun could not come
                // closer without leaving the right hand behind.
                const float short_by = glm::distance(support, shoulders[1]) - reach;
                if (short_by > 1e-3f) EXPECT_GT(glm::distance(at(H), shoulders[0]), reach - 0.05f);
            }
        }
}

// The shoulders the arms reach from turn with the hold about the torso's pivot: 0.14 rad for a
// pistol, 0.32 for every other hold, toward the left arm's side.
TEST(GunHold, TheShouldersTurnWithTheHold) {
    const models::PlayerRig& rig = models::player_rig();
    const auto pivot = [&](size_t b) {
        const auto& p = rig.model->bones[b].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    const float sign = pivot(rig.left_arm).x < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 torso = pivot(rig.torso);
    const auto heading = [](glm::vec3 v) { return std::atan2(-v.z, v.x); };
    for (const auto& [hold, twist] : {std::pair{GunHold::Pistol, 0.14f}, std::pair{GunHold::Rifle, 0.32f},
                                      std::pair{GunHold::Hip, 0.32f}, std::pair{GunHold::Shoulder, 0.32f}}) {
        const auto shoulders = shoulder_points(first_gun(hold), glm::mat4(1.0f));
        for (int side = 0; side < 2; ++side) {
            const glm::vec3 rest = pivot(side == 0 ? rig.right_arm : rig.left_arm) - torso;
            const glm::vec3 turned = shoulders[size_t(side)] - torso;
            SCOPED_TRACE(::testing::Message() << int(hold) << " side " << side);
            EXPECT_NEAR(std::remainder(heading(turned) - heading(rest), 2.0f * base::kPi), sign * twist, 1e-4f);
            EXPECT_NEAR(turned.y, rest.y, 1e-5f);
            EXPECT_NEAR(glm::length(turned), glm::length(rest), 1e-5f);
        }
    }
}

// At a reload key where the left hand goes to the pouch, it is at the rest point beside the body:
// (−0.2, −0.72, 0.02) of the rest frame in the third person, (−0.24, −0.5, −0.05) in the first.
TEST(GunHold, AtThePouchTheSupportHandRestsBesideTheBody) {
    const GunSpec* found = nullptr;
    for (const GunSpec& g : gun_catalog().guns) {
        ReloadState probe;
        probe.duration = 1.0f;
        const auto keys = reload_pose(probe, g).plan.keys;
        if (std::any_of(keys.begin(), keys.end(), [](const ReloadKey& k) { return k.hand == ReloadHand::Pouch; })) {
            found = &g;
            break;
        }
    }
    ASSERT_NE(found, nullptr);
    const GunSpec& gun = *found;
    GunState state;
    state.reload = ReloadState{};
    state.reload->duration = 1.0f;
    const auto keys = reload_pose(*state.reload, gun).plan.keys;
    const auto pouch = std::find_if(keys.begin(), keys.end(), [](const ReloadKey& k) { return k.hand == ReloadHand::Pouch; });
    ASSERT_NE(pouch, keys.end());
    state.reload->elapsed = pouch->at;
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)) *
                            glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 at_gun = glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, 1.2f, -0.4f));
    for (const bool first_person : {false, true}) {
        const glm::vec3 want(frame * (first_person ? glm::vec4(-0.24f, -0.5f, -0.05f, 1.0f)
                                                   : glm::vec4(-0.2f, -0.72f, 0.02f, 1.0f)));
        EXPECT_LT(glm::distance(support_hand_target(state, gun, at_gun, frame, first_person, glm::mat4(1.0f)), want),
                  1e-5f)
            << first_person;
    }
}

TEST(GunHold, BoneOverlapMeasuresBoxesAwayFromTheJoint) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const auto rest = models::pose_world_matrices(m, models::rest_pose(m), glm::mat4(1.0f));
    // At rest the forearms hang clear of the head.
    EXPECT_EQ(bone_overlap(rest, rig.right_forearm, rig.head), 0.0f);
    // A forearm hung from the middle of the chest reaches deep into it.
    std::vector<glm::mat4> moved = rest;
    moved[rig.right_forearm] = glm::translate(rest[rig.torso], glm::vec3(0.0f, 0.45f, 0.0f));
    const float deep = bone_overlap(moved, rig.right_forearm, rig.torso);
    EXPECT_GT(deep, 0.03f);
    // A bone without a mesh overlaps nothing.
    EXPECT_EQ(bone_overlap(moved, rig.right_item, rig.torso), 0.0f);
    EXPECT_EQ(bone_overlap(moved, rig.torso, rig.right_item), 0.0f);
    EXPECT_THROW(bone_overlap(moved, moved.size(), rig.torso), Panic);
}

TEST(GunHold, TheBodyLayerPutsBothHandsOnTheGunWithTheArmsClear) {
    const GunSpec& gun = first_gun(GunHold::Rifle);
    HoldGame t(gun);
    PoseMemory memory;
    const ArmsPoseInput in = arms_pose_input(t.g.player, t.g.avatar, t.g.clock, arms_reading(t.g));
    ASSERT_TRUE(in.gun);
    models::Pose pose = models::player_locomotion_pose(player_motion_of(t.g.player, t.g.avatar, t.g.clock));
    pose_arms(in, pose, 1.0f, memory);
    EXPECT_LT(glm::distance(fist_of(pose, 0), glm::vec3(in.gun->hand[3])), 0.01f);
    EXPECT_LT(glm::distance(fist_of(pose, 1), in.gun->support), 0.03f);
    // Whatever turn the search kept, the arms it chose are no deeper in the body than untouched.
    EXPECT_LE(clearance_cost(pose), 0.02f);

    // Swimming puts the gun away; a fallen player holds nothing.
    t.g.avatar.swim_weight = 1.0f;
    EXPECT_FALSE(arms_pose_input(t.g.player, t.g.avatar, t.g.clock, arms_reading(t.g)).gun);
    t.g.avatar.swim_weight = 0.0f;
    t.g.player.health = 0.0f;
    EXPECT_FALSE(arms_pose_input(t.g.player, t.g.avatar, t.g.clock, arms_reading(t.g)).gun);
}

}  // namespace
}  // namespace mf::game
