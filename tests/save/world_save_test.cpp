// The world save document, the save flow with its pointer files, and choosing the world at start.
#include "save/world_save.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "save/read_json.h"
#include "save/worlds.h"
#include "support.h"
#include "support/gone_process.h"

namespace mf::save {
namespace {

namespace j = base::json;
namespace fs = std::filesystem;
using test::read_text;
using test::TempFolder;
using test::write_text;

Saved sample_world(uint64_t seed) {
    Saved s;
    s.seed = seed;
    s.time = 1234.5f;
    s.environment = stored_from_time(s.time);
    s.player = test::sample_player();
    s.edits = {{{1, 2, 3}, world::Block::Stone}, {{-4, 60, 9}, world::Block::Air}};
    s.plants = {{5, 64, 5}};
    s.forest = world::ForestGenerator::Models;
    s.terrain = world::planet_world_kind(2);
    s.felled_trees = {{-3, 4}};
    s.map.markers = {{1.0f, 2.0f, "home", ""}};
    s.map.tiles = {{0, 0, "full"}};
    s.broken_props = {{7, 8, 9}};
    s.forms = {{{1, 1, 1}, 3}};
    s.broken_cave_props = {{0, -10, 0}};
    s.broken_flora = {{2, 65, 2}};
    s.saplings = {{{3, 64, 3}, 0.5f, 0.9f}};
    s.dimension.current = PlanetId::Glacia;
    s.dimension.visited = {PlanetId::Glacia};
    s.dimension.crafts_by_place = true;
    s.dimension.parked = WorldSnapshot{.seed = seed};
    s.generator.caves = false;
    s.floor = -60;
    return s;
}

TEST(WorldSave, SaveThenLoadGivesTheSameRecord) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    const Saved saved = sample_world(42);
    ASSERT_TRUE(save_current_world(store, saved));
    EXPECT_TRUE(fs::exists(dir.path() / "wilderness-42.json"));
    EXPECT_EQ(read_text(dir.path() / "current-world.json"), "\"42\"\n");
    EXPECT_EQ(read_text(dir.path() / "current-wilderness.json"), "42\n");
    const std::string text = read_text(dir.path() / "wilderness-42.json");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\"terrain\": {\n    \"Planet\": \"glacia\"\n  }"), std::string::npos);

    auto loaded = load_world_save(store, 42);
    ASSERT_TRUE(loaded) << loaded.error().chain();
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(**loaded, saved);
    EXPECT_FALSE(*load_world_save(store, 43));  // no file: no save
}

TEST(WorldSave, EmptyListsAndDefaultRecordsAreLeftOut) {
    Saved s;
    s.seed = 7;
    s.player = *game_save_from_text(read_text(fs::path(MF_TEST_DATA) / "save/player_minimal.json"));
    const j::Value tree = *j::parse(j::to_pretty(s));
    std::vector<std::string> keys;
    for (const auto& [k, v] : *tree.as_object())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"edits", "environment", "floor", "forest", "format", "player",
                                              "seed", "terrain", "time"}));
    EXPECT_TRUE(tree.find("environment")->is_null());
    EXPECT_EQ(*tree.find("edits"), j::Value(j::Value::Array{}));
    // Each conditional key appears once its value holds something.
    struct Case {
        const char* key;
        void (*set)(Saved&);
    };
    const Case cases[] = {
        {"plants",
         [](Saved& w) {
             w.plants.push_back({1, 2, 3});
         }},
        {"felled_trees",
         [](Saved& w) {
             w.felled_trees.push_back({1, 2});
         }},
        {"map",
         [](Saved& w) {
             w.map.route = std::array<float, 2>{1.0f, 2.0f};
         }},
        {"broken_props",
         [](Saved& w) {
             w.broken_props.push_back({1, 2, 3});
         }},
        {"forms",
         [](Saved& w) {
             w.forms.push_back({{1, 2, 3}, 4});
         }},
        {"broken_cave_props",
         [](Saved& w) {
             w.broken_cave_props.push_back({1, 2, 3});
         }},
        {"broken_flora",
         [](Saved& w) {
             w.broken_flora.push_back({1, 2, 3});
         }},
        {"saplings",
         [](Saved& w) {
             w.saplings.push_back({{1, 2, 3}, 0.5f, 1.0f});
         }},
        {"dimension", [](Saved& w) { w.dimension.visited.push_back(PlanetId::Cindra); }},
        {"generator", [](Saved& w) { w.generator.map_limit = 2000; }},
    };
    for (const Case& c : cases) {
        Saved w = s;
        c.set(w);
        const j::Value t = *j::parse(j::to_pretty(w));
        EXPECT_EQ(t.as_object()->size(), keys.size() + 1) << c.key;
        EXPECT_TRUE(t.find(c.key)) << c.key;
        EXPECT_EQ(*j::from_text<Saved>(j::to_pretty(w)), w) << c.key;
    }
    // crafts_by_place alone does not make the place register worth writing.
    s.dimension.crafts_by_place = true;
    EXPECT_EQ(j::to_compact(s).find("dimension"), std::string::npos);
    s.dimension.hell_unlocked = true;
    EXPECT_NE(j::to_compact(s).find("dimension"), std::string::npos);
}

