#include "launcher/pages/home.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include "gpu/screen/ui_painter.h"
#include "launcher/fixture.h"
#include "launcher/look/paint.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

using testing::ScratchData;
using testing::TestServer;

// The keys translated in the last frame: what the page showed.
struct ShownKeys {
    std::set<std::string> keys;
    std::mutex m;
    ShownKeys() {
        ui::TextSource source;
        source.translate = [this](std::string_view key) {
            std::lock_guard lock(m);
            keys.emplace(key);
            return std::string(key);
        };
        source.tr_args = [this](std::string_view key, std::span<const ui::TextArg> args) {
            std::lock_guard lock(m);
            keys.emplace(key);
            std::string out(key);
            for (const auto& [name, value] : args)
                out += " " + std::string(name) + "=" + std::string(value);
            return out;
        };
        ui::set_text_source(std::move(source));
    }
    ~ShownKeys() { ui::set_text_source({}); }
    bool has(const std::string& key) {
        std::lock_guard lock(m);
        return keys.contains(key);
    }
};

Profile profile_named(std::optional<std::string> pseudo) {
    Profile p;
    p.id = "u1";
    p.pseudo = std::move(pseudo);
    p.niveau = 7;
    p.parties = 8;
    p.victoires = 1;
    p.cosmetiques.possedes = {"hat_red", "hat_blue"};
    p.cosmetiques.equipes = {{"chapeau", "hat_red"}};
    return p;
}

CatalogueItem item(std::string id, std::string slot, bool featured = false, bool fresh = false) {
    CatalogueItem i;
    i.id = std::move(id);
    i.emplacement = std::move(slot);
    i.rarete = "rare";
    i.vedette = featured;
    i.nouveau = fresh;
    return i;
}

// The home page at 1280 × 720 (scale 1), driven frame by frame.
struct Home {
    ShownKeys shown;
    ui::UiContext ctx;
    LauncherState state;
    double time = 100.0;

    Home() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        EXPECT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
        auto channel = base::unbounded<ServiceMessage>();
        state.link.rx = std::move(channel.rx);
        state.link.link = ServiceLink(std::move(channel.tx));
        state.news_language = "en";
        state.phase = Phase::Home;
        state.started_at = time;
        state.news_switched_at = time;
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = 13;
        ImGui::GetIO().KeyMap[ImGuiKey_Escape] = 27;
    }
    void sign_in(std::optional<Profile> p) {
        state.link.account.token = "tok";
        state.link.account.profile = std::move(p);
        state.account = account::SignedIn{};
    }
    void frame(ImVec2 mouse = {-1, -1}, bool left = false, int key = -1) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        for (int k = 0; k < 512; ++k)
            io.KeysDown[k] = k == key;
        {
            std::lock_guard lock(shown.m);
            shown.keys.clear();
        }
        ui::begin_ui_frame(ctx, 1280, 720, time);
        launcher_frame(state, ctx, false, 0.0f, time, "en");
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += 0.05;
    }
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
    void press(ImGuiKey key) {
        frame({-1, -1}, false, ImGui::GetKeyIndex(key));
        frame();
    }
};

const ImVec2 kMenuButton{1242, 38};
const ImVec2 kSignInButton{1131, 38};
const ImVec2 kRetry{1192, 118};
// The menu's entry i, vertically centred.
ImVec2 menu_entry(size_t i) {
    return {1146, 111 + 46 * float(i)};
}

