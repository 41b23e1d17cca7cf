// The fleet's choices: the town a cell counts, the seeded rolls of a surveyed cell, the wreck run
// aground on a real beach, and where a moored ship is laid along the shore.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ships/sailing/fleet.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace ship_fleet_cases {

using world::Block;

// The game's default start seed; its towns and its beach west of the origin are the fixtures here.
constexpr uint64_t kSeed = 12345;

world::World biomes_world() {
    return world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
}

// Loads the chunks over [x0, x1] × [z0, z1] empty and fills them with sea from y −6 to 1, so the
// surface stands at the fleet's sea level.
void sea_over(world::World& w, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
    const world::ChunkKey lo = world::chunk_key_of(x0, z0);
    const world::ChunkKey hi = world::chunk_key_of(x1, z1);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    testing::fill(w, x0, x1, -6, 1, z0, z1, Block::Water);
}

std::vector<const FleetEntry*> entries(const ShipsState& ships, std::string_view what) {
    std::vector<const FleetEntry*> out;
    for (const FleetEntry& e : ships.fleet.log)
        if (e.what == what) out.push_back(&e);
    return out;
}

TEST(ShipFleet, ACellCountsATownUpTo60BlocksBeyondItsWestAndNorthEdges) {
    // The seed's towns are those of its Biomes world, whatever world an earlier test made of it.
    const world::World w = biomes_world();
    // Fleet cell (0, 0): the town of the 128-block cell west of it stands 42 blocks past its edge and
    // is only seen from the western probe point.
    EXPECT_EQ(fleet_town(kSeed, 0, 0), (std::pair<int32_t, int32_t>{-42, 69}));
    EXPECT_EQ(fleet_town(kSeed, -192, 192), (std::pair<int32_t, int32_t>{-202, 307}));
    // 62 blocks west is too far: cells (−6, −1) and (−4, 0) count no town at all.
    EXPECT_EQ(fleet_town(kSeed, -6 * 192, -192), std::nullopt);
    EXPECT_EQ(fleet_town(kSeed, -4 * 192, 0), std::nullopt);
    // Likewise north: cells (0, −5) and (1, −1) see their towns 10 and 13 blocks past the north
    // edge from the northern probe point only; 61 blocks north of cell (−7, 2) is too far.
    EXPECT_EQ(fleet_town(kSeed, 0, -5 * 192), (std::pair<int32_t, int32_t>{74, -970}));
    EXPECT_EQ(fleet_town(kSeed, 192, -192), (std::pair<int32_t, int32_t>{310, -205}));
    EXPECT_EQ(fleet_town(kSeed, -7 * 192, 2 * 192), std::nullopt);
}

TEST(ShipFleet, AWreckRunsAgroundOnlyWhenItsRollIsBelow10) {
    // Inland cells of the seed whose wreck roll is 9 and 10. The survey says sea with one marked
    // land sample, so the wreck's walk meets land at once; an unloaded world takes no ship afloat.
    struct Case {
        int32_t cx, cz;
        size_t wrecks;
    };
    for (const Case& c : {Case{-7, -8, 1}, Case{9, -5, 1}, Case{-4, -18, 0}, Case{9, -10, 0}}) {
        ASSERT_EQ(fleet_hash(kSeed, c.cx, c.cz, 0xd) % 100, c.wrecks ? 9u : 10u);
        std::vector<int32_t> heights(400, -5);
        std::vector<uint8_t> marked(400, 0);
        heights[10 * 20 + 10] = 6;
        marked[10 * 20 + 10] = 1;
        const world::World w = biomes_world();
        ShipsState ships;
        populate_fleet_cell(ships, w, c.cx, c.cz, heights, marked);
        EXPECT_EQ(entries(ships, "wreck").size(), c.wrecks) << c.cx << " " << c.cz;
        EXPECT_EQ(ships.ships.size(), c.wrecks);
    }
}

