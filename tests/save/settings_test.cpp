// The settings file: defaults, ranges and a broken file.
#include "save/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "save/store.h"
#include "support.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempFolder;
using test::write_text;

TEST(Settings, DefaultsAndLanguage) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    auto missing = load_settings(store, "fr");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, default_settings("fr"));
    EXPECT_FALSE(fs::exists(dir.path() / "settings.json"));

    const std::pair<const char*, const char*> cases[] = {{"{}", "fr"},
                                                         {R"({"language": "FR"})", "fr"},
                                                         {R"({"language": "xx"})", "fr"},
                                                         {R"({"language": "de"})", "de"}};
    for (const auto& [text, language] : cases) {
        write_text(dir.path() / "settings.json", text);
        auto s = load_settings(store, "fr");
        ASSERT_TRUE(s) << text;
        EXPECT_EQ(s->language, language) << text;
    }
    write_text(dir.path() / "settings.json", "{}");
    const Settings s = *load_settings(store, "en");
    EXPECT_TRUE(s.finishers);
    EXPECT_EQ(s.view_distance, 6);
    EXPECT_EQ(s.detail_distance, 1);
    EXPECT_EQ(s.master_volume, 85);
    EXPECT_EQ(s.effects_volume, 95);
    EXPECT_EQ(s.ambience_volume, 70);
    EXPECT_EQ(s.music_volume, 72);
    // Missing trailing values of the array form take their defaults.
    write_text(dir.path() / "settings.json", "[false, 10]");
    auto arr = load_settings(store, "en");
    ASSERT_TRUE(arr);
    EXPECT_FALSE(arr->finishers);
    EXPECT_EQ(arr->view_distance, 10);
    EXPECT_EQ(arr->music_volume, 72);
}

TEST(Settings, Ranges) {
    const std::pair<int32_t, std::pair<int32_t, int32_t>> views[] = {
        {-3, {4, 672}},   {0, {4, 672}},    {4, {4, 672}},    {5, {6, 896}},
        {7, {8, 1344}},   {10, {10, 2048}}, {11, {12, 3072}}, {13, {16, 5120}},
        {17, {20, 6400}}, {21, {24, 8192}}, {100, {24, 8192}}};
    for (const auto& [read, want] : views) {
        Settings s;
        s.view_distance = read;
        const Settings r = apply_ranges(s);
        EXPECT_EQ(r.view_distance, want.first) << read;
        EXPECT_EQ(view_range(r).radius, want.first) << read;
        EXPECT_EQ(view_range(r).far_distance, static_cast<float>(want.second)) << read;
    }
    Settings s;
    s.detail_distance = 9;
    s.master_volume = 150;
    s.music_volume = 101;
    s.effects_volume = 100;
    const Settings r = apply_ranges(s);
    EXPECT_EQ(r.detail_distance, 5);
    EXPECT_EQ(world::detail_name(r.detail_distance), "Max");
    EXPECT_EQ(world::detail_factor_of(2), 2.2f);
    EXPECT_EQ(r.master_volume, 100);
    EXPECT_EQ(r.music_volume, 100);
    EXPECT_EQ(r.effects_volume, 100);
}

TEST(Settings, BrokenFileIsAnErrorAndKeptAside) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    for (const char* text :
         {R"({"master_volume": 300})", R"({"master_volume": -1})", R"({"master_volume": null})",
          R"({"finishers": true, "finishers": false})", "{\"view_dis", "[1]", "not json"}) {
        write_text(dir.path() / "settings.json", text);
        auto r = load_settings(store, "en");
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().message(), "Read " + (dir.path() / "settings.json").string()) << text;
        EXPECT_FALSE(fs::exists(dir.path() / "settings.json"));
        EXPECT_EQ(read_text(dir.path() / "settings.json.broken"), text);
        fs::remove(dir.path() / "settings.json.broken");  // the next copy takes the same name again
    }
}

std::vector<std::string> g_settings_log;
void capture_settings_log(std::string_view, std::string_view message) {
    g_settings_log.emplace_back(message);
}