TEST(LauncherHome, TheHeaderShowsSignInTheChipOrNothing) {
    {
        Home home;  // no token
        home.frame();
        EXPECT_TRUE(home.shown.has("launcher.sign_in"));
        EXPECT_FALSE(home.shown.has("launcher.level"));
        home.click(kSignInButton);
        EXPECT_EQ(home.state.phase, Phase::SignIn);
        EXPECT_TRUE(std::holds_alternative<account::SignedOut>(home.state.account));
    }
    {
        Home home;  // a token whose profile has not come yet
        home.sign_in(std::nullopt);
        home.frame();
        EXPECT_FALSE(home.shown.has("launcher.sign_in"));
        EXPECT_FALSE(home.shown.has("launcher.level"));
        home.click(kSignInButton);
        EXPECT_EQ(home.state.phase, Phase::Home);
    }
    {
        Home home;
        home.sign_in(profile_named("Rin"));
        home.frame();
        EXPECT_TRUE(home.shown.has("launcher.level"));
        EXPECT_TRUE(home.shown.has("launcher.welcome"));
        home.click({1150, 38});  // the chip selects the profile tab
        EXPECT_EQ(home.state.tab, 2);
        home.frame();
        EXPECT_TRUE(home.shown.has("launcher.stat.rate"));
    }
}

TEST(LauncherHome, WithoutANicknameItsCardStandsInForEveryTab) {
    Home home;
    home.sign_in(profile_named(std::nullopt));
    EXPECT_EQ(pseudo_text(home.state.link.account.profile), "\xE2\x80\xA6");
    for (uint8_t tab : {0, 1, 2}) {
        home.state.tab = tab;
        home.frame();
        EXPECT_TRUE(home.shown.has("launcher.nickname.title")) << int(tab);
        EXPECT_FALSE(home.shown.has("launcher.news_loading")) << int(tab);
        EXPECT_FALSE(home.shown.has("launcher.shop_loading")) << int(tab);
    }
    // Enter does not play past it.
    home.press(ImGuiKey_Enter);
    EXPECT_EQ(home.state.phase, Phase::Home);
    home.state.link.account.profile->pseudo = "";
    EXPECT_TRUE(nickname_missing(home.state));
    home.state.link.account.profile->pseudo = "Rin";
    EXPECT_FALSE(nickname_missing(home.state));
}

TEST(LauncherHome, BannersAndWhereTheContentStarts) {
    Home home;
    home.state.link.update.update_banner = Version{"0.2.0", "", std::nullopt};
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.update_banner"));
    home.state.link.account.offline = true;
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.offline_banner"));
    EXPECT_FALSE(home.shown.has("launcher.update_banner"));  // the offline banner hides it
    home.state.link.account.offline = false;
    home.state.account = account::Offline{};
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.offline_banner"));

    // Without a banner the news card starts 20 points under the header: its previous arrow sits
    // at the card's vertical middle (96 + 374.5 / 2); with a banner 56 points lower.
    home.state.account = account::SignedOut{};
    home.state.link.update.update_banner.reset();
    home.state.link.account.news = {News{"a", "2025-03-14", "One", "", {}, {}},
                                    News{"b", "", "Two", "", {}, {}}};
    home.click({30, 283});
    EXPECT_EQ(home.state.news_index, 1u);
    home.state.link.account.offline = true;
    home.click({30, 283});
    EXPECT_EQ(home.state.news_index, 1u);  // the arrow moved down with the card
    // The card now spans 152 … 491.8: its arrow reaches down to 348.9.
    home.click({30, 347});
    EXPECT_EQ(home.state.news_index, 0u);
}

TEST(LauncherHome, RetryAsksAgainAndWithoutATokenGoesToSignIn) {
    ScratchData data;
    std::mutex m;
    std::multiset<std::string> asked;
    TestServer server;
    server.http.Get(R"(/api/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        asked.insert(req.path + (req.has_header("Authorization") ? " +token" : ""));
        res.status = 503;
    });
    server.start();
    {
        Home home;
        home.state.account = account::Offline{};
        home.frame();
        home.click(kRetry);
        EXPECT_EQ(home.state.phase, Phase::SignIn);  // the same frame
        EXPECT_FALSE(home.state.link.account.offline);
    }
    {
        Home home;
        home.sign_in(profile_named("Rin"));
        home.state.link.account.offline = true;
        home.click(kRetry);
        EXPECT_EQ(home.state.phase, Phase::Home);
        EXPECT_FALSE(home.state.link.account.offline);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::lock_guard lock(m);
        if (asked.size() >= 7) break;
    }
    std::lock_guard lock(m);
    EXPECT_EQ(asked, (std::multiset<std::string>{"/api/jeu/actualites", "/api/jeu/version", "/api/catalogue",
                                                 "/api/jeu/actualites", "/api/jeu/version",
                                                 "/api/catalogue +token", "/api/jeu/profil +token"}));
}