TEST(ShipFleet, AShipAtSeaTakesItsKindFromTheSeedsTenths) {
    // All-sea cells (no town) whose at-sea roll is below 11: H(0x13) mod 10 of 0–2 is a galleon, 3–6
    // a cog, 7–9 a sloop, anchored on the site the pick chose.
    struct Case {
        int32_t cx, cz;
        uint64_t tenth;
        saved::ShipKind kind;
    };
    const Case cases[] = {{-3, 0, 2, saved::ShipKind::Galleon},
                          {-4, 1, 3, saved::ShipKind::Cog},
                          {-3, 3, 6, saved::ShipKind::Cog},
                          {2, -3, 7, saved::ShipKind::Sloop}};
    const std::vector<int32_t> heights(400, -20);
    const std::vector<uint8_t> marked(400, 0);
    for (const Case& c : cases) {
        ASSERT_LT(fleet_hash(kSeed, c.cx, c.cz, 0x11) % 100, 11u);
        ASSERT_EQ(fleet_hash(kSeed, c.cx, c.cz, 0x13) % 10, c.tenth);
        // Every inner sample is open sea; the pick is the site's place in grid order.
        const uint64_t pick = fleet_hash(kSeed, c.cx, c.cz, 0x12) % 256;
        const float x = static_cast<float>(c.cx * 192 - 24 + 12 * static_cast<int32_t>(2 + pick % 16));
        const float z = static_cast<float>(c.cz * 192 - 24 + 12 * static_cast<int32_t>(2 + pick / 16));
        world::World w = biomes_world();
        sea_over(w, static_cast<int32_t>(x) - 45, static_cast<int32_t>(x) + 45, static_cast<int32_t>(z) - 45,
                 static_cast<int32_t>(z) + 45);
        ShipsState ships;
        populate_fleet_cell(ships, w, c.cx, c.cz, heights, marked);
        ASSERT_EQ(ships.ships.size(), 1u) << c.cx << " " << c.cz;
        const Ship& s = ships.ships[0];
        EXPECT_EQ(s.kind, c.kind) << c.tenth;
        EXPECT_EQ(s.position.x, x);
        EXPECT_EQ(s.position.z, z);
        EXPECT_TRUE(s.orders.anchored);
        EXPECT_TRUE(s.moored);
        EXPECT_NEAR(s.yaw, 0.7792036f, 1e-6f) << "the first heading fits in open water";
        ASSERT_EQ(entries(ships, "at sea").size(), 1u);
    }
}

TEST(ShipFleet, TheHarbourShipTakesItsKindFromH2) {
    // Cell (0, 0) has its town at (−42, 69); with all sea the nearest harbour site is (0, 72).
    // H(1) is even, so one ship is wanted, and H(2) mod 10 = 5 makes it a galleon.
    ASSERT_EQ(fleet_hash(kSeed, 0, 0, 1) & 1u, 0u);
    ASSERT_EQ(fleet_hash(kSeed, 0, 0, 2) % 10, 5u);
    world::World w = biomes_world();
    sea_over(w, -50, 60, 20, 130);
    const std::vector<int32_t> heights(400, -20);
    const std::vector<uint8_t> marked(400, 0);
    ShipsState ships;
    populate_fleet_cell(ships, w, 0, 0, heights, marked);
    const auto harbour = entries(ships, "harbour");
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_EQ(harbour[0]->position.x, 0.0f);
    EXPECT_EQ(harbour[0]->position.z, 72.0f);
    ASSERT_FALSE(ships.ships.empty());
    EXPECT_EQ(ships.ships[0].kind, saved::ShipKind::Galleon);
}

// The beach at x = −50 of the seed, looking south to sea: land (above 2) up to z = 397, then
// heights 2 2 2 2 1 1 0 0 0 −1 −1 −2 from z = 398 to 409.
void expect_beach() {
    const int32_t profile[] = {3, 2, 2, 2, 2, 1, 1, 0, 0, 0, -1, -1, -2};
    for (int32_t i = 0; i < 13; ++i)
        ASSERT_EQ(world::sample_column_cached(kSeed, -50, 397 + i).height, profile[i]) << "z " << 397 + i;
}

