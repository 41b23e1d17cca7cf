// The settings as the running game applies them: a language picked on the settings screen
// turns every text of the menus' screens at once, a view distance reaches the open world's
// streaming and the renderer's frame, a detail level reaches what reads the detail factor, and
// settings.json is rewritten only when the record changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "app/app.h"
#include "app/drawing.h"
#include "app/i18n.h"
#include "app/open_world.h"
#include "app/saves.h"
#include "base/files.h"
#include "base/json.h"
#include "gpu/renderer.h"
#include "gpu/ui_painter.h"
#include "save/settings.h"
#include "ui/fonts.h"
#include "ui/root.h"
#include "ui/text.h"
#include "world/stream/flora_feed.h"

namespace mf::app {
namespace {

// The menus drawn headless with the game's own language tables; every key translated during a
// frame is recorded with the text it gave.
struct MenuScreens {
    ui::UiContext ctx;
    ui::UiState ui;
    save::Settings settings = save::default_settings("en");
    double time = 10.0;
    std::map<std::string, std::string> texts;

    MenuScreens() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        ctx.textures.release = [](uint32_t) {};
        EXPECT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
        ui::set_text_source(
            {[this](std::string_view key) { return texts[std::string(key)] = translate(key); },
             [this](std::string_view key, std::span<const ui::TextArg> args) {
                 texts[std::string(key)] = translate(key);
                 return tr_args(key, args);
             },
             [this](std::string_view key, std::uint64_t n) {
                 texts[std::string(key)] = translate(key);
                 return tr_count(key, n);
             },
             [](std::string_view code) { set_language(code); }});
    }
    ~MenuScreens() {
        ui::set_text_source({});
        set_language("en");
    }

    // A frame long after the page opened, with the pointer at `mouse`; the texts of this frame.
    void frame(ImVec2 mouse = {-1, -1}, bool left = false) {
        texts.clear();
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = left;
        ui::begin_ui_frame(ctx, 1280, 720, time);
        ui::draw_ui(ui, ctx, ui::FrameSnapshot{}, &settings);
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += 1.0;
    }
    void show(ui::UiMode mode, ui::MenuPage page, uint8_t tab = 0) {
        ui.mode = mode;
        ui.page = page;
        ui.settings_tab = tab;
        frame();
        frame();
    }
};

// Each screen a player can reach from the title or the pause menu, by mode, page and tab.
struct ScreenCase {
    const char* name;
    ui::UiMode mode;
    ui::MenuPage page;
    uint8_t tab;
};
constexpr ScreenCase kScreens[] = {
    {"title", ui::UiMode::Menus, ui::MenuPage::Play, 0},
    {"solo", ui::UiMode::Menus, ui::MenuPage::Solo, 0},
    {"pause", ui::UiMode::Paused, ui::MenuPage::Play, 0},
    {"worlds", ui::UiMode::Menus, ui::MenuPage::Worlds, 0},
    {"create", ui::UiMode::Menus, ui::MenuPage::Create, 0},
    {"settings audio", ui::UiMode::Menus, ui::MenuPage::SettingsPage, 0},
    {"settings graphics", ui::UiMode::Paused, ui::MenuPage::SettingsPage, 1},
    {"settings controls", ui::UiMode::Menus, ui::MenuPage::SettingsPage, 2},
    {"settings game", ui::UiMode::Menus, ui::MenuPage::SettingsPage, 3},
    {"settings language", ui::UiMode::Menus, ui::MenuPage::SettingsPage, 4},
};

TEST(SettingsLanguage, EveryLanguageSpeaksEveryTextOfTheMenuScreens) {
    MenuScreens m;
    for (const LanguageRow& row : kLanguages) {
        set_language(row.code);
        for (const ScreenCase& c : kScreens) {
            SCOPED_TRACE(std::string(row.code) + " " + c.name);
            m.show(c.mode, c.page, c.tab);
            ASSERT_FALSE(m.texts.empty());
            // Every text comes from the language's own table, none falls back to English.
            for (const auto& [key, text] : m.texts) {
                const auto own = lookup_translation(row.code, key);
                EXPECT_TRUE(own.has_value()) << key;
                if (own) EXPECT_EQ(text, *own) << key;
            }
        }
    }
}

TEST(SettingsLanguage, ATilePickedTurnsTheNextFrameWhollyIntoTheLanguage) {
    MenuScreens m;
    set_language("en");
    m.show(ui::UiMode::Paused, ui::MenuPage::SettingsPage, 4);
    EXPECT_EQ(m.texts.at("settings.language.title"), "Language");
    // The French tile is the second of the first row.
    const ImVec2 fr{180 + 233.5f + 110, 216 + 70 + 43};
    m.frame(fr);
    m.frame(fr, true);
    m.frame(fr);
    EXPECT_EQ(m.settings.language, "fr");
    EXPECT_EQ(current_language(), "fr");
    m.frame();
    for (const auto& [key, text] : m.texts)
        EXPECT_EQ(text, lookup_translation("fr", key).value_or("?")) << key;
    EXPECT_EQ(m.texts.at("settings.language.title"), "Langue");
    EXPECT_EQ(m.texts.at("settings.title"), "PARAMÈTRES");
}

// A translation that drops or renames a placeholder shows "{n}" or loses the number.
TEST(SettingsLanguage, EveryTranslationKeepsTheEnglishPlaceholders) {
    const std::regex placeholder(R"(\{[a-z_]+\})");
    auto names = [&](const std::string& text) {
        std::multiset<std::string> out;
        for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
            out.insert(it->str());
        return out;
    };
    const LanguageTable& table = language_table();
    for (const LanguageRow& row : kLanguages) {
        for (const auto& [key, text] : table.at(std::string(row.code))) {
            // A plural form of its own ("few") has the placeholders of the key it counts.
            const std::string base = key.ends_with(".few") ? key.substr(0, key.size() - 4) : key;
            const auto english = lookup_translation("en", base);
            ASSERT_TRUE(english.has_value()) << row.code << " " << key << " has no English text";
            EXPECT_EQ(names(text), names(*english)) << row.code << " " << key;
        }
    }
}

// A folder of its own for each test's settings.
struct SettingsFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mf-settings-screen-" + std::to_string(::getpid()));
    SettingsFolder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~SettingsFolder() { std::filesystem::remove_all(path); }
};

