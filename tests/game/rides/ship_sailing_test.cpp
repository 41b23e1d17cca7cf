// Ships on the water: the hull frame, the water queries they float on, the dynamics step in a
// still sea, the tick that carries the player, and launching, boarding and the helm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "base/num.h"
#include "chat_lines.h"
#include "game/actions/aim.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/avatar/avatar.h"
#include "game/avatar/motion/decks.h"
#include "game/avatar/motion/motion_state.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/player_pose.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/game_states.h"
#include "game/records/text.h"
#include "game/shell.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/aboard/ship_repair.h"
#include "game/ships/boats/boat_tick.h"
#include "game/ships/boats/boats.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/sailing/ship_tick.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "ship_hand.h"
#include "stage_run.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// Message keys come back as themselves.
// A still pool: Water from kAreaY − 8 up to kAreaY − 1 over a square, so the surface is kAreaY.
constexpr int32_t kPool = 40;
void pool(world::World& w, int32_t half = kPool) {
    fill(w, kAreaX - half, kAreaX + half, kAreaY - 8, kAreaY - 1, kAreaZ - half, kAreaZ + half, Block::Water);
}

glm::vec3 pool_centre() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

// ---- The hull frame ----

TEST(ShipFrame, LocalAndWorldPointsRoundTripAndTheBowLeadsAlongTheHeading) {
    Ship s = new_ship(saved::ShipKind::Sloop, {10.0f, 3.0f, -4.0f}, 0.0f);
    const float wl = hull_spec(s).waterline;
    const glm::vec3 ahead = ship_local_to_world(s, {0.0f, wl, -10.0f});
    EXPECT_NEAR(glm::distance(ahead, s.position + glm::vec3(0.0f, 0.0f, -10.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(ship_world_to_local(s, s.position), glm::vec3(0.0f, wl, 0.0f)), 0.0f, 1e-5f);
    s.yaw = base::kPi / 2.0f;
    const glm::vec3 bow = ship_local_to_world(s, {0.0f, wl, -10.0f}) - s.position;
    EXPECT_NEAR(bow.x, 10.0f, 1e-4f);
    EXPECT_NEAR(bow.z, 0.0f, 1e-4f);

    const float poses[][3] = {
        {0.0f, 0.0f, 0.0f}, {1.3f, 0.4f, -0.7f}, {6.2f, -1.2f, 1.3f}, {3.9f, 0.05f, 0.2f}};
    for (const auto& p : poses) {
        s.yaw = p[0];
        s.pitch = p[1];
        s.roll = p[2];
        for (const glm::vec3 q :
             {glm::vec3(0.0f), glm::vec3(3.0f, -2.0f, 7.5f), glm::vec3(-12.0f, 40.0f, 1.0f)}) {
            EXPECT_NEAR(glm::distance(ship_world_to_local(s, ship_local_to_world(s, q)), q), 0.0f, 1e-4f);
            const glm::vec3 m(ship_model_matrix(s) * glm::vec4(q, 1.0f));
            EXPECT_NEAR(glm::distance(m, ship_local_to_world(s, q)), 0.0f, 1e-4f) << "the matrix agrees";
        }
    }
}

TEST(ShipFrame, RemovingAShipKeepsTheAboardAndHelmIndicesOnTheirShips) {
    ShipsState s;
    for (int i = 0; i < 5; ++i)
        s.ships.push_back(new_ship(saved::ShipKind::Sloop, {float(i) * 50.0f, 3.0f, 0.0f}, 0.0f));
    s.helm = 4;
    s.aboard = 4;
    s.at_helm = 1;
    remove_ship(s, 2);
    EXPECT_EQ(s.helm, 3u);
    EXPECT_EQ(s.aboard, 3u);
    EXPECT_EQ(s.ships[3].position.x, 200.0f);
    remove_ship(s, 3);
    EXPECT_FALSE(s.helm);
    EXPECT_FALSE(s.aboard);
    EXPECT_EQ(s.at_helm, 0);
    std::optional<uint32_t> earlier = 1;
    forget_ship_index(earlier, 2);
    EXPECT_EQ(earlier, 1u);
}

// ---- Water ----

TEST(ShipWater, SurfacesColumnsLevelsAndLava) {
    world::World w = testing::make_test_world();
    const int32_t x = kAreaX, z = kAreaZ, y0 = kAreaY;
    // Thirty full cells: the surface is reported at the top of the 24th cell above the point's.
    fill(w, x, x, y0, y0 + 29, z, z, Block::Water);
    EXPECT_EQ(water_surface_above(w, {x + 0.5f, y0 + 0.5f, z + 0.5f}), float(y0 + 25));
    // Five cells: the top of the column.
    fill(w, x + 2, x + 2, y0, y0 + 4, z, z, Block::Water);
    EXPECT_EQ(water_surface_above(w, {x + 2.5f, y0 + 0.5f, z + 0.5f}), float(y0 + 5));
    EXPECT_EQ(water_surface_above(w, {x + 2.5f, y0 + 5.2f, z + 0.5f}), float(y0 + 5)) << "just above, in air";
    EXPECT_FALSE(water_surface_above(w, {x + 2.5f, y0 + 6.2f, z + 0.5f}));
    // A half-filled cell (level mark 4) holds 0.45 of its height.
    world::put_block(w, {x + 4, y0, z}, Block::Water, 244);
    EXPECT_NEAR(*water_surface_above(w, {x + 4.5f, y0 + 1.2f, z + 0.5f}), float(y0) + 0.45f, 1e-6f);
    EXPECT_NEAR(water_depth_factor(w, {x + 4, y0, z}), 0.45f, 1e-6f);
    EXPECT_TRUE(point_in_water(w, {x + 4.5f, y0 + 0.3f, z + 0.5f}).under);
    EXPECT_FALSE(point_in_water(w, {x + 4.5f, y0 + 0.6f, z + 0.5f}).under);
    // Lava has no water surface but a fill and a push.
    world::put_block(w, {x + 6, y0, z}, Block::Lava, 0);
    EXPECT_FALSE(water_surface_above(w, {x + 6.5f, y0 + 0.5f, z + 0.5f}));
    EXPECT_EQ(water_depth_factor(w, {x + 6, y0, z}), 1.0f);
    // Still, level water neither flows nor pushes.
    EXPECT_EQ(fluid_push_at(w, {x + 2.5f, y0 + 1.0f, z + 0.5f}), glm::vec2(0.0f));
    EXPECT_EQ(water_depth_factor(w, {x + 8, y0, z}), 0.0f);
}

// ---- Dynamics ----

TEST(ShipDynamics, ASloopSettlesAtItsWaterlineInAStillSea) {
    world::World w = testing::make_test_world();
    pool(w);
    // Dropped half a metre high and let go: it bobs and comes to rest on its waterline.
    Ship s = new_ship(saved::ShipKind::Sloop, pool_centre() + glm::vec3(0.0f, 0.5f, 0.0f), 0.3f);
    float lowest = 1e9f, highest = -1e9f;
    for (int t = 0; t < 60 * 40; ++t) {
        ship_dynamics(s, w);
        if (t > 60 * 30) {
            lowest = std::min(lowest, s.position.y);
            highest = std::max(highest, s.position.y);
        }
    }
    EXPECT_LT(std::fabs(s.position.y - float(kAreaY)), 0.35f);
    // The hull's mass is the water its samples displace up to the waterline: it floats right there.
    EXPECT_NEAR(s.position.y, float(kAreaY), 0.03f);
    EXPECT_LT(highest - lowest, 0.1f) << "at rest";
    EXPECT_LT(std::fabs(s.pitch), 0.05f);
    EXPECT_LT(std::fabs(s.roll), 0.05f);
    EXPECT_EQ(s.flood.size(), hull_spec(s).samples.size());
}

// The sloop under full sail, kept in the middle of the pool, for the wind at `angle` degrees.
float steady_speed(world::World& w, float angle_degrees) {
    const float wind_yaw = std::atan2(kWindX, -kWindZ);
    Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f);
    s.yaw = std::fmod(wind_yaw + angle_degrees * base::kPi / 180.0f + 2.0f * base::kTwoPi, base::kTwoPi);
    s.orders.notch = 3;
    for (int t = 0; t < 60 * 90; ++t) {
        ship_dynamics(s, w);
        s.position.x = pool_centre().x;
        s.position.z = pool_centre().z;
        s.spin.x = 0.0f;  // holds its course
    }
    const glm::vec2 fwd = ship_forward(s.yaw);
    return s.velocity.x * fwd.x + s.velocity.z * fwd.y;
}

TEST(ShipDynamics, FullSailReachesItsSpeedsAsternAndOnABeamReach) {
    world::World w = testing::make_test_world();
    pool(w);
    world::state_of(w).wave_strength = 8.0f;  // wind factor 1
    // The steady speed u solves T = b·u² + 0.02·u with T = 2.64 × the polar and b = 2.64 / 12²: about
    // √0.8 × 12 from astern and 12 on the beam, a little less for the 0.02·u of skin drag.
    const auto steady = [](float polar) {
        const float a = 2.2f * 12.0f / 10.0f, b = a / 144.0f;
        return (-0.02f + std::sqrt(0.0004f + 4.0f * b * a * polar)) / (2.0f * b);
    };
    EXPECT_NEAR(steady_speed(w, 0.0f), steady(0.8f), 0.05f) << "wind from astern";
    EXPECT_NEAR(steady(0.8f), 10.2f, 0.01f);
    EXPECT_NEAR(steady_speed(w, 80.0f), steady(1.0f), 0.05f) << "beam reach";
    EXPECT_NEAR(steady(1.0f), 11.47f, 0.01f);
    EXPECT_LT(steady_speed(w, 150.0f), 10.0f) << "close-hauled";
}

TEST(ShipDynamics, SailPolarAndTheSailsRunningDown) {
    struct Case {
        float angle, upwind, want;
    };
    const Case cases[] = {{0.0f, 0.75f, 0.8f},   {30.0f, 0.75f, 0.9f},   {90.0f, 0.4f, 1.0f},
                          {180.0f, 0.4f, 0.12f}, {180.0f, 0.75f, 0.12f}, {140.0f, 1.0f, 0.6f}};
    for (const Case& c : cases)
        EXPECT_NEAR(sail_polar(c.angle, c.upwind), c.want, 1e-5f) << c.angle << " " << c.upwind;
    EXPECT_NEAR(sail_polar(162.0f, 0.75f), 0.25f * (1.0f - 0.25f * 57.0f / 75.0f), 1e-5f);

    world::World w = testing::make_test_world();
    pool(w);
    Ship s = new_ship(saved::ShipKind::Cog, pool_centre(), 1.0f);
    s.orders.notch = 3;
    s.orders.rudder = 1.0f;
    for (int t = 0; t < 60; ++t)
        ship_dynamics(s, w);
    EXPECT_NEAR(s.sail, 0.3f, 0.01f) << "0.3 a second up";
    EXPECT_NEAR(s.rudder, 1.0f, 1e-6f) << "1.6 a second";
    s.state = 0.0f;  // burning: the sail and rudder run down and it stops steering
    for (int t = 0; t < 60; ++t)
        ship_dynamics(s, w);
    EXPECT_NEAR(s.sail, 0.3f - 0.22f, 0.01f);
    EXPECT_EQ(s.rudder, 0.0f);
    EXPECT_NEAR(std::get<float>(s.state), 1.0f, 1e-3f);
    // Astern backs the ship whatever the wind, with the sail furled.
    Ship b = new_ship(saved::ShipKind::Sloop, pool_centre(), 2.0f);
    b.orders.notch = -1;
    for (int t = 0; t < 120; ++t)
        ship_dynamics(b, w);
    const glm::vec2 fwd = ship_forward(b.yaw);
    EXPECT_LT(b.velocity.x * fwd.x + b.velocity.z * fwd.y, -0.5f);
    EXPECT_EQ(b.sail, 0.0f);
}

TEST(ShipDynamics, ANotANumberPlaceIsRestoredAndTheClampsHold) {
    world::World w = testing::make_test_world();
    pool(w);
    Ship s = new_ship(saved::ShipKind::Galleon, pool_centre(), 0.5f);
    const glm::vec3 before = s.position;
    s.velocity = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    ship_dynamics(s, w);
    EXPECT_EQ(s.position, before);
    EXPECT_EQ(s.velocity, glm::vec3(0.0f));
    EXPECT_EQ(s.spin, glm::vec3(0.0f));
    s.spin = {0.0f, 500.0f, -500.0f};
    ship_dynamics(s, w);
    EXPECT_EQ(s.pitch, 1.2f);
    EXPECT_EQ(s.roll, -1.3f);
    // Out of the water it falls freely and gets no push of the water.
    Ship high = new_ship(saved::ShipKind::Sloop, pool_centre() + glm::vec3(0.0f, 40.0f, 0.0f), 0.0f);
    high.velocity = {2.0f, 0.0f, 0.0f};
    ship_dynamics(high, w);
    EXPECT_NEAR(high.velocity.y, -9.81f / 60.0f, 1e-4f);
    EXPECT_EQ(high.velocity.x, 2.0f);
    // A wreck does not move.
    Ship wreck = new_ship(saved::ShipKind::Sloop, pool_centre() + glm::vec3(0.0f, 40.0f, 0.0f), 0.0f);
    wreck.state = saved::Wreck{};
    ship_dynamics(wreck, w);
    EXPECT_EQ(wreck.velocity, glm::vec3(0.0f));
}

TEST(ShipDynamics, TheRimStrikesStoneAndPloughsSand) {
    world::World w = testing::make_test_world();
    pool(w);
    for (const auto& [block, kind] :
         {std::pair{Block::Stone, ContactKind::Strike}, {Block::Sand, ContactKind::Plough}}) {
        world::World v = testing::make_test_world();
        pool(v);
        // A wall right ahead of the bow.
        fill(v, kAreaX - 10, kAreaX + 10, kAreaY - 8, kAreaY + 6, kAreaZ - 15, kAreaZ - 15, block);
        Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f);
        s.velocity = {0.0f, 0.0f, -4.0f};
        ContactKind met = ContactKind::None;
        for (int t = 0; t < 120 && met == ContactKind::None; ++t)
            met = ship_dynamics(s, v).contact;
        EXPECT_EQ(met, kind);
        if (kind == ContactKind::Strike) EXPECT_GT(s.velocity.z, 0.0f) << "thrown back";
        if (kind == ContactKind::Plough) EXPECT_LT(s.velocity.z, 0.0f) << "slides on, slowed";
    }
}

