#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "models/avatar/player_pose.h"
#include "models/posing.h"

namespace mf::models {
namespace {

Pose base_pose() {
    PlayerMotion m;
    m.clock = 0.4f;
    return player_locomotion_pose(m);
}

Pose layered(const PostureState& s) {
    Pose p = base_pose();
    posture_layers(s, p);
    return p;
}

bool same(const Pose& a, const Pose& b) {
    for (size_t i = 0; i < a.bones.size(); ++i)
        if (a.bones[i].rotation != b.bones[i].rotation || a.bones[i].position != b.bones[i].position)
            return false;
    return true;
}

TEST(Posture, SwimmingNeedsWeightAndNoClimb) {
    PostureState s;
    s.swim_weight = 0.01f;
    EXPECT_TRUE(same(layered(s), base_pose()));
    s.swim_weight = 0.02f;
    EXPECT_FALSE(same(layered(s), base_pose()));
    // A climb of a kind without a clip still keeps the swimming out.
    s.swim_weight = 1.0f;
    s.climb_kind = 1;
    EXPECT_TRUE(same(layered(s), base_pose()));
}

// At full weight the swimming clip turns the body about a point 0.86 above the feet: that point
// stays where it was (lifted by the clip's own small rise); the effort scales root and head.
TEST(Posture, SwimmingTurnsAboutTheHipsAndScalesByEffort) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const Clip& clip = clip_named(m, "player_swim");
    for (float effort : {0.0f, 0.4f, 1.0f}) {
        PostureState s;
        s.swim_weight = 1.0f;
        s.swim_phase = 0.3f;
        s.swim_effort = effort;
        const Pose p = layered(s);
        const Pose c = sample_clip(m, clip, 0.3f * clip.length);
        const float k = 0.25f + 0.75f * effort;
        for (size_t b : {rig.root, rig.head})
            EXPECT_NEAR(glm::length(p.bones[b].rotation - k * c.bones[b].rotation), 0.0f, 1e-6f) << effort;
        EXPECT_EQ(p.bones[rig.left_leg].rotation, c.bones[rig.left_leg].rotation);
        const glm::vec3 hip =
            euler_rotation(p.bones[rig.root].rotation) * glm::vec3(0, 0.86f, 0) + p.bones[rig.root].position;
        const float y0 = std::min(c.bones[rig.root].position.y, 0.08f);
        EXPECT_NEAR(glm::length(hip - glm::vec3(0, 0.86f + y0, 0)), 0.0f, 1e-5f) << effort;
    }
}

// The crawl stroke at full weight: the arms by the table, the roll, the breath at 0.62.
TEST(Posture, CrawlStrokeTable) {
    const PlayerRig& rig = player_rig();
    const struct {
        float phase, right_arm, right_forearm, left_forearm, breath;
    } rows[] = {
        {-0.25f, base::kPi - base::kTwoPi * 0.75f, 1.35f, 0.25f, 0.37382812f},
        {0.125f, base::kPi - base::kTwoPi * 0.125f, 0.25f * std::sin(base::kTwoPi * 0.125f),
         1.35f * std::sin(base::kTwoPi * 0.125f), 0.0f},
        {0.62f, base::kPi - base::kTwoPi * 0.62f, 1.35f * std::sin(base::kTwoPi * 0.12f),
         0.25f * std::sin(base::kTwoPi * 0.12f), 1.1f},
        {0.70f, base::kPi - base::kTwoPi * 0.70f, 1.35f * std::sin(base::kTwoPi * 0.2f),
         0.25f * std::sin(base::kTwoPi * 0.2f), 1.1f * 0.75f},
        {0.80f, base::kPi - base::kTwoPi * 0.80f, 1.35f * std::sin(base::kTwoPi * 0.3f),
         0.25f * std::sin(base::kTwoPi * 0.3f), 0.0f},
    };
    for (const auto& r : rows) {
        PostureState s;
        s.swim_weight = 1.0f;
        s.swim_effort = 1.0f;
        s.stroke_weight = 1.0f;
        s.stroke_phase = r.phase;
        const Pose p = layered(s);
        s.stroke_weight = 0.0f;
        const Pose plain = layered(s);
        EXPECT_NEAR(p.bones[rig.right_arm].rotation.x, r.right_arm, 1e-5f) << r.phase;
        EXPECT_NEAR(p.bones[rig.right_forearm].rotation.x, r.right_forearm, 1e-5f) << r.phase;
        EXPECT_NEAR(p.bones[rig.left_forearm].rotation.x, r.left_forearm, 1e-5f) << r.phase;
        // The stroke turns the arms about x alone.
        for (size_t b : {rig.right_arm, rig.right_forearm, rig.left_arm, rig.left_forearm}) {
            EXPECT_NEAR(p.bones[b].rotation.y, 0.0f, 1e-6f) << r.phase << " " << b;
            EXPECT_NEAR(p.bones[b].rotation.z, 0.0f, 1e-6f) << r.phase << " " << b;
        }
        EXPECT_NEAR(p.bones[rig.head].rotation.y - plain.bones[rig.head].rotation.y, r.breath, 1e-5f)
            << r.phase;
        EXPECT_NEAR(p.bones[rig.root].rotation.z - plain.bones[rig.root].rotation.z,
                    0.38f * std::sin(base::kTwoPi * r.phase - 0.6f), 1e-5f)
            << r.phase;
    }
}

TEST(Posture, GlidingRaisesTheArmBySpeed) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const Pose c = sample_clip(m, clip_named(m, "player_elytra"), 1.3f);
    const struct {
        float speed, arm, k;
    } rows[] = {{7.0f, 2.95f, 1.0f},
                {9.0f, 2.95f, 1.0f},
                {2.0f, 1.77f, 0.55f + 0.45f * 2.0f / 7.0f},
                {5.6f, 2.36f, 0.91f}};
    for (const auto& r : rows) {
        PostureState s;
        s.glide_weight = 1.0f;
        s.clock = 1.3f;
        s.speed = r.speed;
        const Pose p = layered(s);
        EXPECT_NEAR(p.bones[rig.right_arm].rotation.x, r.arm, 1e-5f) << r.speed;
        EXPECT_NEAR(p.bones[rig.right_arm].rotation.z, -0.06f, 1e-6f);
        EXPECT_EQ(p.bones[rig.right_forearm].rotation, glm::vec3(0.0f));
        EXPECT_NEAR(glm::length(p.bones[rig.root].rotation - r.k * c.bones[rig.root].rotation), 0.0f, 1e-5f)
            << r.speed;
        // The glider turns about a point 0.9 above the feet, which stays put.
        const glm::vec3 hip =
            euler_rotation(p.bones[rig.root].rotation) * glm::vec3(0, 0.9f, 0) + p.bones[rig.root].position;
        const float y0 = std::min(c.bones[rig.root].position.y, 0.08f);
        EXPECT_NEAR(glm::length(hip - glm::vec3(0, 0.9f + y0, 0)), 0.0f, 1e-5f) << r.speed;
    }
}

