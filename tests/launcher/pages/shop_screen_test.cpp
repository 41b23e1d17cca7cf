// The featured card and the shop tab as drawn: where an item's box, the headings, the chips and
// the detail panel lie.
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
using testing::KeyTexts;
using testing::PaintFrame;
using testing::vertex_colour;

// Texts are their keys.
// One item of the rarity "zeta", coloured #0a0b0c.
LauncherState one_item() {
    LauncherState st;
    Catalogue c;
    c.raretes = {{"zeta", "#0a0b0c"}};
    CatalogueItem item;
    item.id = "zap";
    item.emplacement = "chapeau";
    item.rarete = "zeta";
    item.vedette = true;
    c.objets = {item};
    st.link.account.catalogue = c;
    return st;
}

// The rarity colour moved 45 % toward Ink: the box behind an item's icon.
ui::Rgba box_colour() {
    const auto ch = [](int a, int b) { return uint8_t(std::lround(a + (b - a) * 0.45)); };
    return ui::opaque(ch(10, kInk.r), ch(11, kInk.g), ch(12, kInk.b));
}

TEST(ShopScreen, RarityDigitsIncludeZero) {
    const Catalogue c = *one_item().link.account.catalogue;
    EXPECT_EQ(rarity_colour(c, "zeta"), ui::opaque(10, 11, 12));
}

TEST(ShopScreen, FeaturedTilesAndTheirHeading) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = one_item();
    // A card 400 × 250 at (100, 100): one cell of 176 × 81 from (118, 158).
    const auto list = f.frame([&] { featured_card(st, f.ctx, ui::Rect::from_size(100, 100, 400, 250), 1); });
    // The item's box: 10 in from the tile's sides and top, at least 20 high (81 − 74 is less).
    const auto box = box_of(list, vertex_colour(f.ctx, box_colour()));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, 128.5f, 0.6f);
    EXPECT_NEAR(box->y0, 168.5f, 0.6f);
    EXPECT_NEAR(box->x1, 283.5f, 0.6f);
    EXPECT_NEAR(box->y1, 187.5f, 0.6f);
    // The heading at (122, 118), above the cells.
    const Box ref = f.text_box(display_font(22), "launcher.featured");
    const auto heading = box_within(list, vertex_colour(f.ctx, kCream), {0, 0, 1280, 150});
    ASSERT_TRUE(heading);
    EXPECT_NEAR(heading->x0, ref.x0 + 122, 0.01f);
    EXPECT_NEAR(heading->y0, ref.y0 + 118, 0.01f);
}

TEST(ShopScreen, TheDetailPanelNamesTheRarityAndSlotInCapitals) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = one_item();
    st.selected_item = "zap";
    const ui::Rect content{32, 116, 1248, 700};
    const auto list = f.frame([&] { shop_tab(st, f.ctx, content, 1); });
    // The panel from 330 left of the content's right edge and 56 below its top; the item's box 22
    // inside it, 286 wide and at most 0.42 of the panel's height.
    const float px = 1248 - 330, py = 116 + 56;
    const auto boxes = testing::shapes_of(list, vertex_colour(f.ctx, box_colour()));
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.x0 > px; });
    ASSERT_NE(box, boxes.end());
    EXPECT_NEAR(box->x0, px + 22 + 0.5f, 0.6f);
    EXPECT_NEAR(box->y0, py + 22 + 0.5f, 0.6f);
    const float box_h = std::min(286.0f, 0.42f * (700 - py));
    EXPECT_NEAR(box->y1, py + 22 + box_h - 0.5f, 0.6f);
    // 16 under the box, in the rarity colour: "ZETA · CHAPEAU".
    const Box ref = f.text_box(strong_font(13), "ZETA \xC2\xB7 CHAPEAU");
    const auto kind =
        box_within(list, vertex_colour(f.ctx, ui::opaque(10, 11, 12)), {px, py + 22 + box_h + 1, 1280, 720});
    ASSERT_TRUE(kind);
    // (Text lands on whole pixels: its position is rounded down.)
    EXPECT_NEAR(kind->x0, ref.x0 + std::floor(px + 22), 0.01f);
    EXPECT_NEAR(kind->x1, ref.x1 + std::floor(px + 22), 0.01f);
    EXPECT_NEAR(kind->y0, ref.y0 + std::floor(py + 22 + box_h + 16), 0.01f);
}

// The chips' row shrinks as a whole when it would pass the content's right edge: with room for
// exactly its natural width plus a little, it keeps its natural size.
TEST(ShopScreen, TheChipRowKeepsItsSizeWhileItFits) {
    KeyTexts texts;
    PaintFrame f;
    LauncherState st = one_item();
    const ui::Font heading = display_font(40), label = strong_font(14);
    const float chips_x = 32 + ui::text_size(f.ctx, heading, "launcher.tab.shop").x + 20;
    float natural = 0, row = 0;
    const auto chips = slot_chips();
    for (const SlotChip& c : chips) {
        natural += ui::text_size(f.ctx, label, c.label).x + 34;
        row += ui::text_size(f.ctx, label, c.label).x + 26;
    }
    row += 8 * float(chips.size() - 1);
    const ui::Rect content{32, 116, chips_x + natural + 3, 700};
    const auto list = f.frame([&] { shop_tab(st, f.ctx, content, 1); });
    // The last chip, unselected, ends the row.
    const auto plain = testing::shapes_of(list, vertex_colour(f.ctx, ui::Rgba{9, 15, 54, 216}));
    ASSERT_EQ(plain.size(), chips.size() - 1);
    EXPECT_NEAR(plain.back().x1, chips_x + row - 0.5f, 0.6f);
    EXPECT_NEAR(plain.back().y1 - plain.back().y0, 33.0f, 0.3f);
}

}  // namespace
}  // namespace mf::launcher
