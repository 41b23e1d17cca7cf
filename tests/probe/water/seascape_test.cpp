#include "probe/water/seascape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;
using world::Block;

double number(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m && m->as_number() ? *m->as_number() : std::numeric_limits<double>::quiet_NaN();
}

void expect_point(const std::array<float, 3>& got, const std::array<float, 3>& want) {
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

SeaColumnFn sea_where(std::function<bool(int32_t x, int32_t z)> wet) {
    return [wet](int32_t x, int32_t z) {
        return wet(x, z) ? SeaColumnSample{-5, true} : SeaColumnSample{6, false};
    };
}

TEST(Seascape, TheHeadingLooksOverTheMostOpenSea) {
    const float step = 6.2831855f / 32.0f;
    struct Case {
        const char* what;
        SeaColumnFn column;
        int32_t count;
        int heading;
    };
    const Case cases[] = {
        // Equal counts go to the highest index: no sea at all, sea everywhere.
        {"no sea", sea_where([](int32_t, int32_t) { return false; }), 0, 31},
        {"sea everywhere", sea_where([](int32_t, int32_t) { return true; }), 250, 31},
        // Sea for z ≥ 0: the fans between about 29° and 151° see only sea; the last of them wins.
        {"sea to +z", sea_where([](int32_t, int32_t z) { return z >= 0; }), 250, 13},
        // A wedge of ±31° about +x: only heading 0's fan (±28.8°) fits, exactly along x.
        {"a wedge along x", sea_where([](int32_t x, int32_t z) {
             return x > 0 && std::abs(float(z) + 0.5f) <= 0.6f * float(x);
         }),
         250, 0},
    };
    for (const Case& c : cases) {
        const SeaHeading h = pick_sea_heading(c.column, 0.5f, 0.5f);
        EXPECT_EQ(h.count, c.count) << c.what;
        EXPECT_NEAR(h.vector[0], std::cos(float(c.heading) * step), 1e-6f) << c.what;
        EXPECT_EQ(h.vector[1], 0.0f) << c.what;
        EXPECT_NEAR(h.vector[2], std::sin(float(c.heading) * step), 1e-6f) << c.what;
    }
    EXPECT_EQ(pick_sea_heading(cases[3].column, 0.5f, 0.5f).vector, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    // Land (a surface above 0) or a column that is not ocean does not count.
    const SeaColumnFn shallow = [](int32_t, int32_t) { return SeaColumnSample{1, true}; };
    const SeaColumnFn lake = [](int32_t, int32_t) { return SeaColumnSample{-3, false}; };
    EXPECT_EQ(count_open_sea(shallow, 0.0f, 0.0f, 4), 0);
    EXPECT_EQ(count_open_sea(lake, 0.0f, 0.0f, 4), 0);
    EXPECT_EQ(count_open_sea([](int32_t, int32_t) { return SeaColumnSample{0, true}; }, 0.0f, 0.0f, 4), 250);
}

TEST(Seascape, BandsHoldTheirNearBoundAndNotTheirFar) {
    struct Case {
        float t;
        std::optional<size_t> band;
    };
    for (const Case c : {Case{9.99f, {}}, Case{10.0f, 0}, Case{31.99f, 0}, Case{32.0f, {}}, Case{38.0f, 1},
                         Case{95.0f, {}}, Case{145.0f, 2}, Case{409.9f, 2}, Case{410.0f, {}}, Case{600.0f, 3},
                         Case{2799.0f, 3}, Case{2800.0f, {}}, Case{NAN, {}}})
        EXPECT_EQ(sea_band_of(c.t), c.band) << c.t;
}

TEST(Seascape, BandStatisticsAreLumaOrderStatistics) {
    const std::vector<Rgb> one = {{10, 20, 30}};
    const Value a = sea_band_stats(one);
    const double luma = 0.2126 * 10 + 0.7152 * 20 + 0.0722 * 30;
    for (const char* key : {"median", "p95", "p5"})
        EXPECT_NEAR(number(a, key), luma, 1e-4) << key;
    EXPECT_EQ(number(a, "pixels"), 1.0);
    EXPECT_EQ(base::json::to_compact(*a.find("mean_rgb")),
              base::json::to_compact(Value(Value::Array{10.0, 20.0, 30.0})));
    // Twenty greys 0, 10, … 190 in reverse: p5 is the second smallest, p95 the largest, the median
    // the eleventh.
    std::vector<Rgb> greys;
    for (int i = 19; i >= 0; --i)
        greys.push_back({uint8_t(10 * i), uint8_t(10 * i), uint8_t(10 * i)});
    const Value b = sea_band_stats(greys);
    EXPECT_NEAR(number(b, "p5"), 10.0, 1e-3);
    EXPECT_NEAR(number(b, "p95"), 190.0, 1e-3);
    EXPECT_NEAR(number(b, "median"), 100.0, 1e-3);
    EXPECT_NEAR(number(b, "pale_fraction"), 0.1, 1e-6);  // 180 and 190 are pale
    // Pale: brighter than 175 and nearly grey; bright yellow is not.
    const std::vector<Rgb> foam = {{200, 205, 210}, {255, 255, 100}, {176, 176, 176}, {170, 170, 170}};
    EXPECT_NEAR(number(sea_band_stats(foam), "pale_fraction"), 0.5, 1e-6);
}

TEST(Seascape, SeaPixelsAreMeasuredByBandUnlessSomethingNearerCoversThem) {
    constexpr uint32_t w = 96, h = 240;  // tall enough for rows in the thin horizon band
    ProbeCamera camera;
    camera.eye = {0.0f, 10.0f, 0.0f};
    camera.target = {1.0f, 10.0f - 0.115f, 0.0f};
    camera.fov = 1.1170107f;
    std::vector<uint8_t> colour(size_t(w) * h * 4, 0);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        colour[4 * i] = uint8_t(i / w);  // red: the row
    std::vector<float> depth(size_t(w) * h, 0.0f);
    const auto open = sea_band_pixels(colour, depth, w, h, camera);
    for (size_t b = 0; b < open.size(); ++b)
        EXPECT_FALSE(open[b].empty()) << kSeaBands[b].name;
    // Nearer bands lie lower in the picture; the horizon band stays below the horizon's row.
    EXPECT_GT(open[0].front()[0], open[1].front()[0]);
    EXPECT_GT(open[2].front()[0], open[3].back()[0]);
    for (const auto& band : open)
        for (const Rgb& p : band)
            EXPECT_GT(p[0], 96);  // the horizon lies at row 98, 0.115 / tan 32° above the middle
    // A wall 2 m before the eye covers all of them.
    std::vector<float> wall(size_t(w) * h, 0.043f / 2.0f);
    for (const auto& band : sea_band_pixels(colour, wall, w, h, camera))
        EXPECT_TRUE(band.empty());
}

// Land for x < 0 (stone), the sea from x 0 on at the block layer 2, air above.
Block shore_world(int32_t x, int32_t y, int32_t z) {
    if (y >= 3) return Block::Air;
    return x < 0 ? Block::Stone : Block::Water;
}

TEST(Seascape, TheSurfIsShotFromJustOffTheNearestShoreline) {
    const auto hit = nearest_shore_camera(shore_world, {5, 2, 3});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->offset2, 25);  // the shoreline cell (0, 2, 3)
    expect_point(hit->camera.eye, {3.1f, 4.5f, 4.8f});
    expect_point(hit->camera.target, {0.0f, 3.0f, 3.5f});
    // Two shorelines at the same distance: the first in scan order (smaller dx) is used.
    const auto channel = [](int32_t x, int32_t y, int32_t z) {
        return x >= 9 && y < 3 ? Block::Stone : shore_world(x, y, z);
    };
    const auto tie = nearest_shore_camera(channel, {4, 2, 0});
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->offset2, 16);
    EXPECT_FLOAT_EQ(tie->camera.target[0], 0.0f);
    // No water cell with land behind it: no shot.
    EXPECT_FALSE(nearest_shore_camera(
        [](int32_t, int32_t y, int32_t) { return y < 3 ? Block::Water : Block::Air; }, {0, 2, 0}));
    // A cell that is not water gives nothing.
    EXPECT_FALSE(find_shore_camera(shore_world, {-3, 2, 0}, 0, 0));
}

TEST(Seascape, AShoreEyeInsideRockFallsBackToTheNextStep) {
    // The water cell (0, 2, 0) has land both at −x and at −z; the +x step's eye (3.1, 4.5, 1.8)
    // is inside a rock, −x has no land behind it, so the +z step is taken.
    const auto cove = [](int32_t x, int32_t y, int32_t z) {
        if (x == 3 && y == 4 && z == 1) return Block::Stone;
        if (y >= 3) return Block::Air;
        return x < 0 || z < 0 ? Block::Stone : Block::Water;
    };
    const auto hit = find_shore_camera(cove, {0, 2, 0}, 0, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->offset2, 0);
    expect_point(hit->camera.eye, {-0.8f, 4.5f, 3.1f});
    expect_point(hit->camera.target, {0.5f, 3.0f, 0.0f});
    const auto open = [&](int32_t x, int32_t y, int32_t z) {
        return x == 3 && y == 4 && z == 1 ? Block::Air : cove(x, y, z);
    };
    const auto first = find_shore_camera(open, {0, 2, 0}, 0, 0);
    ASSERT_TRUE(first);
    expect_point(first->camera.eye, {3.1f, 4.5f, 1.8f});
}

}  // namespace
}  // namespace mf::probe