// ---- The tick ----

TEST(ShipTick, TheShipUnderfootCarriesThePlayerAcrossTheHeadingSeamAndFarShipsRest) {
    world::World w = testing::make_test_world();
    pool(w);
    ShipsState ships;
    Ship s = new_ship(saved::ShipKind::Sloop, pool_centre(), base::kTwoPi - 0.005f);
    s.spin.x = 0.6f;  // turning 0.01 a tick, across 2π
    s.velocity = {1.0f, 0.0f, 0.5f};
    ships.ships.push_back(s);
    Ship far = new_ship(saved::ShipKind::Cog, pool_centre() + glm::vec3(400.0f, 0.0f, 0.0f), 1.0f);
    far.velocity = {3.0f, 0.0f, 0.0f};
    ships.ships.push_back(far);
    ships.aboard = 0;
    Player p;
    p.position = ship_local_to_world(ships.ships[0], {1.0f, hull_spec(s).deck, 2.0f});
    p.yaw = 0.2f;
    p.body_yaw = 6.25f;
    Events events;
    EffectsState splash;
    ships.ship_zoom = 0.0f;
    const glm::vec3 local = ship_world_to_local(ships.ships[0], p.position);
    const Ship before = ships.ships[0];
    tick_ships(ships, p, events, splash, 0.0f, w);
    const float turned = std::remainder(ships.ships[0].yaw - before.yaw, base::kTwoPi);
    EXPECT_LT(std::fabs(turned), 0.02f);
    EXPECT_NEAR(std::remainder(p.yaw - 0.2f - turned, base::kTwoPi), 0.0f, 1e-5f);
    EXPECT_NEAR(std::remainder(p.body_yaw - 6.25f - turned, base::kTwoPi), 0.0f, 1e-5f);
    EXPECT_GE(p.body_yaw, 0.0f);
    EXPECT_LT(p.body_yaw, base::kTwoPi);
    EXPECT_NEAR(glm::distance(ship_world_to_local(ships.ships[0], p.position), local), 0.0f, 1e-3f);
    EXPECT_EQ(ships.ship_zoom, 1.0f);
    EXPECT_EQ(ships.ships[1].position, far.position) << "400 m away: not stepped";
    EXPECT_EQ(ships.ships[1].velocity, far.velocity);
    EXPECT_NE(std::find_if(events.sounds.begin(), events.sounds.end(),
                           [](const auto& c) { return c.name == "ship_creak"; }),
              events.sounds.end())
        << "the first creak comes on the first tick";
}

