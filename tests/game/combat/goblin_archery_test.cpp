#include "game/creatures/living/goblin_archery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_keys.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game_test_world.h"
#include "models/posing.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

Creature archer_goblin(uint8_t state, float state_time, uint8_t state_arg = 0) {
    Creature c = new_creature(9, *builtin_kind_of_key("goblin"), {1.0f, 70.0f, 2.0f}, 0.4f);
    c.bow_out = 1;
    c.state = state;
    c.state_time = state_time;
    c.state_arg = state_arg;
    return c;
}

// The borrowed weight of a shot: how far the goblin's left arm has gone from its own pose toward
// the archer's at that moment.
float shot_weight(const Creature& c) {
    const GoblinArchery& a = goblin_archery();
    const CreatureRig& rig = rig_of_kind(c.kind);
    models::Pose own = rig_pose(c, rig);
    models::Pose pose = own;
    if (!goblin_bow_pose(c, pose)) return -1.0f;
    const size_t g = models::bone_index(*rig.model, "left_arm");
    const size_t r = models::bone_index(*a.archer_model, "left_arm");
    const models::Pose A =
        models::sample_clip(*a.archer_model, a.archer_model->clips[a.shot_clip], c.state_time);
    return (pose.bones[g].rotation.x - own.bones[g].rotation.x) /
           (A.bones[r].rotation.x - own.bones[g].rotation.x);
}

TEST(GoblinArchers, OnlyALivingGoblinWithItsBowOutBorrowsTheBow) {
    struct Case {
        const char* what;
        std::string_view key;
        uint8_t bow_out;
        uint16_t health;
    };
    for (const Case& k : {Case{"bow put away", "goblin", 0, 18}, Case{"dead", "goblin", 1, 0},
                          Case{"another kind", "skeleton_archer", 1, 34}}) {
        SCOPED_TRACE(k.what);
        Creature c = new_creature(3, *builtin_kind_of_key(k.key), {0.0f, 70.0f, 0.0f}, 0.0f);
        c.bow_out = k.bow_out;
        c.health = k.health;
        models::Pose pose = rig_pose(c, rig_of_kind(c.kind));
        const models::Pose before = pose;
        EXPECT_FALSE(goblin_bow_pose(c, pose));
        for (size_t j = 0; j < pose.bones.size(); ++j)
            EXPECT_EQ(pose.bones[j].rotation, before.bones[j].rotation);
        EXPECT_FALSE(goblin_arrow_origin(c));
    }
}

TEST(GoblinArchers, TheShotFadesInAndOut) {
    const float L = goblin_archery().shot_length;
    ASSERT_GT(L, 0.4f);
    struct Case {
        float t, weight;
    };
    for (const Case& k : {Case{0.0f, 0.0f}, Case{0.06f, 0.5f}, Case{0.12f, 1.0f}, Case{0.5f * L, 1.0f},
                          Case{L - 0.15f, 1.0f}, Case{L - 0.075f, 0.5f}, Case{L, 0.0f}}) {
        SCOPED_TRACE(k.t);
        EXPECT_NEAR(shot_weight(archer_goblin(kShoot, k.t)), k.weight, 2e-3f);
    }
}

TEST(GoblinArchers, HoldingMovesOnlyTheLeftArmAndTheCapeNeverFollows) {
    const GoblinArchery& a = goblin_archery();
    const models::Model& m = *rig_of_kind(*builtin_kind_of_key("goblin")).model;
    Creature c = archer_goblin(kChase, 0.0f);
    c.clip_time = 0.7f;
    models::Pose pose = rig_pose(c, rig_of_kind(c.kind));
    const models::Pose own = pose;
    ASSERT_TRUE(goblin_bow_pose(c, pose));
    const models::Pose A = models::sample_clip(*a.archer_model, a.archer_model->clips[a.hold_clip], 0.7f);
    const size_t left = models::bone_index(m, "left_arm"), right = models::bone_index(m, "right_arm");
    EXPECT_NEAR(glm::length(pose.bones[left].rotation -
                            A.bones[models::bone_index(*a.archer_model, "left_arm")].rotation),
                0.0f, 1e-5f);
    EXPECT_EQ(pose.bones[right].rotation, own.bones[right].rotation);
    EXPECT_FALSE(a.shot_mask.at(models::bone_index(m, "cape")));
    EXPECT_TRUE(a.shot_mask.at(right));
    // The left-hand grip mirrors the right one.
    const auto& R = m.bones[models::bone_index(m, "right_forearm")].pivot;
    const auto& I = m.bones[models::bone_index(m, "right_item")].pivot;
    EXPECT_FLOAT_EQ(a.grip_offset.x, -(I[0] - R[0]));
    EXPECT_FLOAT_EQ(a.grip_offset.y, I[1] - R[1]);
    EXPECT_FLOAT_EQ(a.grip_offset.z, I[2] - R[2]);
    // The archer's own grip: its left item's pivot from its left forearm's.
    const models::Model& archer = *a.archer_model;
    const auto& AI = archer.bones[models::bone_index(archer, "left_item")].pivot;
    const auto& AF = archer.bones[models::bone_index(archer, "left_forearm")].pivot;
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(a.archer_grip_offset[i], AI[size_t(i)] - AF[size_t(i)]) << i;
}

