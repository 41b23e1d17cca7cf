#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/num.h"
#include "sky/daylight.h"
#include "sky/sky_record.h"

namespace mf::sky {
namespace {

TEST(SkyClock, WallClockAndSolarMinutes) {
    // solar 0 reads 08:33; setting a clock time and reading it back gives the same minute.
    EXPECT_EQ(clock_minutes(0.0), 8 * 60 + 33);
    for (int m : {0, 1, 359, 360, 720, 1080, 1439})
        EXPECT_EQ(clock_minutes(solar_for_clock(m)), m) << m;
    // The wall clock's noon is the renderer's noon (158 on its 1100-unit day), midnight its 708.
    EXPECT_NEAR(renderer_clock(solar_for_clock(720.0)), 157.7f, 0.1f);
    EXPECT_NEAR(renderer_clock(solar_for_clock(0.0)), 707.7f, 0.1f);
    EXPECT_FLOAT_EQ(renderer_clock(360.0), 275.0f);
}

TEST(SkyClock, AdvanceWrapsTheDayAndEasesTheBlend) {
    Stored sky;
    sky.solar = 1439.99;
    sky.weather = WeatherKind::Storm;
    sky.fade = 50.0f;
    advance_sky(sky, 1.0 / 60.0);
    EXPECT_EQ(sky.day, 1u);
    EXPECT_NEAR(sky.solar, 1439.99 + 1.0 / 60.0 - 1440.0, 1e-9);
    EXPECT_NEAR(sky.blend[0], 1.0f - std::exp(-1.0f / 60.0f / 50.0f), 1e-6f);

    // The day count saturates; a paused clock stands but the blend still moves.
    sky.day = std::numeric_limits<uint32_t>::max();
    sky.solar = 1439.999;
    advance_sky(sky, 1.0);
    EXPECT_EQ(sky.day, std::numeric_limits<uint32_t>::max());
    sky.paused = true;
    const double solar = sky.solar;
    const float cloud = sky.blend[0];
    advance_sky(sky, 1.0);
    EXPECT_EQ(sky.solar, solar);
    EXPECT_GT(sky.blend[0], cloud);

    // A component within 0.0002 of its target takes it exactly; a short fade gets there fast.
    sky.weather = WeatherKind::Clear;
    sky.fade = 0.01f;  // below the floor of 0.05
    for (int i = 0; i < 60; ++i)
        advance_sky(sky, 1.0 / 60.0);
    EXPECT_EQ(sky.blend, blend_target(WeatherKind::Clear));
}

TEST(SkyClock, MoonPhases) {
    EXPECT_EQ(moon_phase_name(moon_phase(0.0, 0)), "waxing gibbous");
    // Eight days make one cycle; four days turn the phase half way.
    EXPECT_EQ(moon_phase(100.0, 3), moon_phase(100.0, 11));
    EXPECT_EQ((moon_phase(100.0, 3) + 4) % 8, moon_phase(100.0, 7));
}

TEST(Daylight, KnotsAndTellingRows) {
    std::array<std::array<float, 4>, kSkyViewEntries> view{};
    const auto& table = daylight_table();

    // Straight down: the −12° row exactly and no sunlight.
    auto sun = daylight(-1.0f, view);
    EXPECT_EQ(sun, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(view[300][2], table[0][300][2]);
    // Straight up: the 90° row.
    sun = daylight(1.0f, view);
    EXPECT_FLOAT_EQ(sun[0], 0.9335f);
    EXPECT_FLOAT_EQ(sun[2], 0.7289f);
    EXPECT_FLOAT_EQ(view[17][1], table[17][17][1]);

    struct Case {
        float degrees;
        std::array<float, 3> colour;
    };
    for (const Case& c : {Case{7.0f, {0.595f, 0.3057f, 0.09281f}}, Case{30.0f, {0.8719f, 0.7275f, 0.533f}},
                          Case{0.0f, {0.0864f, 0.006662f, 0.00002434f}}, Case{-3.0f, {0.0f, 0.0f, 0.0f}}}) {
        sun = daylight(std::sin(c.degrees / base::kDegreesPerRadian), view);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(sun[i], c.colour[i], 2e-5f) << c.degrees;
    }
    // Between knots the blend lies between the two rows.
    sun = daylight(std::sin(18.5f / base::kDegreesPerRadian), view);
    EXPECT_GT(sun[0], table[11][576][0]);
    EXPECT_LT(sun[0], table[12][576][0]);
}

TEST(Daylight, SkyIsBlueByDayRedAtSunsetDarkAtNight) {
    std::array<std::array<float, 4>, kSkyViewEntries> view{};
    // Row 12 is just above the horizon, column 0 toward the sun; row 22 near the zenith.
    const size_t horizon_sunward = 12 * 24 + 0, zenith = 22 * 24 + 12;
    daylight(std::sin(50.0f / base::kDegreesPerRadian), view);
    const auto noon_zenith = view[zenith];
    const auto noon_horizon = view[horizon_sunward];
    EXPECT_GT(noon_zenith[2], 1.5f * noon_zenith[0]);
    daylight(std::sin(1.0f / base::kDegreesPerRadian), view);
    const auto dusk_horizon = view[horizon_sunward];
    EXPECT_GT(dusk_horizon[0] / dusk_horizon[2], 2.0f * noon_horizon[0] / noon_horizon[2]);
    daylight(-1.0f, view);
    EXPECT_LT(view[zenith][2], 0.05f * noon_zenith[2]);
}

}  // namespace
}  // namespace mf::sky