TEST(WorldSave, ReadingDefaultsAndRefusals) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    const std::string player = read_text(fs::path(MF_TEST_DATA) / "save/player_minimal.json");
    write_text(dir.path() / "wilderness-5.json",
               R"({"format": 1, "seed": 5, "time": 3.0, "player": )" + player + R"(, "edits": []})");
    auto loaded = load_world_save(store, 5);
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error().chain());
    EXPECT_EQ((*loaded)->floor, -28);
    EXPECT_EQ((*loaded)->forest, world::ForestGenerator::Legacy);
    EXPECT_EQ((*loaded)->terrain, world::WorldKind::Islands);
    EXPECT_FALSE((*loaded)->environment);

    // A null time is repaired and read as 0.
    write_text(dir.path() / "wilderness-6.json",
               R"({"format": 1, "seed": 6, "time": null, "player": )" + player + R"(, "edits": []})");
    auto repaired = load_world_save(store, 6);
    ASSERT_TRUE(repaired && *repaired);
    EXPECT_EQ((*repaired)->time, 0.0f);

    // Another format, another seed, a missing key, truncation, not JSON: an error, and the file is
    // kept aside where no later save writes over it.
    const std::string good =
        R"({"format": 1, "seed": 8, "time": 0, "player": )" + player + R"(, "edits": []})";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"format": 2, "seed": 8, "time": 0, "player": )" + player + R"(, "edits": []})",
         "Unsupported saved world format: "},
        {R"({"format": 1, "seed": 9, "time": 0, "player": )" + player + R"(, "edits": []})",
         "Unsupported saved world format: "},
        {R"({"format": 1, "seed": 8, "time": 0, "player": )" + player + "}", "missing field `edits`"},
        {good.substr(0, good.size() / 2), "EOF while parsing"},
        {"garbage", "expected value"},
        {"[]", "invalid length 0, expected struct Saved with 19 elements"},
        {"", "EOF while parsing a value"},
    };
    // Each failed load keeps its own numbered copy; no copy replaces an earlier one.
    const fs::path path = dir.path() / "wilderness-8.json";
    const auto copy = [&](size_t n) {
        return fs::path(path.string() + (n == 1 ? std::string(".broken") : ".broken." + std::to_string(n)));
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        write_text(path, c.text);
        std::optional<fs::path> aside;
        auto r = load_world_save(store, 8, &aside);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().chain().find(c.message), std::string::npos) << r.error().chain();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(aside, copy(i + 1));
        for (size_t k = 0; k <= i; ++k)
            EXPECT_EQ(read_text(copy(k + 1)), cases[k].text) << k;
    }
    // The player is told why, in the reader's words without the file's path, and where it went.
    write_text(path, cases[2].text);
    auto refused = load_world_save(store, 8);
    ASSERT_FALSE(refused);
    const std::string notice = set_aside_notice("Wilderness 8", copy(2), refused.error());
    EXPECT_NE(notice.find("\"Wilderness 8\""), std::string::npos);
    EXPECT_NE(notice.find(copy(2).string()), std::string::npos);
    EXPECT_NE(notice.find("(missing field `edits` at line "), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Read "), std::string::npos) << notice;
}

TEST(WorldSave, LoadingSweepsDeadTemporariesAndCapsTheSize) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    // A save killed half way left its temporary files; the next load clears them.
    const std::string gone = std::to_string(mf::test::gone_process_id());
    write_text(dir.path() / (".wilderness-8.json." + gone + ".tmp"), "{\"format\": 1, ");
    write_text(dir.path() / (".wilderness-8.meta.json." + gone + "-0.tmp"), "{");
    ASSERT_TRUE(save_current_world(store, sample_world(8)));
    ASSERT_TRUE(load_world_save(store, 8).value());
    EXPECT_FALSE(fs::exists(dir.path() / (".wilderness-8.json." + gone + ".tmp")));
    EXPECT_FALSE(fs::exists(dir.path() / (".wilderness-8.meta.json." + gone + "-0.tmp")));

    // A save larger than any real one is refused before it is read, and kept on disk as it is
    // (set aside, out of the way of the next save).
    const fs::path path = dir.path() / "wilderness-8.json";
    fs::resize_file(path, kMaxSaveBytes + 1);
    auto r = load_world_save(store, 8);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(),
              "Read " + path.string() + ": larger than " + std::to_string(kMaxSaveBytes) + " bytes");
    EXPECT_EQ(fs::file_size(path.string() + ".broken"), kMaxSaveBytes + 1);
}