models::TileAnswer every_tile(uint32_t) {
    return {true, 7};
}

// Drawn with its bow out, a goblin shows the bow (with the arrow until it is loosed) in place of
// its own blade; the arrow's nock point is where its arrow leaves, in its left hand.
TEST(GoblinArchers, TheBowIsDrawnInTheLeftHandInPlaceOfTheBlade) {
    const GoblinArchery& a = goblin_archery();
    const models::Model& m = *rig_of_kind(*builtin_kind_of_key("goblin")).model;
    size_t own = 0, blade = 0;
    for (size_t j = 0; j < m.bones.size(); ++j) {
        own += m.bones[j].shape.has_value();
        blade += m.bones[j].shape && a.hand_item_mask[j];
    }
    ASSERT_GT(blade, 0u);
    struct Case {
        uint8_t state_arg;
        size_t bow_parts;
    };
    for (const Case& k : {Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE(int(k.state_arg));
        const Creature c = archer_goblin(kShoot, 0.5f, k.state_arg);
        std::vector<models::PosedPart> parts;
        draw_creature(c, parts, every_tile);
        EXPECT_EQ(parts.size(), own - blade + k.bow_parts);
        // The archer's bow, shrunk to the goblin's hand.
        {
            models::Pose drawn = rig_pose(c, rig_of_kind(c.kind));
            goblin_bow_pose(c, drawn);
            const auto bones = models::pose_world_matrices(m, drawn, creature_root_transform(c));
            EXPECT_NEAR(glm::length(glm::vec3(parts[own - blade].model[0])),
                        0.72f * glm::length(glm::vec3(bones[a.forearm_bone][0])), 1e-4f);
        }
        Creature put_away = c;
        put_away.bow_out = 0;
        std::vector<models::PosedPart> plain;
        draw_creature(put_away, plain, every_tile);
        EXPECT_EQ(plain.size(), own);
        const auto nock = goblin_arrow_origin(c);
        ASSERT_TRUE(nock);
        const CreatureRig& rig = rig_of_kind(c.kind);
        models::Pose pose = rig_pose(c, rig);
        goblin_bow_pose(c, pose);
        const glm::vec3 hand = creature_bone_position(rig, pose, c, a.forearm_bone);
        EXPECT_LT(glm::distance(*nock, hand), 0.6f * species_height(c.kind));
        EXPECT_GT(nock->y, c.position.y + 0.4f * species_height(c.kind));
    }
}

// A goblin in its shot looses one arrow at the archer's release time, from its bow.
TEST(GoblinArchers, TheArrowLeavesAtTheReleaseFromTheNock) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 1, kAreaY - 1, kAreaZ - 40, kAreaZ + 40,
                  world::Block::Stone);
    CreaturesState cs;
    Creature c =
        new_creature(11, *builtin_kind_of_key("goblin"), {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f}, 0.0f);
    c.bow_out = 1;
    c.engaged = 1;
    c.state = kShoot;
    c.state_time = 0.0f;
    StepInputs in;
    in.player = {kAreaX + 0.5f, float(kAreaY), kAreaZ - 12.5f};
    in.target = true;
    const float release = goblin_archery().release_time;
    std::optional<glm::vec3> nock_before;
    for (int i = 0; i < 120 && cs.arrows.empty(); ++i) {
        in.now = float(i) / 60.0f;
        nock_before = goblin_arrow_origin(c);
        CreatureEvents ev;
        walker_step(c, cs, w, in, ev);
        if (!cs.arrows.empty()) EXPECT_NEAR(c.state_time, release, 1.0f / 60.0f + 1e-4f);
    }
    ASSERT_EQ(cs.arrows.size(), 1u);
    EXPECT_FLOAT_EQ(cs.arrows[0].damage, 0.06f);
    ASSERT_TRUE(nock_before);
    EXPECT_LT(glm::distance(cs.arrows[0].position, *nock_before), 0.3f);
}

// The arrow leaves from the same point of the goblin whichever way it faces: turning it about
// its feet turns the nock with it, at the same height and the same distance.
TEST(GoblinArchers, TheNockTurnsWithTheGoblin) {
    Creature c = archer_goblin(kShoot, 0.5f);
    c.yaw = 0.0f;
    const auto straight = goblin_arrow_origin(c);
    ASSERT_TRUE(straight);
    const glm::vec3 r0 = *straight - c.position;
    for (const float yaw : {0.4f, 1.9f, -2.6f}) {
        SCOPED_TRACE(yaw);
        c.yaw = yaw;
        const auto turned = goblin_arrow_origin(c);
        ASSERT_TRUE(turned);
        const glm::vec3 r = *turned - c.position;
        // Facing (sin yaw, −cos yaw): a turn by yaw carries (x, z) to (x cos − z sin, x sin + z cos).
        EXPECT_NEAR(r.y, r0.y, 1e-4f);
        EXPECT_NEAR(r.x, r0.x * std::cos(yaw) - r0.z * std::sin(yaw), 1e-4f);
        EXPECT_NEAR(r.z, r0.x * std::sin(yaw) + r0.z * std::cos(yaw), 1e-4f);
    }
}

}  // namespace
}  // namespace mf::game