TEST(LauncherHome, TheMenuEntriesAndTheirActions) {
    ScratchData data;
    std::vector<std::string> opened;
    set_browser_opener([&](const std::string& address) -> std::expected<void, std::string> {
        opened.push_back(address);
        return {};
    });
    ::setenv("TOVALIN_SITE", "https://tovalin.test", 1);
    Home home;
    EXPECT_EQ(menu_entries(home.state).size(), 6u);
    home.state.link.account.token = "tok";
    EXPECT_EQ(menu_entries(home.state).size(), 7u);
    EXPECT_EQ(menu_entries(home.state)[5].action, MenuAction::SignOut);
    home.state.link.account.token.reset();

    home.click(kMenuButton);
    ASSERT_TRUE(home.state.menu_open);
    EXPECT_TRUE(home.shown.has("launcher.menu.console_off"));
    home.click(menu_entry(3));  // the console entry flips the flag and writes it
    EXPECT_FALSE(home.state.menu_open);
    EXPECT_TRUE(home.state.link.diagnostics.show_console);
    EXPECT_TRUE(std::filesystem::exists(data.brand() / "diagnostics.json"));
    home.click(kMenuButton);
    EXPECT_TRUE(home.shown.has("launcher.menu.console_on"));
    home.click(menu_entry(2));
    EXPECT_EQ(opened, std::vector<std::string>{"https://tovalin.test/account"});

    // A click under the header outside the panel closes it; Escape too; neither does anything else.
    home.click(kMenuButton);
    home.click({400, 600});
    EXPECT_FALSE(home.state.menu_open);
    home.click(kMenuButton);
    home.press(ImGuiKey_Escape);
    EXPECT_FALSE(home.state.menu_open);
    EXPECT_EQ(home.state.phase, Phase::Home);

    home.click(kMenuButton);
    home.click(menu_entry(5));
    EXPECT_TRUE(home.state.quit_requested);
    home.click(kMenuButton);
    home.click(menu_entry(0));
    EXPECT_TRUE(home.state.settings_requested);
    EXPECT_EQ(home.state.phase, Phase::Done);
    set_browser_opener(nullptr);
    ::unsetenv("TOVALIN_SITE");
}

TEST(LauncherHome, EnterPlaysUnlessACrashReportWaits) {
    Home home;
    home.state.link.pending_crash = diag::Record{};
    home.state.link.pending_crash->kind = "panic";
    home.press(ImGuiKey_Enter);
    EXPECT_FALSE(home.state.play_requested);
    home.state.link.pending_crash.reset();
    home.press(ImGuiKey_Enter);
    EXPECT_TRUE(home.state.play_requested);
    EXPECT_EQ(home.state.phase, Phase::Done);
}

TEST(LauncherNews, TheCarouselTurnsSteppingWrapsAndRestartsTheTimer) {
    Home home;
    LauncherState& st = home.state;
    st.link.account.news = {News{"a", "", "x", "", {}, {}}};
    st.news_switched_at = 0;
    turn_news(st, 9);
    EXPECT_EQ(st.news_index, 0u);  // one item: it stays
    step_news(st, -1, 10);
    EXPECT_EQ(st.news_index, 0u);
    st.link.account.news.resize(3);
    st.news_index = 0;
    step_news(st, -1, 20);
    EXPECT_EQ(st.news_index, 2u);
    step_news(st, 1, 21);
    EXPECT_EQ(st.news_index, 0u);
    EXPECT_EQ(st.news_switched_at, 21);
    turn_news(st, 29);  // exactly 8 s: not yet
    EXPECT_EQ(st.news_index, 0u);
    turn_news(st, 29.01);
    EXPECT_EQ(st.news_index, 1u);
    // A list that shrank under the index is read modulo its length.
    st.news_index = 7;
    step_news(st, 1, 40);
    EXPECT_EQ(st.news_index, 2u);

    // A click on a dot picks its item and restarts the timer: dot k of 3 is at x = 741 − 18 (2 − k).
    st.news_index = 0;
    st.news_switched_at = home.time;
    home.click({741 - 36, 444});
    EXPECT_EQ(st.news_index, 0u);
    home.click({741, 444});
    EXPECT_EQ(st.news_index, 2u);
    EXPECT_GT(st.news_switched_at, 100.0);
}

