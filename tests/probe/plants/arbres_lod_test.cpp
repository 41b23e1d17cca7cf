#include "probe/plants/arbres_lod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/panic.h"
#include "models/shapes.h"

namespace mf::probe {
namespace {

using base::json::Value;

double num(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v) {
        ADD_FAILURE() << "no " << key;
        return -1.0;
    }
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    ADD_FAILURE() << key << " is not a number";
    return -1.0;
}

bool is_null(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    return v && std::holds_alternative<std::nullptr_t>(v->data);
}

// A shot of `n` pixels, every pixel of colour (r, g, b) at depth `depth`.
TreeShot flat_shot(size_t n, uint8_t r, uint8_t g, uint8_t b, float depth) {
    TreeShot s;
    for (size_t i = 0; i < n; ++i)
        s.colour.insert(s.colour.end(), {r, g, b, 255});
    s.depth.assign(n, depth);
    return s;
}

TEST(TreeLevelsScene, TheLensMatchesAPixelOfA1080LineImage) {
    struct Case {
        uint32_t height;
        float degrees;
    };
    for (const Case c : {Case{1080, 64.0f}, Case{720, 45.23f}, Case{200, 13.20f}}) {
        const TreeLens lens = tree_lens(c.height);
        EXPECT_NEAR(lens.fov * 57.29578f, c.degrees, 0.01f) << c.height;
        EXPECT_NEAR(lens.pixel_angle, 0.0011571655f, 1e-9f) << c.height;
    }
    EXPECT_EQ(tree_lens(0).pixel_angle, 0.0f);
}

TEST(TreeLevelsScene, TheTownSpotIsTheSettlementsMiddleElseTheSpawn) {
    EXPECT_EQ(tree_town_spot(std::array<int32_t, 4>{-101, 40, 31, 9}, {5, 6, 7}),
              (std::array<int32_t, 3>{-86, 0, 44}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(tree_town_spot(std::nullopt, {-3.7f, 12.9f, nan}), (std::array<int32_t, 3>{-3, 12, 0}));
    EXPECT_EQ(tree_town_spot(std::nullopt, {1e10f, -1e10f, 0.0f}),
              (std::array<int32_t, 3>{std::numeric_limits<int32_t>::max(),
                                      std::numeric_limits<int32_t>::min(), 0}));
}

TEST(TreeLevelsScene, TreePixelsAreWhereEitherDrawingChangedTheDepth) {
    const TreeShot bare = flat_shot(5, 0, 0, 0, 0.5f);
    TreeShot a = bare, b = bare;
    a.depth[1] = 0.5f + 2e-6f;  // beyond the tolerance
    a.depth[2] = 0.5f + 5e-7f;  // within it
    b.depth[3] = 0.4f;
    b.depth[4] = std::nanf("");  // never differs
    const TreeShot* both[] = {&a, &b};
    EXPECT_EQ(tree_pixel_mask(both, bare), (std::vector<uint8_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(tree_pixel_mask({}, bare), (std::vector<uint8_t>(5, 0)));
}

TEST(TreeLevelsScene, TreePixelComparisonsOnTheMaskOnly) {
    // 200 tree pixels: differences 0..199 spread over the three channels (the largest counts),
    // one pixel outside the mask differing by 255.
    TreeShot a = flat_shot(201, 0, 0, 0, 0.5f), b = a;
    std::vector<uint8_t> mask(201, 1);
    mask[200] = 0;
    for (size_t i = 0; i < 200; ++i)
        b.colour[4 * i + i % 3] = uint8_t(i);
    b.colour[4 * 200] = 255;
    b.colour[3] = 0;  // alpha is ignored
    const Value c = compare_tree_pixels(a, b, mask);
    EXPECT_EQ(num(c, "tree_pixels"), 200.0);
    EXPECT_EQ(num(c, "max"), 199.0);
    EXPECT_EQ(num(c, "mean"), 99.5);
    EXPECT_EQ(num(c, "p99"), 197.0);   // index round(199 × 0.99) = 197
    EXPECT_EQ(num(c, "p999"), 199.0);  // round(198.801)
    EXPECT_EQ(num(c, "share_over_8"), 0.955);
    EXPECT_EQ(num(c, "share_over_16"), 0.915);
    // No tree pixels: every figure 0.
    const Value none = compare_tree_pixels(a, b, std::vector<uint8_t>(201, 0));
    for (const char* key : {"tree_pixels", "max", "mean", "p99", "p999", "share_over_8", "share_over_16"})
        EXPECT_EQ(num(none, key), 0.0) << key;

    // Mean absolute difference: the channel mean per pixel, over the mask.
    TreeShot x = flat_shot(3, 10, 20, 30, 0.5f), y = flat_shot(3, 13, 14, 30, 0.5f);
    y.colour[8] = 250;  // the third pixel, outside the mask
    EXPECT_DOUBLE_EQ(mean_abs_difference(x.colour, y.colour, std::vector<uint8_t>{1, 1, 0}), 3.0);
    EXPECT_EQ(mean_abs_difference(x.colour, y.colour, std::vector<uint8_t>{0, 0, 0}), 0.0);

    // Masked luma, to two decimals.
    const Value luma = Value::Object{{"v", masked_mean_luma(x, std::vector<uint8_t>{1, 0, 1})}};
    EXPECT_EQ(num(luma, "v"), round_decimals(0.2126 * 10 + 0.7152 * 20 + 0.0722 * 30, 2));
    EXPECT_EQ(num(Value::Object{{"v", masked_mean_luma(x, std::vector<uint8_t>(3, 0))}}, "v"), 0.0);
}

TEST(TreeLevelsScene, SeriesSummaries) {
    struct Case {
        std::vector<double> values;
        double max, mean, p99;
    };
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(double(i));
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, 0.0, 0.0, 0.0},
        {{2.5, 0.0004, 1.0}, 2.5, 1.167, 2.5},
        {hundred, 100.0, 50.5, 99.0},  // index round(99 × 0.99) = 98
    };
    for (const Case& c : cases) {
        const Value s = summarize_series(c.values);
        EXPECT_EQ(num(s, "max"), c.max);
        EXPECT_EQ(num(s, "mean"), c.mean);
        EXPECT_EQ(num(s, "p99"), c.p99);
    }
    const Value empty = summarize_series({});
    EXPECT_TRUE(is_null(empty, "max"));
    EXPECT_EQ(num(empty, "mean"), 0.0);
    EXPECT_EQ(num(empty, "p99"), 0.0);
    EXPECT_TRUE(is_null(summarize_series({1.0, std::numeric_limits<double>::infinity()}), "max"));
}

TEST(TreeLevelsScene, TreePartSummariesCountTreeSurfacesAndDissolvingParts) {
    const auto& shapes = models::shape_atlas().shapes;
    const uint16_t s1 = 3429, s2 = 3430;
    std::vector<models::PosedPart> parts(5);
    const uint32_t surfaces[] = {168, 319, 430, 200, 493};
    const uint16_t ids[] = {s1, s1, s2, s2, s2};
    const float fades[] = {1.0f, 2.4f, -2.4f, 2.4f, 1.5f};
    for (size_t i = 0; i < 5; ++i) {
        parts[i].packed_material = surfaces[i] | (200u << 16);  // the sky light byte is not the surface
        parts[i].shape = ids[i];
        parts[i].tint.w = fades[i];
    }
    const Value s = summarize_tree_parts(parts);
    EXPECT_EQ(num(s, "tree_parts"), 4.0) << "surface 200 is not a tree's";
    EXPECT_EQ(num(s, "distinct_shapes"), 2.0);
    EXPECT_EQ(num(s, "dissolving_parts"), 2.0) << "a fade of exactly 1.5 is not dissolving";
    EXPECT_EQ(num(s, "tree_triangles"),
              double(2 * (shapes[s1 - 1].indices.size() / 3) + 2 * (shapes[s2 - 1].indices.size() / 3)));
    parts[0].shape = 0;
    EXPECT_THROW(summarize_tree_parts(parts), Panic);
}

}  // namespace
}  // namespace mf::probe
