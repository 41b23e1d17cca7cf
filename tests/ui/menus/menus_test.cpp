// The menus driven headless: the click guard after a page change, the creation dialog's seed
// text and preset matching, deleting a world from the list, and the inventory screen's routing.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/screen/ui_painter.h"
#include "ui/painted.h"
#include "ui/menus/brand.h"
#include "ui/pictures/brand_mark.h"
#include "ui/toolkit/fonts.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/pictures/menu_art.h"
#include "ui/menus/pieces.h"
#include "ui/menus/settings.h"
#include "ui/setup.h"
#include "ui/toolkit/text.h"
#include "world/seeds/world_kind.h"

namespace mf::ui {
namespace {

constexpr float kWidth = 1280, kHeight = 720;
// The solo card's centre on the play page at 1280 × 720 (menu scale 1).
const ImVec2 kSoloCard{448, 417};
constexpr int kEnterKey = 13;

// A toolkit context with the fonts built and pictures counted instead of uploaded.
struct Headless {
    UiContext ctx;
    UiState ui;
    double time = 10.0;
    std::vector<uint32_t> released;

    Headless() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        ctx.textures.release = [this](uint32_t id) { released.push_back(id); };
        EXPECT_TRUE(build_font_atlas(ctx, font_definitions()));
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
    }

    // One frame 10 ms after the last, with the pointer at `mouse` and the given buttons and keys.
    std::vector<UiAction> frame(ImVec2 mouse, bool left = false, bool enter = false,
                                const FrameSnapshot& snap = {}) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        io.KeysDown[kEnterKey] = enter;
        begin_ui_frame(ctx, kWidth, kHeight, time);
        std::vector<UiAction> actions = draw_ui(ui, ctx, snap);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += 0.01;
        return actions;
    }

    // The vertices one frame draws inside `area`, the pointer away.
    size_t vertices_in(const Rect& area) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = {-1, -1};
        begin_ui_frame(ctx, kWidth, kHeight, time);
        draw_ui(ui, ctx, {});
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        // A step too short for anything that moves on its own to move.
        time += 1e-6;
        return size_t(std::count_if(list.vertices.begin(), list.vertices.end(), [&](const gpu::UiVertex& v) {
            return area.contains({v.x, v.y});
        }));
    }

    // Hover, press, release at `at`; the release frame comes `seconds_after_change` after the page
    // last changed.
    std::vector<UiAction> click(ImVec2 at, double seconds_after_change, const FrameSnapshot& snap = {}) {
        frame(at, false, false, snap);
        frame(at, true, false, snap);
        ui.page_changed_at = time - seconds_after_change;
        return frame(at, false, false, snap);
    }
};

WorldEntry world(std::string key, std::string name) {
    WorldEntry w;
    w.key = std::move(key);
    w.meta.name = std::move(name);
    return w;
}

TEST(ClickGuard, ClicksAndEnterRightAfterAPageChangeDoNothing) {
    struct Case {
        double since_change;
        bool acts;
    };
    for (const Case c : {Case{0.0, false}, Case{0.04, false}, Case{0.06, true}, Case{1.0, true}}) {
        SCOPED_TRACE(c.since_change);
        // The solo card on the play page.
        Headless h;
        h.click(kSoloCard, c.since_change);
        EXPECT_EQ(h.ui.page, c.acts ? MenuPage::Solo : MenuPage::Play);
        EXPECT_EQ(h.ui.reload_worlds, c.acts);

        // Enter on the solo page continues the most recent world.
        Headless e;
        e.ui.page = MenuPage::Solo;
        e.ui.worlds = {world("42", "Home"), world("7", "Old")};
        e.frame({-1, -1});
        e.ui.page_changed_at = e.time - c.since_change;
        e.frame({-1, -1}, false, true);
        if (c.acts) {
            ASSERT_TRUE(e.ui.pending_world);
            EXPECT_EQ(std::get<OpenWorld>(*e.ui.pending_world).key, "42");
        } else {
            EXPECT_FALSE(e.ui.pending_world);
        }
        // Holding Enter past the guard does not fire it later: only a fresh press counts.
        e.frame({-1, -1}, false, true);
        EXPECT_EQ(e.ui.pending_world.has_value(), c.acts);
    }
}

TEST(Quit, TheTitleQuitsAndItsQuestionHoldsThePageBack) {
    // The title's top-left button quits at once.
    Headless h;
    h.click({122, 44}, 1.0);
    EXPECT_TRUE(h.ui.quit_requested);
    EXPECT_EQ(h.ui.page, MenuPage::Play);

    // Under the question the cards take no click; Enter answers it.
    Headless q;
    q.ui.confirm_quit = true;
    q.click(kSoloCard, 1.0);
    EXPECT_EQ(q.ui.page, MenuPage::Play);
    EXPECT_FALSE(q.ui.quit_requested);
    q.frame({-1, -1}, false, true);
    EXPECT_TRUE(q.ui.quit_requested);
    EXPECT_FALSE(q.ui.confirm_quit);
}

// The account's line (offline, or who is signed in) is written above the version on the title and
// solo pages only: the creation and list pages keep their buttons in that corner.
TEST(BottomBar, TheAccountLineKeepsOutOfTheCornerButtons) {
    // The line's band: right-aligned 18 px from the right edge, centred 38 px above the bottom.
    const Rect band{900, kHeight - 48, kWidth - 10, kHeight - 28};
    const std::pair<MenuPage, bool> pages[] = {
        {MenuPage::Play, true}, {MenuPage::Solo, true}, {MenuPage::Create, false}, {MenuPage::Worlds, false}};
    for (const auto& [page, shown] : pages) {
        SCOPED_TRACE(int(page));
        Headless h;
        if (page == MenuPage::Create) open_creation(h.ui, nullptr, MenuPage::Solo, h.time);
        h.ui.page = page;
        // Long after the page opened, so that nothing on it is still moving in.
        h.ui.page_changed_at = h.time - 10.0;
        h.vertices_in(band);
        const size_t without = h.vertices_in(band);
        h.ui.account_line = "Playing offline: your progress stays on this computer.";
        const size_t with = h.vertices_in(band);
        EXPECT_EQ(with > without, shown);
        if (!shown) EXPECT_EQ(with, without);
    }
}

