// The settings screen driven headless: tabs and their keys, the volume sliders' values and
// clicks, the graphics chips and their actions, the language tiles, and the pure helpers (the
// nearest view preset, the preview disc, the heading's upper case, the key help texts).
#include "ui/menus/settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/screen/ui_painter.h"
#include "save/settings.h"
#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"
#include "ui/painted.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

// Key codes the test hands the toolkit for the keys the screen reads.
constexpr int kSettingsLeft = 1, kSettingsRight = 2, kSettingsPageUp = 3, kSettingsPageDown = 4;

// At 1280 × 720 the menu scale is 1: the card is 980 × 600 at (150, 60), its content from
// (180, 84) to (1100, 636), and a settled tab body starts at y = 216.
constexpr float kSettingsBodyTop = 216;
ImVec2 settings_tab_chip(int i) {
    return {180 + 180 * float(i) + 85, 172};
}
ImVec2 settings_view_chip(int i) {
    return {180 + 94 * float(i) + 44, kSettingsBodyTop + 78};
}
ImVec2 settings_detail_chip(int i) {
    return {180 + (920 - 204) / 6.0f * float(i) + 6 * float(i) + 40, kSettingsBodyTop + 218};
}
ImVec2 settings_language_tile(int i) {
    return {180 + float(i % 4) * 233.5f + 110, kSettingsBodyTop + 70 + float(i / 4) * 100 + 43};
}
// The volume track of row `row` runs from x = 520 to 1010.
ImVec2 settings_slider_at(int row, int value) {
    return {520 + 4.9f * float(value), kSettingsBodyTop + 64 + 74 * float(row)};
}

struct SettingsScreen {
    UiContext ctx;
    UiState ui;
    save::Settings settings = save::default_settings("en");
    double time = 10.0;
    std::vector<std::string> languages_set;
    std::vector<gpu::UiVertex> vertices;  // of the last frame

    explicit SettingsScreen(uint8_t tab) {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        ctx.textures.release = [](uint32_t) {};
        EXPECT_TRUE(build_font_atlas(ctx, font_definitions()));
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_LeftArrow] = kSettingsLeft;
        io.KeyMap[ImGuiKey_RightArrow] = kSettingsRight;
        io.KeyMap[ImGuiKey_PageUp] = kSettingsPageUp;
        io.KeyMap[ImGuiKey_PageDown] = kSettingsPageDown;
        set_text_source({[](std::string_view k) { return std::string(k); },
                         [](std::string_view k, std::span<const TextArg> args) {
                             std::string out(k);
                             for (const auto& [name, value] : args)
                                 out += " " + std::string(name) + "=" + std::string(value);
                             return out;
                         },
                         {},
                         [this](std::string_view code) { languages_set.emplace_back(code); }});
        ui.page = MenuPage::SettingsPage;
        ui.settings_tab = tab;
        frame({-1, -1});
        // Long past the page's opening and the tab's change.
        time += 2.0;
    }
    ~SettingsScreen() { set_text_source({}); }

    std::vector<UiAction> frame(ImVec2 mouse, bool left = false, std::initializer_list<int> keys = {}) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        for (int k : {kSettingsLeft, kSettingsRight, kSettingsPageUp, kSettingsPageDown})
            io.KeysDown[k] = false;
        for (int k : keys)
            io.KeysDown[k] = true;
        begin_ui_frame(ctx, 1280, 720, time);
        std::vector<UiAction> actions = draw_ui(ui, ctx, FrameSnapshot{}, &settings);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        vertices = std::move(list.vertices);
        time += 0.01;
        return actions;
    }
    // The vertices of `draw` painted alone in a frame of its own.
    std::vector<gpu::UiVertex> paint(const std::function<void()>& draw) {
        ImGui::SetCurrentContext(ctx.imgui);
        begin_ui_frame(ctx, 1280, 720, time);
        draw();
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += 0.01;
        return list.vertices;
    }
    // A key tapped alone: down one frame, up the next; the actions of the press.
    std::vector<UiAction> tap(int key) {
        auto actions = frame({-1, -1}, false, {key});
        frame({-1, -1});
        return actions;
    }
    // Hover, press and release at one place; every action of the three frames.
    std::vector<UiAction> click(ImVec2 at) {
        std::vector<UiAction> all = frame(at);
        for (bool down : {true, false}) {
            auto a = frame(at, down);
            all.insert(all.end(), a.begin(), a.end());
        }
        return all;
    }
};