TEST(LauncherNews, APictureFadesInOnceAndTheCardShowsWhatTheItemHas) {
    Home home;
    LauncherState& st = home.state;
    EXPECT_FLOAT_EQ(picture_alpha(st, "k", 10.0), 0.0f);
    EXPECT_NEAR(picture_alpha(st, "k", 10.225), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(picture_alpha(st, "k", 10.45), 1.0f);
    EXPECT_FLOAT_EQ(picture_alpha(st, "k", 500.0), 1.0f);  // switching back later: at once

    st.link.account.news = {News{"a", "", "lower case", "", std::nullopt, std::nullopt}};
    home.frame();
    EXPECT_FALSE(home.shown.has("launcher.read_more"));
    st.link.account.news[0].lien = "https://tovalin.test/news/a";
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.read_more"));
    st.link.account.news.clear();
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.news_loading"));
    st.link.account.offline = true;
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.news_offline"));
}

TEST(LauncherNews, GotItWritesTheRunningVersionAndTheDialogGoes) {
    ScratchData data;
    std::filesystem::create_directories(data.brand());
    std::ofstream(data.brand() / "notes-vues.txt") << "0.1.9\n";
    Home home;
    Manifest m;
    m.version = "0.1.14";
    m.notes.nouveautes = {"Boats"};
    home.state.link.update.current_notes = m;
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.update.whats_new"));
    // The veil: the page under it takes no click.
    home.click(kMenuButton);
    EXPECT_FALSE(home.state.menu_open);
    home.click({640, 360 + 220 - 66 + 24});
    EXPECT_FALSE(home.state.link.update.current_notes);
    std::ifstream in(data.brand() / "notes-vues.txt", std::ios::binary);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen, "0.1.14");
    home.frame();
    EXPECT_FALSE(home.shown.has("launcher.update.whats_new"));
}

TEST(LauncherNews, TheNotesBoxStopsWithAnEllipsis) {
    Home home;
    ImGui::SetCurrentContext(home.ctx.imgui);
    ui::begin_ui_frame(home.ctx, 1280, 720, 0);
    const ui::Painter p = ui::Painter::root(home.ctx);
    Notes notes;
    notes.nouveautes = {"one", "two", "three"};
    const float row = ui::text_size(home.ctx, body_font(14), "one").y;
    // No description: the first line starts at y.
    EXPECT_FLOAT_EQ(draw_notes(p, notes, 0, 100, 400, 1000, 1), 100 + 3 * (row + 8));
    // The third line would cross the limit: two lines, then "…" at the third line's y.
    const float third = 100 + 2 * (row + 8);
    EXPECT_FLOAT_EQ(draw_notes(p, notes, 0, 100, 400, third + row - 1, 1), third);
    notes.description = "All about it";
    const float desc = ui::text_size(home.ctx, body_font(15), "All about it", 400).y;
    EXPECT_FLOAT_EQ(draw_notes(p, notes, 0, 100, 400, 1000, 1), 100 + desc + 12 + 3 * (row + 8));
    gpu::UiDrawList list;
    ui::end_ui_frame(home.ctx, list);
}