// A close whose save failed: its dialog covers any screen, takes the clicks meant for what lies
// under it, ignores Escape, and each button answers with its choice.
TEST(QuitFailure, TheDialogCoversTheScreenAndAnswersWithItsButtons) {
    struct Case {
        ImVec2 at;
        QuitChoice choice;
    };
    const Case cases[] = {{{415, 459}, QuitChoice::Retry},
                          {{640, 459}, QuitChoice::SaveElsewhere},
                          {{865, 459}, QuitChoice::QuitUnsaved}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.choice));
        Headless h;
        h.ui.quit_failure = QuitFailure{.reason = "Save /x: No space left on device", .elsewhere = "/y"};
        const std::vector<UiAction> actions = h.click(c.at, 1.0);
        ASSERT_EQ(actions.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<action::Click>(actions[0]));
        EXPECT_TRUE(ui_action_eq(actions[1], action::AnswerQuitFailure{c.choice}));
    }
    Headless under;
    under.ui.quit_failure = QuitFailure{.reason = "r", .elsewhere = "e"};
    EXPECT_TRUE(under.click(kSoloCard, 1.0).empty());
    EXPECT_EQ(under.ui.page, MenuPage::Play);
    escape(under.ui);
    EXPECT_TRUE(under.ui.quit_failure);
    EXPECT_FALSE(under.ui.confirm_quit);
}

// A world whose metadata was set aside as the list was read says so until the run ends, through
// the later readings of the list that have nothing more to say.
TEST(WorldsList, NoticesOfSetAsideFilesOutliveTheReading) {
    Headless h;
    h.ui.saves_dir = "/nowhere";
    int reads = 0;
    h.ui.world_files.list = [&](const std::filesystem::path&) {
        WorldEntry w = world("42", "Wilderness 42");
        if (reads++ == 0) w.notice = "kept aside";
        return std::vector<WorldEntry>{w};
    };
    reload_worlds_list(h.ui);
    open_worlds_list(h.ui, h.time);
    reload_worlds_list(h.ui);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(h.ui.world_notices, std::vector<std::string>{"kept aside"});
}

TEST(SeedText, NumbersAreTakenAsTheyAreAndEverythingElseIsHashed) {
    const auto fnv = [](std::string_view t) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : t) {
            h ^= uint8_t(c);
            h *= 0x100000001b3ull;
        }
        return h;
    };
    struct Case {
        std::string_view text;
        std::optional<uint64_t> seed;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"  123  ", 123},
        {"+7", 7},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", fnv("18446744073709551616")},
        {"-1", 18446744073709551615ull},
        {"-0", 0},
        {"-9223372036854775808", 9223372036854775808ull},
        {"-9223372036854775809", fnv("-9223372036854775809")},
        {"+", fnv("+")},
        {"-", fnv("-")},
        {"abc", fnv("abc")},
        {"1 2", fnv("1 2")},
        // No-break spaces around the text are trimmed like plain ones.
        {"\u00A0"
         "55"
         "\u3000",
         55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(seed_from_text(c.text), c.seed);
    }
    for (int i = 0; i < 50; ++i) {
        const std::string t = random_seed_text();
        ASSERT_GE(t.size(), 1u);
        ASSERT_LE(t.size(), 10u);
        EXPECT_TRUE(t.size() == 1 || t[0] != '0') << t;
        EXPECT_EQ(seed_from_text(t), std::stoull(t));
    }
}

TEST(Presets, TheFormMatchesAPresetOnlyWithItsExactOptionsAndMode) {
    UiState ui;
    open_creation(ui, nullptr, MenuPage::Solo, 1.0);
    EXPECT_EQ(matching_preset(ui.create_form), 0u) << "a new form is the classic preset";

    CreateWorldForm f = ui.create_form;
    f.options.world_type = world::WorldType::Islands;
    f.options.hostile_creatures = false;
    f.options.starter_kit = true;
    f.options.difficulty = world::Difficulty::Easy;
    EXPECT_EQ(matching_preset(f), 2u) << "peaceful islands";
    f.dreamer = true;
    EXPECT_EQ(matching_preset(f), std::nullopt) << "the preset's mode is survival";

    CreateWorldForm g = ui.create_form;
    g.options.day_cycle = false;
    g.options.weather = false;
    g.options.start_time = world::StartTime::Sunset;
    EXPECT_EQ(matching_preset(g), 4u) << "endless sunset";
    g.options.single_biome = "desert";
    EXPECT_EQ(matching_preset(g), std::nullopt) << "a single biome matches no preset";
    g.options.single_biome.reset();
    g.options.map_limit = 6400;
    EXPECT_EQ(matching_preset(g), std::nullopt) << "nor does a map limit";

    CreateWorldForm h = ui.create_form;
    h.dreamer = true;
    h.options.world_type = world::WorldType::Flat;
    h.options.structures = h.options.hostile_creatures = h.options.weather = h.options.cities = false;
    h.options.start_time = world::StartTime::Noon;
    EXPECT_EQ(matching_preset(h), 1u) << "flat creative";
    // The name, seed text, tab and skipping pre-generation play no part.
    h.name = "Elsewhere";
    h.seed_input = "99";
    h.tab = 3;
    h.skip_pregen = true;
    EXPECT_EQ(matching_preset(h), 1u);
}

