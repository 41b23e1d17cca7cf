// The home page's frame as drawn: the header's play button, tab bar, menu button and account
// chip; the offline banner's retry button; when the welcome card fits; the account menu.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "launcher/draw_probe.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

using testing::Box;
using testing::box_of;
using testing::box_within;
using testing::KeyTexts;
using testing::PaintFrame;
using testing::shapes_of;
using testing::vertex_colour;

// Texts are their keys; the keys asked for are kept.
LauncherState home() {
    LauncherState st;
    st.phase = Phase::Home;
    st.news_language = "en";
    return st;
}

void sign_in(LauncherState& st) {
    Profile p;
    p.id = "u1";
    p.pseudo = "Rin";
    p.niveau = 3;
    st.link.account.profile = p;
    st.link.account.token = "tok";
    st.account = account::SignedIn{};
}

const ui::Rect kScreen = ui::Rect::from_size(0, 0, 1280, 720);

TEST(HomeScreen, TheHeaderPlacesPlayTheTabBarTheMenuAndTheChip) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = home();
    sign_in(st);
    const auto list = f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); });
    // The logo fills 140 × 62 from (18, 6) as far as its shape allows; play starts 18 right of it.
    const auto [w, h] = f.sizes.at(f.texture("tovalin-logo") - 1);
    const float logo_right = 18 + float(w) * std::min(140.0f / float(w), 62.0f / float(h));
    Box play, bar;
    for (const Box& b : shapes_of(list, vertex_colour(f.ctx, kOrange))) {
        if (b.y1 - b.y0 > 40) play = b;
        if (b.y1 - b.y0 < 10) bar = b;
    }
    EXPECT_NEAR(play.x0, logo_right + 18 + 0.5f, 0.6f);
    EXPECT_NEAR(play.x1 - play.x0, 175.0f, 0.3f);
    // Under the selected tab an Ember bar 4 thick, centred 12 above the band's bottom.
    EXPECT_NEAR(bar.y1 - bar.y0, 3.0f, 0.3f);
    EXPECT_NEAR(0.5f * (bar.y0 + bar.y1), 64.0f, 0.3f);
    // The menu button: a 44 square 16 from the right, centred in the 76 band.
    const auto menu = box_of(list, vertex_colour(f.ctx, ui::Rgba{14, 24, 52, 127}));
    ASSERT_TRUE(menu);
    EXPECT_NEAR(menu->x1, 1280 - 16 - 0.5f, 0.6f);
    EXPECT_NEAR(menu->x0, 1280 - 60 + 0.5f, 0.6f);
    EXPECT_NEAR(0.5f * (menu->y0 + menu->y1), 38.0f, 0.3f);
    // The chip ends 14 left of the menu button: the name 52 in from its left, 9 above the middle.
    const ui::Font name_font = strong_font(16);
    const ImVec2 ns = ui::text_size(f.ctx, name_font, "Rin");
    const float chip_x0 = 1280 - 60 - 14 - (std::max(ns.x, 80.0f) + 60);
    const Box ref = f.text_box(name_font, "Rin");
    const auto name = box_within(list, vertex_colour(f.ctx, kCream), {chip_x0, 0, 1280 - 74, 76});
    ASSERT_TRUE(name);
    EXPECT_NEAR(name->x0, ref.x0 + std::floor(chip_x0 + 52), 0.01f);
    EXPECT_NEAR(name->y0, ref.y0 + std::floor(38 - 9 - ns.y / 2), 0.01f);
}

TEST(HomeScreen, TheOfflineBannersRetryButton) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = home();
    st.link.account.offline = true;
    const auto list = f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); });
    // 96 × 34, 5 below the banner's top, its left edge 104 left of the banner's right edge.
    const auto inks = shapes_of(list, vertex_colour(f.ctx, kInk));
    const auto retry = std::find_if(inks.begin(), inks.end(), [](const Box& b) {
        return std::abs(b.x0 - (1248 - 104 + 0.5f)) < 0.6f && std::abs(b.y0 - (96 + 5 + 0.5f)) < 0.6f;
    });
    ASSERT_NE(retry, inks.end());
    EXPECT_NEAR(retry->x1 - retry->x0, 95.0f, 0.3f);
    EXPECT_NEAR(retry->y1 - retry->y0, 33.0f, 0.3f);
}

