#include "probe/weather/weather_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;

const WeatherView& weather_view_named(const std::vector<WeatherView>& views, std::string_view name) {
    for (const WeatherView& v : views)
        if (v.name == name) return v;
    static const WeatherView none;
    ADD_FAILURE() << name;
    return none;
}

// A readback of `w` × `h` pixels of one colour, then a depth plane of one value.
std::vector<uint8_t> weather_readback(uint32_t w, uint32_t h, std::array<uint8_t, 3> rgb, float depth) {
    const uint64_t n = uint64_t(w) * h;
    std::vector<uint8_t> out(n * 8);
    for (uint64_t i = 0; i < n; ++i) {
        out[4 * i] = rgb[0];
        out[4 * i + 1] = rgb[1];
        out[4 * i + 2] = rgb[2];
        out[4 * i + 3] = 255;
        std::memcpy(out.data() + n * 4 + 4 * i, &depth, 4);
    }
    return out;
}

double weather_number(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    const double* d = f ? std::get_if<double>(&f->data) : nullptr;
    if (d) return *d;
    const uint64_t* u = f ? std::get_if<uint64_t>(&f->data) : nullptr;
    return u ? double(*u) : std::nan("");
}

constexpr std::array<float, 4> kMeter{0.5f, 1.0f, 0.0f, 1000.0f};

// Away from islands and biome worlds the heading is (1, 0): the valley looks along it, the coast
// stands 28 back, 16 aside and 32 up; the sky views stand at 100 whatever the spawn's height.
TEST(WeatherViews, PlacedFromTheSpawnAndItsHeading) {
    for (const float sy : {12.0f, 180.0f}) {
        const auto views = weather_views({100.0f, sy, -50.0f}, {1.0f, 0.0f});
        ASSERT_EQ(views.size(), 16u);
        EXPECT_EQ(views.front().name, "morning-valley");
        EXPECT_EQ(views.back().name, "moon-over-ridges");
        const WeatherView& valley = weather_view_named(views, "morning-valley");
        EXPECT_EQ(valley.eye, (std::array<float, 3>{100.0f, sy + 1.8f, -50.0f}));
        EXPECT_EQ(valley.direction, (std::array<float, 3>{1.0f, 0.09f, 0.0f}));
        const WeatherView& coast = weather_view_named(views, "coast-storm");
        EXPECT_EQ(coast.eye, (std::array<float, 3>{72.0f, sy + 32.0f, -34.0f}));
        // The target is (S.x + 41, S.y + 9, S.z).
        EXPECT_FLOAT_EQ(coast.eye[0] + coast.direction[0], 141.0f);
        EXPECT_FLOAT_EQ(coast.eye[1] + coast.direction[1], sy + 9.0f);
        EXPECT_FLOAT_EQ(coast.eye[2] + coast.direction[2], -50.0f);
        EXPECT_EQ(coast.weather, (std::array<float, 4>{1.0f, 1.0f, 0.65f, 1.0f}));
        for (const char* sky : {"moon-and-stars", "stars-subpixel"}) {
            EXPECT_EQ(weather_view_named(views, sky).eye, (std::array<float, 3>{72.0f, 100.0f, -34.0f}))
                << sky;
            EXPECT_EQ(weather_view_named(views, sky).time, 751.0f) << sky;
        }
        EXPECT_EQ(weather_view_named(views, "moon-over-ridges").eye,
                  (std::array<float, 3>{72.0f, sy + 43.0f, -34.0f}));
    }
    // Another heading turns the coast's offsets with it: 16 aside is along (−hz, hx).
    const auto turned = weather_views({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f});
    EXPECT_EQ(weather_view_named(turned, "coast-rain").eye, (std::array<float, 3>{-16.0f, 32.0f, -28.0f}));
    EXPECT_EQ(weather_view_named(turned, "blue-hour").direction,
              (std::array<float, 3>{-0.42f, 0.22f, -1.0f}));
}

