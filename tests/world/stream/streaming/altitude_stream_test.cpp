#include "world/stream/streaming/altitude_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "world/stream/no_chunk_cache.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

using Kind = Residency::Kind;
using Step = AltitudeStep;

const Residency kGround{};
const Residency kReturning{Kind::Returning, std::nullopt, false};
Residency parked_at(float x, float z, bool collecting = false) {
    return Residency{Kind::Parked, std::pair{x, z}, collecting};
}

// One frame from a given residency and near flag: the step and what they become.
struct Frame {
    Residency from;
    bool near;
    float x, y, z, vy;
    Step step;
    Residency to;
    bool near_after;
};

TEST(AltitudeStream, TheResidencyTable) {
    const Frame frames[] = {
        // Ground: parks only high and not sinking fast; otherwise the near rule.
        {kGround, true, 0, 3300, 0, 0, Step::Park, parked_at(0, 0), false},
        {kGround, false, 5, 3300, 7, 0, Step::Park, parked_at(5, 7), false},
        {kGround, true, 0, 3300, 0, -150, Step::FarOnly, kGround, false},      // predicted 2700
        {kGround, true, 0, 3200, 0, 0, Step::FarOnly, kGround, false},         // exactly 3200 stays
        {kGround, true, 0, 3300, 0, -100, Step::FarOnly, kGround, false},      // predicted exactly 2900
        {kGround, true, 0, 3300, 0, 500, Step::Park, parked_at(0, 0), false},  // rising: no look-ahead
        {kGround, true, 0, 40, 0, -300, Step::Near, kGround, true},
        // Parked: sinking below 2900 predicted returns at once, even at 3000 m.
        {parked_at(0, 0), false, 0, 3000, 0, -30, Step::Near, kReturning, true},
        {parked_at(0, 0), false, 0, 5000, 0, 0, Step::Nothing, parked_at(0, 0), false},
        {parked_at(0, 0), false, 2999, 5000, 0, 0, Step::Nothing, parked_at(0, 0), false},
        {parked_at(0, 0), false, 0, 5000, 3000, 0, Step::Nothing, parked_at(0, 0), false},
        {parked_at(0, 0), false, 3001, 5000, 0, 0, Step::ParkedFar, parked_at(3001, 0), false},
        {parked_at(0, 0, true), false, 10, 5000, 0, 0, Step::ParkedFar, parked_at(0, 0, true), false},
        {Residency{Kind::Parked, std::nullopt, false}, false, 1, 5000, 1, 0, Step::ParkedFar, parked_at(1, 1),
         false},
        // Above the far ceiling no far terrain is asked for, however far it goes...
        {parked_at(0, 0), false, 90000, 15000, 0, 0, Step::Nothing, parked_at(0, 0), false},
        // ...except to finish a request under way, which keeps the old point.
        {parked_at(0, 0, true), false, 90000, 16000, 0, 0, Step::ParkedFar, parked_at(0, 0, true), false},
        // Returning: near streaming always, Ground again only below 1200.
        {kReturning, true, 0, 2000, 0, -400, Step::Near, kReturning, true},
        {kReturning, true, 0, 1200, 0, 0, Step::Near, kReturning, true},
        {kReturning, true, 0, 1199, 0, 0, Step::Near, kGround, true},
        {kReturning, true, 4, 3300, 4, 0, Step::Park, parked_at(4, 4), false},
    };
    for (const Frame& f : frames) {
        Residency r = f.from;
        bool near = f.near;
        const Step step = plan_altitude_step(r, near, true, f.x, f.y, f.z, f.vy);
        const auto where = testing::Message() << "frame " << (&f - frames);
        EXPECT_EQ(step, f.step) << where;
        EXPECT_EQ(r, f.to) << where;
        EXPECT_EQ(near, f.near_after) << where;
    }
}