size_t settings_clicks(const std::vector<UiAction>& actions) {
    return size_t(std::count(actions.begin(), actions.end(), UiAction(action::Click{})));
}

TEST(SettingsTabs, ChipsAndPagingKeysStepThroughTheFiveTabs) {
    SettingsScreen s(0);
    EXPECT_EQ(settings_clicks(s.click(settings_tab_chip(3))), 1u);
    EXPECT_EQ(s.ui.settings_tab, 3);
    // The selected tab's chip changes nothing.
    EXPECT_TRUE(s.click(settings_tab_chip(3)).empty());
    // Page Down wraps from Language to Audio, Page Up from Audio to Language.
    struct Step {
        int key;
        uint8_t from, to;
    };
    for (const Step st :
         {Step{kSettingsPageDown, 4, 0}, Step{kSettingsPageUp, 0, 4}, Step{kSettingsPageDown, 1, 2}}) {
        s.ui.settings_tab = st.from;
        EXPECT_EQ(settings_clicks(s.tap(st.key)), 1u);
        EXPECT_EQ(s.ui.settings_tab, st.to);
    }
    // Both at once cancel out.
    s.ui.settings_tab = 2;
    EXPECT_TRUE(s.frame({-1, -1}, false, {kSettingsPageDown, kSettingsPageUp}).empty());
    EXPECT_EQ(s.ui.settings_tab, 2);

    // A press held over several frames still clicks at its release.
    s.frame(settings_tab_chip(1));
    for (int i = 0; i < 6; ++i)
        s.frame(settings_tab_chip(1), true);
    EXPECT_EQ(settings_clicks(s.frame(settings_tab_chip(1))), 1u);
    EXPECT_EQ(s.ui.settings_tab, 1);
    s.ui.settings_tab = 2;

    // A click on a tab right after the page opened is dropped; the keys have no such guard.
    s.frame({-1, -1});
    s.frame(settings_tab_chip(0));
    s.frame(settings_tab_chip(0), true);
    s.ui.page_changed_at = s.time - 0.02;
    s.frame(settings_tab_chip(0));
    EXPECT_EQ(s.ui.settings_tab, 2);
}

TEST(SettingsAudio, SlidersSetTheVolumeAndClickOncePerChange) {
    {
        // A press on the knob that does not move it, then a drag from 30 to 70: one click, at the
        // release.
        SettingsScreen s(0);
        s.settings.master_volume = 30;
        size_t n = settings_clicks(s.frame(settings_slider_at(0, 30)));
        n += settings_clicks(s.frame(settings_slider_at(0, 30), true));
        EXPECT_EQ(n, 0u);
        for (int v : {40, 55, 70})
            n += settings_clicks(s.frame(settings_slider_at(0, v), true));
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(s.settings.master_volume, 70);
        EXPECT_EQ(settings_clicks(s.frame(settings_slider_at(0, 70))), 1u);
        EXPECT_EQ(s.settings.master_volume, 70);
    }
    {
        // A press that moves the value clicks at once, and the drag that follows at its end.
        SettingsScreen s(0);
        s.frame(settings_slider_at(2, 20));
        EXPECT_EQ(settings_clicks(s.frame(settings_slider_at(2, 20), true)), 1u);
        EXPECT_EQ(s.settings.ambience_volume, 20);
        EXPECT_EQ(settings_clicks(s.frame(settings_slider_at(2, 25), true)), 0u);
        EXPECT_EQ(settings_clicks(s.frame(settings_slider_at(2, 25))), 1u);
        EXPECT_EQ(s.settings.ambience_volume, 25);
        // A press in the label column is not the slider's; a drag past the track's ends stops at 0
        // and 100.
        s.click({400, settings_slider_at(2, 0).y});
        EXPECT_EQ(s.settings.ambience_volume, 25);
        for (const auto& [x, want] : {std::pair{300.0f, 0}, std::pair{1200.0f, 100}}) {
            s.frame(settings_slider_at(2, 50));
            s.frame(settings_slider_at(2, 50), true);
            s.frame({x, settings_slider_at(2, 0).y}, true);
            s.frame({x, settings_slider_at(2, 0).y});
            EXPECT_EQ(s.settings.ambience_volume, want) << x;
        }
    }
    {
        // The arrow keys step a focused slider by 5, never past 0 or 100; each step clicks.
        SettingsScreen s(0);
        s.click(settings_slider_at(3, 3));
        ASSERT_EQ(s.settings.music_volume, 3);
        struct Step {
            int key;
            uint8_t after;
            size_t clicks;
        };
        for (const Step st : {Step{kSettingsLeft, 0, 1}, Step{kSettingsLeft, 0, 0},
                              Step{kSettingsRight, 5, 1}, Step{kSettingsRight, 10, 1}}) {
            EXPECT_EQ(settings_clicks(s.tap(st.key)), st.clicks);
            EXPECT_EQ(s.settings.music_volume, st.after);
        }
        s.settings.music_volume = 98;
        s.tap(kSettingsRight);
        EXPECT_EQ(s.settings.music_volume, 100);
        // The other rows keep their values.
        EXPECT_EQ(s.settings.master_volume, 85);
        EXPECT_EQ(s.settings.effects_volume, 95);
    }
}

