#include "game/spacecraft/layout/rocket_pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/game.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/play/rocket_look.h"
#include "game_test_world.h"
#include "stage_run.h"

namespace mf::game {
namespace {

saved::Vessel vessel_at(glm::vec3 position, float yaw = 0.0f, glm::vec2 tilt = {}) {
    saved::Vessel v;
    v.position = position;
    v.yaw = yaw;
    v.tilt = tilt;
    return v;
}

TEST(RocketFrame, LocalAndWorldPointsTurnByYawThenLean) {
    // No turn: local = world − position; a lean below 0.00001 is none.
    for (const glm::vec2 tilt : {glm::vec2(0.0f), glm::vec2(0.000005f, 0.000005f)}) {
        const saved::Vessel v = vessel_at({10, 64, -3}, 0.0f, tilt);
        const glm::vec3 l = rocket_world_to_local(v, {12, 70, -1});
        EXPECT_EQ(l, glm::vec3(2, 6, 2));
    }
    struct Case {
        float yaw;
        glm::vec2 tilt;
        glm::vec3 local, world;  // the world point less the position
    };
    const Case cases[] = {
        {base::kHalfPi, {}, {0, 0, -1}, {1, 0, 0}},  // yaw turns the front (−z) toward +x
        {0.0f, {0.3f, 0.0f}, {0, 22, 0}, {22.0f * std::sin(0.3f), 22.0f * std::cos(0.3f), 0}},
        {0.0f, {0.0f, -0.4f}, {0, 10, 0}, {0, 10.0f * std::cos(0.4f), -10.0f * std::sin(0.4f)}},
        // The yaw turns first: a front turned to +x then leaned toward +x goes down.
        {base::kHalfPi, {0.5f, 0.0f}, {0, 0, -1}, {std::cos(0.5f), -std::sin(0.5f), 0}},
    };
    for (const Case& c : cases) {
        const saved::Vessel v = vessel_at({5, 60, 7}, c.yaw, c.tilt);
        const glm::vec3 w = rocket_local_to_world(v, c.local);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w[k] - v.position[k], c.world[k], 1e-5f) << c.yaw << " axis " << k;
        const glm::vec3 back = rocket_world_to_local(v, w);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], c.local[k], 1e-5f);
        const glm::vec3 drawn(rocket_frame(v) * glm::vec4(c.local, 1.0f));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(drawn[k], w[k], 1e-4f) << "drawn where it is picked";
    }
}

TEST(RocketRay, OnlySolidBoxesWithinReachStopTheRay) {
    const auto box = [](glm::vec3 lo, glm::vec3 hi, uint8_t solid) {
        return RocketPart{0, 0, glm::vec4(1.0f), lo, hi, solid};
    };
    RocketLayout m;
    m.parts = {box({-1, 0, -1}, {1, 2, 1}, 1), box({-1, 0, -6}, {1, 2, -4}, 0),
               box({-1, 0, 8}, {1, 2, 10}, 1)};
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        float reach;
        std::optional<float> t;
    };
    const Case cases[] = {
        {"from outside", {0, 1, -3}, {0, 0, 1}, 10.0f, 2.0f},
        {"from inside", {0.5f, 1, 0}, {0, 0, 1}, 10.0f, 0.0f},
        {"a box that is not solid", {0, 1, -8}, {0, 0, 1}, 3.0f, std::nullopt},
        {"through it to the solid one", {0, 1, -8}, {0, 0, 1}, 10.0f, 7.0f},
        {"beyond the reach", {0, 1, 4}, {0, 0, 1}, 3.9f, std::nullopt},
        {"the reach's end", {0, 1, 4}, {0, 0, 1}, 4.0f, 4.0f},
        {"the direction's length is the unit", {0, 1, -3}, {0, 0, 2}, 10.0f, 1.0f},
        // Along a face, 0 × infinity gives NaN on x and the other slab is taken: a graze misses.
        {"along a face", {1, 1, -3}, {0, 0, 1}, 10.0f, std::nullopt},
        {"missing beside", {0, 3, -3}, {0, 0, 1}, 10.0f, std::nullopt},
        {"pointing away", {0, 1, -3}, {0, 0, -1}, 10.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = ray_hits_rocket_solids(m, c.origin, c.direction, c.reach);
        ASSERT_EQ(t.has_value(), c.t.has_value()) << c.what;
        if (t) EXPECT_NEAR(*t, *c.t, 1e-6f) << c.what;
    }
}

class RocketPickTest : public ::testing::Test {
protected:
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, testing::kAreaX - 2, testing::kAreaX + 2, testing::kAreaZ - 2,
                                      testing::kAreaZ + 2);
    glm::vec3 eye() const { return view_bob_offset(g.player); }
};

