// A repro code carries the sky: the time of day, the weather and the pause come back from a code
// made of the sky they were read from; the debug overlay's copy of the sky holds its ground too.
#include "app/play/teleport.h"

#include <gtest/gtest.h>

namespace mf::app {
namespace {

TEST(ReproSky, TimeWeatherAndPauseSurviveACode) {
    const struct {
        double solar;
        sky::WeatherKind weather;
        bool paused;
    } rows[] = {{0.0, sky::WeatherKind::Clear, false},
                {431.25, sky::WeatherKind::Storm, true},
                {1439.5, sky::WeatherKind::Snow, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.solar);
        sky::Stored from;
        from.solar = r.solar;
        from.weather = r.weather;
        from.paused = r.paused;
        const diag::ReproState code =
            diag::repro_payload(7, diag::world_kind_islands, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, repro_clock(from));
        const diag::ReproState read = *diag::decode_repro_code(diag::encode_repro_code(code));
        sky::Stored to;
        set_sky_from_repro(to, read, true);
        // One fiftieth of a second of the 1100-second day is 0.026 minutes.
        EXPECT_NEAR(to.solar, r.solar, 0.03);
        EXPECT_EQ(to.weather, r.weather);
        EXPECT_EQ(to.paused, r.paused);
        EXPECT_TRUE(to.meteo.held);
        EXPECT_EQ(to.blend, sky::blend_target(r.weather));
        // A world without weather keeps its own.
        sky::Stored dry;
        set_sky_from_repro(dry, read, false);
        EXPECT_EQ(dry.weather, sky::Stored{}.weather);
        EXPECT_NEAR(dry.solar, r.solar, 0.03);
    }
}

// The debug overlay reads the ground's wetness, its puddles and the time to the next weather roll
// from the same copy of the sky.
TEST(ReproSky, TheOverlaysCopyCarriesTheGroundAndTheNextRoll) {
    sky::Stored sky;
    sky.meteo.wet = 0.75f;
    sky.meteo.puddles = 0.25f;
    sky.meteo.left = 93.5f;
    const diag::SkyClock clock = repro_clock(sky);
    EXPECT_EQ(clock.wetness, 0.75f);
    EXPECT_EQ(clock.puddles, 0.25f);
    EXPECT_EQ(clock.next_weather_s, 93.5f);
}

}  // namespace
}  // namespace mf::app