TEST(LauncherProfile, StatisticsTexts) {
    struct Case {
        uint64_t games, wins;
        std::optional<std::string> since;
        const char* rate;
        const char* since_text;
    } cases[] = {
        {0, 0, std::nullopt, "\xE2\x80\x93", "\xE2\x80\x93"},
        {8, 1, "2025-03-14T10:00:00Z", "12%", "2025-03-14"},  // 12.5 to even
        {3, 2, "2025-03-14", "67%", "2025-03-14"},
        {8, 3, "short", "38%", "short"},                             // 37.5 to even
        {1, 1, "2025-03-1\xC3\xA9x", "100%", "2025-03-1\xC3\xA9x"},  // byte 10 inside a character
    };
    for (const Case& c : cases) {
        Profile p;
        p.parties = c.games;
        p.victoires = c.wins;
        p.cree_le = c.since;
        EXPECT_EQ(win_rate_text(p), c.rate) << c.games << "/" << c.wins;
        EXPECT_EQ(since_text(p), c.since_text);
    }
}

TEST(LauncherProfile, SlotTilesOpenTheShopFilteredAndTheCardsFollowTheAccount) {
    ScratchData data;
    Home home;
    home.sign_in(profile_named("Rin"));
    home.state.link.account.profile->cosmetiques.possedes.push_back("not_in_catalogue");
    home.state.tab = 2;
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.items_owned"));
    EXPECT_TRUE(home.shown.has("launcher.empty"));  // no catalogue: the hat is shown empty too
    // The hats tile is the second of the first row of the right card's grid.
    const float left_w = 0.42f * (1216 - 24);
    const float grid_x0 = 32 + left_w + 24 + 24, grid_w = 1248 - 24 - grid_x0;
    const float tw = (grid_w - 24) / 3, th = (700 - 24 - (96 + 68) - 24) / 3;
    home.click({grid_x0 + tw + 12 + tw / 2, 96 + 68 + th / 2});
    EXPECT_EQ(home.state.tab, 1);
    EXPECT_EQ(home.state.slot_filter, "chapeau");

    Home out;
    out.state.tab = 2;
    out.frame();
    EXPECT_TRUE(out.shown.has("launcher.no_profile"));
    out.state.tab = 0;
    out.frame();
    EXPECT_TRUE(out.shown.has("launcher.sign_in_pitch"));
    out.state.account = account::Offline{};
    out.frame();
    EXPECT_TRUE(out.shown.has("launcher.offline_progress"));
}

TEST(LauncherShop, RarityColoursNamesAndOwnership) {
    std::optional<Catalogue> cat = Catalogue{};
    cat->raretes = {{"a", "#ffa500"}, {"b", "ffa500"}, {"c", "#ffa50"}, {"d", "#FFa5zz"}, {"e", "#FFA500"}};
    EXPECT_EQ(rarity_colour(cat, "a"), ui::opaque(255, 165, 0));
    EXPECT_EQ(rarity_colour(cat, "e"), ui::opaque(255, 165, 0));
    for (const char* bad : {"b", "c", "d", "missing"})
        EXPECT_EQ(rarity_colour(cat, bad), kMist) << bad;
    EXPECT_EQ(rarity_colour(std::nullopt, "a"), kMist);

    CatalogueItem i = item("hat_red", "chapeau");
    EXPECT_EQ(item_name(i, "fr"), "hat_red");
    EXPECT_EQ(item_description(i, "fr"), "");
    i.nom = {{"en", "Red hat"}};
    i.description = {{"fr", "Rouge"}};
    EXPECT_EQ(item_name(i, "fr"), "Red hat");
    EXPECT_EQ(item_description(i, "fr"), "Rouge");
    i.nom["fr"] = "Chapeau rouge";
    EXPECT_EQ(item_name(i, "fr"), "Chapeau rouge");

    const std::optional<Profile> p = profile_named("Rin");
    EXPECT_TRUE(item_owned(p, i));
    EXPECT_TRUE(item_equipped(p, i));
    EXPECT_TRUE(item_owned(p, item("hat_blue", "chapeau")));
    EXPECT_FALSE(item_equipped(p, item("hat_blue", "chapeau")));
    EXPECT_FALSE(item_equipped(p, item("hat_red", "dos")));  // worn in another slot's key
    EXPECT_FALSE(item_owned(std::nullopt, i));
}

