#include "game/creatures/creature_life.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/creatures/creature.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"

namespace mf::game {
namespace {

// Bones: 0 head, 1 and 2 eyes, 3 and 4 pupils, 5 and 6 ears, 7 tail, 8 body.
RigLife full_life() {
    RigLife l;
    l.head_bone = 0;
    l.eye_bones = {1, 2};
    l.pupil_bones = {3, 4};
    l.ear_bones = {5, 6};
    l.tail_root = 7;
    l.body_bone = 8;
    l.pupil_travel = {0.05f, 0.03f};
    return l;
}

models::Pose rest(size_t n = 9) {
    models::Pose p;
    p.bones.resize(n);
    return p;
}

Creature creature_at(glm::vec3 at, uint64_t id = 42) {
    Creature c = new_creature(id, *builtin_kind_of_key("zombie"), at, 0.0f);
    c.state = kIdle;
    return c;
}

float head_turn(const models::Pose& p) {
    return 2.0f * std::atan2(p.bones[0].aim.y, p.bones[0].aim.w);
}

bool unchanged(const models::Pose& a, const models::Pose& b) {
    for (size_t i = 0; i < a.bones.size(); ++i) {
        const auto& x = a.bones[i];
        const auto& y = b.bones[i];
        if (x.rotation != y.rotation || x.position != y.position || x.scale != y.scale || x.aim != y.aim)
            return false;
    }
    return true;
}

TEST(CreatureLife, BlinkShape) {
    for (const uint64_t id : {1ull, 42ull, 9000ull}) {
        for (const int64_t n : {0, 3, 11}) {
            const float s = 4.0f * float(n) + 0.2f + 3.4f * life_hash(id, uint64_t(n));
            const bool twice = life_hash(id ^ 0xB1, uint64_t(n)) < 0.2f;
            EXPECT_NEAR(blink_amount(id, s + 0.05f), 1.0f, 2e-3f);
            EXPECT_NEAR(blink_amount(id, s + 0.1f), 0.5f, 2e-3f);
            EXPECT_EQ(blink_amount(id, s + 0.2f), 0.0f);
            EXPECT_EQ(blink_amount(id, s + 0.26f + 0.05f) > 0.99f, twice);
            if (!twice) EXPECT_EQ(blink_amount(id, s + 0.5f), 0.0f);
            EXPECT_EQ(blink_amount(id, s - 0.01f), 0.0f);
        }
    }
}

TEST(CreatureLife, DyingOnlyShutsTheEyes) {
    Creature c = creature_at({0.0f, 0.0f, 0.0f});
    c.state = kDying;
    models::Pose p = rest();
    creature_life_pose(c, full_life(), p, {3.0f, {1.0f, 1.0f, -3.0f}});
    EXPECT_NEAR(p.bones[1].scale.y, 0.1f, 1e-6f);
    EXPECT_NEAR(p.bones[2].scale.y, 0.1f, 1e-6f);
    p.bones[1].scale.y = p.bones[2].scale.y = 1.0f;
    EXPECT_TRUE(unchanged(p, rest()));
}

// Life reaches 32 m; a rig with only a body bone never starts it.
TEST(CreatureLife, ReachAndStart) {
    const Creature c = creature_at({0.0f, 0.0f, 0.0f});
    const float t = 1.3f;  // the body breathes at any time
    models::Pose near = rest();
    creature_life_pose(c, full_life(), near, {t, {0.0f, 0.0f, -32.0f}});
    EXPECT_NE(near.bones[8].scale.x, 1.0f);
    models::Pose far = rest();
    creature_life_pose(c, full_life(), far, {t, {0.0f, 0.0f, -32.01f}});
    EXPECT_TRUE(unchanged(far, rest()));
    RigLife chest;
    chest.body_bone = 8;
    chest.pupil_bones = {3};
    models::Pose alone = rest();
    creature_life_pose(c, chest, alone, {t, {0.0f, 0.0f, -3.0f}});
    EXPECT_TRUE(unchanged(alone, rest()));
}

// An engaged creature stares: full weight to 16 m, half at 19 m, none from 22 m; a viewer right
// behind gets no head turn.
TEST(CreatureLife, EngagedAttentionByDistance) {
    Creature c = creature_at({0.0f, 0.0f, 0.0f});
    c.engaged = 1;
    const float head_y = 0.85f * species_of(c.kind).height * c.size;
    const float a = 0.5f;
    const std::pair<float, float> cases[] = {{10.0f, 1.0f}, {19.0f, 0.5f}, {22.0f, 0.0f}};
    for (const auto& [dist, w] : cases) {
        models::Pose p = rest();
        const glm::vec3 look{-dist * std::sin(a), head_y, -dist * std::cos(a)};
        creature_life_pose(c, full_life(), p, {5.0f, look});
        EXPECT_NEAR(head_turn(p), a * w, 1e-4f) << dist;
    }
    models::Pose behind = rest();
    creature_life_pose(c, full_life(), behind, {5.0f, {0.3f, head_y, 6.0f}});
    EXPECT_EQ(behind.bones[0].aim, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Fleeing, even engaged, it does not look.
    c.state = kFlee;
    models::Pose fleeing = rest();
    creature_life_pose(c, full_life(), fleeing, {5.0f, {-1.0f, head_y, -5.0f}});
    EXPECT_EQ(fleeing.bones[0].aim, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Ears flick once per 3.7 s window, even and odd ones mirrored; the tail wags only at rest.
TEST(CreatureLife, EarsAndTail) {
    const Creature c = creature_at({0.0f, 0.0f, 0.0f}, 7);
    const uint64_t j = 2;
    for (size_t i = 0; i < 2; ++i) {
        const float peak = 3.7f * float(j) + 3.2f * life_hash(c.id ^ i, j) + 0.12f;
        models::Pose p = rest();
        creature_life_pose(c, full_life(), p, {peak, {0.0f, 1.0f, -30.0f}});
        EXPECT_NEAR(p.bones[5 + i].rotation.z, i == 0 ? 0.32f : -0.32f, 1e-3f) << i;
    }
    Creature chasing = c;
    chasing.state = kChase;
    const float t = 0.75f;
    models::Pose idle = rest(), chase = rest();
    creature_life_pose(c, full_life(), idle, {t, {0.0f, 1.0f, -30.0f}});
    creature_life_pose(chasing, full_life(), chase, {t, {0.0f, 1.0f, -30.0f}});
    const float v = 6.28f * life_hash(c.id, 31);
    EXPECT_NEAR(idle.bones[7].rotation.y, 0.16f * std::sin(2.1f * t + v), 1e-5f);
    EXPECT_EQ(chase.bones[7].rotation.y, 0.0f);
    EXPECT_NEAR(chase.bones[8].scale.z, 1.0f + 0.012f * std::sin(1.6f * t + v), 1e-6f);
}

}  // namespace
}  // namespace mf::game