TEST(AltitudeStream, NearStreamingHysteresis) {
    struct Case {
        bool near;
        float y;
        bool after;
    };
    const Case cases[] = {
        {true, 1250, true},
        {true, 1299.9f, true},
        {true, 1300, false},
        {false, 1250, false},
        {false, 1200, false},
        {false, 1199.9f, true},
        {true, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        bool near = c.near;
        EXPECT_EQ(near_rule(near, c.y), c.after) << c.y;
        EXPECT_EQ(near, c.after) << c.y;
    }
}

// The process-wide flag follows the same rule, as the space views scene's gate tries it: below
// 1200, at or above 1300, between the two (still off), then below 1200 again.
TEST(AltitudeStream, TheProcessFlagFollowsTheNearRule) {
    reset_altitude_streaming();
    const std::pair<float, bool> steps[] = {
        {1000, true}, {1250, true}, {1300, false}, {1250, false}, {1199, true}};
    for (const auto& [y, after] : steps) {
        EXPECT_EQ(apply_near_rule(y), after) << y;
        EXPECT_EQ(near_streaming_flag(), after) << y;
    }
    reset_altitude_streaming();
}

// Off the overworld, or with the park switch off, only the near rule applies: the residency is
// neither read nor changed, and a high focus streams the far terrain every frame.
TEST(AltitudeStream, WithoutParkingOnlyTheNearRule) {
    for (const Residency& start : {kGround, parked_at(3, 4, true), kReturning}) {
        Residency r = start;
        bool near = true;
        EXPECT_EQ(plan_altitude_step(r, near, false, 0, 5000, 0, 0), Step::FarOnly);
        EXPECT_EQ(plan_altitude_step(r, near, false, 0, 5000, 0, 0), Step::FarOnly);
        EXPECT_EQ(plan_altitude_step(r, near, false, 0, 1250, 0, -900), Step::FarOnly);
        EXPECT_EQ(plan_altitude_step(r, near, false, 0, 1000, 0, 0), Step::Near);
        EXPECT_EQ(r, start);
    }
}

// A far pass while parked: without a horizon the request is still being collected, so the next
// frame asks again without moving; the refresh is measured from the new point.
TEST(AltitudeStream, CollectingAndTheNextRefresh) {
    Residency r = parked_at(0, 0);
    bool near = false;
    ASSERT_EQ(plan_altitude_step(r, near, true, 3001, 5000, 0, 0), Step::ParkedFar);
    note_parked_far_pass(r, false);
    EXPECT_TRUE(r.collecting);
    EXPECT_EQ(plan_altitude_step(r, near, true, 3001, 5000, 0, 0), Step::ParkedFar);
    note_parked_far_pass(r, true);
    EXPECT_FALSE(r.collecting);
    EXPECT_EQ(plan_altitude_step(r, near, true, 3001, 5000, 0, 0), Step::Nothing);
    EXPECT_EQ(plan_altitude_step(r, near, true, 6001, 5000, 0, 0), Step::Nothing);
    EXPECT_EQ(plan_altitude_step(r, near, true, 6002, 5000, 0, 0), Step::ParkedFar);
    EXPECT_EQ(r.far, (std::pair{6002.0f, 0.0f}));
}

TEST(AltitudeStream, ParkSwitchText) {
    EXPECT_TRUE(space_park_from(std::nullopt));
    EXPECT_TRUE(space_park_from("1"));
    EXPECT_TRUE(space_park_from(""));
    EXPECT_TRUE(space_park_from("0 "));
    EXPECT_TRUE(space_park_from("00"));
    EXPECT_FALSE(space_park_from("0"));
}

using AltitudeWorld = NoChunkCacheTest;

// Streams until the chunks of the disc around the focus are in, or a minute passes.
void settle_near(World& world, float x, float z) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        (void)altitude_stream(world, x, 40.0f, z, 0.0f);
        if (state_of(world).nearest_missing == std::numeric_limits<float>::max()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the chunks never came in";
}

// On the overworld a climb past 3200 m drops every chunk in one call, each key listed once;
// sinking brings near streaming back at once, and the residency is Ground below 1200 m.
TEST_F(AltitudeWorld, AClimbParksAndADescentStreamsAgain) {
    if (!space_park_enabled()) GTEST_SKIP() << "MORROWFEN_SPACE_PARK is 0";
    World world = World::create(3120, ForestGenerator::Models, WorldKind::Biomes, 2, 2);
    reset_altitude_streaming();
    settle_near(world, 12.0f, 12.0f);
    std::vector<ChunkKey> held;
    for (const auto& [key, chunk] : state_of(world).loaded)
        held.push_back(key);
    std::sort(held.begin(), held.end());
    ASSERT_EQ(held.size(), 21u);

    // Climbing through 1300 m the chunks stay but no longer stream; past 3200 m they go.
    const StreamResult far = altitude_stream(world, 12.0f, 2000.0f, 12.0f, 200.0f);
    EXPECT_TRUE(far.removed.empty());
    EXPECT_FALSE(residency_is_parked());
    EXPECT_FALSE(near_streaming_flag());
    const StreamResult parked = altitude_stream(world, 12.0f, 3300.0f, 12.0f, 200.0f);
    EXPECT_EQ(parked.removed, held);
    EXPECT_TRUE(parked.built.empty());
    EXPECT_TRUE(state_of(world).loaded.empty());
    EXPECT_TRUE(state_of(world).wanted.empty());
    EXPECT_TRUE(residency_is_parked());
    // Hovering gives nothing more.
    const StreamResult still = altitude_stream(world, 12.0f, 3300.0f, 12.0f, 0.0f);
    EXPECT_TRUE(still.removed.empty() && still.built.empty());

    // Sinking fast: the chunks are wanted again at once.
    (void)altitude_stream(world, 12.0f, 3100.0f, 12.0f, -100.0f);
    EXPECT_EQ(current_residency().kind, Kind::Returning);
    EXPECT_EQ(state_of(world).wanted.size(), 21u);
    (void)altitude_stream(world, 12.0f, 1100.0f, 12.0f, -100.0f);
    EXPECT_EQ(current_residency(), kGround);
    settle_near(world, 12.0f, 12.0f);
    EXPECT_EQ(state_of(world).loaded.size(), 21u);

    // A reset brings back Ground with near streaming on.
    (void)altitude_stream(world, 12.0f, 5000.0f, 12.0f, 0.0f);
    ASSERT_TRUE(residency_is_parked());
    reset_altitude_streaming();
    EXPECT_EQ(current_residency(), kGround);
    EXPECT_TRUE(near_streaming_flag());
}

// On the Moon (and every other world that is not an overworld) the residency is never touched:
// high up the chunks stay and only the far terrain streams.
TEST_F(AltitudeWorld, OffTheOverworldNothingParks) {
    World world = World::create(3121, ForestGenerator::Models, WorldKind::Moon, 1, 1);
    reset_altitude_streaming();
    settle_near(world, 12.0f, 12.0f);
    const size_t held = state_of(world).loaded.size();
    ASSERT_GT(held, 0u);
    for (int i = 0; i < 3; ++i) {
        const StreamResult r = altitude_stream(world, 12.0f, 5000.0f, 12.0f, 0.0f);
        EXPECT_TRUE(r.removed.empty());
    }
    EXPECT_EQ(state_of(world).loaded.size(), held);
    EXPECT_EQ(current_residency(), kGround);
    EXPECT_FALSE(near_streaming_flag());
    reset_altitude_streaming();
}

// High in Hell the chunks stay and no far terrain starts: Hell draws none.
TEST_F(AltitudeWorld, HighInHellNoFarTerrain) {
    World world = World::create(3123, ForestGenerator::Models, WorldKind::Hell, 1, 1);
    reset_altitude_streaming();
    const StreamResult r = altitude_stream(world, 12.0f, 2000.0f, 12.0f, 0.0f);
    EXPECT_TRUE(r.removed.empty() && r.built.empty());
    EXPECT_EQ(state_of(world).horizon.wanted_present, 0);
    EXPECT_EQ(state_of(world).horizon.bakes_started, 0u);
    EXPECT_EQ(current_residency(), kGround);
    reset_altitude_streaming();
}

// Parking drops what is loaded whatever the residency says, listing every key in order.
TEST_F(AltitudeWorld, ParkWorldEmptiesTheChunkMap) {
    World world = World::create(3122, ForestGenerator::Models, WorldKind::Moon, 1, 1);
    EXPECT_TRUE(park_world(world).removed.empty());
    for (const ChunkKey key : {ChunkKey{2, -1}, ChunkKey{-3, 4}, ChunkKey{0, 0}})
        state_of(world).loaded.insert_or_assign(key, Chunk(key));
    const StreamResult out = park_world(world);
    EXPECT_EQ(out.removed, (std::vector<ChunkKey>{{-3, 4}, {0, 0}, {2, -1}}));
    EXPECT_FALSE(out.horizon.has_value() || out.horizon_bake.has_value());
    EXPECT_TRUE(state_of(world).loaded.empty());
    EXPECT_FALSE(state_of(world).wanted_key.has_value());
}

}  // namespace
}  // namespace mf::world
