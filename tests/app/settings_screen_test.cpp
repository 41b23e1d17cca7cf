// The settings as the running game applies them: a language picked on the settings screen
// turns every text of the menus' screens and the map screens at once, a view distance reaches
// the open world's streaming and the renderer's frame, a detail level reaches what reads the
// detail factor, and settings.json is rewritten only when the record changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "app/play/open_world.h"
#include "app/window/app.h"
#include "app/window/debug_view.h"
#include "app/window/drawing.h"
#include "app/window/i18n.h"
#include "app/worlds/saves.h"
#include "base/files.h"
#include "base/json.h"
#include "game/game.h"
#include "gpu/frame/renderer.h"
#include "gpu/screen/ui_painter.h"
#include "save/map.h"
#include "save/settings.h"
#include "ui/map/map_screen.h"
#include "ui/map/space_map.h"
#include "ui/menus/settings.h"
#include "ui/root.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"
#include "world/stream/feeds/flora_feed.h"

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
    // A frame of the screens editing `record`, the pointer at `mouse`; the actions they handed back.
    std::vector<ui::UiAction> frame_of(save::Settings& record, ImVec2 mouse, bool left = false) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = left;
        ui::begin_ui_frame(ctx, 1280, 720, time);
        std::vector<ui::UiAction> actions = ui::draw_ui(ui, ctx, ui::FrameSnapshot{}, &record);
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += 1.0;
        return actions;
    }
    // A frame of the playing screen with `draw` over it, the pointer at `mouse`.
    template <class Draw>
    void over_play(Draw&& draw, ImVec2 mouse = {-1, -1}) {
        texts.clear();
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = false;
        ui::begin_ui_frame(ctx, 1280, 720, time);
        draw();
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += 1.0;
    }
    void show(ui::UiMode mode, ui::MenuPage page, uint8_t tab = 0) {
        ui.mode = mode;
        ui.page = page;
        ui.settings_tab = tab;
        ui.create_form.tab = tab;
        frame();
        frame();
    }
};

// Every text a frame gave comes from the language's own table, none falls back to English.
void expect_own_texts(const MenuScreens& m, std::string_view code) {
    for (const auto& [key, text] : m.texts) {
        const auto own = lookup_translation(code, key);
        EXPECT_TRUE(own.has_value()) << key;
        if (own) EXPECT_EQ(text, *own) << key;
    }
}

// Each screen a player can reach from the title or the pause menu, by mode, page and tab (of the
// settings or of the world-creation panel).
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
    {"create dimensions", ui::UiMode::Menus, ui::MenuPage::Create, 1},
    {"create creatures", ui::UiMode::Menus, ui::MenuPage::Create, 2},
    {"create sky", ui::UiMode::Menus, ui::MenuPage::Create, 3},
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
            expect_own_texts(m, row.code);
        }
    }
}

// The field map in each world's title, with the marker dialog open or the pointer on the sheet,
// and the space map from each place a player can stand.
struct MapCase {
    const char* name;
    bool dialog = false;
    bool edit = false;
    bool space = false;
    sky::Place place = sky::kOverworld;
    float y = 64.0f;
    bool wraps = false;
    bool visited = false;
};
const MapCase kMapCases[] = {
    {.name = "map overworld"},
    {.name = "map depths", .place = sky::kHell},
    {.name = "map moon", .dialog = true, .place = sky::kMoon},
    {.name = "map planet", .dialog = true, .edit = true, .place = sky::Place(2)},
    {.name = "space map home", .space = true},
    {.name = "space map round home", .space = true, .wraps = true, .visited = true},
    {.name = "space map high air", .space = true, .y = 800},
    {.name = "space map in space", .space = true, .y = 30000},
    {.name = "space map depths", .space = true, .place = sky::kHell},
    {.name = "space map moon", .space = true, .place = sky::kMoon, .visited = true},
};