ShoreSite beach_site(float z) {
    ShoreSite s;
    s.x = -49.5f;
    s.z = z;
    s.depth = 5;
    s.shore_distance = 12.0f;
    s.shore_direction = {0.0f, -1.0f};
    s.marked = true;
    return s;
}

// The salt `w` whose bits 8–23 give the back-off allowance a = `a` (of 0..3).
uint64_t looks(float a, uint64_t low_bits = 0) {
    return (static_cast<uint64_t>(std::lround(a / 3.0f * 65535.0f)) << 8) | low_bits;
}

TEST(ShipFleet, AWreckBacksOffTheShoreToHalfItsLengthLessThreeOrTheDeepWater) {
    const world::World w = biomes_world();
    expect_beach();
    struct Case {
        saved::ShipKind kind;
        uint64_t w;
        float back;  // from the first land column's point, z 397.5
    };
    const Case cases[] = {
        // A cog (36 m) may back off 15 − a: it stops before the first column below −1 (z 409).
        {saved::ShipKind::Cog, looks(0.0f), 11.0f},
        // A sloop (27 m) backs off while 10.5 − a stays above the distance: a = 2.6 stops at 8,
        // a = 1.6 at 9, a = 0.4 at 11 (the −1 columns do not stop it).
        {saved::ShipKind::Sloop, looks(2.6f), 8.0f},
        {saved::ShipKind::Sloop, looks(1.6f), 9.0f},
        {saved::ShipKind::Sloop, looks(0.4f), 11.0f},
    };
    for (const Case& c : cases) {
        ShipsState ships;
        place_wreck(ships, w, kSeed, beach_site(410.5f), c.kind, c.w);
        ASSERT_EQ(ships.ships.size(), 1u);
        const Ship& s = ships.ships[0];
        const HullSpec& h = hull_spec(c.kind);
        EXPECT_EQ(s.position.x, -49.5f);
        EXPECT_EQ(s.position.z, 397.5f + c.back) << "w " << c.w;
        const float ground = static_cast<float>(
            world::sample_column_cached(kSeed, -50, static_cast<int32_t>(397 + c.back)).height);
        EXPECT_FLOAT_EQ(s.position.y, ground + 0.55f * h.waterline);
        EXPECT_NEAR(s.yaw, 0.0f, 1e-6f) << "bow toward the shore";
        EXPECT_TRUE(std::holds_alternative<saved::Wreck>(s.state));
        EXPECT_TRUE(s.derelict);
    }
}

TEST(ShipFleet, AWrecksTiltAndHurtsComeFromItsSalt) {
    const world::World w = biomes_world();
    struct Case {
        uint64_t w;
        float pitch, roll, bow;
    };
    // Bits 16–31 tilt the bow up 0.05 to 0.08, bits 24–39 roll it 0.22 to 0.38 (to port when the
    // salt is odd), bits 32–47 leave 0.2 to 0.4 of the bow.
    const Case cases[] = {
        {0, 0.05f, 0.22f, 0.2f},
        {1, 0.05f, -0.22f, 0.2f},
        {0xffffull << 16, 0.08f, 0.22f + 0.16f * 255.0f / 65535.0f, 0.2f},
        {0xffffull << 32, 0.05f, 0.22f + 0.16f * 65280.0f / 65535.0f, 0.4f},
    };
    for (const Case& c : cases) {
        ShipsState ships;
        place_wreck(ships, w, kSeed, beach_site(410.5f), saved::ShipKind::Sloop, c.w);
        ASSERT_EQ(ships.ships.size(), 1u);
        const Ship& s = ships.ships[0];
        EXPECT_NEAR(s.pitch, c.pitch, 1e-6f) << c.w;
        EXPECT_NEAR(s.roll, c.roll, 1e-6f) << c.w;
        EXPECT_NEAR(s.sections[0], c.bow, 1e-6f) << c.w;
        EXPECT_FLOAT_EQ(s.sections[1], 0.1f);
        EXPECT_FLOAT_EQ(s.sections[2], 0.25f);
        EXPECT_EQ(s.flood, std::vector<float>(hull_spec(saved::ShipKind::Sloop).samples.size(), 1.0f));
    }
}