TEST(ShipTick, TheBellOfABiggerShipRingsEveryTwoAndAHalfMinutesAboard) {
    world::World w = testing::make_test_world();
    pool(w);
    for (const auto kind : {saved::ShipKind::Sloop, saved::ShipKind::Cog}) {
        ShipsState ships;
        ships.ships.push_back(new_ship(kind, pool_centre(), 0.0f));
        ships.aboard = 0;
        Player p;
        p.position = ship_local_to_world(ships.ships[0], {0.0f, hull_spec(ships.ships[0]).deck, 0.0f});
        Events events;
        EffectsState splash;
        std::vector<int> rung;
        for (int t = 0; t < 60 * 151; ++t) {
            events.sounds.clear();
            tick_ships(ships, p, events, splash, float(t) / 60.0f, w);
            for (const auto& c : events.sounds)
                if (c.name == "boat_bell") rung.push_back(t);
        }
        if (kind == saved::ShipKind::Sloop) {
            EXPECT_TRUE(rung.empty()) << "a sloop has no bell";
        } else {
            ASSERT_EQ(rung.size(), 2u);
            EXPECT_EQ(rung[0], 0);
            EXPECT_NEAR(rung[1], 150 * 60, 2);
        }
    }
}

TEST(ShipTick, AMooredShipNearbyRingsItsBellAboutOnceAMinute) {
    world::World w = testing::make_test_world();
    pool(w);
    // Ten minutes beside a moored cog (50 m), a moored cog out of earshot (95 m), a free one (30 m).
    struct Case {
        float off;
        bool moored;
        int least, most;
    };
    for (const Case c : {Case{50.0f, true, 3, 25}, Case{95.0f, true, 0, 0}, Case{30.0f, false, 0, 0}}) {
        ShipsState ships;
        ships.ships.push_back(new_ship(saved::ShipKind::Cog, pool_centre(), 0.0f));
        ships.ships[0].moored = c.moored;
        Player p;
        p.position = pool_centre() + glm::vec3(c.off, 2.0f, 0.0f);
        Events events;
        EffectsState splash;
        int rung = 0;
        for (int t = 0; t < 60 * 600; ++t) {
            events.sounds.clear();
            tick_ships(ships, p, events, splash, float(t) / 60.0f, w);
            for (const auto& cue : events.sounds) {
                if (cue.name != "boat_bell") continue;
                ++rung;
                EXPECT_FLOAT_EQ(cue.volume, 0.35f);
                EXPECT_FLOAT_EQ(cue.pitch, 0.95f);
            }
        }
        EXPECT_GE(rung, c.least) << c.off;
        EXPECT_LE(rung, c.most) << c.off;
    }
}

// ---- Launching, boarding, the helm ----

