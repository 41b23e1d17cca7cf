#include "probe/plants/tree_texels.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

using base::json::Value;

struct TexelImage {
    uint32_t w, h;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> mask;
};

// A w × h image whose pixel (x, y) has red, green and blue `grey(x, y)`, all in the mask.
TexelImage grey_image(uint32_t w, uint32_t h, uint8_t (*grey)(uint32_t x, uint32_t y)) {
    TexelImage im{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255), std::vector<uint8_t>(size_t(w) * h, 1)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                im.rgba[(size_t(y) * w + x) * 4 + c] = grey(x, y);
    return im;
}

Value metrics(uint64_t pixels, double luma, double contrast, double run) {
    return Value(Value::Object{{"pixels", Value(pixels)},
                               {"mean_luma", Value(luma)},
                               {"contrast", Value(contrast)},
                               {"flat_run_px", Value(run)}});
}

TEST(TreeTexels, MetricsOfTheInteriorPixels) {
    struct Case {
        const char* what;
        TexelImage image;
        Value expected;
    };
    TexelImage empty = grey_image(5, 5, [](uint32_t, uint32_t) -> uint8_t { return 90; });
    std::fill(empty.mask.begin(), empty.mask.end(), 0);
    // A 3 × 3 block of the mask in the middle of a 7 × 7 image: only its centre is interior.
    TexelImage block = grey_image(7, 7, [](uint32_t, uint32_t) -> uint8_t { return 100; });
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            block.mask[y * 7 + x] = (x >= 2 && x <= 4 && y >= 2 && y <= 4) ? 1 : 0;
    // A step of 3 in red alone breaks a run too: flat grey 12 but for the red of column 3.
    TexelImage red_step = grey_image(5, 5, [](uint32_t, uint32_t) -> uint8_t { return 12; });
    for (uint32_t y = 0; y < 5; ++y)
        red_step.rgba[(size_t(y) * 5 + 3) * 4] = 15;
    const Case cases[] = {
        {"no interior pixel", std::move(empty), metrics(0, 0.0, 0.0, 0.0)},
        {"one interior pixel of a 3 × 3 block", std::move(block), metrics(1, 100.0, 0.0, 1.0)},
        // The whole image in the mask: the border is never interior, so 3 × 3 of a 5 × 5 image.
        {"flat grey", grey_image(5, 5, [](uint32_t, uint32_t) -> uint8_t { return 100; }),
         metrics(9, 100.0, 0.0, 3.0)},
        // White, black, white across each interior row: every step is half of 255 and no run
        // grows past one pixel.
        {"stripes", grey_image(5, 5, [](uint32_t x, uint32_t) -> uint8_t { return x % 2 ? 255 : 0; }),
         metrics(9, 170.0, 0.75, 1.0)},
        // 10, 12, 15 across the interior: a step of 2 stays flat, 3 breaks the run.
        {"run tolerance",
         grey_image(5, 5,
                    [](uint32_t x, uint32_t) -> uint8_t {
                        return x == 1 ? 10 : x == 2 ? 12 : x == 3 ? 15 : 15;
                    }),
         metrics(9, 12.3, 0.068, 1.5)},
        {"a red step", std::move(red_step), metrics(9, 12.2, 0.017, 1.5)},
    };
    for (const Case& c : cases) {
        const Value m = measure_texels(c.image.rgba, c.image.w, c.image.h, c.image.mask);
        EXPECT_EQ(base::json::to_compact(m), base::json::to_compact(c.expected)) << c.what;
    }
}

TEST(TreeTexels, MasksSplitTreesTerrainAndSkyByDepth) {
    struct Case {
        float with_trees, without;
        uint8_t tree, terrain;
    };
    const Case cases[] = {
        {0.5f, 0.1f, 1, 0},        // the tree drew nearer
        {0.5f, 0.0f, 1, 0},        // a tree against the sky
        {0.5f, 0.5f, 0, 1},        // terrain either way
        {0.5000004f, 0.5f, 0, 1},  // nearer by less than the margin
        {0.0f, 0.0f, 0, 0},        // sky
        {0.000001f, 0.000001f, 0, 0},
    };
    std::vector<float> with, without;
    for (const Case& c : cases) {
        with.push_back(c.with_trees);
        without.push_back(c.without);
    }
    const TexelMasks m = texel_masks(with, without);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m.tree[i], cases[i].tree) << i;
        EXPECT_EQ(m.terrain[i], cases[i].terrain) << i;
    }
}

}  // namespace
}  // namespace mf::probe