// One bad or missing field takes its default alone: the file's other values are kept, the file
// stays where it is, and the log names each field that fell back.
TEST(Settings, ABadFieldFallsBackAloneAndIsLogged) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    const Settings d = default_settings("de");
    struct Case {
        std::string text;
        Settings want;
        std::vector<std::string> logged;  // each in one line of the log, in order
    };
    auto with = [&](auto change) {
        Settings s = d;
        change(s);
        return s;
    };
    const std::string all_but_music =
        R"("finishers": false, "view_distance": 12, "detail_distance": 3, "master_volume": 40, )"
        R"("effects_volume": 50, "ambience_volume": 60, "language": "fr")";
    const Settings kept = with([](Settings& s) {
        s.finishers = false;
        s.view_distance = 12;
        s.detail_distance = 3;
        s.master_volume = 40;
        s.effects_volume = 50;
        s.ambience_volume = 60;
        s.language = "fr";
    });
    const std::vector<Case> cases = {
        // The tester's case: one value of a wrong type no longer resets the seven others.
        {R"({"music_volume": "loud", )" + all_but_music + "}",
         kept,
         {"music_volume", "\"loud\"", "default 72"}},
        {R"({"music_volume": 300, )" + all_but_music + "}", kept, {"music_volume", "300", "default 72"}},
        {R"({"music_volume": -1, )" + all_but_music + "}", kept, {"music_volume", "default 72"}},
        {R"({"music_volume": null, )" + all_but_music + "}", kept, {"music_volume", "default 72"}},
        {R"({"music_volume": [1], )" + all_but_music + "}", kept, {"music_volume", "default 72"}},
        {"{" + all_but_music + "}", kept, {"no music_volume", "default 72"}},
        // Several at once, each alone.
        {R"({"finishers": "yes", "view_distance": 1e3, "master_volume": 10})",
         with([](Settings& s) { s.master_volume = 10; }),
         {"finishers", "default true", "view_distance", "default 6", "no detail_distance"}},
        // A language of the wrong type falls back to the detected one, like an unknown code.
        {R"({"language": 7, "effects_volume": 5})",
         with([](Settings& s) { s.effects_volume = 5; }),
         {"language", "default \"de\""}},
        // The array form, read by position.
        {R"([false, "far", 2])",
         with([](Settings& s) {
             s.finishers = false;
             s.detail_distance = 2;
         }),
         {"view_distance", "default 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_text(dir.path() / "settings.json", c.text);
        g_settings_log.clear();
        base::set_log_sink(capture_settings_log);
        auto r = load_settings(store, "de");
        base::set_log_sink(nullptr);
        ASSERT_TRUE(r) << r.error().chain();
        EXPECT_EQ(*r, c.want);
        EXPECT_EQ(read_text(dir.path() / "settings.json"), c.text) << "the file stays as it was";
        EXPECT_FALSE(fs::exists(dir.path() / "settings.json.broken"));
        std::string log;
        for (const std::string& line : g_settings_log)
            log += line + "\n";
        std::size_t at = 0;
        for (const std::string& part : c.logged) {
            const std::size_t found = log.find(part, at);
            ASSERT_NE(found, std::string::npos) << "'" << part << "' in\n" << log;
            at = found + part.size();
        }
    }
    // The watchdog's crash box reads the language past a bad value too.
    write_text(dir.path() / "settings.json", R"({"master_volume": "max", "language": "it"})");
    EXPECT_EQ(read_settings_language(dir.path()), "it");
}

TEST(Settings, TheCrashBoxLanguageIsOnlyAKnownOne) {
    TempFolder dir;
    EXPECT_FALSE(read_settings_language(dir.path())) << "no file";
    fs::create_directory(dir.path() / "settings.json");
    EXPECT_FALSE(read_settings_language(dir.path())) << "a folder in the file's place";
    fs::remove(dir.path() / "settings.json");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {"[", std::nullopt},
        {R"({"language": "xx"})", std::nullopt},
        {R"({"language": 7})", std::nullopt},
        {R"({"language": "FR"})", std::nullopt},
        {R"({"language": "fr"})", "fr"},
        {R"(["de"])", std::nullopt},
        {R"([true, 6, 1, 85, 95, 70, 72, "pt"])", "pt"},
    };
    for (const auto& [text, language] : cases) {
        write_text(dir.path() / "settings.json", text);
        EXPECT_EQ(read_settings_language(dir.path()), language) << text;
    }
}

TEST(Settings, WrittenPrettyWithOneNewline) {
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    Settings s = default_settings("nl");
    s.view_distance = 12;
    ASSERT_TRUE(save_settings(store, s));
    EXPECT_EQ(read_text(dir.path() / "settings.json"),
              "{\n  \"finishers\": true,\n  \"view_distance\": 12,\n  \"detail_distance\": 1,\n"
              "  \"master_volume\": 85,\n  \"effects_volume\": 95,\n  \"ambience_volume\": 70,\n"
              "  \"music_volume\": 72,\n  \"language\": \"nl\"\n}\n");
    EXPECT_EQ(*load_settings(store, "en"), s);
    EXPECT_EQ(read_settings_language(dir.path()), "nl");
    write_text(dir.path() / "settings.json", "{");
    EXPECT_FALSE(read_settings_language(dir.path()));
}

}  // namespace
}  // namespace mf::save
