// The news card and the notes as drawn: the cubes of a card without a picture, the overlays of
// one with a picture, the dots and arrows, the notes' dots and the what's-new veil.
#include <gtest/gtest.h>

#include <cmath>

#include "launcher/draw_probe.h"
#include "launcher/fixture.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

using testing::box_of;
using testing::has_vertex_near;
using testing::PaintFrame;
using testing::shapes_of;
using testing::vertex_colour;

const ui::Rect kCard = ui::Rect::from_size(100, 100, 600, 300);

// Three items, the first featured; `picture` gives the first an image address nobody serves.
LauncherState three_items(bool picture) {
    LauncherState st;
    st.link.account.news = {News{"a", "2025-06-01", "First", "Body", std::nullopt, std::nullopt},
                            News{"b", "", "Second", "", std::nullopt, std::nullopt},
                            News{"c", "", "Third", "", std::nullopt, std::nullopt}};
    if (picture) st.link.account.news[0].image = "http://127.0.0.1:9/none.png";
    st.news_index = 0;
    st.news_switched_at = 0;
    return st;
}

TEST(NewsCard, WithoutAPictureThreeCubesBobBesideTheText) {
    PaintFrame f;
    LauncherState st = three_items(false);
    const double now = 1.0;
    const auto list = f.frame([&] { news_card(st, f.ctx, kCard, 1, now); });
    // Cube k at (0.86, 0.30), (0.76, 0.62), (0.93, 0.74) of the card, half sizes 46, 30, 22, each
    // bobbing 5 sin(1.3 now + k); its left face in rainbow[2k] (the first item).
    const float xs[3] = {0.86f, 0.76f, 0.93f}, ys[3] = {0.30f, 0.62f, 0.74f}, rs[3] = {46, 30, 22};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const float cx = 100 + xs[k] * 600, cy = 100 + ys[k] * 300 + 5 * float(std::sin(1.3 * now + k));
        const uint32_t c = vertex_colour(f.ctx, kRainbow[size_t(2 * k) % 7]);
        EXPECT_TRUE(has_vertex_near(list, c, cx, cy, 1.5f));
        EXPECT_TRUE(has_vertex_near(list, c, cx - rs[k], cy - rs[k] / 2, 1.5f));
        EXPECT_TRUE(has_vertex_near(list, c, cx, cy + rs[k], 1.5f));
    }
    // The small line in its translucent dark ink.
    EXPECT_TRUE(box_of(list, vertex_colour(f.ctx, ui::Rgba{4, 7, 30, 191})));
    // One dot per item 18 apart, 30 from the right and 26 from the bottom: the featured one 6 in
    // radius in the title colour, the others 4 in it at 114/255.
    // (The same colour as the card's shadow, which the size sets apart.)
    std::vector<testing::Box> others;
    for (const testing::Box& b : shapes_of(list, vertex_colour(f.ctx, ui::scaled(kNavy, 114.0f / 255.0f))))
        if (b.x1 - b.x0 < 20) others.push_back(b);
    ASSERT_EQ(others.size(), 2u);
    for (size_t k = 1; k < 3; ++k) {
        const float x = 700 - 30 - 18 * float(2 - k), y = 400 - 26;
        EXPECT_NEAR(0.5f * (others[k - 1].x0 + others[k - 1].x1), x, 0.3f) << k;
        EXPECT_NEAR(0.5f * (others[k - 1].y0 + others[k - 1].y1), y, 0.3f) << k;
        EXPECT_NEAR(others[k - 1].x1 - others[k - 1].x0, 7.0f, 0.3f) << k;
    }
    // Two arrows 34 × 54, centred 2 outside the card's left and right edges.
    const auto arrows = shapes_of(list, vertex_colour(f.ctx, ui::Rgba{8, 13, 45, 178}));
    ASSERT_EQ(arrows.size(), 2u);
    for (size_t d = 0; d < 2; ++d) {
        EXPECT_NEAR(0.5f * (arrows[d].x0 + arrows[d].x1), d == 0 ? 98.0f : 702.0f, 0.3f) << d;
        EXPECT_NEAR(0.5f * (arrows[d].y0 + arrows[d].y1), 250.0f, 0.3f) << d;
        EXPECT_NEAR(arrows[d].x1 - arrows[d].x0, 33.0f, 0.3f) << d;
        EXPECT_NEAR(arrows[d].y1 - arrows[d].y0, 53.0f, 0.3f) << d;
    }
}

