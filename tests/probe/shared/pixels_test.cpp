#include "probe/shared/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mf::probe {
namespace {

using Image = std::vector<uint8_t>;

TEST(PixelCounters, ChangedPixelsCompareColourBeyondTheTolerance) {
    struct Case {
        Image a, b;
        uint8_t tolerance;
        uint64_t changed, differing;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 0},  // identical
        {{100, 0, 0, 255}, {110, 0, 0, 255}, 10, 0, 1},                 // red by exactly 10
        {{100, 0, 0, 255}, {110, 0, 0, 255}, 8, 1, 1},
        {{100, 0, 0, 255}, {110, 0, 0, 255}, 5, 1, 1},
        {{100, 0, 0, 255}, {89, 0, 0, 255}, 10, 1, 1},                    // 11 the other way
        {{0, 50, 0, 255}, {0, 56, 0, 255}, 5, 1, 1},                      // green by 6
        {{0, 0, 50, 255}, {0, 0, 55, 255}, 5, 0, 1},                      // blue by 5
        {{9, 9, 9, 0, 9, 9, 9, 0}, {9, 9, 9, 255, 9, 9, 9, 7}, 0, 0, 2},  // alpha only
        {{}, {}, 5, 0, 0},
        // Only the pixels both images hold are compared.
        {{0, 0, 0, 0, 0, 0, 0, 0}, {200, 0, 0, 0}, 5, 1, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(count_changed_pixels(c.a, c.b, c.tolerance), c.changed) << i;
        EXPECT_EQ(count_differing_pixels(c.a, c.b), c.differing) << i;
    }
}

TEST(PixelCounters, DepthSamplesDifferInAnyByte) {
    const Image a{0, 0, 128, 63, 0, 0, 0, 0}, b{0, 1, 128, 63, 0, 0, 0, 0};
    EXPECT_EQ(count_changed_depth(a, b), 1u);
    EXPECT_EQ(count_changed_depth(a, a), 0u);
}

TEST(PixelCounters, WarmPixels) {
    struct Case {
        Image pixel;
        bool warm;
    };
    const std::vector<Case> cases = {
        {{121, 26, 60, 255}, true}, {{121, 26, 61, 255}, false}, {{120, 200, 0, 255}, false},
        {{255, 25, 0, 255}, false}, {{255, 26, 194, 0}, true},   {{255, 255, 195, 255}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_warm_pixels(c.pixel), c.warm ? 1u : 0u) << int(c.pixel[0]);
    Image three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), {200, 100, 20, 255});
    EXPECT_EQ(count_warm_pixels(three), 3u);
    EXPECT_EQ(count_warm_pixels({}), 0u);
}

TEST(PixelCounters, MeanRgb) {
    EXPECT_EQ(mean_rgb(Image{10, 20, 30, 99}), (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(mean_rgb(Image{0, 0, 255, 0, 255, 1, 0, 0}), (std::array<float, 3>{127.5f, 0.5f, 127.5f}));
    const auto none = mean_rgb(Image{1, 2, 3});
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]) && std::isnan(none[2]));
}

}  // namespace
}  // namespace mf::probe