TEST(ShipFleet, AWreckNeedsLandWithin24StepsAndRoomFromOtherVessels) {
    const world::World w = biomes_world();
    expect_beach();
    // From z 420.5 the 24th step (k = 23) reaches the land at 397; from 421.5 it does not.
    ShipsState near;
    place_wreck(near, w, kSeed, beach_site(420.5f), saved::ShipKind::Sloop, 0);
    EXPECT_EQ(near.ships.size(), 1u);
    ShipsState far;
    place_wreck(far, w, kSeed, beach_site(421.5f), saved::ShipKind::Sloop, 0);
    EXPECT_TRUE(far.ships.empty());
    // A sloop (27 m) keeps (27 + 27) × 0.55 = 29.7 from a sloop and 27 × 0.55 + 2 = 16.85 from a
    // boat; its centre here is (−49.5, 408.5).
    struct Case {
        bool ship;
        float off;
        size_t placed;
    };
    for (const Case& c :
         {Case{true, 29.6f, 0}, Case{true, 29.8f, 1}, Case{false, 16.8f, 0}, Case{false, 16.9f, 1}}) {
        ShipsState ships;
        const glm::vec3 at{-49.5f + c.off, 2.0f, 408.5f};
        if (c.ship)
            ships.ships.push_back(new_ship(saved::ShipKind::Sloop, at, 0.0f));
        else
            ships.boats.push_back(Boat{.position = at});
        const size_t before = ships.ships.size();
        place_wreck(ships, w, kSeed, beach_site(410.5f), saved::ShipKind::Sloop, looks(0.4f));
        EXPECT_EQ(ships.ships.size() - before, c.placed) << (c.ship ? "ship " : "boat ") << c.off;
    }
}

TEST(ShipFleet, AMooredShipLiesAlongTheShoreAndStepsOutToSeaWhenCrowded) {
    // Shore to the east (d = (1, 0)); a rowboat landward of the site crowds the nearer positions,
    // which go out to sea by 6 × beam × 0, 0.25, 0.5 and 0.8.
    const float beam = hull_spec(saved::ShipKind::Sloop).beam;                    // 9
    const float reach = hull_spec(saved::ShipKind::Sloop).length * 0.55f + 2.0f;  // 16.85
    world::World w = biomes_world();
    sea_over(w, 1000 - 80, 1000 + 40, 1000 - 40, 1000 + 40);
    ShoreSite site;
    site.x = 1000.5f;
    site.z = 1000.5f;
    site.depth = 8;
    site.shore_distance = 20.0f;
    site.shore_direction = {1.0f, 0.0f};
    struct Case {
        float boat;     // the rowboat's distance landward of the site
        float outward;  // the ship's distance seaward of the site
    };
    const Case cases[] = {{reach + 1.0f, 0.0f},
                          {reach - 1.0f, 1.5f * beam},
                          {reach - 1.5f * beam - 1.0f, 3.0f * beam},
                          {reach - 3.0f * beam - 1.0f, 4.8f * beam}};
    for (const Case& c : cases)
        for (const uint64_t side : {0u, 1u}) {
            ShipsState ships;
            ships.boats.push_back(Boat{.position = {site.x + c.boat, 2.0f, site.z}});
            ASSERT_TRUE(moor_ship(ships, w, saved::ShipKind::Sloop, site, side, "moored")) << c.boat;
            ASSERT_EQ(ships.ships.size(), 1u);
            const Ship& s = ships.ships[0];
            EXPECT_NEAR(s.position.x, site.x - c.outward, 1e-4f) << c.boat;
            EXPECT_EQ(s.position.z, site.z);
            // Broadside to the shore: the bow points south (+z) for side bit 0, north for 1.
            const glm::vec2 bow{std::sin(s.yaw), -std::cos(s.yaw)};
            EXPECT_NEAR(bow.x, 0.0f, 1e-5f);
            EXPECT_NEAR(bow.y, side == 0 ? 1.0f : -1.0f, 1e-5f) << "side " << side;
        }
}

}  // namespace ship_fleet_cases
}  // namespace
}  // namespace mf::game
