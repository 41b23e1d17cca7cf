// The flowers scene's choice of view and its colour measures of a view.
#include "probe/plants/flowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "gpu/frame/frame.h"

namespace mf::probe {
namespace {

using base::json::Value;

double flower_number(const Value& v) {
    if (const auto* d = std::get_if<double>(&v.data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v.data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&v.data)) return double(*i);
    ADD_FAILURE() << "not a number: " << base::json::to_compact(v);
    return 0.0;
}

struct FlowerImage {
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
    void add(uint8_t r, uint8_t g, uint8_t b, size_t n = 1, float d = 0.5f) {
        for (size_t i = 0; i < n; ++i) {
            rgba.insert(rgba.end(), {r, g, b, 255});
            depth.push_back(d);
        }
    }
};

TEST(FlowerView, ASkyOnlyShotMeasuresNothing) {
    FlowerImage sky;
    sky.add(120, 170, 230, 64, 0.0f);  // cleared depth: no geometry, whatever the colour
    const Value m = measure_flower_view(sky.rgba, sky.depth);
    EXPECT_EQ(base::json::to_compact(*m.find("geometry_mean_rgb")), "[0.0,0.0,0.0]");
    EXPECT_EQ(base::json::to_compact(*m.find("luma_p10_p50_p90")), "[0.0,0.0,0.0]");
    EXPECT_EQ(flower_number(*m.find("light_shade_ratio_p90_p10")), 0.0);
    EXPECT_EQ(flower_number(*m.find("grass_pixels")), 0.0);
    EXPECT_NEAR(flower_number(*m.find("grass_hue_spread_deg")), 368.864, 1e-3);
    EXPECT_EQ(flower_number(*m.find("grass_mean_luma")), 0.0);
    EXPECT_EQ(flower_number(*m.find("grass_luma_cv")), 0.0);
    EXPECT_EQ(base::json::to_compact(*m.find("petal_colour_pixels")), "{}");
    EXPECT_EQ(flower_number(*m.find("petal_colours_over_40_pixels")), 0.0);
}

TEST(FlowerView, PetalColoursByValueSaturationAndHue) {
    struct Case {
        std::array<uint8_t, 3> rgb;
        const char* colour;  // nullptr: no petal
        bool grass;
    };
    const Case cases[] = {
        {{230, 230, 230}, "white", false}, {{200, 30, 30}, "red", false},
        {{230, 200, 20}, "yellow", false}, {{40, 80, 200}, "blue", false},
        {{120, 40, 200}, "violet", false}, {{220, 60, 160}, "pink", false},
        {{60, 160, 40}, nullptr, true},    {{50, 50, 50}, nullptr, false},  // dark grey: nothing
        {{195, 230, 195}, "white", true},  // pale green: a petal and a grass pixel at once
        {{40, 8, 8}, nullptr, false},      // red hue but too dark
    };
    for (const Case& c : cases) {
        FlowerImage one;
        one.add(c.rgb[0], c.rgb[1], c.rgb[2]);
        const Value m = measure_flower_view(one.rgba, one.depth);
        const std::string petals = base::json::to_compact(*m.find("petal_colour_pixels"));
        EXPECT_EQ(petals, c.colour ? std::string("{\"") + c.colour + "\":1}" : "{}")
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(flower_number(*m.find("grass_pixels")), c.grass ? 1.0 : 0.0) << petals;
    }
}

TEST(FlowerView, ColoursOfFortyPixelsCountAndLumasArePercentiles) {
    FlowerImage img;
    img.add(200, 30, 30, 40);    // red: exactly 40 pixels
    img.add(40, 80, 200, 39);    // blue: one short
    img.add(255, 255, 255, 21);  // white
    img.add(0, 0, 0, 5, 0.0f);   // sky, left out
    const Value m = measure_flower_view(img.rgba, img.depth);
    EXPECT_EQ(flower_number(*m.find("petal_colours_over_40_pixels")), 1.0);
    EXPECT_EQ(base::json::to_compact(*m.find("petal_colour_pixels")),
              "{\"blue\":39,\"red\":40,\"white\":21}");

    // Ten greys, sorted: the 10 % percentile is the first, the median the fifth, 90 % the ninth.
    FlowerImage greys;
    for (uint8_t g : {90, 10, 50, 30, 70, 20, 80, 40, 60, 100})
        greys.add(g, g, g);
    const Value p = measure_flower_view(greys.rgba, greys.depth);
    const Value::Array* q = std::get_if<Value::Array>(&p.find("luma_p10_p50_p90")->data);
    ASSERT_TRUE(q && q->size() == 3);
    EXPECT_NEAR(flower_number((*q)[0]), 10.0, 1e-6);
    EXPECT_NEAR(flower_number((*q)[1]), 50.0, 1e-6);
    EXPECT_NEAR(flower_number((*q)[2]), 90.0, 1e-6);
    EXPECT_NEAR(flower_number(*p.find("light_shade_ratio_p90_p10")), 9.0, 1e-6);
    EXPECT_NEAR(flower_number(p.find("geometry_mean_rgb")->as_array()->at(0)), 55.0, 1e-6);
}

// Cells on flat open ground (height 10) unless a test puts blocks in the way.
FloweringCells cells_of(std::initializer_list<std::tuple<int32_t, int32_t, uint8_t>> list) {
    FloweringCells out;
    for (const auto& [x, z, s] : list)
        out.emplace(std::pair{x, z}, FloweringCell{x, 10, z, s});
    return out;
}

TEST(FlowerView, TheRichestLitAndVisibleCellGivesTheView) {
    const auto open = [](int32_t, int32_t y, int32_t) { return y < 10; };
    // Equal scores: the first in x, then z, order stays.
    {
        const FloweringCells cells = cells_of({{20, 0, 1}, {5, 7, 2}, {5, 3, 3}});
        const auto v = choose_flower_view(cells, open);
        ASSERT_TRUE(v);
        EXPECT_EQ(std::pair(v->cell.x, v->cell.z), std::pair(5, 3));
        EXPECT_EQ(v->wide_species, 1u);
    }
    // Species within 3 blocks weigh a hundred times those within 1: (42, 2) and (43, 3) see three
    // species around them and one close by, (0, 0) two and two.
    const FloweringCells cells =
        cells_of({{0, 0, 0}, {1, 0, 1}, {40, 0, 0}, {42, 2, 1}, {43, 3, 2}, {37, 37, 5}, {38, 38, 6}});
    {
        const auto v = choose_flower_view(cells, open);
        ASSERT_TRUE(v);
        EXPECT_EQ(std::pair(v->cell.x, v->cell.z), std::pair(42, 2));
        EXPECT_EQ(v->wide_species, 3u);
    }
    // A block toward the morning sun shades (42, 2), one on its camera line hides (43, 3): the
    // next best, (40, 0), gives the view.
    const glm::vec3 sun = gpu::raw_sun_direction(4.0f);
    const glm::vec3 shade = glm::vec3(42.5f, 10.6f, 2.5f) + 6.0f * sun;
    const std::set<std::array<int32_t, 3>> blocks = {
        {int32_t(std::floor(shade.x)), int32_t(std::floor(shade.y)), int32_t(std::floor(shade.z))},
        {44, 10, 4}};
    const auto with_blocks = [&](int32_t x, int32_t y, int32_t z) {
        return y < 10 || blocks.contains({x, y, z});
    };
    {
        const auto v = choose_flower_view(cells, with_blocks);
        ASSERT_TRUE(v);
        EXPECT_EQ(std::pair(v->cell.x, v->cell.z), std::pair(40, 0));
    }
    // Nothing lit: no view.
    EXPECT_FALSE(choose_flower_view(cells, [](int32_t, int32_t, int32_t) { return true; }));
    EXPECT_FALSE(choose_flower_view({}, open));
}

}  // namespace
}  // namespace mf::probe