// A slider not in use fills from its track's left end to x0 + value × len / 100 in deep orange,
// never shorter than 14; a volume of 0 has no fill. The master track runs from 520 to 1010.
TEST(SettingsAudio, TheFillBarEndsAtTheValue) {
    const uint32_t deep = IM_COL32(254, 117, 27, 255);
    struct Case {
        uint8_t value;
        float right;  // 0: no fill
    };
    for (const Case c : {Case{50, 765}, Case{100, 1010}, Case{20, 618}, Case{1, 534}, Case{0, 0}}) {
        SCOPED_TRACE(int(c.value));
        SettingsScreen s(0);
        s.settings.master_volume = c.value;
        s.frame({-1, -1});
        const float y = settings_slider_at(0, 0).y;
        float lo = 1e9f, hi = -1e9f;
        for (const gpu::UiVertex& v : s.vertices)
            if (v.rgba == deep && v.y > y - 8 && v.y < y + 8) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        if (c.right == 0) {
            EXPECT_GT(lo, hi);
            continue;
        }
        EXPECT_NEAR(lo, 520, 1.0f);
        EXPECT_NEAR(hi, c.right, 1.0f);
    }
}

// The Game tab's three chat commands are key caps right-aligned at the content's right edge (1100)
// on the lines top + 170 + 58 k.
TEST(SettingsGame, TheCommandCapsSitOnTheirLines) {
    SettingsScreen s(3);
    s.frame({-1, -1});
    const std::vector<gpu::UiVertex> page = s.vertices;
    const char* const caps[] = {"/gc dreamer", "/weather rain", "/time sunset"};
    for (int k = 0; k < 3; ++k) {
        const auto cap = s.paint([&] {
            key_cap(Painter::root(s.ctx), {1100, kSettingsBodyTop + 170 + 58 * float(k)}, caps[k], 1.0f);
        });
        EXPECT_TRUE(painted_within(cap, page)) << caps[k];
    }
}

TEST(SettingsGraphics, ChipsWriteTheSettingAndAskTheShellToApplyIt) {
    SettingsScreen s(1);
    const std::vector<UiAction> far = s.click(settings_view_chip(2));
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0], UiAction(action::Click{}));
    EXPECT_EQ(far[1], UiAction(action::SetViewDistance{8}));
    EXPECT_EQ(s.settings.view_distance, 8);
    const std::vector<UiAction> max = s.click(settings_view_chip(7));
    ASSERT_EQ(max.size(), 2u);
    EXPECT_EQ(max[1], UiAction(action::SetViewDistance{24}));
    // The selected chip asks for nothing; a stored 7 selects Normal (6), the lower of a tie.
    EXPECT_TRUE(s.click(settings_view_chip(7)).empty());
    s.settings.view_distance = 7;
    EXPECT_TRUE(s.click(settings_view_chip(1)).empty());
    EXPECT_EQ(s.settings.view_distance, 7);

    const std::vector<UiAction> high = s.click(settings_detail_chip(2));
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[0], UiAction(action::Click{}));
    EXPECT_EQ(high[1], UiAction(action::SetDetail{2}));
    EXPECT_EQ(s.settings.detail_distance, 2);
    // A stored level above 5 selects Max.
    s.settings.detail_distance = 9;
    EXPECT_TRUE(s.click(settings_detail_chip(5)).empty());
    EXPECT_EQ(s.click(settings_detail_chip(0)).size(), 2u);
    EXPECT_EQ(s.settings.detail_distance, 0);
}