TEST_F(RocketPickTest, ThePlayerPointsAtTheNearerRocketWithinReach) {
    EXPECT_FALSE(pick_rocket(g.spacecraft, view_ray(g.player, w)).has_value()) << "no rockets";
    g.player.camera_mode = 2;  // the ray from the eye along the view
    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
    const glm::vec3 e = eye();
    // The hull's outer face is 5.625 out: one whose wall is 3 ahead of the eye, one 1 farther (the
    // ray passes 1 beside the fin on the axis).
    const float wall = 5.625f;
    const glm::vec3 foot = e + glm::vec3(1.0f, -10.0f, -3.0f - wall);
    g.spacecraft.rockets = {vessel_at(foot + glm::vec3(0, 0, -1)), vessel_at(foot)};
    auto pick = pick_rocket(g.spacecraft, view_ray(g.player, w));
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->index, 1u);
    EXPECT_NEAR(pick->point.z, wall, 1e-4f) << "on the near wall, in the vessel's frame";
    EXPECT_NEAR(pick->point.y, 10.0f, 1e-4f);
    // Two at the same distance: the earlier in the list.
    g.spacecraft.rockets = {vessel_at(foot), vessel_at(foot)};
    EXPECT_EQ(pick_rocket(g.spacecraft, view_ray(g.player, w))->index, 0u);
    // A wall 6 ahead is beyond the 5.9 reach from the eye.
    g.spacecraft.rockets = {vessel_at(foot + glm::vec3(0, 0, -3.05f))};
    EXPECT_FALSE(pick_rocket(g.spacecraft, view_ray(g.player, w)).has_value());
    // Standing inside the hull: met at once, the point is the eye in the vessel's frame.
    g.spacecraft.rockets = {vessel_at(e + glm::vec3(0.0f, -10.0f, 0.0f))};
    pick = pick_rocket(g.spacecraft, view_ray(g.player, w));
    ASSERT_TRUE(pick.has_value());
    EXPECT_NEAR(glm::length(pick->point - glm::vec3(0, 10, 0)), 0.0f, 1e-4f);
}

TEST_F(RocketPickTest, TheCabinHoldsThePlayerStrictlyInsideItsFloor) {
    EXPECT_FALSE(player_in_rocket_cabin(g.spacecraft, g.player)) << "no rockets";
    const std::array<float, 4> cabin = load_rocket_vessel().cabins.at(0);
    const float edge = std::max(cabin[1], load_rocket_vessel().cabins.at(1)[1]);  // the plan's widest x
    const glm::vec3 feet = g.player.position;
    struct Case {
        const char* what;
        glm::vec3 foot;  // the vessel's foot, from the player's feet
        bool aboard;
    };
    const Case cases[] = {
        {"in the cabin", {-0.5f * (cabin[0] + cabin[1]), -20.0f, -0.5f * (cabin[2] + cabin[3])}, true},
        {"on the cabin's edge", {-edge, -20.0f, 0.0f}, false},
        {"eye below the cabin", {0.0f, -6.0f, 0.0f}, false},
        {"eye just above its bottom", {0.0f, -6.5f, 0.0f}, true},
        {"feet 1.2 below the foot", {0.0f, 1.2f, 0.0f}, false},
        {"beyond 60", {0.0f, -61.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        g.spacecraft.rockets = {vessel_at(feet + c.foot)};
        EXPECT_EQ(player_in_rocket_cabin(g.spacecraft, g.player), c.aboard) << c.what;
        EXPECT_EQ(rocket_cabin_of(g.spacecraft, g.player).has_value(), c.aboard) << c.what;
    }
    // Only the first vessel around the feet decides, even when a later one holds the player.
    g.spacecraft.rockets = {vessel_at(feet + glm::vec3(0, -6, 0)), vessel_at(feet + glm::vec3(0, -20, 0))};
    EXPECT_FALSE(player_in_rocket_cabin(g.spacecraft, g.player));
    g.spacecraft.rockets = {vessel_at(feet + glm::vec3(40, -20, 0)), vessel_at(feet + glm::vec3(0, -20, 0))};
    EXPECT_EQ(rocket_cabin_of(g.spacecraft, g.player), 1u) << "the first one is too far from its axis";
    // Flying is never aboard; holding a helm always is.
    g.player.flying = 1;
    EXPECT_FALSE(player_in_rocket_cabin(g.spacecraft, g.player));
    g.spacecraft.rocket = 0;
    EXPECT_TRUE(player_in_rocket_cabin(g.spacecraft, g.player));
    g.spacecraft.rockets.clear();
    EXPECT_TRUE(player_in_rocket_cabin(g.spacecraft, g.player));
}

// The tick's last stage keeps the cabin the player ends the tick in, for the next tick's vacuum.
TEST_F(RocketPickTest, TheTicksLastStageKeepsTheCabinThePlayerStandsIn) {
    const std::array<float, 4> cabin = load_rocket_vessel().cabins.at(0);
    const glm::vec3 in_cabin{-0.5f * (cabin[0] + cabin[1]), -20.0f, -0.5f * (cabin[2] + cabin[3])};
    g.spacecraft.rockets = {vessel_at(g.player.position + glm::vec3(40, -20, 0)),
                            vessel_at(g.player.position + in_cabin)};
    g.spacecraft.rocket_cabin.reset();
    testing::run_tick_stage(g, w, "update_aim");
    EXPECT_EQ(g.spacecraft.rocket_cabin, 1u);
    g.spacecraft.rockets[1] = vessel_at(g.player.position + glm::vec3(0.0f, -61.0f, 0.0f));
    testing::run_tick_stage(g, w, "update_aim");
    EXPECT_FALSE(g.spacecraft.rocket_cabin);
}

}  // namespace
}  // namespace mf::game