// The climb's weight: a tall climb is whole after a sixth of 0.49 s and fades to 0.4 at its end;
// a short one peaks at 0.55; kinds other than 0 play no clip.
TEST(Posture, ClimbWeightOverTime) {
    const PlayerRig& rig = player_rig();
    const Model& m = *rig.model;
    const Clip& clip = clip_named(m, "climb");
    const Pose base = base_pose();
    const struct {
        float rise, time, weight;
    } rows[] = {
        {2.0f, 0.49f / 6.0f, 1.0f}, {2.0f, 0.49f * 0.5f, 1.0f}, {2.0f, 0.49f * 0.9f, 0.7f},
        {2.0f, 1.0f, 0.4f},         {1.0f, 0.12f, 0.55f},       {1.0f, 0.02f, 0.275f},
    };
    for (const auto& r : rows) {
        PostureState s;
        s.climb_kind = 0;
        s.climb_from = 64.0f;
        s.climb_to = 64.0f + r.rise;
        s.climb_time = r.time;
        const Pose p = layered(s);
        const float u = std::min(r.time / (r.rise > 1.5f ? 0.49f : 0.24f), 1.0f);
        const Pose c = sample_clip(m, clip, u * clip.length);
        const size_t b = rig.right_leg;
        const glm::vec3 want =
            base.bones[b].rotation + r.weight * (c.bones[b].rotation - base.bones[b].rotation);
        EXPECT_NEAR(glm::length(p.bones[b].rotation - want), 0.0f, 1e-4f) << r.rise << " " << r.time;
    }
    PostureState other;
    other.climb_kind = 2;
    other.climb_to = 2.0f;
    other.climb_time = 0.2f;
    EXPECT_TRUE(same(layered(other), base));
}

// The body frame stands upright on land and lies forward in the water, carrying the torso.
TEST(Posture, BodyFrameFollowsTheLayers) {
    PlayerMotion motion;
    motion.clock = 0.4f;
    const glm::mat4 standing = body_frame(motion, {});
    EXPECT_GT(standing[1].y, 0.95f);
    PostureState swim;
    swim.swim_weight = 1.0f;
    swim.swim_effort = 1.0f;
    const glm::mat4 lying = body_frame(motion, swim);
    EXPECT_LT(std::abs(lying[1].y), 0.5f);
    EXPECT_LT(lying[1].z, -0.8f);  // the head end toward the facing (-z)
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(glm::length(glm::vec3(lying[c])), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace mf::models
