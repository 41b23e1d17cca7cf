// The player's facing at the start, the water weight on every path that places the body, the
// respawn's grace time and the direction of a fall, from the rules they follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/travel/placement.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/spawn_heading.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using testing::respawn_game;

float angle_gap(float a, float b) {
    return std::abs(std::remainder(a - b, base::kTwoPi));
}

// The new player looks along the spawn heading: with yaw 0 facing -z, the view's horizontal
// direction is (sin yaw, -cos yaw).
TEST(NewGameFacing, TheViewLooksAlongTheSpawnHeading) {
    int turned = 0;
    for (const auto kind : {world::WorldKind::Islands, world::WorldKind::Biomes}) {
        for (uint64_t seed = 0xFACE01; seed < 0xFACE04; ++seed) {
            world::World w = world::World::create(seed, world::ForestGenerator::Models, kind, 1, 1);
            const auto [dx, dz] = world::spawn_heading(seed, w.spawn_point()[0], w.spawn_point()[2]);
            const Game g = new_game(w, false);
            const float len = std::hypot(dx, dz);
            ASSERT_GT(len, 0.0f);
            EXPECT_NEAR(std::sin(g.player.yaw), dx / len, 1e-4f) << seed;
            EXPECT_NEAR(-std::cos(g.player.yaw), dz / len, 1e-4f) << seed;
            EXPECT_EQ(g.player.body_yaw, g.player.yaw);
            if (std::abs(dz / len) > 0.1f) ++turned;
        }
    }
    EXPECT_GE(turned, 2) << "headings with a z part tell the two signs apart";
}

// A pool of `depth` water blocks on a stone floor at the test area.
void pool(world::World& w, int32_t depth) {
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY + 6, kAreaZ - 4, kAreaZ + 4, world::Block::Air);
    if (depth > 0)
        fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY + depth - 1, kAreaZ - 4, kAreaZ + 4,
             world::Block::Water);
}