// The memory note names the cost of a distance only where the measured peak passes 1 GiB, and a
// stored value between presets is priced as the preset it snaps up to.
TEST(SettingsGraphics, MemoryNoteOnlyPastOneGigabyte) {
    set_text_source({{}, [](std::string_view k, std::span<const TextArg> args) {
                         std::string out(k);
                         for (const auto& [name, value] : args)
                             out += " " + std::string(name) + "=" + std::string(value);
                         return out;
                     }});
    for (size_t i = 0; i < world::kViewPresets.size(); ++i) {
        const int32_t radius = world::kViewPresets[i].radius;
        const std::string note = view_memory_note(radius);
        EXPECT_EQ(note.empty(), kViewPeakMib[i] <= 1024) << radius;
        if (!note.empty())
            EXPECT_EQ(note, fmt::format("settings.graphics.view_memory gb={:.1f}", kViewPeakMib[i] / 1024.0));
    }
    struct Between {
        int32_t stored, preset;
    };
    for (const Between b : {Between{9, 10}, Between{13, 16}, Between{17, 20}, Between{21, 24}})
        EXPECT_EQ(view_memory_note(b.stored), view_memory_note(b.preset)) << b.stored;
    // The default view fits in 1 GiB; the farthest does not.
    EXPECT_TRUE(view_memory_note(world::kDefaultViewRadius).empty());
    EXPECT_FALSE(view_memory_note(world::kMaxViewRadius).empty());
    set_text_source({});
}

TEST(SettingsGraphics, NearestPresetLinesAndPreviewDisc) {
    struct Case {
        int32_t view;
        size_t preset;
    };
    for (const Case c : {Case{-5, 0}, Case{4, 0}, Case{5, 0}, Case{7, 1}, Case{9, 2}, Case{14, 4},
                         Case{18, 5}, Case{22, 6}, Case{23, 7}, Case{100, 7}}) {
        EXPECT_EQ(world::nearest_view_preset(c.view), c.preset) << c.view;
    }
    set_text_source({{}, [](std::string_view k, std::span<const TextArg> args) {
                         std::string out(k);
                         for (const auto& [name, value] : args)
                             out += " " + std::string(name) + "=" + std::string(value);
                         return out;
                     }});
    // The line shows the stored value, not the chip's radius.
    EXPECT_EQ(view_line(7), "settings.graphics.view_line chunks=7 km=1.1");
    EXPECT_EQ(view_line(6), "settings.graphics.view_line chunks=6 km=0.9");
    EXPECT_EQ(view_line(24), "settings.graphics.view_line chunks=24 km=8.2");
    EXPECT_EQ(detail_line(1), "settings.graphics.detail_line grass=93 trees=131");
    EXPECT_EQ(detail_line(9), "settings.graphics.detail_line grass=290 trees=410");
    set_text_source({});

    auto lit = [](int32_t radius) {
        int n = 0;
        for (int32_t dz = -24; dz <= 24; ++dz)
            for (int32_t dx = -24; dx <= 24; ++dx)
                n += in_view_disc(dx, dz, radius);
        return n;
    };
    EXPECT_EQ(lit(4), 69);
    EXPECT_EQ(lit(6), 137);
    // At 24 every edge cell of the middle row and column is lit, the corners are not.
    for (const auto& [dx, dz] : {std::pair{24, 0}, {-24, 0}, {0, 24}, {0, -24}})
        EXPECT_TRUE(in_view_disc(dx, dz, 24));
    EXPECT_FALSE(in_view_disc(24, 24, 24));
    EXPECT_TRUE(in_view_disc(17, 17, 24));
    EXPECT_EQ(view_preview_color(0, 0, 1), opaque(254, 117, 27));
    EXPECT_EQ(view_preview_color(1, 0, 6), opaque(133, 236, 6));
    EXPECT_EQ(view_preview_color(7, 0, 6), (Rgba{8, 13, 15, 15}));
}