struct ShipPlay : ::testing::Test {
    KeysOnly keys;
    world::World world = testing::make_test_world();
    Game game = [this] {
        Game g = testing::player_on_floor(world, kAreaX - 3, kAreaX + 3, kAreaZ - 3, kAreaZ + 3);
        // Open water from the floor's edge to the south (−z is ahead at yaw 0).
        fill(world, kAreaX - 30, kAreaX + 30, kAreaY - 9, kAreaY, kAreaZ - 90, kAreaZ - 4, Block::Water);
        g.player.yaw = 0.0f;
        g.player.pitch = -0.3f;
        return g;
    }();
};

TEST_F(ShipPlay, ACogsLaddersHoldTheBodyNearThemAndASloopHasNone) {
    const glm::vec3 sea{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 40.0f};
    game.ships.ships.push_back(new_ship(saved::ShipKind::Cog, sea, 0.4f));
    game.ships.ships.push_back(new_ship(saved::ShipKind::Sloop, sea + glm::vec3(0, 0, -35), 0.0f));
    FrameInput in;
    game_tick(game, world, in);  // the ships publish their decks
    const Ship& cog = game.ships.ships[0];
    const HullSpec& h = hull_spec(cog);
    ASSERT_EQ(h.ladders.size(), 9u);
    const HullBox& b = h.ladders[0];
    // Feet placed in the hull's frame as the ships publish it (the deck frame sits at the waterline).
    ASSERT_GE(game.avatar.decks.size(), 2u);
    const MovingDeck& deck = game.avatar.decks[0];
    const glm::vec3 lift{0.0f, h.waterline, 0.0f};
    const glm::vec3 mid{0.5f * (b[0] + b[3]), 0.5f * (b[1] + b[4]), 0.5f * (b[2] + b[5])};
    // The body's box starts 0.5 above the feet and reaches ±0.278 around its axis.
    struct Case {
        glm::vec3 feet;  // in the hull's frame
        float height;
        bool holds;
    };
    const float w = 0.5f * (b[3] - b[0]);
    for (const Case c :
         {Case{mid - glm::vec3(0, 0.5f, 0), 1.78f, true}, Case{mid + glm::vec3(w + 0.27f, 0, 0), 1.78f, true},
          Case{mid + glm::vec3(w + 0.29f, 0, 0), 1.78f, false},
          Case{{mid.x, b[4] - 0.51f, mid.z}, 1.78f, true}, Case{{mid.x, b[4] - 0.49f, mid.z}, 1.78f, false},
          Case{{mid.x, b[1] - 1.3f, mid.z}, 1.25f, false}, Case{{mid.x, b[1] - 1.2f, mid.z}, 1.25f, true}})
        EXPECT_EQ(on_deck_ladder(game.avatar, deck_world(deck, c.feet - lift), c.height), c.holds)
            << c.feet.x << " " << c.feet.y << " " << c.height;
    const Ship& sloop = game.ships.ships[1];
    EXPECT_FALSE(
        on_deck_ladder(game.avatar, ship_local_to_world(sloop, {0, hull_spec(sloop).deck, 0}), 1.78f));
}

TEST_F(ShipPlay, TheCommandLaunchesASloopAfloatAheadAndTheHelmSailsIt) {
    game.avatar.use_gesture_time = 0.4f;  // a gesture under way starts again
    EXPECT_TRUE(ship_chat_command(game, world, 0));
    EXPECT_EQ(game.avatar.use_gesture, 1);
    EXPECT_EQ(game.avatar.use_gesture_time, 0.0f);
    ASSERT_EQ(game.ships.ships.size(), 1u);
    EXPECT_TRUE(said(game.events, "chat.ship.afloat"));
    Ship& ship = game.ships.ships[0];
    EXPECT_NEAR(ship.position.y, float(kAreaY + 1), 0.3f);
    EXPECT_LT(ship.position.z, float(kAreaZ) - 4.0f) << "ahead, on the water";
    EXPECT_NEAR(ship.yaw, 0.0f, 1e-4f);

    // Taking the helm from the deck: at the wheel, facing the heading.
    const HullSpec& h = hull_spec(ship);
    game.player.position = ship_local_to_world(ship, h.helm);
    ship_helm_notice(game.ships, game.player, game.events, 0);
    EXPECT_EQ(game.ships.helm, 0u);
    EXPECT_EQ(game.ships.aboard, 0u);
    EXPECT_TRUE(said(game.events, "chat.ship.helm_wheel"));
    EXPECT_EQ(game.player.pitch, -0.12f);

    // Forward taps step the notch: third, two thirds, full, and no further.
    FrameInput idle, forward;
    forward.move = {0.0f, 1.0f};
    const int8_t want[] = {1, 2, 3, 3};
    for (int8_t n : want) {
        testing::run_tick_stage(game, world, "helm_input", forward);
        testing::run_tick_stage(game, world, "helm_input", idle);
        EXPECT_EQ(ship.orders.notch, n);
    }
    // Holding back goes astern after one tap; letting go furls.
    FrameInput back;
    back.move = {0.0f, -1.0f};
    for (int t = 0; t < 200; ++t)
        testing::run_tick_stage(game, world, "helm_input", back);
    EXPECT_EQ(ship.orders.notch, -1);
    testing::run_tick_stage(game, world, "helm_input", idle);
    EXPECT_EQ(ship.orders.notch, 0);
    EXPECT_TRUE(said(game.events, "chat.ship.notch.furled"));
    // The anchor down holds against raising the sail.
    FrameInput thrust;
    thrust.thrust_key = 1;
    testing::run_tick_stage(game, world, "helm_input", thrust);
    testing::run_tick_stage(game, world, "helm_input", idle);
    EXPECT_TRUE(ship.orders.anchored);
    testing::run_tick_stage(game, world, "helm_input", forward);
    EXPECT_TRUE(said(game.events, "chat.ship.anchor_holds"));
    EXPECT_EQ(ship.orders.notch, 1);
    // The helmsman stands at the wheel: the walk stops.
    game.avatar.gait_weight = 0.5f;
    game.avatar.speed = 1.5f;
    EXPECT_EQ(testing::run_tick_stage(game, world, "helm_input", idle), Flow::SkipToAim);
    EXPECT_EQ(game.avatar.gait_weight, 0.0f);
    EXPECT_EQ(game.avatar.speed, 0.0f);

    // The helm camera: behind and above by the sloop's 36.06, looking ahead of the helm.
    const auto view = helm_view(game.ships, game.player, world);
    ASSERT_TRUE(view);
    const glm::vec3 anchor = ship.position + glm::vec3(0.0f, h.deck - h.waterline + 1.6f, 0.0f);
    EXPECT_LE(glm::distance(view->eye, anchor), 36.06f + 0.01f);
    EXPECT_NEAR(view->fov, 1.0821041f, 1e-6f);
    // No helm view for a helm not held, nor for a rower.
    game.ships.at_helm = 0;
    EXPECT_FALSE(helm_view(game.ships, game.player, world));
    game.ships.at_helm = 1;
    game.ships.riding_boat = 0;
    EXPECT_FALSE(helm_view(game.ships, game.player, world));
    game.ships.riding_boat.reset();

    // At the wheel the mouse wheel zooms the helm's camera, a step of 1.15.
    game.ships.ship_zoom = 1.0f;
    FrameInput wheel;
    wheel.select = {1, (game.items.selected + 1) % 9};
    testing::run_tick_stage(game, world, "helm_input", wheel);
    EXPECT_FLOAT_EQ(game.ships.ship_zoom, 1.15f);
    // Sprint lets go of the wheel (once the key held at taking the helm was released).
    FrameInput sprint;
    sprint.sprint_key = 1;
    EXPECT_EQ(testing::run_tick_stage(game, world, "helm_input", sprint), Flow::SkipToAim);
    EXPECT_FALSE(game.ships.helm);
    EXPECT_EQ(game.ships.at_helm, 0);
    EXPECT_EQ(testing::run_tick_stage(game, world, "helm_input", idle), Flow::Next);
    // Away from the wheel the mouse wheel leaves the helm's camera alone.
    testing::run_tick_stage(game, world, "helm_input", wheel);
    EXPECT_FLOAT_EQ(game.ships.ship_zoom, 1.15f);
}