TEST(SettingsApplied, AViewDistanceReachesTheOpenWorldAndTheFrameWithoutARestart) {
    SettingsFolder folder;
    App app;
    app.settings_dir = folder.path;
    load_settings_at_start(app);
    app.world = create_open_world(
        app, 5151, {.seed = 5151, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Moon});
    ASSERT_EQ(app.world->world.view_radius(), 6);
    struct Case {
        int32_t radius;
        int32_t streamed;
        float far;
    };
    for (const Case c :
         {Case{16, 16, 5120.0f}, Case{4, 4, 672.0f}, Case{24, 24, 8192.0f}, Case{40, 24, 8192.0f}}) {
        apply_view_distance(app, c.radius);
        EXPECT_EQ(app.world->world.view_radius(), c.streamed) << c.radius;
        gpu::Renderer renderer;
        hand_view_setting(app, renderer);
        const gpu::FrameData frame =
            gpu::build_frame(gpu::SceneInput{}, gpu::frame_settings(renderer, 0, true), {}, {});
        EXPECT_EQ(frame.block->camera_light.x, c.far) << c.radius;
        EXPECT_FLOAT_EQ(frame.block->scene.x, (float(c.streamed) - 0.17f) * 24.0f) << c.radius;
        // A world entered later (a trip to another body) streams at the same radius.
        EXPECT_EQ(view_range_setting(app).radius, c.streamed);
    }
    app.world.reset();
}

TEST(SettingsApplied, ADetailLevelReachesTheFloraKeepRadius) {
    App app;
    struct Case {
        uint8_t index;
        float factor;
        int32_t keep;
    };
    for (const Case c : {Case{0, 1.0f, 5}, Case{1, 1.6f, 7}, Case{3, 3.0f, 12}, Case{9, 5.0f, 12}}) {
        apply_detail(app, c.index);
        EXPECT_EQ(world::detail_factor(), c.factor) << int(c.index);
        EXPECT_EQ(world::flora_keep_radius(world::detail_factor()), c.keep) << int(c.index);
    }
    apply_detail(app, 1);
}

TEST(SettingsApplied, SettingsJsonIsRewrittenOnlyWhenTheRecordChanged) {
    SettingsFolder folder;
    App app;
    app.settings_dir = folder.path;
    load_settings_at_start(app);
    const std::filesystem::path file = folder.path / "settings.json";
    // Unchanged since it was read: nothing is written.
    ASSERT_TRUE(save_settings_if_changed(app));
    EXPECT_FALSE(std::filesystem::exists(file));

    save::Settings& s = *settings_record(app);
    s.master_volume = 40;
    s.view_distance = 16;
    s.language = "pl";
    ASSERT_TRUE(save_settings_if_changed(app));
    const auto text = base::read_file_text(file, base::kMaxSmallFileBytes);
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text,
              "{\n  \"finishers\": true,\n  \"view_distance\": 16,\n  \"detail_distance\": 1,\n"
              "  \"master_volume\": 40,\n  \"effects_volume\": 95,\n  \"ambience_volume\": 70,\n"
              "  \"music_volume\": 72,\n  \"language\": \"pl\"\n}\n");
    // The copy written is the one compared with: a second save writes nothing.
    std::filesystem::remove(file);
    ASSERT_TRUE(save_settings_if_changed(app));
    EXPECT_FALSE(std::filesystem::exists(file));
    s.music_volume = 0;
    ASSERT_TRUE(save_settings_if_changed(app));
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace mf::app
