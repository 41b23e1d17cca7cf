#include "app/probes/frame_parts.h"

#include <gtest/gtest.h>

#include <thread>

#include "game/game.h"
#include "game/game_states.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

TEST(FrameParts, LapsAccumulateUnderOneName) {
    PartTimings timing;
    auto lap = std::chrono::steady_clock::now();
    const auto start = lap;
    const float first = record_lap("parts_figures", lap, timing);
    EXPECT_GE(lap, start);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const float both = record_lap("parts_figures", lap, timing);
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_GE(both, first + 1.0f);
    EXPECT_EQ(timing.at("parts_figures"), both);
    // A lap that starts in the future counts as nothing.
    auto ahead = std::chrono::steady_clock::now() + std::chrono::hours(1);
    EXPECT_EQ(record_lap("later", ahead, timing), 0.0f);
}

TEST(FrameParts, EveryCallRecordsTheSixParts) {
    const world::World world =
        world::World::create(5150, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const game::GameHandle game = game::make_game(world, false);
    const auto s = world.spawn_point();
    std::vector<models::PosedPart> parts(3);
    PartTimings timing;
    time_frame_parts(world, *game, {s[0], s[1] + 1.7f, s[2]}, {1.0f, -0.2f, 0.0f}, 220.0f, parts, timing);
    const std::vector<std::string_view> want = {"parts_asteroids", "parts_biome_motes",
                                                "parts_figures",   "parts_ground_props",
                                                "parts_seaside",   "parts_tree_models"};
    std::vector<std::string_view> got;
    for (const auto& [name, ms] : timing) {
        got.push_back(name);
        EXPECT_GE(ms, 0.0f) << name;
    }
    EXPECT_EQ(got, want);
    // A second call adds to the same six.
    time_frame_parts(world, *game, {s[0], s[1] + 1.7f, s[2]}, {1.0f, -0.2f, 0.0f}, 221.0f, parts, timing);
    EXPECT_EQ(timing.size(), 6u);
}

}  // namespace
}  // namespace mf::app