TEST(SettingsLanguage, EveryLanguageSpeaksEveryTextOfTheMapScreens) {
    MenuScreens m;
    m.ui.mode = ui::UiMode::Playing;
    std::set<std::string> seen;
    for (const LanguageRow& row : kLanguages) {
        set_language(row.code);
        for (const MapCase& c : kMapCases) {
            SCOPED_TRACE(std::string(row.code) + " " + c.name);
            save::MapState map(0x6c616e67);
            map.markers.push_back({40, -20, "camp", "camp"});
            m.ui.map = {};
            m.ui.map_open = true;
            m.ui.map_place = c.place;
            m.ui.map.space_tab = c.space;
            if (c.dialog)
                m.ui.map.marker_dialog =
                    ui::MarkerDialog{c.edit ? std::optional<size_t>(0) : std::nullopt, "", {1, 2}, 0};
            ui::SpaceMapInput sm;
            sm.place = c.place;
            sm.y = c.y;
            sm.home_wraps = c.wraps;
            sm.moon_seed = 7;
            sm.hell_visited = sm.moon_visited = c.visited;
            if (c.visited) sm.visited = {sky::Place(2), sky::Place(5)};
            for (int i = 0; i < 3; ++i) {
                m.over_play(
                    [&] {
                        ui::map_screen(m.ui, m.ctx, map, ui::MapPlayer{0, c.y, 0, 0, -1});
                        if (m.ui.map.space_tab) ui::space_map_screen(m.ui, m.ctx, sm);
                    },
                    {640, 400});
            }
            ASSERT_FALSE(m.texts.empty());
            ASSERT_TRUE(m.ui.map_open);
            expect_own_texts(m, row.code);
            for (const auto& entry : m.texts)
                seen.insert(entry.first);
        }
    }
    // The cases reach both screens, the dialog and the space map's places.
    for (const char* key :
         {"hud.map.kicker", "hud.map.new_marker", "hud.map.edit_marker", "hud.space_map.title",
          "hud.space_map.in_hell", "hud.space_map.on_moon", "hud.space_map.high_air", "hud.space_map.visited",
          "hud.space_map.not_visited", "hud.solar.title", "hud.map.title.hell", "hud.map.title.moon",
          "hud.map.title.planet", "hud.map.tab_space"})
        EXPECT_TRUE(seen.contains(key)) << key;
}

// A key the English table has and another table lacks shows English in that language.
TEST(SettingsLanguage, EveryTableHasEveryEnglishKey) {
    const LanguageTable& table = language_table();
    const auto& english = table.at("en");
    for (const LanguageRow& row : kLanguages) {
        const auto& own = table.at(std::string(row.code));
        for (const auto& entry : english) {
            if (entry.first.starts_with("debug.")) continue;
            EXPECT_TRUE(own.contains(entry.first)) << row.code << " lacks " << entry.first;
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

// A view chip clicked on the settings screen, its actions applied as the interface applies them:
// the open world streams the chip's radius, the renderer is handed the same radius and distances,
// settings.json holds it, and the chip's hover text shows the distance the world loads.
TEST(SettingsApplied, AViewChipReachesTheWorldTheRendererAndTheFileAlike) {
    SettingsFolder folder;
    App app;
    app.settings_dir = folder.path;
    load_settings_at_start(app);
    // A fresh start runs at the one default, and the renderer's default is the same range.
    ASSERT_EQ(settings_record(app)->view_distance, world::kDefaultViewRadius);
    EXPECT_EQ(view_range_setting(app), gpu::Renderer{}.view);
    app.world = create_open_world(
        app, 5152, {.seed = 5152, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Moon});
    MenuScreens m;
    m.ui.page = ui::MenuPage::SettingsPage;
    m.ui.settings_tab = uint8_t(ui::SettingsTab::Graphics);
    save::Settings& record = *settings_record(app);
    m.frame_of(record, {-1, -1});
    m.frame_of(record, {-1, -1});
    // The Extreme chip (16 chunks), sixth of the row.
    const ImVec2 chip{180 + 94 * 5 + 44, 216 + 78};
    std::vector<ui::UiAction> actions = m.frame_of(record, chip);
    for (bool down : {true, false}) {
        auto more = m.frame_of(record, chip, down);
        actions.insert(actions.end(), more.begin(), more.end());
    }
    ASSERT_EQ(actions.size(), 2u);
    // The interface writes the changed settings on a frame that clicked, then applies the request.
    ASSERT_TRUE(std::holds_alternative<ui::action::Click>(actions[0]));
    ASSERT_TRUE(save_settings_if_changed(app));
    const auto* chosen = std::get_if<ui::action::SetViewDistance>(&actions[1]);
    ASSERT_NE(chosen, nullptr);
    apply_view_distance(app, chosen->radius);

    const int32_t streamed = app.world->world.view_radius();
    EXPECT_EQ(streamed, 16);
    gpu::Renderer renderer;
    hand_view_setting(app, renderer);
    EXPECT_EQ(renderer.view, world::view_range_of(streamed));
    const auto text = base::read_file_text(folder.path / "settings.json", base::kMaxSmallFileBytes);
    ASSERT_TRUE(text && *text);
    const auto written = base::json::from_text<save::Settings>(**text);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->view_distance, streamed);
    // The debug overlay reads the world's radius and the detail level in force.
    apply_detail(app, 4);
    const game::Game g{};  // the world was opened without a game; the rows read here are the world's
    const diag::DebugInputs overlay =
        debug_inputs(app.world->world, g.player, g.aim, g.avatar, g.creatures, g.effects);
    apply_detail(app, world::kDefaultDetailLevel);
    EXPECT_EQ(overlay.view_distance, streamed);
    EXPECT_EQ(overlay.detail, 4);
    // (16 − 0.17) × 24 = 379.92 blocks loaded, shown as 380 m.
    EXPECT_FLOAT_EQ(renderer.view.view_distance, 379.92f);
    EXPECT_EQ(ui::view_metres_text(streamed), "380 m");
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
        EXPECT_EQ(world::detail_level(), world::clamp_detail_level(c.index)) << int(c.index);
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
