// The profile tab and the welcome card as drawn: the slot tiles' grid, an equipped item's cube and
// name, the account buttons and the welcome avatar.
#include <gtest/gtest.h>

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
using testing::has_vertex_near;
using testing::KeyTexts;
using testing::PaintFrame;
using testing::shapes_of;
using testing::vertex_colour;

// Signed in as Rin, wearing the hat "zap" of the rarity coloured #0a0b0c (no icon address).
LauncherState wearing_a_hat() {
    LauncherState st;
    Catalogue c;
    c.raretes = {{"zeta", "#0a0b0c"}};
    CatalogueItem item;
    item.id = "zap";
    item.emplacement = "chapeau";
    item.rarete = "zeta";
    c.objets = {item};
    st.link.account.catalogue = c;
    Profile p;
    p.id = "u1";
    p.pseudo = "Rin";
    p.cosmetiques.possedes = {"zap"};
    p.cosmetiques.equipes = {{"chapeau", "zap"}};
    st.link.account.profile = p;
    st.link.account.token = "tok";
    st.account = account::SignedIn{};
    return st;
}

TEST(ProfileScreen, TheSlotGridAndTheAccountButtons) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = wearing_a_hat();
    const ui::Rect content{32, 116, 1248, 700};
    const auto list = f.frame([&] { profile_tab(st, f.ctx, content, 1); });
    // The left card is 0.42 of the width less the 24 gap; the right card's grid starts 24 in and 68
    // down, three tiles a row with gaps of 12.
    const float left_w = 0.42f * (1216 - 24);
    const float gx = 32 + left_w + 24 + 24, gy = 116 + 68;
    const float tw = (1248 - 24 - gx - 24) / 3, th = (700 - 24 - gy - 24) / 3;
    const auto tiles = shapes_of(list, vertex_colour(f.ctx, kNavy));
    for (size_t k : {0, 1, 4}) {
        const float x = gx + float(k % 3) * (tw + 12), y = gy + float(k / 3) * (th + 12);
        const auto it = std::find_if(tiles.begin(), tiles.end(), [&](const Box& b) {
            return std::abs(b.x0 - (x + 0.5f)) < 0.6f && std::abs(b.y0 - (y + 0.5f)) < 0.6f;
        });
        ASSERT_NE(it, tiles.end()) << k;
        EXPECT_NEAR(it->x1 - it->x0, tw - 1, 0.3f) << k;
    }
    EXPECT_NEAR(testing::corner_radius(list, vertex_colour(f.ctx, kNavy), gx, gy), 10.0f, 0.3f);
    // The hats tile (slot 1): the worn item as a cube a quarter of the icon square in half-size,
    // in the rarity colour, and its name centred 4 under the square.
    const float cx = gx + tw + 12 + tw / 2, cy = gy + th / 2 - 4;
    const float side = std::max(std::min(th - 56, tw - 24), 10.0f);
    const uint32_t rarity = vertex_colour(f.ctx, ui::opaque(10, 11, 12));
    EXPECT_TRUE(has_vertex_near(list, rarity, cx - side / 4, cy - side / 8, 1.5f));
    EXPECT_TRUE(has_vertex_near(list, rarity, cx, cy + side / 4, 1.5f));
    const ui::Font name_font = strong_font(13);
    const Box ref = f.text_box(name_font, "zap");
    const float name_x = cx - ui::text_size(f.ctx, name_font, "zap").x / 2, name_y = cy + side / 2 + 4;
    const auto name = box_within(list, vertex_colour(f.ctx, kCream),
                                 {gx + tw + 12, cy + side / 2, gx + 2 * tw + 12, gy + th});
    ASSERT_TRUE(name);
    EXPECT_NEAR(name->x0, ref.x0 + std::floor(name_x), 0.01f);
    EXPECT_NEAR(name->y0, ref.y0 + std::floor(name_y), 0.01f);
    // The account buttons' top is 74 above the card's bottom.
    const auto manage = box_of(list, vertex_colour(f.ctx, ui::opaque(41, 191, 254)));
    ASSERT_TRUE(manage);
    EXPECT_NEAR(manage->y0, 700 - 74 + 0.5f, 0.6f);
    EXPECT_NEAR(manage->x0, 32 + 30 + 0.5f, 0.6f);
    EXPECT_NEAR(manage->y1 - manage->y0, 49.0f, 0.3f);
}