TEST_F(ShipPlay, TheTickSailsTheShipFromItsHelmAndKeepsTheBerth) {
    ship_chat_command(game, world, 0);
    ASSERT_EQ(game.ships.ships.size(), 1u);
    ship_helm_notice(game.ships, game.player, game.events, 0);
    const glm::vec3 start = game.ships.ships[0].position;
    FrameInput forward;
    forward.move = {0.0f, 1.0f};
    game_tick(game, world, forward);
    EXPECT_EQ(game.ships.ships[0].orders.notch, 1);
    for (int t = 0; t < 60 * 8; ++t) {
        FrameInput idle;
        game_tick(game, world, idle);
    }
    const Ship& ship = game.ships.ships[0];
    EXPECT_NEAR(ship.sail, 1.0f / 3.0f, 1e-4f);
    EXPECT_GT(glm::distance(ship.position, start), 1.0f) << "under sail";
    // The helmsman rides at the helm, and a save keeps the berth there.
    EXPECT_NEAR(glm::distance(game.player.position, ship_local_to_world(ship, hull_spec(ship).helm)), 0.0f,
                0.05f);
    ASSERT_TRUE(game.ships.ship_berth);
    EXPECT_TRUE(game.ships.ship_berth->helm);
    EXPECT_EQ(game.ships.ship_berth->ship, 0u);
    EXPECT_EQ(game.ships.aboard, 0u);
    EXPECT_TRUE(ship_panel_model(game.ships).at_helm);
    // Letting go leaves the player aboard, off the helm.
    FrameInput sprint;
    sprint.sprint_key = 1;
    game_tick(game, world, sprint);
    FrameInput idle;
    game_tick(game, world, idle);
    EXPECT_FALSE(game.ships.helm);
    ASSERT_TRUE(game.ships.ship_berth);
    EXPECT_FALSE(game.ships.ship_berth->helm);
}

TEST_F(ShipPlay, NoRoomOnDryLandAndNoHelmOfABurningShip) {
    game.player.position.z += 2.0f;
    game.player.pitch = -1.4f;  // looking down at the floor
    fill(world, kAreaX - 30, kAreaX + 30, kAreaY - 9, kAreaY, kAreaZ - 90, kAreaZ - 4, Block::Stone);
    EXPECT_FALSE(ship_chat_command(game, world, 2));  // a galleon
    EXPECT_TRUE(game.ships.ships.empty());
    EXPECT_EQ(game.avatar.use_gesture, 0);  // nothing launched, no gesture
    EXPECT_TRUE(said(game.events, "chat.ship.no_room"));

    game.ships.ships.push_back(new_ship(saved::ShipKind::Sloop, pool_centre(), 0.0f));
    game.ships.ships[0].state = 3.0f;
    ship_helm_notice(game.ships, game.player, game.events, 0);
    EXPECT_TRUE(said(game.events, "chat.ship.burning_abandon"));
    EXPECT_FALSE(game.ships.helm);
}

TEST_F(ShipPlay, LaunchingFromTheHandUsesTheItemInNormalModeOnly) {
    for (const GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        game.player.mode = mode;
        game.ships.ships.clear();
        Stack& bar = pack_in_use(game.items, mode).bar[0];
        bar = {item::Sloop, 2};
        game.items.selected = 0;
        const HandUse use = use_held_item_on_ship(game.ships, game.player, game.events, game.effects.splash,
                                                  testing::ship_hand_of(game, world), world);
        ASSERT_TRUE(use.handled);
        EXPECT_TRUE(use.gesture);
        // The hands take one of the held items in the Normal mode only.
        EXPECT_EQ(use.spend_held, mode == GameMode::Normal);
        if (use.spend_held) take_one_held(pack_in_use(game.items, mode), game.items.selected);
        ASSERT_EQ(game.ships.ships.size(), 1u);
        EXPECT_EQ(bar.amount, mode == GameMode::Normal ? 1 : 2);
    }
}