TEST(WorldSave, PointerFilesAreWrittenOnlyWhenTheyChange) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    ASSERT_TRUE(save_current_world(store, sample_world(42)));
    const auto world_time = fs::last_write_time(dir.path() / "current-world.json");
    const auto seed_time = fs::last_write_time(dir.path() / "current-wilderness.json");
    write_text(dir.path() / "marker", "");
    // Two saves a moment apart: the pointers keep their time stamps.
    ASSERT_TRUE(save_current_world(store, sample_world(42)));
    EXPECT_EQ(fs::last_write_time(dir.path() / "current-world.json"), world_time);
    EXPECT_EQ(fs::last_write_time(dir.path() / "current-wilderness.json"), seed_time);

    // A broken pointer is set aside and rewritten; it fails neither the save nor the start.
    write_text(dir.path() / "current-wilderness.json", "{\"oops\"");
    write_text(dir.path() / "current-world.json", "12");
    ASSERT_TRUE(save_current_world(store, sample_world(42)));
    EXPECT_EQ(read_text(dir.path() / "current-wilderness.json"), "42\n");
    EXPECT_EQ(read_text(dir.path() / "current-world.json"), "\"42\"\n");
    EXPECT_EQ(read_text(dir.path() / "current-wilderness.json.broken"), "{\"oops\"");

    // With the seed fixed, neither pointer is touched.
    TempFolder fixed;
    SaveStore pinned(fixed.path(), 42);
    ASSERT_TRUE(save_current_world(pinned, sample_world(42)));
    EXPECT_FALSE(fs::exists(fixed.path() / "current-world.json"));
    EXPECT_FALSE(fs::exists(fixed.path() / "current-wilderness.json"));
    auto chosen = read_current_world(pinned);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, 42u);
}

TEST(WorldSave, TwoWorldsOfOneSeedSaveToTheirOwnFiles) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    ASSERT_TRUE(save_current_world(store, sample_world(42)));
    store.set_shared_bytes("42~2");
    Saved second = sample_world(42);
    second.time = 99.0f;
    ASSERT_TRUE(save_current_world(store, second));
    EXPECT_EQ(read_text(dir.path() / "current-world.json"), "\"42~2\"\n");
    EXPECT_EQ((*load_world_save(store, 42))->time, 99.0f);
    store.set_shared_bytes("42");
    EXPECT_EQ((*load_world_save(store, 42))->time, 1234.5f);
}

TEST(WorldSave, ReadCurrentWorldFallbacks) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    // Neither pointer: a new seed whose file does not exist.
    auto fresh = read_current_world(store);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fs::exists(save_path(dir.path(), std::to_string(*fresh))));
    EXPECT_FALSE(store.current_key());

    // The key pointer names an existing save: that world, and its key becomes current.
    write_text(dir.path() / "wilderness-42~2.json", "{}");
    write_text(dir.path() / "current-world.json", "\"42~2\"\n");
    write_text(dir.path() / "current-wilderness.json", "7\n");
    EXPECT_EQ(*read_current_world(store), 42u);
    EXPECT_EQ(store.current_key(), "42~2");

    // A key whose save was deleted, or a key that would leave the folder, falls to the seed pointer.
    for (const char* pointer : {"\"43\"", "\"42~/../../x\"", "\"../42~2\"", "42", "nonsense"}) {
        SaveStore s(dir.path(), std::nullopt);
        write_text(dir.path() / "current-world.json", pointer);
        auto seed = read_current_world(s);
        ASSERT_TRUE(seed) << pointer;
        EXPECT_EQ(*seed, 7u) << pointer;
        EXPECT_FALSE(s.current_key()) << pointer;
    }
    // A broken seed pointer is kept aside; the start goes on.
    fs::remove(dir.path() / "current-world.json");
    write_text(dir.path() / "current-wilderness.json", "-3\n");
    SaveStore s(dir.path(), std::nullopt);
    auto seed = read_current_world(s);
    ASSERT_TRUE(seed) << seed.error().chain();
    EXPECT_TRUE(fs::exists(dir.path() / "current-wilderness.json.broken"));
}

TEST(WorldSave, OutsideKeysNeverNameFiles) {
    TempFolder dir;
    SaveStore store(dir.path() / "saves", std::nullopt);
    store.set_shared_bytes("5~/../../escaped");
    ASSERT_TRUE(save_current_world(store, sample_world(5)));
    EXPECT_TRUE(fs::exists(dir.path() / "saves" / "wilderness-5.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.json"));
    EXPECT_EQ(store.current_key(), "5");
}