TEST(NewsCard, AHoveredArrowBrightensAndItsGlyphIsThirtyFourPointsHigh) {
    PaintFrame f;
    LauncherState st = three_items(false);
    f.frame([&] { news_card(st, f.ctx, kCard, 1, 1.0); }, 1280, 720, {702, 250});
    const auto list = f.frame([&] { news_card(st, f.ctx, kCard, 1, 1.0); }, 1280, 720, {702, 250});
    const auto hot = shapes_of(list, vertex_colour(f.ctx, ui::Rgba{10, 17, 61, 242}));
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_NEAR(0.5f * (hot[0].x0 + hot[0].x1), 702.0f, 0.3f);
    EXPECT_EQ(shapes_of(list, vertex_colour(f.ctx, ui::Rgba{8, 13, 45, 178})).size(), 1u);
    // The arrows' glyphs are the only Cream on a card without a picture or a link: each as high
    // as the same glyph drawn alone at 34 points.
    const auto glyphs = shapes_of(list, vertex_colour(f.ctx, kCream));
    ASSERT_EQ(glyphs.size(), 2u);
    const auto alone = box_of(f.frame([&] {
        ui::Painter::root(f.ctx).text({10, 10}, display_font(34), kCream, "\xE2\x80\xBA");
    }),
                              vertex_colour(f.ctx, kCream));
    ASSERT_TRUE(alone);
    EXPECT_NEAR(glyphs[1].y1 - glyphs[1].y0, alone->y1 - alone->y0, 0.01f);
    EXPECT_NEAR(glyphs[1].x1 - glyphs[1].x0, alone->x1 - alone->x0, 0.01f);
}

TEST(NewsCard, APictureIsCoveredByTwoFadesFromTheLeft) {
    testing::ScratchData data;
    PaintFrame f;
    LauncherState st = three_items(true);
    const auto list = f.frame([&] { news_card(st, f.ctx, kCard, 1, 1.0); });
    // Over the card less 3 on every side: the first fade from its left edge to 78 % of its width,
    // the second to 30 %, each from the colour to nothing.
    for (const auto& [colour, share] :
         {std::pair{ui::Rgba{5, 9, 34, 219}, 0.78f}, {ui::Rgba{2, 6, 11, 76}, 0.30f}}) {
        const uint32_t c = vertex_colour(f.ctx, colour);
        EXPECT_TRUE(has_vertex_near(list, c, 103, 103, 0.01f)) << share;
        EXPECT_TRUE(has_vertex_near(list, c, 103, 397, 0.01f)) << share;
        EXPECT_TRUE(has_vertex_near(list, 0, 103 + share * 594, 103, 0.01f)) << share;
    }
}

TEST(NewsNotes, EachLineHasItsRainbowDot) {
    PaintFrame f;
    Notes notes;
    notes.nouveautes = {"one", "two", "three", "four", "five", "six", "seven"};
    const auto list = f.frame([&] { draw_notes(ui::Painter::root(f.ctx), notes, 50, 50, 400, 700, 1); });
    for (size_t i = 0; i < 7; ++i) {
        const auto dots = shapes_of(list, vertex_colour(f.ctx, kRainbow[i]));
        ASSERT_FALSE(dots.empty()) << i;
        EXPECT_NEAR(0.5f * (dots[0].x0 + dots[0].x1), 57.0f, 0.3f) << i;  // 7 from the left
    }
}

TEST(NewsNotes, TheWhatsNewVeilCoversTheScreen) {
    PaintFrame f;
    LauncherState st;
    st.link.update.current_notes = Manifest{};
    const auto list = f.frame([&] { whats_new_dialog(st, f.ctx, ui::Rect::from_size(0, 0, 1280, 720), 1); });
    const auto veil = box_of(list, vertex_colour(f.ctx, ui::Rgba{4, 6, 24, 153}));
    ASSERT_TRUE(veil);
    EXPECT_NEAR(veil->x0, 0.0f, 0.6f);
    EXPECT_NEAR(veil->y0, 0.0f, 0.6f);
    EXPECT_NEAR(veil->x1, 1280.0f, 0.6f);
    EXPECT_NEAR(veil->y1, 720.0f, 0.6f);
}

}  // namespace
}  // namespace mf::launcher
