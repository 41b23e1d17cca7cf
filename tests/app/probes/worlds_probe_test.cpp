#include "app/probes/worlds_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/play/open_world.h"
#include "app/worlds/world_loader.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/snapshot.h"
#include "save/store.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using base::json::Value;

TEST(WorldEntryTexts, OptionSummaryNamesWhatAWorldLacks) {
    auto with = [](auto change) {
        world::GeneratorOptions o;
        change(o);
        return o;
    };
    const struct {
        world::GeneratorOptions options;
        const char* text;
    } cases[] = {
        {world::GeneratorOptions{}, "Default"},
        {with([](auto& o) {
             o.world_type = world::WorldType::Islands;
             o.caves = false;
         }),
         "Classic islands \xC2\xB7 no caves"},
        // A flat world never says it has no caves.
        {with([](auto& o) {
             o.world_type = world::WorldType::Flat;
             o.caves = false;
         }),
         "Flat"},
        {probe_generator_options(),
         "Flat \xC2\xB7 no Ember Depths \xC2\xB7 no space \xC2\xB7 no structures \xC2\xB7 512 m radius"},
        {with([](auto& o) { o.single_biome = "autumn-forest"; }), "Default \xC2\xB7 only autumn forest"},
        {with([](auto& o) { o.single_biome = "tundra"; }), "Default \xC2\xB7 only tundra"},
        {with([](auto& o) { o.single_biome = ""; }), "Default \xC2\xB7 only "},
        {with([](auto& o) { o.map_limit = 0; }), "Default \xC2\xB7 0 m radius"},
        // Every item, in its order; difficulty, ores, start time, kit and cities take no part.
        {with([](auto& o) {
             o.single_biome = "a-b";
             o.hell = o.space = o.structures = o.caves = o.hostile_creatures = o.day_cycle = o.weather =
                 false;
             o.map_limit = 7000;
             o.difficulty = world::Difficulty::Hard;
             o.starter_kit = o.cities = true;
         }),
         "Default \xC2\xB7 only a b \xC2\xB7 no Ember Depths \xC2\xB7 no space \xC2\xB7 no structures "
         "\xC2\xB7 no caves "
         "\xC2\xB7 peaceful \xC2\xB7 endless day \xC2\xB7 clear skies \xC2\xB7 7000 m radius"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world_option_summary(c.options), c.text);
}

TEST(WorldEntryTexts, LastPlayedIsAUtcDateAndMinute) {
    const struct {
        uint64_t seconds;
        const char* text;
    } cases[] = {
        {0, "never"},
        {1, "1970-01-01 00:00"},
        {86399, "1970-01-01 23:59"},
        {951782400, "2000-02-29 00:00"},  // a leap day of a century year
        {951868800, "2000-03-01 00:00"},
        {1700000000, "2023-11-14 22:13"},
        {1704067199, "2023-12-31 23:59"},  // the last minute before January moves the year
        {1704067200, "2024-01-01 00:00"},
        {253402300799, "9999-12-31 23:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(last_played_date_text(c.seconds), c.text) << c.seconds;
}

TEST(WorldsProbe, WorkerCountsFromTheOptionOrTheProcessors) {
    const struct {
        std::optional<uint64_t> option;
        unsigned processors;
        uint64_t workers;
    } cases[] = {
        {0, 16, 1},
        {5, 16, 5},
        {12, 16, 12},
        {40, 16, 12},  // the option, capped
        {std::nullopt, 0, 2},
        {std::nullopt, 4, 2},
        {std::nullopt, 5, 2},  // too few processors
        {std::nullopt, 6, 2},
        {std::nullopt, 7, 3},
        {std::nullopt, 14, 10},  // four kept back
        {std::nullopt, 64, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probe_worker_count(c.option, c.processors), c.workers)
            << c.option.value_or(99) << " " << c.processors;
}

TEST(WorldsProbe, ZoneTextsAsTheirDebugNames) {
    using world::MapLimitZone;
    const struct {
        world::MapLimitFalloff falloff;
        const char* text;
    } cases[] = {
        {{MapLimitZone::Inside, 0.7f}, "Sea"},
        {{MapLimitZone::Beyond, 0.0f}, "Abyss"},
        {{MapLimitZone::Rim, 0.5f}, "Rim { t: 0.5 }"},
        {{MapLimitZone::Rim, 0.0f}, "Rim { t: 0.0 }"},
        {{MapLimitZone::Rim, 0.1f}, "Rim { t: 0.1 }"},  // the shortest form, not 0.100000001
        {{MapLimitZone::Rim, 1.0f / 3.0f}, "Rim { t: 0.33333334 }"},
        {{MapLimitZone::Rim, 0.0001f}, "Rim { t: 0.0001 }"},
        {{MapLimitZone::Rim, 0.00001f}, "Rim { t: 1e-5 }"},
        {{MapLimitZone::Rim, 2.5e-7f}, "Rim { t: 2.5e-7 }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map_zone_text(c.falloff), c.text);
}

// A 320 × 180 picture: sky over its first 45 rows but for a grey and a reddish pixel.
TEST(WorldsProbe, ThumbnailMeanAndSkyOfTheTopQuarter) {
    std::vector<uint8_t> rgba(320 * 180 * 4, 0);
    for (size_t i = 0; i < 320 * 180; ++i) {
        const bool top = i < 320 * 45;
        rgba[4 * i + 0] = top ? 90 : 200;
        rgba[4 * i + 1] = 100;
        rgba[4 * i + 2] = top ? 220 : 10;  // below the quarter red passes blue: never sky
        rgba[4 * i + 3] = 255;
    }
    rgba[4 * 7 + 0] = rgba[4 * 7 + 2] = 128;  // grey
    rgba[4 * 9 + 0] = 230;                    // reddish
    const ThumbnailFigures f = measure_thumbnail(rgba);
    EXPECT_EQ(f.top_quarter_blueish, 320u * 45 - 2);
    // The mean truncates: red sums to 45·320·90 + 135·320·200 + 38 + 140 over 57,600 pixels.
    EXPECT_EQ(f.mean_rgb[0], (uint64_t{14400} * 90 + 43200 * 200 + (128 - 90) + (230 - 90)) / 57600);
    EXPECT_EQ(f.mean_rgb[1], 100u);

    // 639 over 320 pixels is 1, not 2; the top quarter of a 320-pixel buffer is 80 pixels.
    std::vector<uint8_t> row(320 * 4, 0);
    row[0] = 255;
    row[4] = 255;
    row[8] = 129;
    for (size_t i = 0; i < 320; ++i)
        row[4 * i + 2] = 1;
    const ThumbnailFigures g = measure_thumbnail(row);
    EXPECT_EQ(g.mean_rgb[0], 1u);
    EXPECT_EQ(g.top_quarter_blueish, 80u - 3);
    // Nothing at all still divides by one.
    EXPECT_EQ(measure_thumbnail({}).mean_rgb, (std::array<uint64_t, 3>{0, 0, 0}));
}

// The loading timer on a clock of its own: every sleep and stream moves it on.
struct FakeLoad {
    double now = 0.0;
    double stream_cost = 5.0;
    double finishes_at = 100.0;                      // the loader's end
    std::vector<std::pair<double, uint8_t>> stages;  // from this time on, this stage
    std::vector<uint64_t> ready;                     // the near count after each pump (last repeats)
    uint64_t total = 37;
    size_t pumps = 0, near_asked = 0;
    std::optional<size_t> horizon_after;  // pumps of the horizon loop before it is ready
    size_t horizon_pumps = 0;
    bool in_horizon = false;
    Result<std::pair<std::array<float, 3>, std::string>> taken =
        std::pair{std::array<float, 3>{1.0f, 2.0f, 3.0f}, std::string("Biomes")};

    LoadingSteps steps() {
        LoadingSteps s;
        s.now_ms = [this] { return now; };
        s.sleep = [this](uint32_t ms) { now += ms; };
        s.loader_finished = [this] { return now >= finishes_at; };
        s.stage = [this] {
            uint8_t st = 0;
            for (const auto& [t, v] : stages)
                if (now >= t) st = v;
            return st;
        };
        s.take = [this] { return taken; };
        s.stream = [this] {
            now += stream_cost;
            ++pumps;
            if (in_horizon) ++horizon_pumps;
        };
        s.near_ready = [this] {
            const uint64_t r = ready.empty() ? total : ready[std::min(near_asked, ready.size() - 1)];
            ++near_asked;
            if (r >= total) in_horizon = true;
            return std::pair{r, total};
        };
        s.horizon_ready = [this] { return horizon_after && horizon_pumps >= *horizon_after; };
        return s;
    }
};

std::string compact(const Value* v) {
    return v ? base::json::to_compact(*v) : "missing";
}

TEST(WorldLoadingTimer, StagesSeenInOrderAndASkippedOneNeverRecorded) {
    FakeLoad load;
    load.finishes_at = 200.0;
    load.stages = {{40.0, 1}, {80.0, 2}, {120.0, 3}};
    load.horizon_after = 1;
    auto r = time_loading(load.steps());
    ASSERT_TRUE(r.has_value()) << r.error().chain();
    EXPECT_EQ(compact(r->find("stages_seen_ms")), "[[0,0.0],[1,48.0],[2,80.0],[3,128.0]]");
    EXPECT_EQ(compact(r->find("ui_thread_longest_gap_ms")), "16.0");
    EXPECT_EQ(compact(r->find("world_made_ms")), "208.0");
    EXPECT_EQ(compact(r->find("spawn")), "[1.0,2.0,3.0]");
    EXPECT_EQ(compact(r->find("terrain")), "\"Biomes\"");

    FakeLoad skipping;
    skipping.stages = {{20.0, 1}, {33.0, 2}, {40.0, 3}};  // stage 2 lasts less than a poll
    skipping.horizon_after = 1;
    auto s = time_loading(skipping.steps());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(compact(s->find("stages_seen_ms")), "[[0,0.0],[1,32.0],[3,48.0]]");
}

TEST(WorldLoadingTimer, ANearDiscWholeAtOnceAndAHellHorizon) {
    FakeLoad load;
    load.finishes_at = 0.0;  // done before the first poll: no sleep, no gap
    load.stream_cost = 7.5;
    load.horizon_after = 1;  // as a Hell world: ready after the horizon loop's first pump
    auto r = time_loading(load.steps());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(compact(r->find("near_timeline")), "[[37,37,8]]");  // 7.5 rounds away from zero
    EXPECT_EQ(compact(r->find("ui_thread_slowest_stream_ms")), "7.5");
    EXPECT_EQ(compact(r->find("ui_thread_longest_gap_ms")), "0.0");
    EXPECT_EQ(compact(r->find("near_chunks")), "[37,37]");
    EXPECT_EQ(compact(r->find("near_built_ms")), "7.5");
    EXPECT_EQ(compact(r->find("horizon_ready_ms")), "15.0");
    EXPECT_EQ(load.pumps, 2u);
}

TEST(WorldLoadingTimer, TheNearTimelineNotesEachChangeAndTheSlowestPump) {
    FakeLoad load;
    load.finishes_at = 0.0;
    load.ready = {3, 3, 20, 20, 37};
    load.horizon_after = 3;
    auto r = time_loading(load.steps());
    ASSERT_TRUE(r.has_value());
    // Pumps end at 5, 26, 47, 68, 89 ms (5 ms each, 16 ms sleeps between).
    EXPECT_EQ(compact(r->find("near_timeline")), "[[3,37,5],[20,37,47],[37,37,89]]");
    EXPECT_EQ(compact(r->find("horizon_ready_ms")), "136.0");
}

TEST(WorldLoadingTimer, TimeLimits) {
    {  // A loader that never finishes.
        FakeLoad load;
        load.finishes_at = 1e12;
        auto r = time_loading(load.steps());
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), "World loading timed out");
        EXPECT_GE(load.now, 120000.0);
        EXPECT_LT(load.now, 120016.0);
    }
    {  // One that finishes in the pass before 120 s is joined.
        FakeLoad load;
        load.finishes_at = 119980.0;  // before the poll at 119,984 ms
        load.horizon_after = 1;
        auto r = time_loading(load.steps());
        ASSERT_TRUE(r.has_value()) << r.error().chain();
        // The near disc came after 60 s: the horizon is not waited for.
        EXPECT_EQ(compact(r->find("horizon_ready_ms")), "null");
        EXPECT_EQ(load.horizon_pumps, 0u);
    }
    {  // A near disc that never fills.
        FakeLoad load;
        load.ready = {36};
        auto r = time_loading(load.steps());
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), "Near chunks never built");
        EXPECT_GE(load.now, 120000.0);
        EXPECT_LT(load.now, 120100.0);
    }
    {  // A horizon never ready: null after 60 s, no failure.
        FakeLoad load;
        auto r = time_loading(load.steps());
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(compact(r->find("horizon_ready_ms")), "null");
        EXPECT_GE(load.now, 60000.0);
        EXPECT_LT(load.now, 60100.0);
    }
    {  // The loader's own error, unchanged.
        FakeLoad load;
        load.taken = fail("Unsupported saved world format: x");
        auto r = time_loading(load.steps());
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), "Unsupported saved world format: x");
    }
}