TEST(DeleteWorld, TheListForgetsTheWorldWhateverTheFilesSay) {
    struct Case {
        const char* name;
        bool saves_dir;
        bool fails;
        bool appended;
        std::optional<std::string> status;
    };
    const Case cases[] = {
        {"deleted", true, false, true, std::nullopt},
        {"refused", true, true, true, "Invalid world key 4x: no such key"},
        {"no settings folder", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Headless h;
        UiState& ui = h.ui;
        if (c.saves_dir) ui.saves_dir = "/nowhere";
        std::vector<std::string> removed;
        ui.world_files.remove = [&](const std::filesystem::path&, std::string_view key) -> Result<void> {
            removed.emplace_back(key);
            if (c.fails) return fail(Error("no such key").context("Invalid world key " + std::string(key)));
            return {};
        };
        ui.selected_world = "4x";
        ui.confirm_delete = true;
        ui.world_thumbnails["4x"] = {5, Texture{77, 2, 2}};
        ui.world_thumbnails["9"] = {5, Texture{78, 2, 2}};
        const auto failure = delete_world_files(ui, h.ctx, "4x");
        EXPECT_EQ(failure, c.status);
        EXPECT_EQ(ui.world_status, c.status);
        EXPECT_EQ(removed.size(), c.saves_dir ? 1u : 0u) << "no files are touched without a folder";
        EXPECT_EQ(ui.deleted_worlds,
                  c.appended ? std::vector<std::string>{"4x"} : std::vector<std::string>{});
        EXPECT_EQ(ui.world_thumbnails.count("4x"), 0u);
        EXPECT_EQ(ui.world_thumbnails.count("9"), 1u);
        EXPECT_EQ(h.released, std::vector<uint32_t>{77});
        EXPECT_FALSE(ui.confirm_delete);
        EXPECT_FALSE(ui.selected_world);
        EXPECT_TRUE(ui.reload_worlds);
        EXPECT_EQ(ui.ui_sounds, std::vector<std::string>{"ui_close"});
    }
}

TEST(InventoryScreen, OpensOnlyInPlayAndRoutesSlotClicksToActions) {
    UiState ui;
    EXPECT_FALSE(toggle_inventory(ui)) << "not in the menus";
    ui.mode = UiMode::Playing;
    ui.map_open = true;
    EXPECT_FALSE(toggle_inventory(ui)) << "not over the map";
    ui.map_open = false;
    EXPECT_TRUE(toggle_inventory(ui));
    EXPECT_FALSE(toggle_inventory(ui));
    EXPECT_EQ(ui.ui_sounds, (std::vector<std::string>{"ui_open", "ui_close"}));

    Headless h;
    h.ui.mode = UiMode::Playing;
    h.ui.inventory_open = true;
    FrameSnapshot snap;
    snap.inventory.pack.bag[3] = {3, 20};
    // Bag slot 12 in the wide layout's pack column.
    const float s = inventory_scale(kWidth, kHeight);
    const ImVec2 cell{kWidth / 2 + (342 - 454 + 21 + 3 * 58 + 27) * s, kHeight / 2 + (264 - 263 + 24) * s};
    h.frame(cell, false, false, snap);
    const auto actions = h.frame(cell, true, false, snap);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<action::Inventory>(actions[0]).action,
              (game::InventoryAction{game::inv::ClickSlot{12, game::SlotClick::Left, 0}}));
}