TEST(SettingsLanguage, ATileSwitchesTheLanguageOnceAndTheSelectedOneDoesNothing) {
    SettingsScreen s(4);
    // "de" is the fourth tile.
    const std::vector<UiAction> de = s.click(settings_language_tile(3));
    EXPECT_EQ(de, std::vector<UiAction>{action::Click{}});
    EXPECT_EQ(s.settings.language, "de");
    EXPECT_EQ(s.languages_set, std::vector<std::string>{"de"});
    EXPECT_TRUE(s.click(settings_language_tile(3)).empty());
    EXPECT_EQ(s.languages_set.size(), 1u);
    s.click(settings_language_tile(6));
    EXPECT_EQ(s.settings.language, "pl");
    EXPECT_EQ(s.languages_set.back(), "pl");
}

TEST(SettingsText, HeadingsUpperCaseEveryLanguageAndKeyTextsTranslateOnlyMessageNames) {
    const std::pair<std::string_view, std::string_view> upper[] = {{"Paramètres", "PARAMÈTRES"},
                                                                   {"Straße", "STRASSE"},
                                                                   {"Język łódź", "JĘZYK ŁÓDŹ"},
                                                                   {"Ÿ ÿ œuvre", "Ÿ Ÿ ŒUVRE"},
                                                                   {"ñ ç ã ø", "Ñ Ç Ã Ø"},
                                                                   {"1–9 ×2 ÷", "1–9 ×2 ÷"},
                                                                   {"ňž ĸ", "ŇŽ ĸ"}};
    for (const auto& [text, want] : upper)
        EXPECT_EQ(upper_case(text), want) << text;

    set_text_source({[](std::string_view k) { return "<" + std::string(k) + ">"; }});
    const std::pair<std::string_view, std::string_view> keys[] = {{"mouse", "<settings.key.mouse>"},
                                                                  {"hold_shift", "<settings.key.hold_shift>"},
                                                                  {"Q / A", "Q / A"},
                                                                  {"1–9", "1–9"},
                                                                  {"T / /", "T / /"},
                                                                  {"Space ×2", "Space ×2"},
                                                                  {"Shift", "Shift"},
                                                                  {"F5", "F5"},
                                                                  {"zz_top", "<settings.key.zz_top>"},
                                                                  {"z-axis", "z-axis"}};
    for (const auto& [key, shown] : keys)
        EXPECT_EQ(key_help_text(key), shown) << key;
    set_text_source({});
    // Every message key text of the tables is one of the six the key table names.
    for (const KeyHelpTable& t : key_help_tables())
        for (const KeyHelpRow& r : t.rows)
            if (key_help_text(r.key) != r.key)
                EXPECT_TRUE(r.key == "mouse" || r.key == "hang_keys" || r.key == "left_click" ||
                            r.key == "right_click" || r.key == "hold_left" || r.key == "hold_shift")
                    << r.key;
}

TEST(SettingsCard, BackReturnsWhereTheScreenWasOpenedFrom) {
    // From the pause menu back goes to the pause root, from the title to the page that opened it.
    SettingsScreen paused(0);
    paused.ui.mode = UiMode::Paused;
    paused.click({1015, 107});
    EXPECT_EQ(paused.ui.page, MenuPage::Play);
    EXPECT_EQ(paused.ui.mode, UiMode::Paused);

    SettingsScreen title(0);
    title.ui.settings_return_page = MenuPage::Solo;
    title.click({1015, 107});
    EXPECT_EQ(title.ui.page, MenuPage::Solo);
    EXPECT_TRUE(title.ui.reload_worlds);

    // Escape within 0.05 s of the page opening does nothing.
    SettingsScreen early(0);
    early.ui.now = early.ui.page_changed_at = 3.0;
    go_back(early.ui);
    EXPECT_EQ(early.ui.page, MenuPage::SettingsPage);
    EXPECT_TRUE(early.ui.ui_sounds.empty());
}

}  // namespace
}  // namespace mf::ui
