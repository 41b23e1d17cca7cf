// World keys, metadata files and the worlds list.
#include "save/worlds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/json.h"
#include "save/store.h"
#include "support.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempFolder;
using test::write_text;

TEST(WorldKeys, Parsing) {
    const std::pair<const char*, std::optional<uint64_t>> cases[] = {
        {"123", 123},
        {"123~2", 123},
        {"+5", 5},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-5", std::nullopt},
        {" 12", std::nullopt},
        {"12a", std::nullopt},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"~2", std::nullopt},
    };
    for (const auto& [text, seed] : cases)
        EXPECT_EQ(parse_decimal_u64(text), seed) << text;
    EXPECT_TRUE(is_world_key("42~2"));
    for (const char* bad : {"+5", "42~/..", "42~2/x", "..", "4a", "", "42\\x"})
        EXPECT_FALSE(is_world_key(bad)) << bad;
    EXPECT_EQ(default_world_name(100005), "Wilderness 5");
}

TEST(WorldKeys, NewKeysAvoidTakenFiles) {
    TempFolder dir;
    EXPECT_EQ(decimal_text(dir.path(), 42), "42");
    write_text(meta_path(dir.path(), "42"), "{}");  // metadata alone takes the key
    EXPECT_EQ(decimal_text(dir.path(), 42), "42~2");
    write_text(save_path(dir.path(), "42~2"), "{}");
    EXPECT_EQ(decimal_text(dir.path(), 42), "42~3");

    SaveStore store(dir.path(), std::nullopt);
    auto key = create_world(store, 42, "Home", game::GameMode::Dreamer, world::GeneratorOptions{}, 1000);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "42~3");
    EXPECT_EQ(store.current_key(), "42~3");
    auto meta = read_world_meta(dir.path(), "42~3");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->name, "Home");
    EXPECT_EQ(meta->mode, "dreamer");
    EXPECT_EQ(meta->created, 1000u);
    EXPECT_EQ(meta->last_played, 1000u);
}

TEST(WorldsList, OrderIsLatestThenNameThenKey) {
    auto entry = [](const char* key, const char* name, uint64_t last) {
        WorldEntry e;
        e.key = key;
        e.meta.name = name;
        e.meta.last_played = last;
        return e;
    };
    std::vector<WorldEntry> list{entry("1", "b", 500),  entry("2", "never", 0), entry("3", "a", 500),
                                 entry("4", "ab", 500), entry("5", "Z", 500),   entry("6", "a", 500),
                                 entry("7", "c", ~0ull)};
    std::stable_sort(list.begin(), list.end(), world_list_before);
    std::string order;
    for (const WorldEntry& e : list)
        order += e.key;
    // Largest time first (unsigned); "a" before its extension "ab", "Z" before "a" byte-wise; the
    // never-played world last; equal names by key.
    EXPECT_EQ(order, "7536412");
}

TEST(WorldsList, OrderFilterAndRebuiltMetadata) {
    TempFolder dir;
    const fs::path d = dir.path();
    auto meta = [](uint64_t last, const char* name) {
        WorldMeta m;
        m.name = name;
        m.last_played = last;
        m.mode = "normal";
        return m;
    };
    for (const char* key : {"42~2", "42", "7"})
        write_text(save_path(d, key), "{}");
    ASSERT_TRUE(write_world_meta(d, "42~2", meta(500, "B")));
    ASSERT_TRUE(write_world_meta(d, "42", meta(500, "A")));
    ASSERT_TRUE(write_world_meta(d, "7", meta(900, "C")));
    write_text(thumbnail_path(d, "7"), "png!");
    // Not worlds: an empty key, a letter, a backup copy, a stray metadata file, other files.
    for (const char* name : {"wilderness-.json", "wilderness-4a.json", "wilderness-42.json.bak",
                             "wilderness-99.meta.json", "settings.json", "wilderness-1~../x.json"})
        write_text(d / name, "{}");
    // A save without metadata: rebuilt from the save, and written.
    const std::string player = read_text(fs::path(MF_TEST_DATA) / "save/player_minimal.json");
    std::string dreamer = player;
    dreamer.replace(dreamer.find("\"Normal\""), 8, "\"Dreamer\"");
    write_text(save_path(d, "100005"),
               R"({"format": 1, "seed": 100005, "player": )" + dreamer +
                   R"(, "junk": [[[{}]]], "generator": {"caves": false}, "edits": []})");

    const auto list = list_saved_worlds(d);
    std::vector<std::string> keys;
    for (const auto& e : list)
        keys.push_back(e.key);
    const uint64_t rebuilt_time = list.back().meta.last_played;
    ASSERT_EQ(keys.size(), 4u);
    // The rebuilt world's date is the save file's own time, later than 900.
    EXPECT_EQ(keys, (std::vector<std::string>{"100005", "7", "42", "42~2"}));
    EXPECT_GT(list[0].meta.last_played, 900u);
    EXPECT_EQ(list[0].meta.name, "Wilderness 5");
    EXPECT_EQ(list[0].meta.mode, "dreamer");
    EXPECT_FALSE(list[0].meta.options.caves);
    EXPECT_TRUE(fs::exists(meta_path(d, "100005")));
    EXPECT_TRUE(list[1].thumbnail);
    EXPECT_EQ(list[1].bytes, fs::file_size(save_path(d, "7")) + fs::file_size(meta_path(d, "7")) + 4);
    EXPECT_EQ(list[2].seed, 42u);
    (void)rebuilt_time;

    // An unreadable folder lists nothing.
    EXPECT_TRUE(list_saved_worlds(d / "missing").empty());
}