// A world's summary: its type, then each option away from its usual value in a fixed order, then
// the map radius, joined by "  ·  "; a flat world never says it has no caves.
TEST(WorldSummary, TypeThenWhatDiffersThenTheRadius) {
    set_text_source({[](std::string_view k) { return std::string(k); },
                     [](std::string_view k, std::span<const TextArg> args) {
                         std::string out(k);
                         for (const auto& [name, value] : args)
                             out += "(" + std::string(value) + ")";
                         return out;
                     },
                     nullptr});
    using world::Difficulty, world::OreAbundance, world::WorldType;
    const std::string dot = "  \u00b7  ";
    const auto with = [](auto change) {
        world::GeneratorOptions o;
        change(o);
        return o;
    };
    struct Case {
        world::GeneratorOptions options;
        std::string want;
    };
    const Case cases[] = {
        {{}, "menu.create.type.default"},
        {with([](auto& o) { o.difficulty = Difficulty::Easy; }),
         "menu.create.type.default" + dot + "menu.summary.easy"},
        {with([](auto& o) { o.difficulty = Difficulty::Hard; }),
         "menu.create.type.default" + dot + "menu.summary.hard"},
        {with([](auto& o) { o.ores = OreAbundance::Rare; }),
         "menu.create.type.default" + dot + "menu.summary.rare_ores"},
        {with([](auto& o) { o.ores = OreAbundance::Rich; }),
         "menu.create.type.default" + dot + "menu.summary.rich_ores"},
        {with([](auto& o) { o.caves = false; }), "menu.create.type.default" + dot + "menu.summary.no_caves"},
        {with([](auto& o) { o.caves = false, o.world_type = WorldType::Flat; }), "menu.create.type.flat"},
        {with([](auto& o) {
             o.cities = true;
             o.start_time = world::StartTime::Noon;
         }),
         "menu.create.type.default"},
        {with([](auto& o) { o.map_limit = 0; }), "menu.create.type.default" + dot + "menu.summary.radius(0)"},
        {with([](auto& o) {
             o.world_type = WorldType::Islands;
             o.single_biome = "snowy-peaks";
             o.hell = o.space = o.structures = o.caves = o.hostile_creatures = o.day_cycle = o.weather =
                 false;
             o.difficulty = Difficulty::Hard;
             o.ores = OreAbundance::Rich;
             o.starter_kit = true;
             o.map_limit = 6400;
         }),
         "menu.create.type.islands" + dot + "menu.summary.only(snowy peaks)" + dot + "menu.summary.no_hell" +
             dot + "menu.summary.no_space" + dot + "menu.summary.no_structures" + dot +
             "menu.summary.no_caves" + dot + "menu.summary.peaceful" + dot + "menu.summary.endless_day" +
             dot + "menu.summary.clear_skies" + dot + "menu.summary.hard" + dot + "menu.summary.rich_ores" +
             dot + "menu.summary.starter_kit" + dot + "menu.summary.radius(6400)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world_summary(c.options), c.want);
    set_text_source({});
}

// At scale 1 in a 1280 × 720 panel: I = (24, 20)–(1256, 700), a header 0.17 × 680 = 115.6 high and
// the content top 16 below it; the right part runs from 24 + 380 + 22 = 426 to 1256, so each of the
// six preset chips is (830 − 40) / 6 wide, 8 apart, 40 high and 22 below the content top.
TEST(CreateWorld, EachPresetChipAppliesItsPreset) {
    Headless h;
    open_creation(h.ui, nullptr, MenuPage::Solo, 0.0);
    const auto frame = [&](ImVec2 at, bool down) {
        ImGui::SetCurrentContext(h.ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = down;
        begin_ui_frame(h.ctx, kWidth, kHeight, h.time);
        create_world_menu(h.ui, h.ctx, {0, 0, kWidth, kHeight}, 1.0f, false);
        gpu::UiDrawList list;
        end_ui_frame(h.ctx, list);
        h.time += 0.01;
    };
    const float top = 20 + 115.6f + 16, pw = (830 - 40) / 6.0f;
    struct Case {
        size_t chip;
        float across;  // from the chip's left edge
    };
    for (const Case c : {Case{5, pw / 2}, Case{1, pw / 2}, Case{3, 3}, Case{0, pw / 2}, Case{5, pw - 3},
                         Case{2, pw - 3}, Case{4, pw / 2}}) {
        SCOPED_TRACE(c.chip);
        const ImVec2 at{426 + float(c.chip) * (pw + 8) + c.across, top + 22 + 20};
        frame(at, false);
        frame(at, true);
        frame(at, false);
        EXPECT_EQ(matching_preset(h.ui.create_form), c.chip);
    }
}

// One frame of the creation page alone in a 1280 × 720 panel at scale 1, or of `draw`; its vertices.
std::vector<gpu::UiVertex> creation_frame(Headless& h, const std::function<void()>& draw = {}) {
    ImGui::SetCurrentContext(h.ctx.imgui);
    ImGui::GetIO().MousePos = {-1, -1};
    begin_ui_frame(h.ctx, kWidth, kHeight, h.time);
    if (draw)
        draw();
    else
        create_world_menu(h.ui, h.ctx, {0, 0, kWidth, kHeight}, 1.0f, false);
    gpu::UiDrawList list;
    end_ui_frame(h.ctx, list);
    h.time += 0.01;
    return list.vertices;
}

// The subtitle is anchored left-centre at (I.left + 24, header middle + 24) in the strong face at
// 14, cream and outlined; the header's middle lies at 20 + 115.6 / 2. The field labels are upper-cased
// orange text in the display face at 15.
TEST(CreateWorld, TheSubtitleAndTheSeedLabelSitAtTheirPlaces) {
    Headless h;
    open_creation(h.ui, nullptr, MenuPage::Solo, 0.0);
    creation_frame(h);
    const auto page = creation_frame(h);
    const auto subtitle = creation_frame(h, [&] {
        outlined_text(Painter::root(h.ctx), {24 + 24, 20 + 115.6f / 2 + 24}, {0, 1},
                      translate("menu.create.subtitle"), strong(14, 1), kCream, 1);
    });
    EXPECT_TRUE(painted_within(subtitle, page));
    // The seed's label, 54 below the name field's top, itself 20 below the content top.
    const auto seed = creation_frame(h, [&] {
        Painter::root(h.ctx).text({24, 20 + 115.6f + 16 + 20 + 54}, display(15, 1), opaque(254, 163, 54),
                                  upper_case(translate("menu.create.seed")));
    });
    EXPECT_TRUE(painted_within(seed, page));
}

// On the dimensions tab the intro text starts at the page's top, the two tiles 40 below it are 120
// high, and the note follows 132 below the tiles' top: the two texts' tops lie 172 apart.
TEST(CreateWorld, TheDimensionsNoteFollowsTheTiles) {
    Headless h;
    open_creation(h.ui, nullptr, MenuPage::Solo, 0.0);
    h.ui.create_form.tab = 1;
    creation_frame(h);
    const auto page = creation_frame(h);
    const Rgba intro_colour = opaque(176, 186, 230), note_colour = at_alpha(141, 149, 184, 204);
    const auto top_of = [&](const std::vector<gpu::UiVertex>& v, Rgba c, const Rect& within) {
        const uint32_t rgba = Painter::root(h.ctx).color(c);
        float top = 1e9f;
        for (const gpu::UiVertex& x : v)
            if (x.rgba == rgba && within.contains({x.x, x.y})) top = std::min(top, x.y);
        return top;
    };
    // Each text alone at the origin: where its glyphs begin below the point it is drawn at.
    const auto intro_alone = creation_frame(h, [&] {
        wrapped_text(Painter::root(h.ctx), {0, 0}, translate("menu.create.dimensions_intro"), body(13, 1),
                     intro_colour, 1e4f);
    });
    const auto note_alone = creation_frame(h, [&] {
        wrapped_text(Painter::root(h.ctx), {0, 0}, translate("menu.create.dimensions_note"), body(12, 1),
                     note_colour, 1e4f);
    });
    // The page lies in the right part (from x = 426) below the tab chips, which end 22 + 50 + 42
    // below the content top; the summary line at the foot is left out.
    const Rect option_page{426, 20 + 115.6f + 16 + 114, 1256, 640}, alone{-1, -1, 1000, 100};
    const float intro = top_of(page, intro_colour, option_page) - top_of(intro_alone, intro_colour, alone);
    const float note = top_of(page, note_colour, option_page) - top_of(note_alone, note_colour, alone);
    ASSERT_LT(intro, 1e8f);
    ASSERT_LT(note, 1e8f);
    EXPECT_NEAR(note - intro, 172.0f, 0.01f);
}

// The option page never scrolls above its top, on any of the four tabs.
TEST(CreateWorld, TheOptionPageScrollStopsAtTheTop) {
    Headless h;
    open_creation(h.ui, nullptr, MenuPage::Solo, 0.0);
    for (uint64_t tab = 0; tab < 4; ++tab) {
        h.ui.create_form.tab = tab;
        h.ui.create_form.scroll = -50;
        creation_frame(h);
        EXPECT_EQ(h.ui.create_form.scroll, 0.0f) << tab;
        h.ui.create_form.scroll = 1e6f;
        creation_frame(h);
        EXPECT_GE(h.ui.create_form.scroll, 0.0f) << tab;
        EXPECT_LT(h.ui.create_form.scroll, 1e6f) << tab;
    }
}

// The title bar's back button spans (22, 20)–(222, 68) and the gear button is the 50-wide square
// centred on (1232, 44): clicks a little inside each edge act, clicks a little outside do not.
TEST(TitleBar, TheBackAndGearButtonsEndAtTheirEdges) {
    struct Case {
        ImVec2 at;
        MenuPage after;
    };
    const Case cases[] = {
        {{22.3f, 44}, MenuPage::Play},           {{21.7f, 44}, MenuPage::Solo},
        {{221.7f, 44}, MenuPage::Play},          {{222.3f, 44}, MenuPage::Solo},
        {{122, 20.3f}, MenuPage::Play},          {{122, 19.7f}, MenuPage::Solo},
        {{122, 67.7f}, MenuPage::Play},          {{122, 68.3f}, MenuPage::Solo},
        {{1207.3f, 44}, MenuPage::SettingsPage}, {{1206.7f, 44}, MenuPage::Solo},
        {{1256.7f, 44}, MenuPage::SettingsPage}, {{1257.3f, 44}, MenuPage::Solo},
        {{1232, 19.3f}, MenuPage::SettingsPage}, {{1232, 18.7f}, MenuPage::Solo},
        {{1232, 68.7f}, MenuPage::SettingsPage}, {{1232, 69.3f}, MenuPage::Solo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        Headless h;
        h.ui.page = MenuPage::Solo;
        h.ui.worlds = {world("42", "Home")};
        h.click(c.at, 1.0);
        EXPECT_EQ(h.ui.page, c.after);
        if (c.after == MenuPage::SettingsPage) EXPECT_EQ(h.ui.settings_return_page, MenuPage::Solo);
    }
}

// One whole menu frame (no pointer) drawn `since_change` seconds after the page changed.
gpu::UiDrawList menu_frame(Headless& h, double since_change) {
    ImGui::SetCurrentContext(h.ctx.imgui);
    ImGui::GetIO().MousePos = {-1, -1};
    h.ui.page_changed_at = h.time - since_change;
    begin_ui_frame(h.ctx, kWidth, kHeight, h.time);
    draw_ui(h.ui, h.ctx, {});
    gpu::UiDrawList list;
    end_ui_frame(h.ctx, list);
    h.time += 0.01;
    return list;
}

// The vertices drawn with one picture.
std::vector<gpu::UiVertex> drawn_with(const gpu::UiDrawList& list, uint32_t texture) {
    std::vector<gpu::UiVertex> out;
    for (const gpu::UiDrawCommand& c : list.commands)
        if (c.texture == texture)
            for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i)
                out.push_back(list.vertices[list.indices[i]]);
    return out;
}

float top_of(const std::vector<gpu::UiVertex>& v) {
    float top = 1e9f;
    for (const gpu::UiVertex& x : v)
        top = std::min(top, x.y);
    return top;
}

// Right after the play page opens both cards are drawn 60 below their places (the back-ease is 0 at
// its start); once the rise is over they sit at their places.
TEST(PlayPage, BothCardsRiseSixtyIntoPlace) {
    Headless h;
    menu_frame(h, 10.0);
    const auto art = menu_art(h.ctx);
    ASSERT_TRUE(art->card_solo);
    ASSERT_TRUE(art->card_multi);
    const gpu::UiDrawList start = menu_frame(h, 0.0), done = menu_frame(h, 10.0);
    for (const uint32_t t : {art->card_solo.id, art->card_multi.id}) {
        SCOPED_TRACE(t);
        const auto a = drawn_with(start, t), b = drawn_with(done, t);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_NEAR(top_of(a) - top_of(b), 60.0f, 0.01f);
    }
}

// The logo is drawn whole: its picture coordinates run from 0 to 1 both ways.
TEST(PlayPage, TheLogoShowsItsWholePicture) {
    Headless h;
    menu_frame(h, 10.0);
    const auto logo = paint_brand_mark(h.ctx, "tovalin-logo", brand_png("tovalin-logo"));
    ASSERT_TRUE(logo);
    const auto v = drawn_with(menu_frame(h, 10.0), logo->id);
    ASSERT_FALSE(v.empty());
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (const gpu::UiVertex& x : v) {
        u0 = std::min(u0, x.u), u1 = std::max(u1, x.u), v0 = std::min(v0, x.v), v1 = std::max(v1, x.v);
    }
    EXPECT_FLOAT_EQ(u0, 0.0f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v0, 0.0f);
    EXPECT_FLOAT_EQ(v1, 1.0f);
}

// The solo page's two wide cards carry their accents: the worlds card (41, 191, 254), the create
// card (254, 117, 27), seen on their chips at rest. The worlds card takes the column's upper half
// (y 90–329), the create card the lower (351–590), both from x 752.4 to 1180.
TEST(SoloPage, TheWideCardsCarryTheirAccents) {
    Headless h;
    h.ui.page = MenuPage::Solo;
    h.ui.worlds = {world("42", "Home")};
    menu_frame(h, 10.0);
    const gpu::UiDrawList list = menu_frame(h, 10.0);
    const Painter p = Painter::root(h.ctx);
    const auto painted_in = [&](Rgba c, const Rect& r) {
        return std::any_of(list.vertices.begin(), list.vertices.end(), [&](const gpu::UiVertex& v) {
            return v.rgba == p.color(c) && r.contains({v.x, v.y});
        });
    };
    const Rect upper{752, 90, 1181, 329}, lower{752, 351, 1181, 591};
    EXPECT_TRUE(painted_in(opaque(41, 191, 254), upper));
    EXPECT_FALSE(painted_in(opaque(41, 191, 254), lower));
    EXPECT_TRUE(painted_in(opaque(254, 117, 27), lower));
    EXPECT_FALSE(painted_in(opaque(254, 117, 27), upper));
}

// The pause panel (430 × 450) is centred on the screen, so its top is at 135: the resume row spans
// 275–337 (62 high), the settings row 351–407, the save row 421–477 and the last 491–547 (56 high,
// 14 apart). A click half a point inside a row's bottom edge takes it; 0.3 below it, nothing. Both
// lower rows leave the world: save and quit to the solo page with its list read again, the last
// back to the launcher from the play page.
TEST(PauseMenu, TheRowsEndAtTheirEdges) {
    struct Case {
        float y;
        const char* row;
    };
    for (const Case c : {Case{336.7f, "resume"}, Case{337.3f, ""}, Case{351.3f, "settings"},
                         Case{406.7f, "settings"}, Case{407.3f, ""}, Case{476.7f, "save_quit"},
                         Case{477.3f, ""}, Case{546.7f, "launcher"}, Case{547.3f, ""}}) {
        SCOPED_TRACE(c.y);
        Headless h;
        h.ui.mode = UiMode::Paused;
        h.ui.menus_opened_at = 0.0;
        const auto actions = h.click({640, c.y}, 1.0);
        const std::string row = c.row;
        const bool leaves = row == "save_quit" || row == "launcher";
        EXPECT_EQ(h.ui.mode, row == "resume" ? UiMode::Playing : leaves ? UiMode::Menus : UiMode::Paused);
        EXPECT_EQ(h.ui.page == MenuPage::SettingsPage, row == "settings");
        EXPECT_EQ(h.ui.page == MenuPage::Solo, row == "save_quit");
        EXPECT_EQ(h.ui.reload_worlds, row == "save_quit");
        EXPECT_EQ(h.ui.back_to_launcher, row == "launcher");
        EXPECT_FALSE(h.ui.quit_requested);
        EXPECT_EQ(actions.empty(), row == "" || row == "settings");
        if (leaves) {
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_TRUE(std::holds_alternative<action::LeaveWorld>(actions[0]));
        }
    }
}

// Leaving for the launcher and then resuming (the app does so when the world could not be saved)
// keeps the player in the world: the launcher request goes with the menus.
TEST(PauseMenu, ResumingDropsTheWayBackToTheLauncher) {
    Headless h;
    h.ui.mode = UiMode::Paused;
    h.ui.menus_opened_at = 0.0;
    h.click({640, 546.7f}, 1.0);
    ASSERT_TRUE(h.ui.back_to_launcher);
    resume(h.ui);
    EXPECT_EQ(h.ui.mode, UiMode::Playing);
    EXPECT_FALSE(h.ui.back_to_launcher);
}

// The rows run from 30 inside the panel's left edge (425 + 30) to 30 inside its right (855 - 30);
// the title "PAUSE" is centred 90 below the panel's top (135 + 90).
TEST(PauseMenu, RowsKeepThirtyFromThePanelSidesAndTheTitleSitsNinetyDown) {
    for (const auto& [x, resumes] : {std::pair{455.3f, true}, std::pair{454.7f, false}, std::pair{824.7f, true},
                                     std::pair{825.3f, false}}) {
        Headless h;
        h.ui.mode = UiMode::Paused;
        h.ui.menus_opened_at = 0.0;
        h.click({x, 300}, 1.0);
        EXPECT_EQ(h.ui.mode == UiMode::Playing, resumes) << x;
    }
    Headless h;
    h.ui.mode = UiMode::Paused;
    h.ui.menus_opened_at = 0.0;
    menu_frame(h, 10.0);
    const gpu::UiDrawList list = menu_frame(h, 10.0);
    const uint32_t cream = Painter::root(h.ctx).color(kCream);
    float top = 1e9f, bottom = -1e9f;
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == cream && v.y > 180 && v.y < 270 && v.x > 500 && v.x < 780) {
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    ASSERT_LT(top, bottom);
    // Capitals without descenders: their ink sits a little below the centre of the text's line.
    const float ink = 0.5f * (top + bottom);
    EXPECT_GT(ink, 224.0f);
    EXPECT_LT(ink, 232.0f);
}

// The "Esc" cap sits on the resume row only, its right edge 14 inside the row's right edge (825):
// cream glyphs between x 780 and 811 appear on that row and on no other.
TEST(PauseMenu, OnlyTheResumeRowCarriesTheEscapeCap) {
    Headless h;
    h.ui.mode = UiMode::Paused;
    h.ui.menus_opened_at = 0.0;
    menu_frame(h, 10.0);
    const gpu::UiDrawList list = menu_frame(h, 10.0);
    const uint32_t cream = Painter::root(h.ctx).color(kCream);
    const float tops[] = {275, 351, 421, 491}, heights[] = {62, 56, 56, 56};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool cap = std::any_of(list.vertices.begin(), list.vertices.end(), [&](const gpu::UiVertex& v) {
            return v.rgba == cream && v.x >= 780 && v.x <= 811 && v.y >= tops[i] &&
                   v.y <= tops[i] + heights[i];
        });
        EXPECT_EQ(cap, i == 0);
    }
}

// The cream text painted in a strip at the foot of the screen (y 690–716) between two x.
std::vector<gpu::UiVertex> cream_at_foot(Headless& h, const gpu::UiDrawList& list, float x0, float x1) {
    std::vector<gpu::UiVertex> out;
    const uint32_t cream = Painter::root(h.ctx).color(kCream);
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == cream && v.x >= x0 && v.x <= x1 && v.y >= 690 && v.y <= 716) out.push_back(v);
    return out;
}

// The key hints at the bottom left belong to the play and solo pages only; the version text at the
// bottom right is right-aligned 18 from the right edge on every menu page.
TEST(BottomBar, KeyHintsOnPlayAndSoloOnlyAndTheVersionRightAligned) {
    for (const MenuPage page : {MenuPage::Play, MenuPage::Solo, MenuPage::Worlds}) {
        SCOPED_TRACE(int(page));
        Headless h;
        h.ui.page = page;
        menu_frame(h, 10.0);
        const gpu::UiDrawList list = menu_frame(h, 10.0);
        EXPECT_EQ(cream_at_foot(h, list, 0, 400).empty(), page == MenuPage::Worlds);
        const auto version = cream_at_foot(h, list, 800, 1280);
        ASSERT_FALSE(version.empty());
        float right = 0;
        for (const gpu::UiVertex& v : version)
            right = std::max(right, v.x);
        EXPECT_GT(right, 1256.0f);
        EXPECT_LE(right, 1262.5f);
    }
}

// Without a saves folder the list is empty and nothing is read; a kept selection goes with it.
TEST(WorldsList, NoFolderMeansNoWorldsAndNoReading) {
    Headless h;
    int reads = 0;
    h.ui.world_files.list = [&](const std::filesystem::path&) {
        ++reads;
        return std::vector<WorldEntry>{world("42", "Home")};
    };
    h.ui.worlds = {world("7", "Old")};
    h.ui.selected_world = "7";
    reload_worlds_list(h.ui);
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(h.ui.worlds.empty());
    EXPECT_FALSE(h.ui.selected_world);
    EXPECT_FALSE(h.ui.reload_worlds);
}

// Sizes below 2^20 bytes are whole kilobytes rounded up, from there megabytes with one decimal.
TEST(WorldsList, SizesInKilobytesThenMegabytes) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 KB"},          {1, "1 KB"},         {1024, "1 KB"},      {1025, "2 KB"},
        {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {10485760, "10.0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(size_text(bytes), text) << bytes;
}

// The worlds page at 1280 × 720 is the 1120 × 640 panel from (80, 40). Its create button spans x
// 752–988 and its back button 1002–1172, both y 64–110: a click 0.3 inside an edge acts, 0.3 outside
// it does nothing.
TEST(WorldsList, TheHeaderButtonsEndAtTheirEdges) {
    struct Case {
        ImVec2 at;
        MenuPage after;
    };
    const Case cases[] = {
        {{752.3f, 87}, MenuPage::Create},  {{751.7f, 87}, MenuPage::Worlds},
        {{987.7f, 87}, MenuPage::Create},  {{988.3f, 87}, MenuPage::Worlds},
        {{870, 64.3f}, MenuPage::Create},  {{870, 63.7f}, MenuPage::Worlds},
        {{870, 109.7f}, MenuPage::Create}, {{870, 110.3f}, MenuPage::Worlds},
        {{1002.3f, 87}, MenuPage::Solo},   {{1001.7f, 87}, MenuPage::Worlds},
        {{1171.7f, 87}, MenuPage::Solo},   {{1172.3f, 87}, MenuPage::Worlds},
        {{1087, 64.3f}, MenuPage::Solo},   {{1087, 63.7f}, MenuPage::Worlds},
        {{1087, 109.7f}, MenuPage::Solo},  {{1087, 110.3f}, MenuPage::Worlds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        Headless h;
        h.ui.page = MenuPage::Worlds;
        h.ui.worlds = {world("42", "Home")};
        h.ui.selected_world = "42";
        h.click(c.at, 1.0);
        EXPECT_EQ(h.ui.page, c.after);
        if (c.after == MenuPage::Create) EXPECT_EQ(h.ui.creation_opened_from, MenuPage::Worlds);
    }
}

// The list's viewport is 506 high and rows are 102 apart: ten worlds scroll at most 1020 − 506 =
// 514, five at most 4, and four (408) not at all; the offset never goes below 0.
TEST(WorldsList, TheScrollStopsAtBothEnds) {
    struct Case {
        size_t worlds;
        float asked, kept;
    };
    for (const Case c :
         {Case{10, 1e6f, 514}, Case{10, 300, 300}, Case{10, -5, 0}, Case{5, 100, 4}, Case{4, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.worlds << " worlds, " << c.asked);
        Headless h;
        h.ui.page = MenuPage::Worlds;
        for (size_t i = 0; i < c.worlds; ++i)
            h.ui.worlds.push_back(world(std::to_string(i), "W"));
        h.ui.worlds_scroll = c.asked;
        h.frame({-1, -1});
        EXPECT_FLOAT_EQ(h.ui.worlds_scroll, c.kept);
    }
}

// The second row spans y 244–330 and x 118–727.68 (10 short of the viewport's right edge, room for
// the scrollbar; the toolkit takes the edge to the whole pixel): a click just inside its right edge
// selects it, one just outside does not.
TEST(WorldsList, ARowEndsTenShortOfTheViewport) {
    for (const auto& [x, selects] : {std::pair{727.3f, true}, std::pair{728.3f, false}}) {
        SCOPED_TRACE(x);
        Headless h;
        h.ui.page = MenuPage::Worlds;
        h.ui.worlds = {world("1", "One"), world("2", "Two")};
        h.ui.selected_world = "1";
        h.click({x, 287}, 1.0);
        EXPECT_EQ(h.ui.selected_world, selects ? "2" : "1");
        EXPECT_EQ(h.ui.ui_sounds == std::vector<std::string>{"ui_click"}, selects);
    }
}

// A row's name starts 14 right of its thumbnail, left-aligned, its box's top 1 below the thumbnail's
// top (9 and 8 below the card face's top).
TEST(WorldsList, ARowsNameStartsRightOfItsThumbnail) {
    Headless h;
    h.ui.page = MenuPage::Worlds;
    h.ui.worlds = {world("1", "Wwwwww")};
    menu_frame(h, 10.0);
    const gpu::UiDrawList list = menu_frame(h, 10.0);
    const Rect row{118, 142, 727.68f, 228};
    float thumb_right = 0, thumb_top = 1e9f, name_left = 1e9f, name_top = 1e9f;
    for (const gpu::UiVertex& v : drawn_with(list, menu_art(h.ctx)->bg_play.id))
        if (row.contains({v.x, v.y}))
            thumb_right = std::max(thumb_right, v.x), thumb_top = std::min(thumb_top, v.y);
    const uint32_t cream = Painter::root(h.ctx).color(kCream);
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == cream && row.contains({v.x, v.y}))
            name_left = std::min(name_left, v.x), name_top = std::min(name_top, v.y);
    ASSERT_GT(thumb_right, 118.0f);
    EXPECT_GE(name_left - thumb_right, 13.0f);
    EXPECT_LE(name_left - thumb_right, 16.0f);
    // The glyphs begin a little below the box top: never above the thumbnail, as a centred name would.
    EXPECT_GE(name_top - thumb_top, 1.0f);
    EXPECT_LE(name_top - thumb_top, 10.0f);
}

// The scrollbar lies on x 733.68–738.68 over the viewport (y 142–648): a track in (14, 22, 25, 25)
// and an orange thumb 506 × 506 / C high, at the top when the list is not scrolled and at the bottom
// when it is scrolled to its end. One world fits, so it has no scrollbar.
TEST(WorldsList, TheScrollbarShowsWhereTheListIs) {
    struct Case {
        size_t worlds;
        float scroll;
        bool bar;
        float top, bottom;
    };
    const float thumb = 506.0f * 506.0f / 1020.0f;
    for (const Case c : {Case{10, 0, true, 142, 142 + thumb}, Case{10, 514, true, 648 - thumb, 648},
                         Case{1, 0, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.worlds << " worlds, scrolled " << c.scroll);
        Headless h;
        h.ui.page = MenuPage::Worlds;
        for (size_t i = 0; i < c.worlds; ++i)
            h.ui.worlds.push_back(world(std::to_string(i), "W"));
        h.ui.worlds_scroll = c.scroll;
        menu_frame(h, 10.0);
        const gpu::UiDrawList list = menu_frame(h, 10.0);
        const Painter p = Painter::root(h.ctx);
        const Rect track{733.6f, 141.9f, 738.8f, 648.1f};
        bool track_seen = false;
        float top = 1e9f, bottom = -1e9f;
        for (const gpu::UiVertex& v : list.vertices) {
            if (!track.contains({v.x, v.y})) continue;
            if (v.rgba == p.color(Rgba{14, 22, 25, 25})) track_seen = true;
            if (v.rgba == p.color(kOrange)) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        }
        EXPECT_EQ(track_seen, c.bar);
        EXPECT_EQ(top < bottom, c.bar);
        if (c.bar) {
            EXPECT_NEAR(top, c.top, 1.0f);
            EXPECT_NEAR(bottom, c.bottom, 1.0f);
        }
    }
}

// The detail panel's inner area is x 781.68–1158, y 146–644. Its picture spans the width and is
// min(376.32 × 9 / 16, 0.42 × 498) = 209.16 high; the play button spans y 538–584 (106 to 60 above
// the bottom), so a click 0.3 inside its top or bottom edge plays and 0.3 outside does not.
TEST(WorldsList, TheDetailPictureAndThePlayButton) {
    {
        Headless h;
        h.ui.page = MenuPage::Worlds;
        h.ui.worlds = {world("42", "Home")};
        h.ui.selected_world = "42";
        menu_frame(h, 10.0);
        const gpu::UiDrawList list = menu_frame(h, 10.0);
        const Rect detail{770, 140, 1170, 650};
        float top = 1e9f, bottom = -1e9f;
        for (const gpu::UiVertex& v : drawn_with(list, menu_art(h.ctx)->bg_play.id))
            if (detail.contains({v.x, v.y})) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        EXPECT_NEAR(top, 146.0f, 0.6f);
        EXPECT_NEAR(bottom, 146.0f + 209.16f, 0.6f);
    }
    for (const auto& [y, plays] : {std::pair{538.3f, true}, std::pair{537.7f, false}, std::pair{583.7f, true},
                                   std::pair{584.3f, false}}) {
        SCOPED_TRACE(y);
        Headless h;
        h.ui.page = MenuPage::Worlds;
        h.ui.worlds = {world("42", "Home")};
        h.ui.selected_world = "42";
        h.click({970, y}, 1.0);
        EXPECT_EQ(h.ui.pending_world.has_value(), plays);
    }
}

}  // namespace
}  // namespace mf::ui
