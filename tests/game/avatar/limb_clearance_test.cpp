// The avatar's limbs kept out of its own trunk when a clip swings them into it.
#include "game/avatar/figure/limb_clearance.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "game/avatar/figure/gun_body.h"
#include "models/posing.h"

namespace mf::game {
namespace {

struct LimbDepths {
    float right_arm = 0, left_arm = 0, right_leg = 0, left_leg = 0;
};

LimbDepths limb_depths(const models::Pose& pose) {
    const models::PlayerRig& rig = models::player_rig();
    const auto w = models::pose_world_matrices(*rig.model, pose, glm::mat4(1.0f));
    const auto arm = [&](size_t upper, size_t fore) {
        return std::max({bone_overlap(w, upper, rig.torso), bone_overlap(w, upper, rig.body),
                         bone_overlap(w, fore, rig.torso), bone_overlap(w, fore, rig.body)});
    };
    const auto leg = [&](size_t thigh, size_t shin) {
        return std::max(bone_overlap(w, thigh, rig.torso), bone_overlap(w, shin, rig.torso));
    };
    return {arm(rig.right_arm, rig.right_forearm), arm(rig.left_arm, rig.left_forearm),
            leg(rig.right_leg, rig.right_shin), leg(rig.left_leg, rig.left_shin)};
}

bool same_pose(const models::Pose& a, const models::Pose& b) {
    for (size_t i = 0; i < a.bones.size(); ++i)
        if (a.bones[i].rotation != b.bones[i].rotation || a.bones[i].aim != b.bones[i].aim) return false;
    return true;
}

TEST(LimbClearance, ALimbSwungIntoTheTrunkIsTurnedOutOfIt) {
    const models::PlayerRig& rig = models::player_rig();
    const models::Pose rest = models::rest_pose(*rig.model);
    {  // Limbs clear of the trunk stay as they are.
        models::Pose pose = rest;
        const LimbDepths d = limb_depths(pose);
        EXPECT_LE(std::max({d.right_arm, d.left_arm, d.right_leg, d.left_leg}), 0.002f);
        clear_limbs(pose, false);
        EXPECT_TRUE(same_pose(pose, rest));
    }
    const struct {
        const char* what;
        size_t bone;
        glm::vec3 rotation;
        float LimbDepths::*depth;
    } cases[] = {
        {"the right arm across the chest", rig.right_arm, {0.9f, 0.0f, -1.2f}, &LimbDepths::right_arm},
        {"the left arm across the chest", rig.left_arm, {0.9f, 0.0f, 1.2f}, &LimbDepths::left_arm},
        {"the right knee up through the chest", rig.right_leg, {2.6f, 0.0f, 0.0f}, &LimbDepths::right_leg},
        {"the left knee up through the chest", rig.left_leg, {2.6f, 0.0f, 0.0f}, &LimbDepths::left_leg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        models::Pose pose = rest;
        pose.bones[c.bone].rotation = c.rotation;
        const float before = limb_depths(pose).*c.depth;
        ASSERT_GT(before, 0.002f);
        models::Pose exempt = pose;
        clear_limbs(pose, false);
        EXPECT_LE(limb_depths(pose).*c.depth, 0.002f);
        // With the arms kept for a gun only the legs are cleared.
        clear_limbs(exempt, true);
        const bool arm = c.depth == &LimbDepths::right_arm || c.depth == &LimbDepths::left_arm;
        if (arm) {
            EXPECT_EQ(limb_depths(exempt).*c.depth, before);
        } else {
            EXPECT_LE(limb_depths(exempt).*c.depth, 0.002f);
        }
    }
}

}  // namespace
}  // namespace mf::game
