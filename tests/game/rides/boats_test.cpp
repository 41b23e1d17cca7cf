// Rowboats: the hull box and probes, the boat's own step on the water, launching, boarding, rowing
// and punching it back into its item, and the rower's figure.
#include "game/ships/boats/boats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "chat_lines.h"
#include "game/items/pack.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/ships/boats/boat_motion.h"
#include "game/ships/boats/boat_tick.h"
#include "game/ships/draw/box_figures.h"
#include "game/ships/ships_state.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "models/posing.h"
#include "ship_hand.h"
#include "stage_run.h"
#include "world/stream/wave_settings.h"

namespace mf::game {
namespace boats_test {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

const SoundCue* cue(const Events& e, std::string_view name) {
    for (const SoundCue& c : e.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

// A still pool whose surface is kAreaY.
void pool(world::World& w, int32_t half = 30) {
    fill(w, kAreaX - half, kAreaX + half, kAreaY - 8, kAreaY - 1, kAreaZ - half, kAreaZ + half, Block::Water);
}

constexpr float kSurface = static_cast<float>(kAreaY);
constexpr float kRest = kSurface - 0.0715f;  // where a whole boat floats

Boat boat_at(glm::vec3 p, float yaw = 0.0f) {
    Boat b;
    b.position = p;
    b.yaw = yaw;
    return b;
}

glm::vec3 centre() {
    return {kAreaX + 0.5f, kRest, kAreaZ + 0.5f};
}

// ---- The hull box, its probes and its frame ----

TEST(BoatHull, RaysMeetTheTurnedBoxOnlyWhereItLies) {
    const Boat b = boat_at({0.0f, 0.0f, 0.0f}, base::kHalfPi);  // the bow toward +x
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        std::optional<float> distance;
    };
    const Case cases[] = {
        // Turned a quarter, the hull is 1.846 long along x and 0.806 wide along z.
        {"from ahead along x", {10.0f, 0.3f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 10.0f - 1.846f},
        {"from the side along z", {0.0f, 0.3f, 5.0f}, {0.0f, 0.0f, -1.0f}, 5.0f - 0.806f},
        {"past the beam", {0.0f, 0.3f, 5.0f}, {1.0f, 0.0f, 0.0f}, std::nullopt},
        {"above the box, level", {0.0f, 0.9f, 5.0f}, {0.0f, 0.0f, -1.0f}, std::nullopt},
        {"down onto the top", {1.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 3.0f - 0.728f},
        {"from inside", {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},
        {"pointing away", {10.0f, 0.3f, 0.0f}, {1.0f, 0.0f, 0.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = ray_hits_boat(b, c.origin, c.direction);
        ASSERT_EQ(t.has_value(), c.distance.has_value()) << c.what;
        if (t) EXPECT_NEAR(*t, *c.distance, 1e-4f) << c.what;
    }
}

TEST(BoatHull, SevenProbesFindABlockAtTheBowSidesAndStern) {
    world::World w = testing::make_test_world();
    const Boat b = boat_at(centre(), 0.0f);  // the bow toward −z
    EXPECT_FALSE(boat_hits_blocks(b, w, b.position));
    // One stone cell at each probe's place in turn; a cell between the probes is never met.
    const glm::vec3 probes[] = {{0.0f, 0.0f, 0.0f},         {0.0f, 0.0f, -1.6614f},
                                {0.0f, 0.0f, 1.6614f},      {0.6851f, 0.0f, -0.7384f},
                                {-0.6851f, 0.0f, -0.7384f}, {0.6851f, 0.0f, 0.923f},
                                {-0.6851f, 0.0f, 0.923f}};
    for (const glm::vec3 d : probes) {
        const glm::vec3 p = b.position + d + glm::vec3(0.0f, 0.12f, 0.0f);
        const world::BlockPos cell{static_cast<int32_t>(std::floor(p.x)),
                                   static_cast<int32_t>(std::floor(p.y)),
                                   static_cast<int32_t>(std::floor(p.z))};
        world::put_block(w, cell, Block::Stone, 0);
        EXPECT_TRUE(boat_hits_blocks(b, w, b.position)) << d.x << " " << d.z;
        world::put_block(w, cell, Block::Air, 0);
    }
    // A block higher than the probes' 0.12 does not count.
    const glm::vec3 high = b.position + glm::vec3(0.0f, 1.2f, 0.0f);
    world::put_block(w,
                     {static_cast<int32_t>(std::floor(high.x)), static_cast<int32_t>(std::floor(high.y)),
                      static_cast<int32_t>(std::floor(high.z))},
                     Block::Stone, 0);
    EXPECT_FALSE(boat_hits_blocks(b, w, b.position));
}

TEST(BoatHull, ModelFrameScalesHeelsIntoTheTurnAndTheOarsSweep) {
    Boat b = boat_at({5.0f, 1.0f, -2.0f}, 0.0f);
    const glm::mat4 m = boat_model_matrix(b);
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.3f, 1e-5f);
    EXPECT_NEAR(
        glm::distance(glm::vec3(m * glm::vec4(0.0f, 0.0f, -1.0f, 1.0f)), glm::vec3(5.0f, 1.0f, -3.3f)), 0.0f,
        1e-5f);
    // At 5 m/s and the full turn rate the hull rolls 0.06 rad about its length.
    b.speed = 5.0f;
    b.turn = 1.35f;
    const glm::vec3 up(boat_bob(b) * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::asin(-up.x), 0.06f, 1e-4f);
    // The seat follows the unscaled frame.
    EXPECT_NEAR(
        glm::distance(boat_seat_point(b), glm::vec3(boat_bob(b) * glm::vec4(0.0f, 0.38f, 0.12f, 1.0f))), 0.0f,
        1e-6f);
    // The grip runs 0.5 from its pivot; through the stroke it swings fore and aft.
    for (const float phase : {0.0f, 0.25f, 0.5f, 0.75f}) {
        for (const float side : {1.0f, -1.0f}) {
            const glm::vec3 g = oar_grip_point(side, phase);
            EXPECT_NEAR(glm::distance(g, glm::vec3(0.6f * side, 0.56f, -0.02f)), 0.5f, 1e-5f);
        }
    }
    EXPECT_GT(std::fabs(oar_grip_point(1.0f, 0.0f).z - oar_grip_point(1.0f, 0.5f).z), 0.1f);
    EXPECT_NEAR(oar_grip_point(1.0f, 0.3f).x, -oar_grip_point(-1.0f, 0.3f).x, 1e-6f) << "mirrored sides";
}

// ---- The boat's own step ----

TEST(BoatMotion, ALoneBoatFloatsAtItsDepthAndCoastsToAStop) {
    world::World w = testing::make_test_world();
    pool(w);
    Boat b = boat_at(centre());
    b.speed = 2.0f;
    for (int i = 0; i < 600; ++i)
        step_boat(b, w, 0.0f, 0.0f);
    EXPECT_NEAR(b.position.y, kRest, 1e-3f);
    EXPECT_NEAR(b.speed, 2.0f * std::pow(0.9941667f, 600.0f), 1e-3f);
    // A worn hull rides deeper: 0.117 (1 − health)² more.
    b.health = 0.5f;
    for (int i = 0; i < 600; ++i)
        step_boat(b, w, 0.0f, 0.0f);
    EXPECT_NEAR(b.position.y, kSurface - 0.0715f - 0.117f * 0.25f, 1e-3f);
}

TEST(BoatMotion, RowingAndTurningFollowTheirRates) {
    world::World w = testing::make_test_world();
    pool(w, 40);
    // Full rowing reaches 5 m/s, kept at 5 × 0.9941667 after each tick's drag; backing water 1.6.
    Boat b = boat_at(centre() + glm::vec3(0.0f, 0.0f, 30.0f));
    for (int i = 0; i < 300; ++i)
        step_boat(b, w, 0.0f, 1.0f);
    EXPECT_NEAR(b.speed, 5.0f * 0.9941667f, 1e-3f);
    Boat back = boat_at(centre());
    for (int i = 0; i < 300; ++i)
        step_boat(back, w, 0.0f, -1.0f);
    EXPECT_NEAR(back.speed, -1.6f * 0.9941667f, 1e-3f);
    // A boat at rest turns at 45 % of the rate it has at 5 m/s and more.
    Boat still = boat_at(centre()), fast = boat_at(centre());
    still.turn = fast.turn = 0.0f;
    fast.speed = 6.0f;  // still beyond 5 after the tick's drag
    step_boat(still, w, 1.0f, 0.0f);
    step_boat(fast, w, 1.0f, 0.0f);
    EXPECT_NEAR(still.turn / fast.turn, 0.45f, 1e-3f);
    EXPECT_NEAR(fast.turn, 1.35f * 0.0951625705f, 1e-5f);
}

TEST(BoatMotion, AWreckSinksOverFourAndAHalfSecondsAndIgnoresItsRower) {
    world::World w = testing::make_test_world();
    pool(w);
    Boat b = boat_at(centre());
    b.health = 0.0f;
    for (int i = 0; i < 600; ++i)
        step_boat(b, w, 1.0f, 1.0f);
    EXPECT_NEAR(b.position.y, kSurface - 1.5885f, 2e-3f);
    EXPECT_NEAR(b.speed, 0.0f, 1e-6f);
    EXPECT_NEAR(b.turn, 0.0f, 1e-6f);
    EXPECT_NEAR(b.sinking, 10.0f, 1e-3f);
}

TEST(BoatMotion, WhatAHullMeetsDecidesTheDamage) {
    struct Case {
        const char* what;
        Block wall;
        float speed;
        float health_after;
        bool crash;
    };
    const Case cases[] = {
        {"stone at speed smashes", Block::Stone, 4.8f, 0.0f, true},
        {"sand at speed costs its share", Block::Sand, 4.8f, -1.0f, false},
        {"planks are wood", Block::Planks, 4.8f, -1.0f, false},
        {"stone met below 4.5 is a knock", Block::Stone, 4.5f, -1.0f, false},
        {"2.2 costs nothing", Block::Stone, 2.2f, 1.0f, false},
    };
    for (const Case& c : cases) {
        world::World w = testing::make_test_world();
        pool(w);
        // A wall across the bow's way, met on the first tick's move.
        const int32_t z = kAreaZ - 2;
        fill(w, kAreaX - 3, kAreaX + 3, kAreaY - 8, kAreaY + 2, z, z, c.wall);
        Boat b = boat_at({kAreaX + 0.5f, kRest, kAreaZ - 1.0f + 1.6614f + 0.03f});
        b.speed = c.speed;
        const BoatStep step = step_boat(b, w, 0.0f, 0.0f);
        // The speed meets the wall after the tick's drag.
        const float met = c.speed * 0.9941667f;
        const float expected = c.health_after >= 0.0f ? c.health_after : 1.0f - (met - 2.2f) * 0.11f;
        EXPECT_NEAR(b.health, expected, 1e-4f) << c.what;
        EXPECT_NEAR(step.damage, 1.0f - expected, 1e-4f) << c.what;
        EXPECT_EQ(step.crash, c.crash) << c.what;
        EXPECT_EQ(step.wrecked, c.crash) << c.what;
        EXPECT_NEAR(b.speed, -0.2f * met, 1e-4f) << c.what << ": it bounces back";
        EXPECT_EQ(b.damage_flash, c.health_after == 1.0f ? 0.0f : 1.0f) << c.what;
    }
}

TEST(BoatMotion, RisingAgainstABankLandsOnItAndTiltStaysWithinBounds) {
    world::World w = testing::make_test_world();
    // A one-block bank whose top is the surface: the hull rising into it is set on top.
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, Block::Stone);
    Boat b = boat_at({kAreaX + 0.5f, kSurface - 0.5f, kAreaZ + 0.5f});
    b.rise = 3.0f;
    step_boat(b, w, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(b.position.y, kSurface);
    EXPECT_EQ(b.rise, 0.0f);
    // A rough sea tilts the hull, never beyond 0.45 rad.
    world::World sea = testing::make_test_world();
    pool(sea);
    world::set_world_waves(sea, 0.0f, 7.0f);
    Boat r = boat_at(centre());
    float most = 0.0f;
    for (int i = 0; i < 600; ++i) {
        world::set_world_waves(sea, static_cast<float>(i) / 60.0f, 7.0f);
        step_boat(r, sea, 0.0f, 0.0f);
        most = std::max({most, std::fabs(r.pitch), std::fabs(r.roll)});
    }
    EXPECT_LE(most, 0.45f);
}

// ---- Launching, picking, punching ----

ViewRay down_from(glm::vec3 eye) {
    return {eye, {0.0f, -1.0f, 0.0f}, eye};
}

TEST(BoatLaunching, TheSurfaceMustLieWithinReachAndTheBoatNeedsRoom) {
    KeysOnly keys;
    world::World w = testing::make_test_world();
    pool(w);
    const glm::vec3 above{kAreaX + 0.5f, 0.0f, kAreaZ + 0.5f};
    struct Case {
        float eye_distance;  // from the eye to the boat's place
        BoatLaunch outcome;
    };
    for (const Case c : {Case{6.3f, BoatLaunch::Launched}, Case{6.5f, BoatLaunch::NoWater}}) {
        ShipsState s;
        Events e;
        SplashState splash;
        const glm::vec3 eye = above + glm::vec3(0.0f, kRest + c.eye_distance, 0.0f);
        EXPECT_EQ(launch_boat(s, e, splash, down_from(eye), 0.0f, w), c.outcome) << c.eye_distance;
        if (c.outcome == BoatLaunch::Launched) {
            ASSERT_EQ(s.boats.size(), 1u);
            EXPECT_NEAR(s.boats[0].position.y, kRest, 1e-5f);
            EXPECT_EQ(s.boats[0].health, 1.0f);
            ASSERT_NE(cue(e, "boat_place"), nullptr);
            EXPECT_FLOAT_EQ(cue(e, "boat_place")->volume, 0.7f);
        } else {
            EXPECT_TRUE(s.boats.empty());
            EXPECT_TRUE(said(e, "chat.boat.launch_on_water"));
            EXPECT_NE(cue(e, "ui_error"), nullptr);
        }
    }
    // A solid block before the water stops the march.
    {
        ShipsState s;
        Events e;
        SplashState splash;
        world::put_block(w, {kAreaX, kAreaY + 1, kAreaZ}, Block::Stone, 0);
        EXPECT_EQ(launch_boat(s, e, splash, down_from(above + glm::vec3(0.0f, kAreaY + 3.0f, 0.0f)), 0.0f, w),
                  BoatLaunch::NoWater);
        world::put_block(w, {kAreaX, kAreaY + 1, kAreaZ}, Block::Air, 0);
    }
    // Walls all round the hole the aim looks down: no room anywhere along the heading.
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY, kAreaZ - 6, kAreaZ + 6, Block::Stone);
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, Block::Air, 0);
    ShipsState s;
    Events e;
    SplashState splash;
    EXPECT_EQ(launch_boat(s, e, splash, down_from(above + glm::vec3(0.0f, kAreaY + 2.0f, 0.0f)), 0.0f, w),
              BoatLaunch::NoRoom);
    EXPECT_TRUE(said(e, "chat.boat.no_room"));
    EXPECT_TRUE(s.boats.empty());
}

TEST(BoatPunching, ThreePunchesTakeTheBoatAndItsHealthNamesTheItem) {
    struct Case {
        float health;
        bool dreamer;
        std::optional<Slot> drop;
    };
    const Case cases[] = {{1.0f, false, item::Rowboat},
                          {0.9995f, false, item::Rowboat},
                          {0.9985f, false, item::DamagedRowboat},
                          {0.0f, false, std::nullopt},
                          {1.0f, true, std::nullopt}};
    const glm::vec3 eye{0.0f, 3.0f, 3.0f};
    const ViewRay ray{eye, glm::normalize(glm::vec3(0.0f, -3.0f, -3.0f)), eye};
    for (const Case& c : cases) {
        ShipsState s;
        s.boats = {boat_at({0.0f, 0.0f, 0.0f}), boat_at({40.0f, 0.0f, 0.0f})};
        s.boats[0].health = c.health;
        Events e;
        for (int i = 0; i < 2; ++i) {
            const BoatPunch p = punch_boat(s, e, ray, std::nullopt, c.dreamer);
            EXPECT_TRUE(p.took);
            EXPECT_FALSE(p.drop);
        }
        EXPECT_EQ(s.boats[0].knocks, 2);
        EXPECT_FLOAT_EQ(s.boats[0].knock_timer, 2.0f);
        ASSERT_NE(cue(e, "mine_wood"), nullptr);
        EXPECT_FLOAT_EQ(cue(e, "mine_wood")->pitch, 1.05f);
        const BoatPunch third = punch_boat(s, e, ray, std::nullopt, c.dreamer);
        EXPECT_TRUE(third.took);
        EXPECT_EQ(third.drop, c.drop) << c.health;
        ASSERT_EQ(s.boats.size(), 1u);
        EXPECT_EQ(s.boats[0].position.x, 40.0f) << "the later boat moved up";
        EXPECT_NE(cue(e, "break_wood"), nullptr);
        EXPECT_NEAR(third.at.y, 0.4f, 1e-6f);
    }
    // Knocks fade after 2 s: two punches, a pause, then one more does not break the boat.
    world::World w = testing::make_test_world();
    ShipsState s;
    s.boats = {boat_at({0.0f, 0.0f, 0.0f})};
    Events e;
    punch_boat(s, e, ray, std::nullopt, false);
    punch_boat(s, e, ray, std::nullopt, false);
    s.boats[0].knock_timer = 0.01f;
    step_boat(s.boats[0], w, 0.0f, 0.0f);
    EXPECT_EQ(s.boats[0].knocks, 0);
    EXPECT_FALSE(punch_boat(s, e, ray, std::nullopt, false).drop);
    EXPECT_EQ(s.boats.size(), 1u);
}

TEST(BoatPunching, TheNearerThingAlongTheAimTakesTheBlow) {
    const glm::vec3 eye{0.0f, 0.3f, 4.0f};
    const ViewRay ray{eye, {0.0f, 0.0f, -1.0f}, eye};
    ShipsState s;
    // Two boats the ray meets at the same distance: the earlier in the list is picked.
    s.boats = {boat_at({0.3f, 0.0f, 0.0f}), boat_at({-0.3f, 0.0f, 0.0f})};
    auto pick = pick_boat_in_reach(s, ray);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->index, 0u);
    EXPECT_NEAR(pick->distance, 4.0f - 1.846f, 1e-5f);
    // The rowed boat is never picked; the other one is.
    s.riding_boat = 0;
    EXPECT_EQ(pick_boat_in_reach(s, ray)->index, 1u);
    s.riding_boat.reset();
    // Beyond 5.4 from the eye nothing is in reach: here the hull lies 5.454 ahead, at 5.354 it counts.
    const glm::vec3 back = eye + glm::vec3(0.0f, 0.0f, 3.3f);
    EXPECT_FALSE(pick_boat_in_reach(s, {back, {0.0f, 0.0f, -1.0f}, back}));
    const glm::vec3 nearer = eye + glm::vec3(0.0f, 0.0f, 3.2f);
    EXPECT_TRUE(pick_boat_in_reach(s, {nearer, {0.0f, 0.0f, -1.0f}, nearer}));
    // A block in front within reach takes the punch; one behind the boat does not.
    Events e;
    EXPECT_FALSE(punch_boat(s, e, ray, 1.0f, false).took);
    EXPECT_TRUE(punch_boat(s, e, ray, 3.0f, false).took);
}

TEST(BoatCollisions, CracksSplitsAndSmashesAreToldToTheRower) {
    KeysOnly keys;
    ShipsState s;
    s.boats = {boat_at({0.0f, 0.0f, 0.0f}), boat_at({9.0f, 0.0f, 0.0f})};
    s.riding_boat = 0;
    Events e;
    EffectsState fx;
    s.boats[0].health = 0.426f;
    hit_boat_hull(s, e, fx, 1.0f, 0, {0.1f, false, false});
    EXPECT_TRUE(said(e, "chat.boat.cracks"));
    EXPECT_EQ(fx.debris.size(), 5u);
    ASSERT_NE(cue(e, "mine_wood"), nullptr);
    EXPECT_FLOAT_EQ(cue(e, "mine_wood")->pitch, 0.85f);
    hit_boat_hull(s, e, fx, 1.0f, 0, {0.426f, true, false});
    EXPECT_TRUE(said(e, "chat.boat.splits"));
    EXPECT_EQ(fx.debris.size(), 17u);
    hit_boat_hull(s, e, fx, 1.0f, 0, {1.0f, true, true});
    EXPECT_TRUE(said(e, "chat.boat.smashes"));
    EXPECT_EQ(s.ships_broken, 0u);
    EXPECT_EQ(s.debris.pieces.size(), 9u);
    EXPECT_FLOAT_EQ(s.boats[0].sinking, 6.5f);
    EXPECT_NE(cue(e, "boat_impact"), nullptr);
    EXPECT_NE(cue(e, "boat_break"), nullptr);
    // Nobody in the other boat hears of its cracks.
    Events quiet;
    hit_boat_hull(s, quiet, fx, 1.0f, 1, {0.1f, false, false});
    EXPECT_TRUE(quiet.chat.empty());
    EXPECT_THROW(hit_boat_hull(s, quiet, fx, 1.0f, 2, {}), Panic);
}

TEST(BoatCollisions, CrackLineRoundsThePercentage) {
    set_translator([](std::string_view key) {
        return key == "chat.boat.cracks" ? std::string("cracks {pct}") : std::string(key);
    });
    ShipsState s;
    s.boats = {boat_at({0.0f, 0.0f, 0.0f})};
    s.riding_boat = 0;
    s.boats[0].health = 0.426f;
    Events e;
    boat_hull_line(s, e, 0, false);
    set_translator(nullptr);
    ASSERT_EQ(e.chat.size(), 1u);
    EXPECT_EQ(e.chat[0], "cracks 43");
}

// ---- In the game: launch, punch back, board, row, step out ----

struct PoolGame {
    world::World w = testing::make_test_world();
    Game g;
    PoolGame() {
        pool(w);
        // A stone pillar to stand on in the middle of the pool.
        fill(w, kAreaX - 1, kAreaX + 1, kAreaY - 8, kAreaY - 1, kAreaZ - 1, kAreaZ + 1, Block::Stone);
        g = new_game(w, false);
        g.creatures.hostiles.clear();
        g.creatures.creatures.clear();
        g.creatures.bestiary = 0;
        g.player.position = g.player.prev_position = {kAreaX + 0.5f, kSurface, kAreaZ + 0.5f};
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = -0.5f;
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, 0, 0);
        g.items.selected = 0;
    }
    void use() {
        FrameInput in;
        in.use_key = 1;
        game_tick(g, w, in);
    }
    void punch() {
        FrameInput in;
        in.attack_key = 1;
        in.mine_held = 1;
        game_tick(g, w, in);
        FrameInput idle;
        game_tick(g, w, idle);
    }
};

TEST(BoatPlay, ALaunchedRowboatComesBackAsItsItemAfterThreePunches) {
    KeysOnly keys;
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        PoolGame p;
        p.g.player.mode = mode;
        set_pack_slot(p.g.items, p.g.player.mode, 0, item::Rowboat, 1);
        p.use();
        ASSERT_EQ(p.g.ships.boats.size(), 1u);
        EXPECT_LT(p.g.ships.boats[0].position.z, kAreaZ - 1.0f) << "ahead, toward −z";
        const Slot held = held_item(p.g.items, p.g.player.mode);
        EXPECT_EQ(held == item::Rowboat, mode == GameMode::Dreamer) << "Dreamer keeps the item";
        p.g.hands.loose_blocks.clear();
        for (int i = 0; i < 3; ++i)
            p.punch();
        EXPECT_TRUE(p.g.ships.boats.empty());
        const bool dropped = std::any_of(p.g.hands.loose_blocks.begin(), p.g.hands.loose_blocks.end(),
                                         [](const auto& b) { return b.item == item::Rowboat; });
        EXPECT_EQ(dropped, mode == GameMode::Normal);
    }
}

TEST(BoatPlay, TheRowerBoardsRowsAheadAndStepsOut) {
    KeysOnly keys;
    PoolGame p;
    set_pack_slot(p.g.items, p.g.player.mode, 0, item::Rowboat, 1);
    p.use();
    ASSERT_EQ(p.g.ships.boats.size(), 1u);
    p.use();
    ASSERT_EQ(p.g.ships.riding_boat, std::optional<uint64_t>(0));
    EXPECT_TRUE(said(p.g.events, "chat.boat.aboard"));
    const glm::vec3 start = p.g.ships.boats[0].position;
    for (int i = 0; i < 180; ++i) {
        FrameInput in;
        in.move[1] = 1.0f;
        game_tick(p.g, p.w, in);
    }
    const Boat& b = p.g.ships.boats[0];
    EXPECT_LT(b.position.z, start.z - 3.0f) << "rowed toward the bow";
    EXPECT_GT(b.speed, 1.0f);
    EXPECT_GT(b.stroke_effort, 0.5f);
    EXPECT_NEAR(glm::distance(p.g.player.position, boat_seat_point(b)), 0.0f, 1e-4f);
    // D turns the bow to starboard, and the view turns with it.
    const float yaw = b.yaw, view = p.g.player.yaw;
    for (int i = 0; i < 60; ++i) {
        FrameInput in;
        in.move = {1.0f, 1.0f};
        game_tick(p.g, p.w, in);
    }
    EXPECT_GT(p.g.ships.boats[0].yaw, yaw);
    EXPECT_NEAR(p.g.player.yaw - view, p.g.ships.boats[0].yaw - yaw, 1e-4f);
    // The camera key still turns the view about while rowing.
    const uint8_t camera = p.g.player.camera_mode;
    FrameInput press;
    press.camera_key = 1;
    game_tick(p.g, p.w, press);
    EXPECT_NE(p.g.player.camera_mode, camera);
    EXPECT_TRUE(p.g.ships.riding_boat);
    FrameInput out;
    out.chute_key = 1;
    game_tick(p.g, p.w, out);
    EXPECT_FALSE(p.g.ships.riding_boat);
}

// The rower's stage ends the player's stages, so the rower's own hotbar pick, mouse look and Dreamer
// flight key are taken there, the look before the oars turn the view; the seat stops the walk.
TEST(BoatPlay, TheRowersStageTakesTheHotbarTheLookAndStopsTheWalk) {
    KeysOnly keys;
    PoolGame p;
    p.g.player.mode = GameMode::Dreamer;
    set_pack_slot(p.g.items, p.g.player.mode, 0, item::Rowboat, 1);
    p.use();
    p.use();
    ASSERT_EQ(p.g.ships.riding_boat, std::optional<uint64_t>(0));
    p.g.avatar.gait_weight = 0.6f;
    p.g.avatar.speed = 2.5f;
    const float view = p.g.player.yaw, pitch = p.g.player.pitch, boat = p.g.ships.boats[0].yaw;
    FrameInput in;
    in.select = {1, 4};
    in.look = {100.0f, 50.0f};
    in.fly_key = 1;
    EXPECT_EQ(testing::run_tick_stage(p.g, p.w, "helm_input", in), Flow::SkipToAim);
    EXPECT_EQ(p.g.items.selected, 4u);
    // 0.0026 a pixel, with whatever the boat turned on top.
    EXPECT_NEAR(p.g.player.yaw - view, 0.26f + (p.g.ships.boats[0].yaw - boat), 1e-4f);
    EXPECT_NEAR(p.g.player.pitch - pitch, -0.13f, 1e-5f);
    EXPECT_EQ(p.g.player.flying, 1);
    EXPECT_NE(cue(p.g.events, "flight_start"), nullptr);
    EXPECT_EQ(p.g.avatar.gait_weight, 0.0f);
    EXPECT_EQ(p.g.avatar.speed, 0.0f);
    // A look the shell applied already is not turned again.
    const float applied = p.g.player.yaw, boat_now = p.g.ships.boats[0].yaw, pitch_now = p.g.player.pitch;
    in.look_applied = 1;
    in.fly_key = 0;
    testing::run_tick_stage(p.g, p.w, "helm_input", in);
    EXPECT_NEAR(p.g.player.yaw, applied + (p.g.ships.boats[0].yaw - boat_now), 1e-4f);
    EXPECT_EQ(p.g.player.pitch, pitch_now);
}

TEST(BoatPlay, AHoledBoatIsRefusedAndASinkingOneCannotBeBoarded) {
    KeysOnly keys;
    PoolGame p;
    set_pack_slot(p.g.items, p.g.player.mode, 0, item::DamagedRowboat, 1);
    p.use();
    EXPECT_TRUE(said(p.g.events, "chat.boat.holed"));
    EXPECT_TRUE(p.g.ships.boats.empty());
    Events e;
    ShipsState s;
    s.boats = {boat_at(centre())};
    s.boats[0].health = 0.0f;
    board_boat(s, p.g.player, e, 0);
    EXPECT_FALSE(s.riding_boat);
    EXPECT_TRUE(said(e, "chat.boat.going_under"));
    // Rowing a boat gone under for more than 1.2 s puts the rower over the side.
    s.boats[0].health = 0.0f;
    s.boats[0].sinking = 1.3f;
    s.riding_boat = 0;
    EffectsState fx;
    EXPECT_EQ(row_boat(s, p.g.player, e, fx, 0.0f, {}, p.w), RowOutcome::Sank);
    EXPECT_TRUE(said(e, "chat.boat.sinks"));
    EXPECT_FALSE(s.riding_boat);
}

// Boarding needs a living player on foot, in no boat, at no helm, in no seat and at no craft's
// controls; each of these alone turns the use away, and the boat stays unboarded.
TEST(BoatPlay, ABoatIsBoardedOnlyByALivingPlayerOnFoot) {
    KeysOnly keys;
    PoolGame p;
    set_pack_slot(p.g.items, p.g.player.mode, 0, item::Rowboat, 1);
    p.use();
    ASSERT_EQ(p.g.ships.boats.size(), 1u);
    struct Case {
        const char* what;
        void (*set)(Game&);
    };
    const Case cases[] = {
        {"no health left", [](Game& g) { g.player.health = 0.0f; }},
        {"already in a boat", [](Game& g) { g.ships.riding_boat = 0; }},
        {"at a ship's helm", [](Game& g) { g.ships.at_helm = 1; }},
        {"in a vehicle's seat",
         [](Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
         }},
        {"at a craft's controls", [](Game& g) { g.spacecraft.craft_piloted = 0u; }},
    };
    for (const Case& c : cases) {
        Game g = p.g;
        g.events.chat.clear();
        c.set(g);
        EXPECT_FALSE(
            use_boat(g.ships, g.player, g.events, g.effects.splash, testing::ship_hand_of(g, p.w), p.w)
                .handled)
            << c.what;
        EXPECT_FALSE(said(g.events, "chat.boat.aboard")) << c.what;
    }
    Game g = p.g;
    EXPECT_TRUE(
        use_boat(g.ships, g.player, g.events, g.effects.splash, testing::ship_hand_of(g, p.w), p.w).handled)
        << "on foot and well";
    EXPECT_EQ(g.ships.riding_boat, std::optional<uint64_t>(0));
}

TEST(BoatPlay, FarBoatsWaitAndSunkBoatsLeaveTheListWithTheRowerFollowing) {
    world::World w = testing::make_test_world();
    pool(w);
    ShipsState s;
    s.boats = {boat_at(centre() + glm::vec3(0.0f, 0.0f, 200.0f)), boat_at(centre()), boat_at(centre())};
    s.boats[0].speed = 1.0f;
    s.boats[1].health = 0.0f;
    s.boats[1].sinking = 5.49f;
    s.riding_boat = 2;
    Player player;
    player.position = centre();
    Events e;
    EffectsState fx;
    advance_free_boats(s, e, fx, 0.0f, player, w);
    ASSERT_EQ(s.boats.size(), 2u);
    EXPECT_EQ(s.boats[0].speed, 1.0f) << "beyond 96 a boat waits";
    EXPECT_EQ(s.riding_boat, std::optional<uint64_t>(1));
}

// ---- People of boxes and the rower ----

TEST(BoxFigures, PaletteSeatedAndWalkingLimbs) {
    std::vector<models::PosedPart> parts;
    draw_box_figure(7, {0.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), true, 0.0f, parts);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(glm::vec3(parts[0].tint), glm::vec3(0.25f, 0.45f, 0.2f));
    // The thighs lie along X, at the hip's height.
    EXPECT_FLOAT_EQ(parts[2].model[0].x, 0.5f);
    EXPECT_FLOAT_EQ(parts[2].model[3].y, 0.05f);
    for (const float phase : {0.0f, 0.5f}) {
        parts.clear();
        draw_box_figure(0, {0.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), false, phase, parts);
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_NEAR(parts[2].model[3].x, 0.0f, 1e-6f) << "legs hang straight at phase " << phase;
        EXPECT_NEAR(parts[2].model[3].y, -0.42f, 1e-6f);
    }
    // At a quarter cycle the left leg (side −1) and the right arm turn by −0.6 rad.
    parts.clear();
    draw_box_figure(0, {0.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), false, 0.25f, parts);
    const auto turn = [&](size_t i) { return std::atan2(parts[i].model[1].x, parts[i].model[1].y); };
    EXPECT_NEAR(turn(2), 0.6f, 1e-5f);   // leg −1: Y′ = cos θ Y − sin θ X, θ = −0.6
    EXPECT_NEAR(turn(3), -0.6f, 1e-5f);  // arm −1
    EXPECT_NEAR(turn(4), -0.6f, 1e-5f);  // leg +1
    EXPECT_NEAR(turn(5), 0.6f, 1e-5f);   // arm +1
    // On foot there is no ride pose.
    EXPECT_FALSE(player_ride_pose(true, *mf::models::player_rig().model, {}, glm::mat4(1.0f), 1.0f));
}

}  // namespace boats_test
}  // namespace mf::game