// Under a news card of 240 the welcome card shows when more than 80 remain after a gap of 24.
TEST(HomeScreen, TheWelcomeCardNeedsMoreThanEightyUnderTheNews) {
    for (const auto& [content_h, shown] : {std::pair{344.5f, true}, {343.5f, false}}) {
        KeyTexts texts;
        PaintFrame f;
        LauncherState st = home();
        const ui::Rect screen = ui::Rect::from_size(0, 0, 1280, 96 + content_h + 20);
        f.frame([&] { launcher_screen(st, f.ctx, screen, 1, 10); }, 1280, screen.y1);
        EXPECT_EQ(texts.has("launcher.sign_in_pitch"), shown) << content_h;
    }
}

TEST(HomeScreen, TheMenuHangsSixUnderTheHeader) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = home();
    st.menu_open = true;
    // Six entries without a token: 6 × 46 + 12 high, 236 wide, 252 from the right, its shadow 5
    // lower; the first entry hovered.
    const ImVec2 over_first{1100, 82 + 6 + 23};
    f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); }, 1280, 720, over_first);
    const auto list = f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); }, 1280, 720, over_first);
    const auto shadow = box_of(list, vertex_colour(f.ctx, ui::Rgba{3, 5, 20, 127}));
    ASSERT_TRUE(shadow);
    EXPECT_NEAR(shadow->x0, 1280 - 252 + 0.5f, 0.6f);
    EXPECT_NEAR(shadow->y0, 82 + 5 + 0.5f, 0.6f);
    EXPECT_NEAR(shadow->y1 - shadow->y0, 6 * 46 + 12 - 1.0f, 0.3f);
    EXPECT_NEAR(shadow->x1 - shadow->x0, 235.0f, 0.3f);
    Box row;
    for (const Box& b : shapes_of(list, vertex_colour(f.ctx, kIndigo)))
        if (b.y1 - b.y0 < 50) row = b;
    EXPECT_NEAR(row.x0, 1280 - 252 + 6 + 0.5f, 0.6f);
    EXPECT_NEAR(row.y0, 82 + 6 + 0.5f, 0.6f);
    EXPECT_NEAR(row.x1 - row.x0, 236 - 12 - 1.0f, 0.3f);
}

// While the menu is open the page under its panel sees no pointer; just below the panel it does.
TEST(HomeScreen, OnlyThePanelHidesThePointerFromThePage) {
    for (const auto& [y, hovered] : {std::pair{369.5f, false}, {370.5f, true}}) {
        KeyTexts texts;
        PaintFrame f;
        LauncherState st = home();
        Catalogue c;
        for (const char* id : {"a", "b"}) {
            CatalogueItem item;
            item.id = id;
            item.emplacement = "chapeau";
            item.vedette = true;
            c.objets.push_back(item);
        }
        st.link.account.catalogue = c;
        st.menu_open = true;
        // The second featured tile lies under the panel's bottom edge (82 + 6 × 46 + 12 = 370).
        const ImVec2 at{1100, y};
        f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); }, 1280, 720, at);
        const auto list = f.frame([&] { launcher_screen(st, f.ctx, kScreen, 1, 10); }, 1280, 720, at);
        bool tile_lit = false;
        for (const Box& b : shapes_of(list, vertex_colour(f.ctx, kIndigo)))
            tile_lit = tile_lit || (std::abs(b.y0 - (96 + 58 + 0.5f)) < 0.6f && b.x0 > 1000);
        EXPECT_EQ(tile_lit, hovered) << y;
    }
}

}  // namespace
}  // namespace mf::launcher
