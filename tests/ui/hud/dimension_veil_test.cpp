#include "ui/hud/dimension_veil.h"

#include <gtest/gtest.h>

namespace mf::ui {
namespace {

TEST(DimensionVeil, StrengthsOfThePhases) {
    EXPECT_FLOAT_EQ(veil_in_strength(0.0f), 0.0f);
    EXPECT_NEAR(veil_in_strength(0.85f), 0.35355f, 1e-4f);  // half-way: 0.5^1.5
    EXPECT_FLOAT_EQ(veil_in_strength(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(veil_out_strength(0.0f), 1.0f);
    EXPECT_NEAR(veil_out_strength(1.2f), 1.0f - 0.57435f, 1e-4f);  // 1 − 0.5^0.8
    EXPECT_FLOAT_EQ(veil_out_strength(2.4f), 0.0f);
    EXPECT_FLOAT_EQ(crossfade_strength(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(crossfade_strength(0.6f), 0.5f);
    EXPECT_FLOAT_EQ(crossfade_strength(1.2f), 0.0f);
}

TEST(DimensionVeil, ColoursGlowAndTheDestinationName) {
    EXPECT_TRUE(veil_plan(0.001f, 800, 600, 9).bands.empty());
    // Half a veil to the surface: black at alpha 128, no glow, no name.
    VeilPlan half = veil_plan(0.5f, 800, 600, 8);
    ASSERT_EQ(half.bands.size(), 1u);
    EXPECT_EQ(half.bands[0].colour, (Rgba{0, 0, 0, 128}));
    EXPECT_FALSE(half.text_key);
    // To Hell: the deep red veil and ten glow bands rising from the bottom edge.
    VeilPlan hell = veil_plan(1.0f, 800, 600, 9);
    ASSERT_EQ(hell.bands.size(), 11u);
    EXPECT_EQ(hell.bands[0].colour, (Rgba{22, 3, 1, 255}));
    EXPECT_FLOAT_EQ(hell.bands[1].rect.y0, 600.0f - 0.7f * 600.0f);  // the glow is 70 % high at full strength
    EXPECT_FLOAT_EQ(hell.bands[10].rect.y0, 600.0f - 0.1f * 0.7f * 600.0f);
    EXPECT_EQ(hell.bands[10].colour.a, 34);  // (0.9 + 0.4) · 26 · 1, rounded
    EXPECT_EQ(hell.text_key, "world.transition.depths");
    EXPECT_EQ(hell.text_colour, (Rgba{196, 82, 40, 255}));
    EXPECT_FLOAT_EQ(hell.font_size, 21.0f);
    EXPECT_EQ(veil_plan(0.2f, 800, 600, 9).bands.size(), 1u);  // no glow at 0.2
    // The name fades in above 0.85 and is fully opaque at 1; each place has its key.
    EXPECT_FALSE(veil_plan(0.85f, 800, 600, 10).text_key);
    EXPECT_EQ(veil_plan(0.94f, 800, 600, 10).text_colour.a, 153);  // c = 0.6
    EXPECT_EQ(veil_plan(1.0f, 800, 300, 10).font_size, 16.0f);
    for (const auto& [place, key] : {std::pair{8, "world.transition.surface"}, std::pair{10, "world.transition.moon"},
                                     std::pair{5, "world.transition.belt"}, std::pair{2, "world.transition.planet"}})
        EXPECT_EQ(veil_plan(1.0f, 800, 600, uint8_t(place)).text_key, key);
}

TEST(DimensionVeil, HalvedCaptures) {
    // 1 x 1 keeps its pixel.
    EXPECT_EQ(halve_capture(std::vector<uint8_t>{10, 20, 30, 7}, 1, 1, false), (std::vector<uint8_t>{10, 20, 30, 255}));
    // 5 x 3 gives 3 x 2: the last column averages the edge pixel with itself; bgr swaps red and blue.
    std::vector<uint8_t> px(5 * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            uint8_t* p = &px[(y * 5 + x) * 4];
            p[0] = uint8_t(x * 10);
            p[1] = uint8_t(y * 10);
            p[2] = 200;
        }
    const std::vector<uint8_t> out = halve_capture(px, 5, 3, true);
    ASSERT_EQ(out.size(), 3u * 2u * 4u);
    EXPECT_EQ(out[0], 200);  // blue first after the swap
    EXPECT_EQ(out[2], 5);    // mean of 0 and 10
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2 * 4 + 2], 40);  // the edge column: (40 + 40 + 40 + 40) / 4
    EXPECT_EQ(out[(1 * 3 + 0) * 4 + 1], 20);  // the last row with itself
    EXPECT_EQ(out[3], 255);
    // Pixel data shorter than stated reads as zeros.
    EXPECT_EQ(halve_capture(std::vector<uint8_t>{8, 8, 8, 8}, 2, 1, false)[0], 4);
}

}  // namespace
}  // namespace mf::ui