TEST(LauncherShop, FeaturedPicksSlotFiltersAndChips) {
    Catalogue five;
    for (int k = 0; k < 5; ++k)
        five.objets.push_back(item("f" + std::to_string(k), "skin", true));
    auto f = featured_items(five);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[3]->id, "f3");

    Catalogue mixed;
    mixed.objets = {
        item("plain1", "skin"), item("new1", "aura", false, true), item("star", "dos", true),
        item("plain2", "skin"), item("new2", "aura", false, true), item("both", "titre", true, true)};
    std::vector<std::string> ids;
    for (const CatalogueItem* c : featured_items(mixed))
        ids.push_back(c->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"star", "both", "new1", "new2"}));
    mixed.objets.pop_back();
    ids.clear();
    for (const CatalogueItem* c : featured_items(mixed))
        ids.push_back(c->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"star", "new1", "new2", "plain1"}));

    EXPECT_EQ(items_in_slot(mixed, std::string("skin")).size(), 2u);
    EXPECT_EQ(items_in_slot(mixed, std::nullopt).size(), 5u);
    EXPECT_TRUE(items_in_slot(mixed, std::string("cadre")).empty());

    const auto chips = slot_chips();
    ASSERT_EQ(chips.size(), 10u);
    EXPECT_FALSE(chips[0].key);
    EXPECT_EQ(chips[2].key, "chapeau");
    EXPECT_EQ(chips[9].key, "titre");
    EXPECT_FLOAT_EQ(chip_row_factor(500, 1000), 0.5f);
    EXPECT_FLOAT_EQ(chip_row_factor(2000, 1000), 1.0f);  // never grows
}

TEST(LauncherShop, EquipGoesToTheServiceOnceAndTheButtonFollowsTheAnswer) {
    ScratchData data;
    std::mutex m;
    std::condition_variable cv;
    bool answer = false;
    std::vector<std::string> bodies;
    TestServer server;
    // The service answers only once the test has tried again while the request is on its way.
    server.http.Post("/api/jeu/equiper", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock lock(m);
            bodies.push_back(req.body);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return answer; });
        }
        Profile p = profile_named("Rin");
        p.cosmetiques.equipes = {{"chapeau", "hat_blue"}};
        std::string out;
        write_profile(p, out);
        res.set_content(out, "application/json");
    });
    server.start();
    Home home;
    home.sign_in(profile_named("Rin"));
    Catalogue cat;
    cat.objets = {item("hat_red", "chapeau"), item("hat_blue", "chapeau"), item("hat_gold", "chapeau")};
    home.state.link.account.catalogue = cat;
    home.state.tab = 1;
    home.state.selected_item = "hat_blue";
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.equip"));
    // The button: 286 wide, 74 above the content's bottom, in the detail panel.
    const ImVec2 button{1248 - 330 + 22 + 143, 700 - 74 + 27};
    home.state.link.account.offline = true;
    home.click(button);
    EXPECT_FALSE(home.state.link.account.busy);  // shown, but does not react
    home.state.link.account.offline = false;
    home.click(button);
    EXPECT_TRUE(home.state.link.account.busy);
    home.click(button);  // busy: no second request
    EXPECT_FALSE(equip_item(home.state, cat.objets[1]));
    {
        std::lock_guard lock(m);
        answer = true;
        cv.notify_all();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (home.state.link.account.busy && std::chrono::steady_clock::now() < end)
        home.frame();
    EXPECT_FALSE(home.state.link.account.busy);
    {
        std::lock_guard lock(m);
        EXPECT_EQ(bodies, std::vector<std::string>{R"({"emplacement":"chapeau","id":"hat_blue"})"});
    }
    EXPECT_TRUE(item_equipped(home.state.link.account.profile, cat.objets[1]));
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.unequip"));
    // An item not owned has no button; a filter with nothing keeps the detail panel.
    home.state.selected_item = "hat_gold";
    home.frame();
    EXPECT_FALSE(home.shown.has("launcher.equip"));
    EXPECT_FALSE(home.shown.has("launcher.unequip"));
    home.state.slot_filter = "cadre";
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.shop_empty"));
    EXPECT_FALSE(home.shown.has("launcher.pick_item"));
    home.state.link.account.catalogue.reset();
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.shop_loading"));
    EXPECT_TRUE(home.shown.has("launcher.pick_item"));
    home.state.link.account.offline = true;
    home.frame();
    EXPECT_TRUE(home.shown.has("launcher.shop_needs_net"));
}