// Every way the body is put somewhere weighs the water at the feet as depth / 1.43, at most 1.
TEST(PlayerWater, SubmersionWeightIsTheDepthOver1_43OnEveryPlacement) {
    const glm::vec3 at{kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    int partial = 0;
    for (const int32_t depth : {1, 2}) {
        world::World w = make_test_world(7301 + static_cast<uint64_t>(depth));
        pool(w, depth);
        state_of(w).spawn_point = {at.x, at.y, at.z};
        Game created = new_game(w, false);
        Game respawned = new_game(w, false);
        respawned.player.health = 0.0f;
        respawn_game(respawned, w);
        Game placed = new_game(w, false);
        testing::place_game(placed, w, at + glm::vec3(0.0f, 0.4f, 0.0f), 0.0f, 0.0f);
        for (const Game* g : {&created, &respawned, &placed}) {
            ASSERT_TRUE(g->avatar.water.in_water) << depth;
            const float sub = g->avatar.water.submersion;
            EXPECT_GT(sub, 0.0f) << depth;
            EXPECT_NEAR(g->avatar.water.submersion_weight, std::min(sub / 1.43f, 1.0f), 1e-6f) << depth;
            if (sub < 1.43f) ++partial;
        }
    }
    EXPECT_GE(partial, 3) << "depths below 1.43 show the divisor";
}

// After a respawn the player cannot be hurt for 1.5 s of ticks.
TEST(PlayerRespawn, HurtIsBlockedForOneAndAHalfSeconds) {
    world::World w = make_test_world(7311);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    g.player.health = 0.0f;
    respawn_game(g, w);
    ASSERT_EQ(g.player.health, 1.0f);
    FrameInput still;
    still.look_applied = 1;
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            FrameInput copy = still;
            game_tick(g, w, copy);
        }
    };
    ticks(84);  // 1.4 s
    hurt_player(g, 0.25f, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(g.player.health, 1.0f) << "hurt within 1.5 s of the respawn";
    ticks(12);  // 1.6 s
    hurt_player(g, 0.25f, {1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(g.player.health, 0.75f, 1e-6f) << "not hurt after the grace time";
}

// The respawn asked from the fallen body ends the tick, so the aim it leaves is the one drawn next:
// it rests on what the player looks at from the spawn (here the floor under the feet), not on the
// target of before.
TEST(PlayerRespawn, TheAimRestsOnWhatThePlayerLooksAtFromTheSpawn) {
    world::World w = make_test_world(7311);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    g.player.position = g.player.prev_position = {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f};
    g.player.pitch = -1.5f;
    g.aim.target_kind = 2;
    g.aim.state = 0;
    g.aim.cell = {kAreaX + 20, kAreaY + 29, kAreaZ};
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->time = kCollapseSeconds;
    FrameInput input;
    input.look_applied = 1;
    input.respawn_key = 1;
    ASSERT_EQ(testing::run_tick_stage(g, w, "fallen_player", input), Flow::End);
    ASSERT_EQ(g.player.health, 1.0f);
    EXPECT_EQ(g.aim.target_kind, 2);
    EXPECT_EQ(g.aim.cell, (std::array<int32_t, 3>{kAreaX, kAreaY - 1, kAreaZ}));
}

// A respawn after a drowning in flight stands the body up dry and whole: full health and stamina,
// 10 s of air, not flying, on the ground, out of the water with the eye dry, at eye height 1.61,
// with no cold and no frost left.
TEST(PlayerRespawn, TheBodyComesBackDryWholeAndStanding) {
    world::World w = make_test_world(7311);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    g.player.health = 0.0f;
    g.player.stamina = 0.2f;
    g.avatar.breath = 0.0f;
    g.player.flying = 1;
    g.player.grounded = 0;
    g.player.submerged = 1;
    g.player.head_under = 1;
    g.player.eye_height = 0.9f;
    g.avatar.chill = 0.8f;
    set_frost(g.avatar, 0.7f);
    respawn_game(g, w);
    EXPECT_EQ(g.player.health, 1.0f);
    EXPECT_EQ(g.player.stamina, 1.0f);
    EXPECT_EQ(g.avatar.breath, 10.0f);
    EXPECT_EQ(g.player.flying, 0);
    EXPECT_EQ(g.player.grounded, 1);
    EXPECT_EQ(g.player.submerged, 0);
    EXPECT_EQ(g.player.head_under, 0);
    EXPECT_FLOAT_EQ(g.player.eye_height, 1.61f);
    EXPECT_EQ(g.avatar.chill, 0.0f);
    EXPECT_EQ(g.avatar.frost, 0.0f);
    EXPECT_EQ(g.avatar.hurt_cooldown, 1.5f);
}

// The fall's side, whether it goes forward and its heading, from the blow's direction (x, z)
// and the body's yaw.
TEST(PlayerFallDirection, SideForwardAndHeadingFollowTheBlow) {
    world::World w = make_test_world(7321);
    struct Case {
        float body_yaw;
        float x, z;
        float side;
        bool forward;
        float heading;
    };
    const auto across = [](float along) { return std::sqrt(1.0f - along * along); };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f, false, 1.5f * base::kPi},
        {0.0f, 0.0f, 1.0f, 1.0f, false, 0.0f},
        {0.0f, 0.0f, -1.0f, 1.0f, true, 0.0f},
        {0.0f, -1.0f, 0.0f, -1.0f, false, base::kHalfPi},
        {base::kHalfPi, 1.0f, 0.0f, 1.0f, true, base::kHalfPi},
        {base::kHalfPi, 0.0f, 2.0f, 1.0f, false, 0.0f},
        {base::kHalfPi, 0.0f, -3.0f, -1.0f, false, base::kPi},
        {base::kPi, 3.0f, 4.0f, -1.0f, true, std::atan2(0.6f, -0.8f)},
        // Made unit, the blow must point more than 0.1 to the body's left to fell it leftward
        // and more than 0.15 along its facing to fell it forward (blows of length 2).
        {0.0f, -0.19f, -2.0f * across(0.095f), 1.0f, true, std::atan2(-0.095f, across(0.095f))},
        {0.0f, -0.21f, -2.0f * across(0.105f), -1.0f, true, std::atan2(-0.105f, across(0.105f))},
        {0.0f, 2.0f * across(0.14f), -0.28f, 1.0f, false, std::atan2(across(0.14f), 0.14f) + base::kPi},
        {0.0f, 2.0f * across(0.16f), -0.32f, 1.0f, true, std::atan2(across(0.16f), 0.16f)},
    };
    for (const Case& c : cases) {
        Game g = new_game(w, false);
        g.player.body_yaw = g.player.yaw = c.body_yaw;
        begin_player_fall(g, c.x, c.z);
        ASSERT_TRUE(g.avatar.fallen.has_value());
        const auto where = ::testing::Message() << "yaw " << c.body_yaw << " blow " << c.x << ", " << c.z;
        EXPECT_EQ(g.avatar.fallen->side, c.side) << where;
        EXPECT_EQ(g.avatar.fallen->forward, c.forward) << where;
        EXPECT_LT(angle_gap(g.avatar.fallen->heading, c.heading), 1e-4f)
            << where << " heading " << g.avatar.fallen->heading;
        EXPECT_EQ(g.avatar.fallen->start_heading, c.body_yaw) << where;
    }
}

