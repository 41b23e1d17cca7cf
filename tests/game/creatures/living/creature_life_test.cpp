#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_life.h"
#include "game/creatures/living/rig.h"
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

// A creature chasing, shooting or threatening stares as if engaged: full weight to 16 m, half at
// 19 m, none from 22 m; one that only glances (neither engaged nor in those states) never turns
// its head from 12 m out.
TEST(CreatureLife, StaringStatesLookLikeEngagedOnes) {
    struct Case {
        uint8_t state;
        uint8_t engaged;
        float dist, weight;
    };
    const Case cases[] = {
        {kChase, 0, 10.0f, 1.0f},  {kChase, 0, 19.0f, 0.5f}, {kChase, 0, 22.0f, 0.0f},
        {kShoot, 0, 10.0f, 1.0f},  {kShoot, 0, 19.0f, 0.5f}, {kThreat, 0, 10.0f, 1.0f},
        {kThreat, 0, 19.0f, 0.5f}, {kIdle, 0, 12.0f, 0.0f},  {kIdle, 0, 19.0f, 0.0f},
        {kWalk, 0, 19.0f, 0.0f},   {kWalk, 1, 19.0f, 0.5f},
    };
    const float a = 0.5f;
    for (const Case& k : cases) {
        Creature c = creature_at({0.0f, 0.0f, 0.0f});
        c.state = k.state;
        c.engaged = k.engaged;
        const float head_y = 0.85f * species_of(c.kind).height * c.size;
        SCOPED_TRACE(::testing::Message()
                     << "state " << int(k.state) << " engaged " << int(k.engaged) << " at " << k.dist);
        for (const float t : {0.4f, 2.9f, 5.0f, 7.7f}) {
            models::Pose p = rest();
            creature_life_pose(c, full_life(), p,
                               {t, {-k.dist * std::sin(a), head_y, -k.dist * std::cos(a)}});
            EXPECT_NEAR(head_turn(p), a * k.weight, 1e-4f) << t;
        }
    }
}

// The head turns by Ry(hy) ⊗ Rx(hp) on top of its clip's orientation: hy the look's yaw clamped
// to ±0.87, hp its pitch clamped to ±0.44, both times the weight (1 for an engaged creature near
// by); a viewer level with the head turns it about the vertical alone.
TEST(CreatureLife, HeadTurnsAboutTheVerticalThenTheSideways) {
    Creature c = creature_at({0.0f, 0.0f, 0.0f});
    c.engaged = 1;
    const float head_y = 0.85f * species_of(c.kind).height * c.size;
    struct Case {
        float yaw, rise;  // the viewer's bearing and height over the head, 6 m out
        float hy, hp;
    };
    const float up = std::atan2(2.0f, 6.0f);
    const Case cases[] = {
        {0.5f, 0.0f, 0.5f, 0.0f},    {-0.5f, 0.0f, -0.5f, 0.0f}, {1.4f, 0.0f, 0.87f, 0.0f},
        {-1.4f, 0.0f, -0.87f, 0.0f}, {0.3f, 2.0f, 0.3f, up},     {0.3f, 6.0f, 0.3f, 0.44f},
        {0.3f, -6.0f, 0.3f, -0.44f},
    };
    const glm::quat clip_aim = glm::angleAxis(0.2f, glm::vec3(0.0f, 0.0f, 1.0f));
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.yaw << " " << k.rise);
        models::Pose p = rest();
        p.bones[0].aim = clip_aim;
        creature_life_pose(c, full_life(), p,
                           {5.0f, {-6.0f * std::sin(k.yaw), head_y + k.rise, -6.0f * std::cos(k.yaw)}});
        const glm::quat want = glm::angleAxis(k.hy, glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::angleAxis(k.hp, glm::vec3(1.0f, 0.0f, 0.0f)) * clip_aim;
        EXPECT_NEAR(p.bones[0].aim.w, want.w, 1e-4f);
        EXPECT_NEAR(p.bones[0].aim.x, want.x, 1e-4f);
        EXPECT_NEAR(p.bones[0].aim.y, want.y, 1e-4f);
        EXPECT_NEAR(p.bones[0].aim.z, want.z, 1e-4f);
    }
}

// The pupils cover what the head does not turn: for an engaged creature near by they move by
// ((a − hy) · −1.6, (b − hp) · 1.6), each within ±1, times the pupil travel (0.05, 0.03); a look the
// head covers leaves them centred.
TEST(CreatureLife, PupilsTakeTheLookBeyondTheHeadsReach) {
    Creature c = creature_at({0.0f, 0.0f, 0.0f});
    c.engaged = 1;
    const float head_y = 0.85f * species_of(c.kind).height * c.size;
    struct Case {
        float yaw, pitch;  // of the viewer, 6 m out horizontally
        float x, y;        // the pupils' offsets
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, 0.0f},
        {1.2f, 0.0f, -0.528f * 0.05f, 0.0f},  // 0.33 past the head's 0.87
        {-1.2f, 0.0f, 0.528f * 0.05f, 0.0f},
        {2.0f, 0.0f, -0.05f, 0.0f},          // 1.13 past it: −1.808, held at −1
        {0.3f, 0.6f, 0.0f, 0.256f * 0.03f},  // 0.16 over the head's 0.44
        {0.3f, -0.9f, 0.0f, -0.736f * 0.03f},
        {0.3f, -1.1f, 0.0f, -0.03f},  // −1.056, held at −1
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.yaw << " " << k.pitch);
        models::Pose p = rest();
        const glm::vec3 look{-6.0f * std::sin(k.yaw), head_y + 6.0f * std::tan(k.pitch),
                             -6.0f * std::cos(k.yaw)};
        creature_life_pose(c, full_life(), p, {5.0f, look});
        for (const size_t pupil : {3, 4}) {
            EXPECT_NEAR(p.bones[pupil].position.x, k.x, 1e-5f);
            EXPECT_NEAR(p.bones[pupil].position.y, k.y, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace mf::game