// The decks the ships hand to the avatar are their hulls in the deck frame, whose origin sits on the
// waterline: every collider, ladder and footprint column lowered by the waterline, in hull order.
TEST_F(ShipPlay, EachShipsDeckIsItsHullLoweredToTheWaterline) {
    const glm::vec3 sea{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 40.0f};
    const saved::ShipKind kinds[] = {saved::ShipKind::Sloop, saved::ShipKind::Cog, saved::ShipKind::Galleon};
    for (const saved::ShipKind kind : kinds)
        game.ships.ships.push_back(new_ship(kind, sea, 0.0f));
    FrameInput in;
    game_tick(game, world, in);
    ASSERT_GE(game.avatar.decks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const HullSpec& h = hull_spec(game.ships.ships[i]);
        const MovingDeck& deck = game.avatar.decks[i];
        SCOPED_TRACE(h.id);
        const auto lowered = [&](const HullBox& b) {
            return std::pair{glm::vec3(b[0], b[1] - h.waterline, b[2]),
                             glm::vec3(b[3], b[4] - h.waterline, b[5])};
        };
        ASSERT_EQ(deck.boxes.size(), h.colliders.size());
        for (size_t k = 0; k < h.colliders.size(); ++k) {
            const auto [lo, hi] = lowered(h.colliders[k]);
            EXPECT_EQ(deck.boxes[k].min, lo) << "collider " << k;
            EXPECT_EQ(deck.boxes[k].max, hi) << "collider " << k;
        }
        ASSERT_EQ(deck.ladders.size(), h.ladders.size());
        for (size_t k = 0; k < h.ladders.size(); ++k) {
            const auto [lo, hi] = lowered(h.ladders[k]);
            EXPECT_EQ(deck.ladders[k].min, lo) << "ladder " << k;
            EXPECT_EQ(deck.ladders[k].max, hi) << "ladder " << k;
        }
        ASSERT_TRUE(deck.footprint);
        const DeckFootprint& f = *deck.footprint;
        EXPECT_EQ(f.top, h.top - h.waterline);
        EXPECT_EQ(f.reach, h.length + h.top);
        ASSERT_EQ(f.bottom.size(), h.footprint.bottom.size());
        for (size_t k = 0; k < f.bottom.size(); ++k) {
            if (h.footprint.bottom[k] < 0.0f)
                EXPECT_EQ(f.bottom[k], -std::numeric_limits<float>::infinity()) << "no hull at column " << k;
            else
                EXPECT_EQ(f.bottom[k], h.footprint.bottom[k] - h.waterline) << "column " << k;
        }
    }
}

// The ships tell the avatar which deck carries the player, and the tick hands it on: a ship packed
// away before the one aboard takes the deck down the list with it, boarding or leaving a rowboat
// leaves the decks, steering stands on the helm's ship, and the ship's own step keeps the deck.
TEST_F(ShipPlay, TheShipsTellTheAvatarWhichDeckCarriesThePlayer) {
    const glm::vec3 sea{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 40.0f};
    struct Case {
        const char* what;
        void (*act)(Game&, const world::World&);
        std::optional<uint32_t> deck;
    };
    const Case cases[] = {
        {"packing the ship before",
         [](Game& g, const world::World&) {
             ASSERT_TRUE(pack_up_ship(g.ships, g.events, 0, g.player.position));
         },
         0u},
        {"packing another after",
         [](Game& g, const world::World&) {
             g.ships.ships.push_back(
                 new_ship(saved::ShipKind::Sloop, g.ships.ships[1].position + glm::vec3(0, 0, -35), 0.0f));
             ASSERT_TRUE(pack_up_ship(g.ships, g.events, 2, g.player.position));
         },
         1u},
        {"boarding a rowboat",
         [](Game& g, const world::World&) {
             Boat b;
             b.position = g.player.position;
             g.ships.boats.push_back(b);
             board_boat(g.ships, g.player, g.events, 0);
             ASSERT_TRUE(g.ships.riding_boat);
         },
         std::nullopt},
        {"stepping out of a rowboat",
         [](Game& g, const world::World& w) {
             g.ships.boats.push_back(Boat{});
             g.ships.riding_boat = 0;
             EXPECT_EQ(
                 row_boat(g.ships, g.player, g.events, g.effects, g.clock, RowKeys{0.0f, 0.0f, true}, w),
                 RowOutcome::SteppedOut);
         },
         std::nullopt},
        {"steering the first ship",
         [](Game& g, const world::World&) {
             ship_helm_notice(g.ships, g.player, g.events, 0);
             EXPECT_EQ(steer_at_helm(g.ships, g.player, g.events, HelmKeys{}, g.clock), HelmOutcome::Steered);
         },
         0u},
        {"the ship's step",
         [](Game& g, const world::World& w) {
             g.ships.aboard = 0;
             tick_ships(g.ships, g.player, g.events, g.effects, g.clock, w);
         },
         0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g = game;
        g.ships.ships = {new_ship(saved::ShipKind::Sloop, sea, 0.0f),
                         new_ship(saved::ShipKind::Sloop, sea + glm::vec3(0, 0, -35), 0.0f)};
        g.player.position =
            ship_local_to_world(g.ships.ships[1], {0.0f, hull_spec(g.ships.ships[1]).deck, 0.0f});
        g.ships.aboard = 1;
        g.avatar.deck_aboard = 1;
        c.act(g, world);
        EXPECT_EQ(g.avatar.deck_aboard, 1u) << "the word waits for the handing";
        hand_notices(g, world);
        EXPECT_EQ(g.avatar.deck_aboard, c.deck);
        EXPECT_TRUE(g.events.notices.empty());
    }
}

// A strike goes to the hull looked at unless the aim's block lies more than 0.05 nearer along the
// view; an aimed item or creature hides nothing.
// The ships hear which deck carries the player from the avatar's footing: only a deck with a
// footprint on it, never one the avatar names without one.
TEST_F(ShipPlay, OnlyADeckWithAFootprintCarriesThePlayerAboard) {
    ship_chat_command(game, world, 0);
    ASSERT_EQ(game.ships.ships.size(), 1u);
    for (const bool footprint : {false, true}) {
        SCOPED_TRACE(footprint);
        game.avatar.decks.assign(1, MovingDeck{});
        if (footprint) game.avatar.decks[0].footprint = DeckFootprint{};
        game.avatar.deck_aboard = 0;
        game.ships.aboard.reset();
        testing::run_tick_stage(game, world, "advance_ships");
        EXPECT_EQ(game.ships.aboard, footprint ? std::optional<uint32_t>(0) : std::nullopt);
    }
}

TEST_F(ShipPlay, AStrikeMeetsTheHullUnlessTheAimedBlockLiesNearer) {
    game.player.pitch = 0.0f;
    const glm::vec3 head = view_bob_offset(game.player);
    const ViewRay r = aim_ray(game.player, head, hand_item_transform(game.player, world));
    // A sloop lying across the view, its side 2.5 ahead of the eye at the eye's height half a metre
    // under its deck.
    Ship s = new_ship(saved::ShipKind::Sloop, {r.origin.x, 0.0f, 0.0f}, base::kHalfPi);
    const HullSpec& h = hull_spec(s);
    s.position.y = r.origin.y - (h.deck - 0.5f - h.waterline);
    const float near_side =
        std::max(ship_local_to_world(s, h.bounds_max).z, ship_local_to_world(s, h.bounds_min).z);
    s.position.z = r.origin.z - 2.5f - near_side;
    game.ships.ships = {s};
    const ShipPick pick = pick_aimed_ship(game.ships, ViewRay{r.origin, r.direction, head}, std::nullopt);
    ASSERT_TRUE(pick.found);
    ASSERT_LT(pick.distance, 5.0f);
    struct Case {
        int16_t tag;  // what the aim meets: 2 a block, 1 an item, -1 nothing
        float distance;
        bool struck;
    };
    for (const Case c : {Case{2, pick.distance - 0.06f, false}, Case{2, pick.distance - 0.04f, true},
                         Case{2, pick.distance + 1.0f, true}, Case{1, 0.5f, true}, Case{-1, 0.5f, true}}) {
        game.ships.ships = {s};
        game.aim.target_kind = c.tag;
        game.aim.distance = c.distance;
        EXPECT_EQ(strike_aimed_ship(game.ships, game.player, game.events, game.effects,
                                    testing::ship_hand_of(game, world), game.clock, world)
                      .handled,
                  c.struck)
            << c.tag << " at " << c.distance;
        EXPECT_EQ(game.ships.ships[0].sections != s.sections, c.struck) << c.tag << " at " << c.distance;
    }
}

TEST(ShipPick, RaysIntoBoxesAndTheBlockThatHidesAHull) {
    const std::vector<HullBox> boxes = {{0, 0, 0, 1, 1, 1}, {0, 0, -3, 1, 1, -2}};
    EXPECT_NEAR(*ray_hits_boxes(boxes, {0.5f, 0.5f, 5.0f}, {0, 0, -1}, 10.0f), 4.0f, 1e-6f);
    EXPECT_FALSE(ray_hits_boxes(boxes, {0.5f, 0.5f, 5.0f}, {0, 0, -1}, 3.9f));
    EXPECT_FALSE(ray_hits_boxes(boxes, {1.5f, 0.5f, 5.0f}, {0, 0, -1}, 10.0f)) << "parallel, outside";
    EXPECT_NEAR(*ray_hits_boxes(boxes, {0.5f, 0.5f, 0.5f}, {0, 0, -1}, 10.0f), 0.0f, 1e-6f) << "from inside";

    ShipsState ships;
    ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f));
    const HullSpec& h = hull_spec(ships.ships[0]);
    // Looking at the hull's side from 3 m off starboard, at deck height.
    const float side = h.bounds_max.x;
    ViewRay ray{
        ship_local_to_world(ships.ships[0], {side + 3.0f, h.deck - 0.5f, 0.0f}), {-1.0f, 0.0f, 0.0f}, {}};
    ray.head = ray.origin;
    const ShipPick pick = pick_aimed_ship(ships, ray, std::nullopt);
    ASSERT_TRUE(pick.found);
    EXPECT_NEAR(pick.distance, 3.0f, 0.05f);
    EXPECT_TRUE(pick_aimed_ship(ships, ray, pick.distance - 0.04f).found);
    EXPECT_FALSE(pick_aimed_ship(ships, ray, pick.distance - 0.06f).found);
}