TEST(SkyRecords, ClockNormalisation) {
    struct Case {
        const char* text;
        double solar;
    };
    const Case cases[] = {
        {R"({"solar": 1500, "cycle": 1440, "paused": false, "weather": "clear", "blend": [0,0,0,0]})", 60.0},
        {R"({"solar": 550, "paused": false, "weather": "clear", "blend": [0,0,0,0]})", 720.0},
        {R"({"solar": 550, "cycle": null, "paused": false, "weather": "clear", "blend": [0,0,0,0]})", 720.0},
        {R"({"solar": 550, "cycle": 1, "paused": false, "weather": "clear", "blend": [0,0,0,0]})", 720.0},
        {R"({"solar": -60, "cycle": 1440, "paused": false, "weather": "clear", "blend": [0,0,0,0]})", 1380.0},
    };
    for (const Case& c : cases) {
        auto s = j::from_text<Stored>(c.text);
        ASSERT_TRUE(s) << c.text << s.error().chain();
        normalize_clock(*s);
        EXPECT_NEAR(s->solar, c.solar, 1e-9) << c.text;
        EXPECT_EQ(s->cycle, 1440.0);
        EXPECT_EQ(s->fade, 0.8f);
        EXPECT_EQ(s->day, 0u);
        EXPECT_EQ(s->meteo, WeatherRolls{});
    }
    EXPECT_EQ(*j::from_text<WeatherKind>("\"light_rain\""), WeatherKind::LightRain);
    EXPECT_FALSE(j::from_text<WeatherKind>("\"drizzle\""));
    EXPECT_EQ(*j::from_text<PlanetId>("\"belt\""), PlanetId::Belt);
    EXPECT_FALSE(j::from_text<PlanetId>("\"Belt\""));
    EXPECT_FALSE(j::from_text<Stored>(R"({"solar": 1, "paused": false, "weather": "clear"})"));
}

TEST(GeneratorRecord, DefaultsAndOmissions) {
    EXPECT_EQ(*j::from_text<world::GeneratorOptions>("{}"), world::GeneratorOptions{});
    EXPECT_EQ(*j::from_text<world::GeneratorOptions>("[]"), world::GeneratorOptions{});
    EXPECT_EQ(j::parse(j::to_pretty(world::GeneratorOptions{}))->as_object()->size(), 13u);
    world::GeneratorOptions o;
    o.map_limit = 0;
    o.single_biome = "";
    const std::string text = j::to_compact(o);
    EXPECT_NE(text.find(R"("map_limit":0)"), std::string::npos);
    EXPECT_EQ(*j::from_text<world::GeneratorOptions>(text), o);
    auto bad = j::from_text<world::GeneratorOptions>(R"({"difficulty": "Hard"})");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message().find("expected one of `easy`, `normal`, `hard`"), std::string::npos)
        << bad.error().message();

    EXPECT_EQ(*j::from_text<world::WorldKind>(R"({"Planet": "glacia"})"), world::planet_world_kind(2));
    EXPECT_EQ(*j::from_text<world::WorldKind>(R"("Moon")"), world::WorldKind::Moon);
    EXPECT_FALSE(j::from_text<world::WorldKind>(R"("Planet")"));
    EXPECT_EQ(j::to_compact(world::planet_world_kind(5)), R"({"Planet":"belt"})");
}

TEST(Places, SnapshotsAndRegister) {
    EXPECT_EQ(j::to_compact(Dimension{Overworld{}}), R"("overworld")");
    EXPECT_EQ(j::to_compact(Dimension{PlanetId::Glacia}), R"({"planet":"glacia"})");
    EXPECT_FALSE(j::from_text<Dimension>(R"("planet")"));

    auto d = j::from_text<DimensionSave>("{}");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->initial());
    EXPECT_FALSE(d->crafts_by_place);
    EXPECT_EQ(
        j::to_compact(*d),
        R"({"current":"overworld","hell_unlocked":false,"moon_unlocked":false,"crafts_by_place":false})");

    auto w = j::from_text<WorldSnapshot>(R"({"seed": 3})");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->forest, world::ForestGenerator::Models);
    EXPECT_EQ(w->terrain, world::WorldKind::Biomes);
    EXPECT_EQ(j::to_compact(*w), R"({"seed":3,"forest":"Models","terrain":"Biomes","placed":{}})");
    EXPECT_FALSE(j::from_text<WorldSnapshot>(R"({"forest": "Models"})"));

    Placed placed;
    placed.ships.emplace_back();
    EXPECT_EQ(j::parse(j::to_compact(placed))->as_object()->size(), 1u);
    EXPECT_EQ(j::from_text<Sapling>(R"({"cell": [1,2,3], "growth": 0.5})")->light, 1.0f);
}

}  // namespace
}  // namespace mf::save