TEST(WorldsList, MetadataReading) {
    TempFolder dir;
    write_text(meta_path(dir.path(), "3"), R"({"name": "X"})");
    auto m = read_world_meta(dir.path(), "3");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->created, 0u);
    EXPECT_EQ(m->mode, "");
    EXPECT_EQ(m->options, world::GeneratorOptions{});
    write_text(meta_path(dir.path(), "4"), R"({"name": "X")");
    EXPECT_FALSE(read_world_meta(dir.path(), "4"));
    // A save that cannot be read rebuilds as the defaults.
    const WorldMeta head = read_save_head(dir.path(), "5", 5);
    EXPECT_EQ(head.name, "Wilderness 5");
    EXPECT_EQ(head.mode, "normal");
    EXPECT_EQ(head.created, 0u);
}

TEST(WorldsList, RenameAndDelete) {
    TempFolder dir;
    const fs::path d = dir.path();
    write_text(save_path(d, "42"), "{}");
    struct Case {
        std::string typed;
        std::string name;
    };
    const Case cases[] = {
        {"  Home  ", "Home"},
        {"   ", "Wilderness 42"},
        {std::string(60, 'a'), std::string(48, 'a')},
        {"\xc3\xa9t\xc3\xa9 " + std::string(50, 'x'), "\xc3\xa9t\xc3\xa9 " + std::string(44, 'x')},
        // Every kind of white space goes from both ends: the controls from tab to carriage return,
        // next line, no-break space, the ogham mark, the typographic spaces, the line and
        // paragraph separators, narrow, mathematical and ideographic spaces.
        {"\tHome\n", "Home"},
        {"\x0b\x0cHome\r", "Home"},
        {"\xc2\x85Home\xc2\xa0", "Home"},
        {"\xe1\x9a\x80Home\xe2\x80\x80", "Home"},
        {"\xe2\x80\x8aHome\xe2\x80\xa8", "Home"},
        {"\xe2\x80\xa9Home\xe2\x80\xaf", "Home"},
        {"\xe2\x81\x9fHome\xe3\x80\x80", "Home"},
        // Inner spaces stay; a name ending in a letter keeps its last letter.
        {"My  world", "My  world"},
        {"Homes", "Homes"},
        {std::string(48, 'b'), std::string(48, 'b')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rename_world(d, "42", c.typed));
        EXPECT_EQ(read_world_meta(d, "42")->name, c.name) << c.typed;
    }
    write_text(thumbnail_path(d, "42"), "png");
    ASSERT_TRUE(delete_world(d, "42"));
    EXPECT_FALSE(fs::exists(save_path(d, "42")));
    EXPECT_FALSE(fs::exists(meta_path(d, "42")));
    EXPECT_FALSE(fs::exists(thumbnail_path(d, "42")));
    // Keys that could name other files are refused.
    write_text(d / "precious.json", "{}");
    for (const char* key : {"../precious", "1~/../../precious", "4a", ""}) {
        auto r = delete_world(d, key);
        ASSERT_FALSE(r) << key;
        EXPECT_EQ(r.error().message(), std::string("Invalid world key ") + key);
        EXPECT_FALSE(rename_world(d, key, "x")) << key;
    }
    EXPECT_TRUE(fs::exists(d / "precious.json"));
}

}  // namespace
}  // namespace mf::save