TEST(WeatherViews, TheMeterIsUsableOnlyWithItsStatistics) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::array<float, 4> meter;
        bool valid;
    };
    const Case cases[] = {
        {{0.5f, 1.0f, 0.0f, 768.0f}, true},   {{0.5f, 1.0f, 0.0f, 767.9f}, false},
        {{0.5f, 0.0f, 0.0f, 1000.0f}, false}, {{nan, 1.0f, 0.0f, 1000.0f}, false},
        {{inf, 1.0f, 0.0f, 1000.0f}, false},  {{0.5f, nan, 0.0f, 1000.0f}, false},
        {{0.5f, 1.0f, 0.0f, nan}, false},     {{-3.0f, 0.01f, nan, 5000.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meter_valid(c.meter), c.valid) << c.meter[0] << " " << c.meter[1] << " " << c.meter[3];
}

TEST(WeatherViews, MeasuresOfFlatImages) {
    // All black and nothing drawn: zeros, and no distant band.
    const Value black = weather_view_measures(weather_readback(8, 6, {0, 0, 0}, 0.0f), 8, 6, kMeter, 0.0);
    EXPECT_EQ(weather_number(black, "mean"), 0.0);
    EXPECT_EQ(weather_number(black, "median"), 0.0);
    EXPECT_EQ(weather_number(black, "mean_chroma"), 0.0);
    EXPECT_EQ(base::json::to_compact(*black.find("mean_rgb")), "[0.0,0.0,0.0]");
    EXPECT_EQ(black.find("distant_terrain"), nullptr);
    EXPECT_EQ(base::json::to_compact(*black.find("exposure")), "[0.5,1.0,0.0,1000.0]");
    // Keys in byte order, as every probe object.
    std::string keys;
    for (const auto& [k, v] : *black.as_object())
        keys += k + " ";
    EXPECT_EQ(keys, "coverage exposure mean mean_chroma mean_rgb median ");

    // A red image 300 m away: its luma, chroma and a distant band of every inner pixel.
    const float d300 = 0.043f / 300.0f;
    const Value red = weather_view_measures(weather_readback(8, 6, {200, 0, 0}, d300), 8, 6, kMeter, 1.0);
    EXPECT_NEAR(weather_number(red, "mean"), 0.2126 * 200, 1e-3);
    EXPECT_EQ(weather_number(red, "median"), 43.0);
    EXPECT_EQ(weather_number(red, "mean_chroma"), 200.0);
    const Value* band = red.find("distant_terrain");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(weather_number(*band, "pixels"), 6.0 * 4.0);
    EXPECT_EQ(weather_number(*band, "local_contrast"), 0.0);

    // The band is 200 m up to, not including, 700 m; images under 3 × 3 have none.
    struct Band {
        float metres;
        uint32_t w, h;
        bool present;
    };
    for (const Band b : {Band{199.0f, 8, 6, false}, Band{200.5f, 8, 6, true}, Band{699.0f, 8, 6, true},
                         Band{701.0f, 8, 6, false}, Band{300.0f, 2, 6, false}, Band{300.0f, 8, 2, false},
                         Band{300.0f, 3, 3, true}}) {
        const Value v = weather_view_measures(weather_readback(b.w, b.h, {9, 9, 9}, 0.043f / b.metres), b.w,
                                              b.h, kMeter, 1.0);
        EXPECT_EQ(v.find("distant_terrain") != nullptr, b.present)
            << b.metres << " m, " << b.w << " × " << b.h;
    }
}

// The band's texture: one bright pixel among dark ones stands out by its difference from the
// mean of its four neighbours; a pixel one of whose neighbours is near leaves the band.
TEST(WeatherViews, TheDistantBandMeasuresLocalContrast) {
    const uint32_t w = 5, h = 5;
    std::vector<uint8_t> rb = weather_readback(w, h, {0, 0, 0}, 0.043f / 400.0f);
    auto at = [&](uint32_t x, uint32_t y) { return rb.data() + (y * w + x) * 4; };
    at(2, 2)[0] = at(2, 2)[1] = at(2, 2)[2] = 100;
    const Value v = weather_view_measures(rb, w, h, kMeter, 1.0);
    const Value* band = v.find("distant_terrain");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(weather_number(*band, "pixels"), 9.0);
    // The centre differs by 100 from its neighbours' mean, each of its four neighbours by 25.
    EXPECT_NEAR(weather_number(*band, "local_contrast"), (100.0 + 4 * 25.0) / 9.0, 1e-3);
    EXPECT_NEAR(weather_number(*band, "mean_luma"), 100.0 / 9.0, 1e-3);
    const float near = 0.043f / 50.0f;
    std::memcpy(rb.data() + w * h * 4 + (0 * w + 1) * 4, &near, 4);  // above (1, 1)
    const Value cut = weather_view_measures(rb, w, h, kMeter, 1.0);
    EXPECT_EQ(weather_number(*cut.find("distant_terrain"), "pixels"), 8.0);
}

TEST(WeatherViews, TheCoastsWeatherIsComparedWithTheClearCoast) {
    const std::vector<uint8_t> clear(4 * 10, 100);
    std::vector<uint8_t> changed = clear;
    for (size_t i = 0; i < 10; ++i)
        changed[4 * i] = 109;  // red up 9 in every pixel: 9 / 3 = 3.0
    EXPECT_DOUBLE_EQ(difference_from_clear(changed, clear, 10), 3.0);
    changed[0] = 110;
    EXPECT_GT(difference_from_clear(changed, clear, 10), 3.0);
    // The alpha byte does not count; a shorter reference compares only what it holds, over all.
    std::vector<uint8_t> alpha = clear;
    alpha[3] = 0;
    EXPECT_EQ(difference_from_clear(alpha, clear, 10), 0.0);
    EXPECT_DOUBLE_EQ(
        difference_from_clear(changed, std::vector<uint8_t>(clear.begin(), clear.begin() + 8), 10),
        (10.0 + 9.0) / 30.0);
    EXPECT_TRUE(std::isnan(difference_from_clear({}, {}, 0)));
    EXPECT_FALSE(weather_front_changed(3.0));
    EXPECT_TRUE(weather_front_changed(3.0001));
    EXPECT_FALSE(weather_front_changed(std::nan("")));
    EXPECT_TRUE(weather_front_changed(std::numeric_limits<double>::infinity()));
    int compared = 0;
    for (const WeatherView& v : weather_views({0, 0, 0}, {1.0f, 0.0f}))
        compared += compared_with_clear(v.name);
    EXPECT_EQ(compared, 4);
    EXPECT_FALSE(compared_with_clear("coast-sunset"));
    EXPECT_FALSE(compared_with_clear("coast-night"));
}

}  // namespace
}  // namespace mf::probe