// A flat world is made of the classic columns, which only Islands worlds generate: opened as a
// Biomes world it would have the full relief.
TEST(WorldLoaderThread, TheKindOfANewWorldByItsType) {
    world::GeneratorOptions o;
    EXPECT_EQ(world_kind_for(o), world::WorldKind::Biomes);
    o.world_type = world::WorldType::Islands;
    EXPECT_EQ(world_kind_for(o), world::WorldKind::Islands);
    o.world_type = world::WorldType::Flat;
    EXPECT_EQ(world_kind_for(o), world::WorldKind::Islands);
}

struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

Result<OpenedSession> load_on_thread(const save::SaveStore& store, uint64_t seed,
                                     std::vector<uint8_t>& seen) {
    LoadRequest request;
    request.store = store;
    request.seed = seed;
    request.view_radius = 2;
    request.workers = 2;
    WorldLoader loader(std::move(request));
    seen = {0};
    while (!loader.finished()) {
        if (loader.stage() != seen.back()) seen.push_back(loader.stage());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (loader.stage() != seen.back()) seen.push_back(loader.stage());
    return loader.take();
}

// A new world opens from its metadata's options on the loading thread; saved and opened again,
// it has a save, its game clock and its edits back; a broken save is the loader's error.
TEST(WorldLoaderThread, OpensFromTheMetadataThenFromTheSave) {
    TempFolder folder("mf-loader-");
    const uint64_t seed = 90417;
    world::GeneratorOptions options;
    options.world_type = world::WorldType::Islands;
    options.starter_kit = false;
    ASSERT_TRUE(save::write_world_meta(
                    folder.path, "90417",
                    {.name = "Loader", .created = 5, .last_played = 5, .mode = "normal", .options = options})
                    .has_value());
    save::SaveStore store(folder.path, std::nullopt);
    store.set_shared_bytes("90417");

    std::vector<uint8_t> seen;
    auto fresh = load_on_thread(store, seed, seen);
    ASSERT_TRUE(fresh.has_value()) << fresh.error().chain();
    EXPECT_EQ(seen.back(), kLoadSessionOpen);
    EXPECT_FALSE(fresh->had_save);
    EXPECT_EQ(fresh->open->world.kind(), world::WorldKind::Islands);
    EXPECT_EQ(*world::world_settings_of_seed(seed), options);
    EXPECT_TRUE(fresh->open->game);

    save::Saved saved;
    saved.seed = seed;
    saved.time = 321.5f;
    saved.terrain = world::WorldKind::Islands;
    saved.forest = world::ForestGenerator::Models;
    saved.generator = options;
    saved.player = game::snapshot_player(*fresh->open->game);
    saved.edits.push_back({{3, 40, -7}, world::Block::Glass});
    fresh = fail("dropped");
    ASSERT_TRUE(save::save_current_world(store, saved).has_value());

    auto again = load_on_thread(store, seed, seen);
    ASSERT_TRUE(again.has_value()) << again.error().chain();
    EXPECT_TRUE(again->had_save);
    EXPECT_FLOAT_EQ(again->clock, 321.5f);
    EXPECT_EQ(world::block_at(again->open->world, {3, 40, -7}), world::Block::Glass);
    again = fail("dropped");

    std::ofstream(save::save_path(folder.path, "90417"), std::ios::trunc) << "{ not a save";
    auto broken = load_on_thread(store, seed, seen);
    ASSERT_FALSE(broken.has_value());
    EXPECT_FALSE(broken.error().chain().empty());
    EXPECT_EQ(seen, (std::vector<uint8_t>{0, kLoadStarted}));
}

}  // namespace
}  // namespace mf::app
