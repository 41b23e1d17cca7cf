// The profile tab and the welcome card as drawn: the slot tiles' grid, an equipped item's cube and
// name, the account buttons and the welcome avatar.
#include <gtest/gtest.h>

#include "draw_probe.h"
#include "launcher/home.h"
#include "launcher/messages.h"
#include "launcher/widgets.h"
#include "ui/fonts.h"
#include "ui/text.h"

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
    const auto tiles = shapes_of(list, vertex_colour(f.ctx, kNight));
    for (size_t k : {0, 1, 4}) {
        const float x = gx + float(k % 3) * (tw + 12), y = gy + float(k / 3) * (th + 12);
        const auto it = std::find_if(tiles.begin(), tiles.end(), [&](const Box& b) {
            return std::abs(b.x0 - (x + 0.5f)) < 0.6f && std::abs(b.y0 - (y + 0.5f)) < 0.6f;
        });
        ASSERT_NE(it, tiles.end()) << k;
        EXPECT_NEAR(it->x1 - it->x0, tw - 1, 0.3f) << k;
    }
    EXPECT_NEAR(testing::corner_radius(list, vertex_colour(f.ctx, kNight), gx, gy), 10.0f, 0.3f);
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