TEST(ShipBoard, StepsAboardOnTheDeckInFromTheSideLookedAtOrFindsNoFooting) {
    KeysOnly keys;
    ShipsState ships;
    ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.9f));
    const Ship& s = ships.ships[0];
    const HullSpec& h = hull_spec(s);
    Player player;
    Events events;
    board_ship(ships, player, events, 0, h.bounds_max.x, 0.0f);
    EXPECT_EQ(ships.aboard, 0u);
    EXPECT_TRUE(said(events, "chat.ship.aboard_wheel"));
    const glm::vec3 local = ship_world_to_local(s, player.position);
    EXPECT_NEAR(local.y, h.deck + 0.02f, 0.06f) << "on the deck";
    EXPECT_LT(local.x, h.bounds_max.x - 0.6f) << "in from the side";
    EXPECT_NEAR(local.z, 0.0f, 1e-3f);
    EXPECT_EQ(player.velocity, glm::vec3(0.0f));
    // Far outside the hull's plan there is nowhere to stand.
    ShipsState other;
    other.ships.push_back(s);
    Events told;
    Player away;
    away.position = {50.0f, 3.0f, 50.0f};
    board_ship(other, away, told, 0, 40.0f, 0.0f);
    EXPECT_FALSE(other.aboard);
    EXPECT_TRUE(said(told, "chat.ship.no_footing"));
    EXPECT_EQ(away.position, glm::vec3(50.0f, 3.0f, 50.0f));
}

TEST(ShipHelm, ZoomStepsElevationClampsAndTheHullsInside) {
    // Six steps of the wheel out from 1.0 reach 2.313, the seventh stops at 2.4; five back reach
    // 0.497 and the sixth 0.45.
    Player player;
    AvatarState avatar;
    float zoom = 1.0f;
    FrameInput next;
    uint64_t selected = 0;
    for (int i = 0; i < 6; ++i) {
        next.select = {1, (selected + 1) % 9};
        helm_input(player, avatar, next, true, selected, zoom);
    }
    EXPECT_NEAR(zoom, 2.313f, 0.001f);
    next.select = {1, 1};
    helm_input(player, avatar, next, true, selected, zoom);
    EXPECT_EQ(zoom, 2.4f);
    zoom = 1.0f;
    for (int i = 0; i < 5; ++i) {
        next.select = {1, 8};
        helm_input(player, avatar, next, true, selected, zoom);
    }
    EXPECT_NEAR(zoom, 0.497f, 0.001f);
    next.select = {1, 8};
    helm_input(player, avatar, next, true, selected, zoom);
    EXPECT_EQ(zoom, 0.45f);

    ShipsState ships;
    ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f));
    ships.helm = 0;
    const auto level = helm_orbit(ships, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(level);
    const glm::vec3 off = level->wanted - level->anchor;
    EXPECT_NEAR(glm::length(off), 36.06f, 0.01f);
    EXPECT_NEAR(std::asin(off.y / glm::length(off)), 0.339f, 0.001f);
    EXPECT_GT(off.z, 0.0f) << "behind the bow";
    for (const auto& [pitch, elevation] : {std::pair{1.0f, 0.04f}, {-2.0f, 1.25f}}) {
        const glm::vec3 o = helm_orbit(ships, 0.0f, pitch, 1.0f)->wanted - level->anchor;
        EXPECT_NEAR(std::asin(o.y / glm::length(o)), elevation, 1e-4f);
    }

    const Ship& s = ships.ships[0];
    const HullSpec& h = hull_spec(s);
    EXPECT_TRUE(point_in_hull(s, ship_local_to_world(s, {0.0f, h.deck * 0.5f, 0.0f})));
    EXPECT_FALSE(point_in_hull(s, ship_local_to_world(s, {0.0f, h.deck, 0.0f}))) << "at deck height";
    EXPECT_FALSE(point_in_hull(s, ship_local_to_world(s, {0.0f, 0.0f, 0.0f}))) << "at the origin's height";
    EXPECT_FALSE(point_in_hull(s, ship_local_to_world(s, {h.bounds_max.x - 0.2f, h.deck * 0.5f, 0.0f})))
        << "its neighbour across the side is outside";
}

