// The ships survey's reef and beach scenes run in a sea built into the world: what they measure,
// and that they leave the world's blocks as they found them.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/json.h"
#include "game/ships/survey/survey_scenes.h"
#include "test_world.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace ship_survey_scenes_cases {

using world::Block;

// The default start seed; the deep sea south of its coast holds the lanes.
constexpr uint64_t kSeed = 12345;
const glm::vec3 kSpot{150.0f, 3.0f, 800.0f};

// A world whose chunks around the lane are loaded with a sea from y −12 up to 2 (its surface at
// the scenes' 3.0) over a stone bed at −13.
world::World lane_world(glm::vec3 lane) {
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const int32_t x0 = static_cast<int32_t>(lane.x) - 40, x1 = static_cast<int32_t>(lane.x) + 40;
    const int32_t z0 = static_cast<int32_t>(lane.z) - 130, z1 = static_cast<int32_t>(lane.z) + 40;
    const world::ChunkKey lo = world::chunk_key_of(x0, z0), hi = world::chunk_key_of(x1, z1);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    testing::fill(w, x0, x1, -13, -13, z0, z1, Block::Stone);
    testing::fill(w, x0, x1, -12, 2, z0, z1, Block::Water);
    return w;
}

const base::json::Value& member(const base::json::Value& v, std::string_view key) {
    const base::json::Value* m = v.find(key);
    if (!m) ADD_FAILURE() << "no " << key;
    static const base::json::Value none(nullptr);
    return m ? *m : none;
}

double number(const base::json::Value& v, std::string_view key) {
    const base::json::Value& m = member(v, key);
    if (const auto* d = std::get_if<double>(&m.data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&m.data)) return static_cast<double>(*u);
    ADD_FAILURE() << key << " is not a number";
    return 0.0;
}

TEST(ShipSurveyScenes, ASloopRammedIntoTheReefBreaksUpAndSettlesAsAStavedWreck) {
    const auto lane = find_deep_lane(&world::sample_column_cached, kSeed, kSpot, 200.0f);
    ASSERT_TRUE(lane);
    world::World w = lane_world(*lane);
    const glm::ivec3 reef{static_cast<int32_t>(lane->x), 0, static_cast<int32_t>(lane->z) - 38};
    const auto r = reef_scene(w, kSpot, std::chrono::steady_clock::now());
    ASSERT_TRUE(r) << r.error().message();
    // 37 m to the reef at 7 m/s.
    EXPECT_GT(number(*r, "broke_up_after_s"), 3.0);
    EXPECT_LT(number(*r, "broke_up_after_s"), 6.0);
    EXPECT_GE(number(*r, "pieces"), 41.0);
    // The cannons and anchors sink; the rest floats.
    EXPECT_GE(number(*r, "afloat_after_12s"), 11.0);
    EXPECT_LT(number(*r, "afloat_after_12s"), number(*r, "after_12s"));
    EXPECT_EQ(member(*r, "wreck_kept").data, base::json::Value(true).data);
    // It goes under before it counts as settled: not at once, after the 12 s of debris.
    EXPECT_GT(number(*r, "wreck_on_bed_after_s"), 13.0);
    EXPECT_EQ(number(*r, "masts_still_falling"), 0.0);
    EXPECT_GT(number(*r, "masts_down_after_s"), 0.0);
    // On the bed at −12 the hull lies more than 10 m down.
    EXPECT_GT(number(*r, "wreck_depth_m"), 10.0);
    // The reef is gone again: sea where it stood.
    for (const int32_t y : {-11, 0, 2})
        EXPECT_EQ(world::block_at(w, {reef.x, y, reef.z}), Block::Water) << y;
    EXPECT_EQ(world::block_at(w, {reef.x, 6, reef.z}), Block::Air);
}

TEST(ShipSurveyScenes, ASloopRunOntoTheBeachPloughsItAndStaysAfloat) {
    const auto lane = find_deep_lane(&world::sample_column_cached, kSeed, kSpot, 420.0f);
    ASSERT_TRUE(lane);
    world::World w = lane_world(*lane);
    const auto r = beach_scene(w, kSpot, std::chrono::steady_clock::now());
    ASSERT_TRUE(r) << r.error().message();
    // Recorded from this sea (the Part gives no numbers): held at 6 m/s it first digs at tick 451.
    EXPECT_NEAR(number(*r, "first_contact_s"), 451.0 / 60.0, 1e-6);
    EXPECT_EQ(number(*r, "cells_moved"), 98.0);
    EXPECT_LT(number(*r, "health_after"), 1.0);
    EXPECT_GT(number(*r, "health_after"), 0.5);
    EXPECT_LT(number(*r, "speed_after"), 0.5) << "run aground";
    EXPECT_GT(number(*r, "travel_m"), 41.0);
    // The beach is gone again, down to its first row.
    const glm::ivec3 row{static_cast<int32_t>(lane->x), 0, static_cast<int32_t>(lane->z) - 41};
    for (const int32_t y : {-11, -2})
        EXPECT_EQ(world::block_at(w, {row.x, y, row.z}), Block::Water) << y;
}

}  // namespace ship_survey_scenes_cases
}  // namespace
}  // namespace mf::game
