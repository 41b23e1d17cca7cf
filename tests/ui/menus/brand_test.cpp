// The brand palette and the text helpers that do not need a font.
#include "ui/menus/brand.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/menus/cards.h"
#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"

namespace mf::ui {
namespace {

TEST(StyleColorMix, FacesMixByTheHoverValueWithTruncation) {
    struct Case {
        uint8_t style;
        float t;
        StyleColors want;
    };
    const Case cases[] = {
        {0, 0.5f, {opaque(254, 140, 41), opaque(212, 57, 2), opaque(254, 242, 211)}},
        {0, 0.0f, {opaque(254, 117, 27), opaque(212, 57, 2), opaque(254, 242, 211)}},
        {0, 1.0f, {opaque(254, 163, 54), opaque(212, 57, 2), opaque(254, 242, 211)}},
        {1, 1.0f, {opaque(95, 207, 254), opaque(25, 110, 158), opaque(6, 10, 40)}},
        {3, 0.5f, {opaque(20, 28, 84), opaque(6, 10, 40), opaque(254, 242, 211)}},
        {4, 0.25f, {opaque(255, 86, 96), opaque(143, 48, 68), opaque(254, 242, 211)}},
        {5, 0.0f, {opaque(136, 242, 3), opaque(71, 126, 22), opaque(6, 10, 40)}},
        // Out-of-range hover values count as the nearest end.
        {2, -3.0f, {opaque(28, 38, 104), opaque(6, 10, 40), opaque(254, 242, 211)}},
        {2, 7.0f, {opaque(40, 54, 136), opaque(6, 10, 40), opaque(254, 242, 211)}},
        {2, std::nanf(""), {opaque(28, 38, 104), opaque(6, 10, 40), opaque(254, 242, 211)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " t " << c.t);
        EXPECT_EQ(style_color_mix(c.style, c.t), c.want);
    }
}

TEST(CoverFit, AspectAndFocusChooseTheVisiblePart) {
    const auto whole = cover_fit_uv(200, 100, Rect::from_size(0, 0, 400, 200), 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(whole[0], 0.0f);
    EXPECT_FLOAT_EQ(whole[1], 0.0f);
    EXPECT_FLOAT_EQ(whole[2], 1.0f);
    EXPECT_FLOAT_EQ(whole[3], 1.0f);
    const auto corner = cover_fit_uv(200, 100, Rect::from_size(0, 0, 400, 200), 2.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner[0], 0.0f);
    EXPECT_FLOAT_EQ(corner[1], 0.0f);
    EXPECT_FLOAT_EQ(corner[2], 0.5f);
    EXPECT_FLOAT_EQ(corner[3], 0.5f);
}

TEST(ArchPoints, HalfCircleAboveTheCentreAndEmptyWhenReversed) {
    const auto pts = arch_points(0, 16, {100, 100}, 1.0f);
    ASSERT_EQ(pts.size(), 17u);
    EXPECT_NEAR(pts.front().x, 86.0f, 1e-4);
    EXPECT_NEAR(pts.front().y, 94.0f, 1e-4);
    EXPECT_NEAR(pts[8].x, 100.0f, 1e-4);
    EXPECT_NEAR(pts[8].y, 76.0f, 1e-4);
    EXPECT_TRUE(arch_points(3, 2, {0, 0}, 1.0f).empty());
}

TEST(MenuScale, ClampsBetweenHalfAndOnePointSix) {
    EXPECT_FLOAT_EQ(menu_scale(640, 360), 0.5f);
    EXPECT_FLOAT_EQ(menu_scale(3840, 2160), 1.6f);
    EXPECT_FLOAT_EQ(menu_scale(1280, 1024), 1.0f);
}

}  // namespace
}  // namespace mf::ui