TEST(ProfileScreen, TheStatisticsStandInThreeColumnsTwoRowsApart) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = wearing_a_hat();
    Profile& p = *st.link.account.profile;
    p.parties = 8;
    p.victoires = 1;
    p.gemmes = -5;
    p.cree_le = "2025-03-14T10:00:00Z";
    const ui::Rect content{32, 116, 1248, 700};
    const auto list = f.frame([&] { profile_tab(st, f.ctx, content, 1); });
    // The left card is 0.42 of the width less the 24 gap; its columns share the width 30 in from
    // each side, and the second row stands 62 under the first.
    const float left_w = 0.42f * (1216 - 24);
    const float col_w = (left_w - 60) / 3;
    const ui::Font label_font = strong_font(12), value_font = display_font(24);
    const uint32_t mist = vertex_colour(f.ctx, kMist), cream = vertex_colour(f.ctx, kCream);
    struct Stat {
        const char* label;
        const char* value;
    };
    const Stat stats[5] = {{"launcher.stat.games", "8"},
                           {"launcher.stat.wins", "1"},
                           {"launcher.stat.rate", "12%"},
                           {"launcher.stat.gems", "-5"},
                           {"launcher.stat.since", "2025-03-14"}};
    // The first row's top, from the first column's labels (nothing else there is in Mist; the
    // XP bar's own line stands right-aligned above the bar).
    const Box games_ref = f.text_box(label_font, stats[0].label);
    const auto first_column = box_within(list, mist, {32 + 29, 116, 32 + 30 + col_w - 2, 700 - 80});
    ASSERT_TRUE(first_column);
    const float row0 = first_column->y0 - games_ref.y0;  // as the painter snapped it
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(stats[k].label);
        const float x = 32 + 30 + col_w * float(k % 3), y = row0 + 62 * float(k / 3);
        const Box region{x - 1, y - 2, x + col_w - 2, y + 58};
        const Box label_ref = f.text_box(label_font, stats[k].label);
        const auto label = box_within(list, mist, region);
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->x0, label_ref.x0 + std::floor(x), 0.01f);
        EXPECT_NEAR(label->y0, label_ref.y0 + y, 0.01f);
        // The value under its label, 18 lower.
        const Box value_ref = f.text_box(value_font, stats[k].value);
        const auto value = box_within(list, cream, region);
        ASSERT_TRUE(value);
        EXPECT_NEAR(value->x0, value_ref.x0 + std::floor(x), 0.01f);
        EXPECT_NEAR(value->y0, value_ref.y0 + y + 18, 0.01f);
    }
    // The right card's heading 24 in and 20 down; the count of owned items against its right
    // edge, 24 in and 28 down.
    const float right_x = 32 + left_w + 24;
    const Box heading_ref = f.text_box(display_font(26), "launcher.equipped");
    const auto heading = box_within(list, cream, {right_x, 116, right_x + 400, 116 + 60});
    ASSERT_TRUE(heading);
    EXPECT_NEAR(heading->x0, heading_ref.x0 + std::floor(right_x + 24), 0.01f);
    EXPECT_NEAR(heading->y0, heading_ref.y0 + 116 + 20, 0.01f);
    const ui::Font owned_font = strong_font(14);
    const Box owned_ref = f.text_box(owned_font, "launcher.items_owned");
    const float owned_x = 1248 - 24 - ui::text_size(f.ctx, owned_font, "launcher.items_owned").x;
    const auto owned = box_within(list, mist, {right_x + 400, 116, 1248, 116 + 60});
    ASSERT_TRUE(owned);
    EXPECT_NEAR(owned->x0, owned_ref.x0 + std::floor(owned_x), 0.01f);
    EXPECT_NEAR(owned->y0, owned_ref.y0 + 116 + 28, 0.01f);
}

TEST(ProfileScreen, TheWelcomeAvatarStandsSixtyInFromTheLeft) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = wearing_a_hat();
    const auto list = f.frame([&] { welcome_card(st, f.ctx, ui::Rect::from_size(100, 100, 600, 160), 1); });
    const auto disc = box_of(list, vertex_colour(f.ctx, kRainbow[avatar_color_index("Rin")]));
    ASSERT_TRUE(disc);
    EXPECT_NEAR(0.5f * (disc->x0 + disc->x1), 160.0f, 0.3f);
    EXPECT_NEAR(0.5f * (disc->y0 + disc->y1), 180.0f, 0.3f);
    EXPECT_NEAR(disc->x1 - disc->x0, 67.0f, 0.5f);  // radius 34
}

}  // namespace
}  // namespace mf::launcher
