// The ships survey's helpers: the deep-lane test and search, and the sail share of a heading.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "game/probes/ships_survey.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/survey/survey_scenes.h"
#include "game_test_world.h"

namespace mf::game {
namespace survey_test {

// A sea of depth −4 with land columns the test raises, and a log of the columns sampled.
std::set<std::pair<int32_t, int32_t>> g_land;
std::vector<std::pair<int32_t, int32_t>> g_sampled;
world::Column fake_ground(uint64_t, int32_t x, int32_t z) {
    g_sampled.emplace_back(x, z);
    world::Column c;
    c.height = g_land.contains({x, z}) ? -3 : -4;
    return c;
}

TEST(ShipSurveyLane, ARowIsLandWhenAnyOfItsFiveColumnsReachesMinusThree) {
    g_land.clear();
    g_sampled.clear();
    EXPECT_FALSE(land_in_row(&fake_ground, 0, 100.7f, -50.9f, 2));
    // Truncated toward zero: x 100, z −50; the row of a = 2 lies 20 toward −z.
    const std::vector<std::pair<int32_t, int32_t>> row{
        {88, -70}, {94, -70}, {100, -70}, {106, -70}, {112, -70}};
    EXPECT_EQ(g_sampled, row);
    for (const auto& column : row) {
        g_land = {column};
        EXPECT_TRUE(land_in_row(&fake_ground, 0, 100.7f, -50.9f, 2)) << column.first;
    }
    // Columns between the five are never looked at.
    g_land = {{91, -70}};
    EXPECT_FALSE(land_in_row(&fake_ground, 0, 100.7f, -50.9f, 2));
}

TEST(ShipSurveyLane, TheSearchTakesTheFirstBearingAndRadiusWhoseStripIsDeep) {
    g_land.clear();
    // Deep everywhere: the first candidate, on the +x side at the base radius.
    auto lane = find_deep_lane(&fake_ground, 0, {0.0f, 3.0f, 0.0f}, 200.0f);
    ASSERT_TRUE(lane);
    EXPECT_NEAR(lane->x, 200.0f, 1e-3f);
    EXPECT_NEAR(lane->z, 0.0f, 1e-3f);
    EXPECT_EQ(lane->y, 3.0f);
    // Land 110 behind the first candidate (k = 11) rejects it; the next radius of that bearing
    // (260) comes before any other bearing.
    g_land = {{200, -110}};
    lane = find_deep_lane(&fake_ground, 0, {0.0f, 3.0f, 0.0f}, 200.0f);
    ASSERT_TRUE(lane);
    EXPECT_NEAR(lane->x, 260.0f, 1e-3f);
    // Land 120 behind or 40 ahead lies outside the strip.
    for (const std::pair<int32_t, int32_t> outside : {std::pair{200, -120}, std::pair{200, 40}}) {
        g_land = {outside};
        lane = find_deep_lane(&fake_ground, 0, {0.0f, 3.0f, 0.0f}, 200.0f);
        ASSERT_TRUE(lane);
        EXPECT_NEAR(lane->x, 200.0f, 1e-3f) << outside.second;
    }
    // Land 30 ahead (k = −3) of each radius of bearing 0: the next bearing, 22.5° toward +z.
    g_land = {{200, 30}, {260, 30}, {340, 30}};
    lane = find_deep_lane(&fake_ground, 0, {0.0f, 3.0f, 0.0f}, 200.0f);
    ASSERT_TRUE(lane);
    EXPECT_NEAR(std::atan2(lane->z, lane->x), 0.3926991f, 1e-4f);
    EXPECT_NEAR(std::hypot(lane->x, lane->z), 200.0f, 1e-2f);
}

TEST(ShipSurveyShare, TheHeadingsShareFollowsTheSailPolar) {
    // The wind blows along (−0.702713, 0.7114734): heading with it, across it and against it.
    const float with = std::atan2(-0.702713f, -0.7114734f);
    struct Case {
        float yaw, upwind, share;
    };
    const Case cases[] = {{with, 0.4f, 0.8f},
                          {with + 1.5707964f, 0.4f, 1.0f},
                          {with + 3.1415927f, 0.4f, 0.12f},
                          {with + 3.1415927f, 0.75f, 0.12f}};
    for (const Case& c : cases)
        EXPECT_NEAR(heading_share(c.yaw, c.upwind), c.share, 2e-3f) << c.yaw;
    EXPECT_EQ(heading_share(std::nanf(""), 0.4f), 0.15f);
}

// A sea 10 deep and 330 long toward +z, loaded around the test area: open water ahead (toward
// −z) of each of the three launch places 110 apart.
world::World sea_world() {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w =
        world::World::create(7001, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const world::ChunkKey lo = world::chunk_key_of(kAreaX - 64, kAreaZ - 112);
    const world::ChunkKey hi = world::chunk_key_of(kAreaX + 64, kAreaZ + 240);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    testing::fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 9, kAreaY, kAreaZ - 100, kAreaZ + 230,
                  world::Block::Water);
    return w;
}

// The dry dock gives one view per kind, in kind order, each fixed in its ship's frame: the
// camera's eye and target keep the distance of their points in that frame (sloop (0, 10.5, 12.5)
// to (0, 1.2, 4.4), cog (0, 15, 3) to (0, 1.2, −5.2), galleon (0, 19, 10) to (0, 2.6, −0.4)),
// with a 60° field of view.
TEST(ShipSurveyDryDock, OneViewPerKindFixedInItsShipsFrame) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = sea_world();
    const auto shots = dry_dock_ships(w, {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f});
    ASSERT_TRUE(shots) << shots.error().chain();
    ASSERT_EQ(shots->size(), 3u);
    const struct {
        const char* name;
        glm::vec3 eye, target;
    } views[] = {{"dry-sloop", {0.0f, 10.5f, 12.5f}, {0.0f, 1.2f, 4.4f}},
                 {"dry-cog", {0.0f, 15.0f, 3.0f}, {0.0f, 1.2f, -5.2f}},
                 {"dry-galleon", {0.0f, 19.0f, 10.0f}, {0.0f, 2.6f, -0.4f}}};
    for (size_t i = 0; i < 3; ++i) {
        const DryDockShot& shot = (*shots)[i];
        SCOPED_TRACE(views[i].name);
        EXPECT_EQ(shot.name, views[i].name);
        EXPECT_EQ(shot.camera.fov, 1.0471976f);
        EXPECT_NEAR(glm::distance(shot.camera.eye, shot.camera.target),
                    glm::distance(views[i].eye, views[i].target), 1e-3f);
        EXPECT_FALSE(shot.poses.empty());
        // The eye looks down from above the hull, outside it.
        EXPECT_GT(shot.camera.eye.y, shot.camera.target.y + 9.0f);
        EXPECT_FALSE(shot.inside_hull(shot.camera.eye));
    }
}

}  // namespace survey_test
}  // namespace mf::game
