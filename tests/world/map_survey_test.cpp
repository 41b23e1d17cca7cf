// The map survey's tiles and worker, and the whole-world picture behind the map globes.
#include "world/gen/map_survey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/thread.h"
#include "world/gen/column_cache.h"
#include "world/gen/planet_bake.h"

namespace mf::world {
namespace {

constexpr uint64_t kMapSurveySeed = 0x3A9'0001;  // never registered: a Biomes world

TEST(MapSurvey, TilesAreDeterministicAndTheOpenSeaIsWater) {
    const auto a = survey_map_tile(kMapSurveySeed, 0, 0);
    ASSERT_EQ(a.size(), 4096u);
    std::vector<MapPixel> b;
    std::thread([&] { b = survey_map_tile(kMapSurveySeed, 0, 0); }).join();
    EXPECT_EQ(a, b);

    // Beyond the island frame the sea falls to 27 blocks deep: the darkest water everywhere.
    for (const MapPixel& p : survey_map_tile(kMapSurveySeed, 62, 62))
        EXPECT_EQ(p, (MapPixel{30, 70, 120}));
    // Far tiles fold instead of overflowing.
    EXPECT_EQ(survey_map_tile(kMapSurveySeed, INT32_MAX, INT32_MIN).size(), 4096u);
}

TEST(MapSurvey, WorkerAnswersInOrderAndStopsWhenChannelsDrop) {
    auto requests = base::unbounded<MapTileRequest>();
    auto replies = base::unbounded<MapTileReply>();
    auto worker =
        spawn_named("morrowfen-map", [rx = requests.rx, tx = replies.tx, seed = kMapSurveySeed]() mutable {
            map_survey_worker(std::move(rx), std::move(tx), seed);
        });
    ASSERT_TRUE(worker);
    requests.rx = {};
    replies.tx = {};
    ASSERT_TRUE(requests.tx.send({62, 62}));
    ASSERT_TRUE(requests.tx.send({-62, 62}));
    const auto first = replies.rx.recv();
    const auto second = replies.rx.recv();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tx, 62);
    EXPECT_EQ(second->tx, -62);
    EXPECT_EQ(first->pixels.size(), 4096u);
    requests.tx = {};  // the worker leaves once the request channel closes
    EXPECT_TRUE(worker->join());

    // A reply receiver that is gone ends the worker after its tile.
    auto r2 = base::unbounded<MapTileRequest>();
    auto p2 = base::unbounded<MapTileReply>();
    ASSERT_TRUE(r2.tx.send({62, 62}));
    p2.rx = {};
    map_survey_worker(std::move(r2.rx), std::move(p2.tx), kMapSurveySeed);  // returns instead of waiting
}

TEST(MapSurvey, StateRequestsEachTileOnce) {
    MapSurveyState state(kMapSurveySeed);
    EXPECT_EQ(state.map_tile_at(62, 62), nullptr);
    state.request_map_tile(62, 62);
    EXPECT_EQ(state.pending_count(), 1u);
    // The first tile of a process plans an island's rivers and reads the relief atlas: seconds of
    // work that a loaded machine or a sanitizer build stretches far further. Wait however slow the
    // machine, up to a deadline no build comes near.
    SharedMapTile tile;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!(tile = state.map_tile_at(62, 62)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(tile) << "the worker never answered";
    EXPECT_EQ(state.pending_count(), 0u);
    state.request_map_tile(62, 62);  // finished: nothing is sent
    EXPECT_EQ(state.pending_count(), 0u);
}

TEST(PlanetBake, EachPixelShowsTheColumnAtItsCentreTheSameOnAnyThread) {
    const uint64_t seed = 0x91a7e7;
    const PlanetBake a = bake_planet(seed, 8);
    ASSERT_EQ(a.side, 8u);
    ASSERT_EQ(a.pixels.size(), 8u * 8 * 4);
    PlanetBake b;
    std::thread([&] { b = bake_planet(seed, 8); }).join();
    EXPECT_EQ(a.pixels, b.pixels);
    // Pixel (row 2, column 5) covers blocks x 5·2048 − 8192 .. and z 2·2048 − 8192 ..
    const MapPixel c =
        survey_column_colour(sample_column_cached(seed, 5 * 2048 - 8192 + 1024, 2 * 2048 - 8192 + 1024));
    const size_t at = (2 * 8 + 5) * 4;
    EXPECT_EQ(a.pixels[at], c[0]);
    EXPECT_EQ(a.pixels[at + 1], c[1]);
    EXPECT_EQ(a.pixels[at + 2], c[2]);
    EXPECT_EQ(a.pixels[at + 3], 255);
}

}  // namespace
}  // namespace mf::world