// The fall keeps the body as it stood: each part's shape and its transform, placed at the feet
// and turned by the body's yaw.
TEST(PlayerFallPose, TheFallKeepsThePosedBody) {
    world::World w = make_test_world(7331);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    g.player.body_yaw = 0.7f;
    begin_player_fall(g, 1.0f, 0.0f);
    const auto& pose = g.avatar.fall_pose;
    ASSERT_GE(pose.size(), 8u) << "a whole body of parts";
    ASSERT_LE(pose.size(), kMaxFallJoints);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const FallJoint& j : pose) {
        EXPECT_NE(j.shape, 0);
        const glm::vec3 at{j.transform[12], j.transform[13], j.transform[14]};
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    // The parts stand over the feet, from the legs to the head.
    const glm::vec3 feet = g.player.position;
    EXPECT_LT(glm::length(glm::vec2(lo.x, lo.z) - glm::vec2(feet.x, feet.z)), 1.0f);
    EXPECT_LT(glm::length(glm::vec2(hi.x, hi.z) - glm::vec2(feet.x, feet.z)), 1.0f);
    EXPECT_GT(hi.y - lo.y, 0.8f);
    EXPECT_GT(lo.y, feet.y - 0.2f);
    // A turned body gives turned parts: the same figure at yaw 0 differs.
    Game straight = new_game(w, false);
    straight.player.body_yaw = 0.0f;
    begin_player_fall(straight, 1.0f, 0.0f);
    ASSERT_EQ(straight.avatar.fall_pose.size(), pose.size());
    EXPECT_NE(straight.avatar.fall_pose[0].transform, pose[0].transform);
}

// A player who falls while the quicksand holds them lies where the sand held them, and the
// sunk body records that place and the body's yaw, held and not yet swallowed.
TEST(PlayerFallPose, QuicksandFallLeavesTheBodyWhereTheSandHeldIt) {
    world::World w = make_test_world(7332);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    QuicksandCapture& q = g.avatar.quicksand;
    q.state = 0;
    q.anchor = {kAreaX + 0.25f, static_cast<float>(kAreaY), kAreaZ + 0.75f};
    q.surface = static_cast<float>(kAreaY) + 1.0f;
    q.depth = 1.7f;
    g.player.position = {kAreaX + 3.0f, static_cast<float>(kAreaY) + 2.0f, kAreaZ - 2.0f};
    g.player.velocity = {1.0f, -3.0f, 2.0f};
    g.player.body_yaw = 1.25f;
    begin_player_fall(g, 0.0f, 1.0f);
    const glm::vec3 held{kAreaX + 0.25f, static_cast<float>(kAreaY) + 1.0f - 1.7f, kAreaZ + 0.75f};
    EXPECT_EQ(g.player.position, held);
    EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
    EXPECT_EQ(g.avatar.quicksand.state, 2u);
    EXPECT_EQ(g.avatar.sunk_body.anchor, held);
    EXPECT_EQ(g.avatar.sunk_body.anchor_yaw, 1.25f);
    // Held, not yet swallowed: the sand takes the body later in the fall.
    EXPECT_EQ(g.avatar.sunk_body.state, 0);
    EXPECT_EQ(g.avatar.sunk_body.swallowed, 0);
    ASSERT_TRUE(g.avatar.fallen);
    EXPECT_EQ(g.avatar.fallen->style, FallStyle::Drowned);
    EXPECT_TRUE(g.avatar.fallen->swimming);
}

// The tick hands the player's coldness to the frame as the frost intensity; the respawn clears it.
TEST(PlayerRespawn, FrostFollowsTheColdAndTheRespawnClearsIt) {
    world::World w = make_test_world(7333);
    pool(w, 0);
    state_of(w).spawn_point = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    Game g = new_game(w, false);
    g.avatar.chill = 0.4f;
    FrameInput still;
    still.look_applied = 1;
    game_tick(g, w, still);
    EXPECT_GT(g.avatar.frost, 0.3f);
    EXPECT_NEAR(g.avatar.frost, g.avatar.chill, 1e-6f);
    g.player.health = 0.0f;
    respawn_game(g, w);
    EXPECT_EQ(g.avatar.chill, 0.0f);
    EXPECT_EQ(g.avatar.frost, 0.0f);
}

}  // namespace
}  // namespace mf::game