TEST(LauncherShop, TheCatalogueReplyIsReadLeniently) {
    auto v = base::json::parse(R"({"objets":[{"id":"a","emplacement":"chapeau","rarete":"rare",
        "nom":{"en":"A","fr":"Ah"},"icone":"/i/a.png","vedette":true},{"nom":{"en":"no id"}},
        {"id":"b","nouveau":true}],"emplacements":["chapeau"],"raretes":{"rare":"#2266ff"}})");
    ASSERT_TRUE(v);
    auto c = catalogue_from_value(*v);
    ASSERT_TRUE(c) << c.error().chain();
    ASSERT_EQ(c->objets.size(), 2u);
    EXPECT_EQ(c->objets[0].nom.at("fr"), "Ah");
    EXPECT_TRUE(c->objets[0].vedette);
    EXPECT_TRUE(c->objets[1].nouveau);
    EXPECT_EQ(c->raretes.at("rare"), "#2266ff");
    // Without items, or with a null list, the catalogue is empty.
    for (const char* empty : {R"({})", R"({"objets":null})"}) {
        auto e = base::json::parse(empty);
        ASSERT_TRUE(e);
        auto none = catalogue_from_value(*e);
        ASSERT_TRUE(none) << empty;
        EXPECT_TRUE(none->objets.empty()) << empty;
    }
    for (const char* bad : {R"([])", R"({"objets":{}})", R"({"objets":[{"id":"a","nom":"A"}]})",
                            R"({"objets":[{"id":"a","rarete":3}]})"}) {
        auto b = base::json::parse(bad);
        ASSERT_TRUE(b);
        EXPECT_FALSE(catalogue_from_value(*b)) << bad;
    }
}

}  // namespace
}  // namespace mf::launcher

namespace mf::launcher {
namespace {

TEST(LauncherShop, CatalogueAndNewsRepliesFillTheState) {
    Home home;
    Account& a = home.state.link.account;
    Catalogue cat;
    cat.objets = {item("hat_red", "chapeau")};
    a.offline = true;
    apply_service_message(home.state.link, CatalogueReply{cat});
    EXPECT_EQ(a.catalogue, cat);
    EXPECT_FALSE(a.offline);
    // Refused keeps what was there; unreachable keeps it too and says offline.
    apply_service_message(home.state.link,
                          CatalogueReply{std::unexpected(ServiceError(Refused{"500", 500}))});
    EXPECT_EQ(a.catalogue, cat);
    EXPECT_FALSE(a.offline);
    apply_service_message(home.state.link,
                          CatalogueReply{std::unexpected(ServiceError(Unreachable{"down"}))});
    EXPECT_EQ(a.catalogue, cat);
    EXPECT_TRUE(a.offline);

    // A news picture is queued as soon as its item arrives, under its news key; an item without
    // a picture queues nothing.
    auto channel = base::unbounded<ServiceMessage>();
    home.state.link.rx = std::move(channel.rx);
    std::vector<News> news = {News{"n1", "", "t", "", std::string("/img/n1.png"), {}},
                              News{"n2", "", "t", "", std::nullopt, {}}};
    (void)channel.tx.send(NewsReply{news});
    take_launcher_messages(home.state, 1.0);
    EXPECT_EQ(a.news, news);
    EXPECT_EQ(home.state.icons.queue.size(), 1u);
    EXPECT_TRUE(home.state.icons.entries.contains(news_image_key("n1", "/img/n1.png")));
}

}  // namespace
}  // namespace mf::launcher