// The effects' lists after a step threw into them, field by field.
void expect_same_effects(const EffectsState& got, const EffectsState& want) {
    ASSERT_EQ(got.debris.size(), want.debris.size());
    for (size_t i = 0; i < got.debris.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.debris[i].position, want.debris[i].position);
        EXPECT_EQ(got.debris[i].velocity, want.debris[i].velocity);
        EXPECT_EQ(got.debris[i].spin, want.debris[i].spin);
        EXPECT_EQ(got.debris[i].size, want.debris[i].size);
        EXPECT_EQ(got.debris[i].life, want.debris[i].life);
        EXPECT_EQ(got.debris[i].color, want.debris[i].color);
    }
    ASSERT_EQ(got.splash.droplets.size(), want.splash.droplets.size());
    for (size_t i = 0; i < got.splash.droplets.size(); ++i) {
        EXPECT_EQ(got.splash.droplets[i].position, want.splash.droplets[i].position) << i;
        EXPECT_EQ(got.splash.droplets[i].velocity, want.splash.droplets[i].velocity) << i;
        EXPECT_EQ(got.splash.droplets[i].life, want.splash.droplets[i].life) << i;
    }
    EXPECT_EQ(got.splash.counter, want.splash.counter);
}

// Lists filled to a given length, each piece and droplet told apart by its place.
void fill_effects(EffectsState& fx, size_t debris, size_t droplets) {
    for (size_t i = 0; i < debris; ++i)
        spawn_debris_piece(fx, {static_cast<float>(i), 0.0f, 0.0f}, {}, glm::vec3(0.1f),
                           {1.0f, 1.0f, 1.0f, 1.0f}, 1, 2.0f);
    for (size_t i = 0; i < droplets; ++i) {
        SplashDroplet d;
        d.position = {static_cast<float>(i), 0.0f, 0.0f};
        d.life = 1.0f;
        fx.splash.droplets.push_back(d);
    }
    fx.splash.counter = 77;
}

struct EffectsCase {
    const char* what;
    size_t debris;
    size_t droplets;
};
// Empty lists, room for two of the chips (the oldest pieces go at 144), a full debris list and
// room for one droplet of 80.
const EffectsCase kEffectsCases[] = {
    {"empty lists", 0, 0},
    {"room for two pieces", 142, 0},
    {"a full debris list", 144, 0},
    {"room for one droplet", 0, 79},
};

TEST_F(ShipPlay, TheBoatsStepThrowsIntoTheEffectsAsIntoTheirOwnLists) {
    // A boat driven at a sand wall cracks and throws its chips; another under way throws its bow wave.
    const int32_t wall = kAreaZ - 42;
    fill(world, kAreaX - 3, kAreaX + 3, kAreaY - 8, kAreaY + 3, wall, wall, Block::Sand);
    const float rest = static_cast<float>(kAreaY + 1) - 0.0715f;
    Boat cracking;
    cracking.position = {kAreaX + 0.5f, rest, wall + 1.0f + 1.6614f + 0.03f};
    cracking.speed = 4.8f;
    Boat rowing;
    rowing.position = {kAreaX + 12.5f, rest, kAreaZ - 30.0f};
    rowing.speed = 3.0f;
    game.ships.boats = {cracking, rowing};
    for (const EffectsCase& c : kEffectsCases) {
        SCOPED_TRACE(c.what);
        Game g = game;
        fill_effects(g.effects, c.debris, c.droplets);
        Game direct = g;
        advance_free_boats(direct.ships, direct.events, direct.effects, direct.clock, direct.player, world);
        ASSERT_LT(direct.ships.boats[0].health, 1.0f) << "the hull cracks";
        ASSERT_GT(direct.effects.splash.counter, 77u) << "the bow wave";
        testing::run_tick_stage(g, world, "advance_boats");
        expect_same_effects(g.effects, direct.effects);
    }
}

TEST_F(ShipPlay, TheShipsStepThrowsIntoTheEffectsAsIntoTheirOwnLists) {
    // A plank shed by a ship falls onto the sea at 4 m/s and splashes.
    const glm::vec3 sea{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 40.0f};
    game.ships.ships = {new_ship(saved::ShipKind::Sloop, sea, 0.0f)};
    shed_plank(game.ships.debris, game.ships.ships[0]);
    ShipDebrisPiece& plank = game.ships.debris.pieces[0];
    plank.position = sea + glm::vec3(8.0f, 0.05f, 0.0f);
    plank.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    plank.velocity = {0.0f, -4.0f, 0.0f};
    plank.spin = glm::vec3(0.0f);
    for (const EffectsCase& c : kEffectsCases) {
        SCOPED_TRACE(c.what);
        Game g = game;
        fill_effects(g.effects, c.debris, c.droplets);
        Game direct = g;
        tick_ships(direct.ships, direct.player, direct.events, direct.effects, direct.clock, world);
        ASSERT_GT(direct.effects.splash.droplets.size(), c.droplets) << "the crash splashes";
        testing::run_tick_stage(g, world, "advance_ships");
        expect_same_effects(g.effects, direct.effects);
    }
}

// What a ship's trouble threw lies loose once the notices are handed: a block as its own item,
// lying as that block, an item as itself, nothing for the empty hand.
TEST_F(ShipPlay, WhatTheShipsThrowLiesLooseOnceTheNoticesAreHanded) {
    game.hands.loose_blocks.clear();
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ - 20.0f};
    ShipDrops drops;
    drops.drops = {{Block::Planks, 0, 3, at, {0.0f, 1.5f, 0.0f}},
                   {std::nullopt, kEmptyHand, 1, at, {}},
                   {std::nullopt, item::Sloop, 1, at + glm::vec3(1.0f, 0.0f, 0.0f), {}}};
    post_notice(game.events, std::move(drops));
    EXPECT_TRUE(game.hands.loose_blocks.empty()) << "the word waits for the handing";
    hand_notices(game, world);
    const std::vector<LooseBlock>& loose = game.hands.loose_blocks;
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(loose[0].block, world::block_id(Block::Planks));
    EXPECT_EQ(loose[0].item, kNoItem);
    EXPECT_EQ(loose[0].amount, 3);
    EXPECT_EQ(loose[0].position, at);
    EXPECT_EQ(loose[0].velocity, 1.5f);
    EXPECT_EQ(loose[1].item, item::Sloop);
    EXPECT_EQ(loose[1].position, at + glm::vec3(1.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace mf::game
