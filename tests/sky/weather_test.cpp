#include "sky/weather.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::sky {
namespace {

// Recorded from our output and checked against an independent reading of the roll rules.
constexpr const char* kGoldenKinds = "clear cloudy fair fair fair fair fair cloudy fair fog clear clear ";
constexpr float kGoldenSeconds = 3704.8137f;

TEST(Weather, RollsFollowTheTable) {
    // From a storm the next kind is never a storm or fair weather.
    for (uint32_t n = 0; n < 2000; ++n) {
        const WeatherRoll r = roll_weather(99, n, WeatherKind::Storm, 0.9f, 0.8f);
        EXPECT_NE(r.kind, WeatherKind::Storm);
        EXPECT_NE(r.kind, WeatherKind::Fair);
    }
    // In the cold, rain, storm or light rain comes as snow lasting 2 to 5 minutes.
    int snow = 0;
    for (uint32_t n = 0; n < 500; ++n) {
        const WeatherRoll r = roll_weather(5, n, WeatherKind::Cloudy, 0.9f, 0.1f);
        EXPECT_NE(r.kind, WeatherKind::Rain);
        EXPECT_NE(r.kind, WeatherKind::LightRain);
        if (r.kind == WeatherKind::Snow) {
            ++snow;
            EXPECT_GE(r.seconds, 120.0f);
            EXPECT_LE(r.seconds, 300.0f);
        }
    }
    EXPECT_GT(snow, 100);
    // Clear weather in a dry place never turns to light rain (its weight there is 0).
    for (uint32_t n = 0; n < 500; ++n)
        EXPECT_NE(roll_weather(8, n, WeatherKind::Clear, 0.0f, 0.5f).kind, WeatherKind::LightRain);
}

TEST(Weather, ScheduleOfASeedIsFixed) {
    // The first rolls of seed 12345 from fair weather, humid and mild: the same on every machine.
    WeatherKind kind = WeatherKind::Fair;
    std::string kinds;
    float total = 0.0f;
    for (uint32_t n = 0; n < 12; ++n) {
        const WeatherRoll r = roll_weather(12345, n, kind, 0.7f, 0.6f);
        kind = r.kind;
        kinds += std::string(weather_name(kind)) + " ";
        total += r.seconds;
    }
    EXPECT_EQ(kinds, kGoldenKinds);
    EXPECT_FLOAT_EQ(total, kGoldenSeconds);
}

world::World empty_world() {
    world::World w =
        world::World::create(7005, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    for (int32_t cx = 195; cx <= 205; ++cx)
        for (int32_t cz = 195; cz <= 205; ++cz)
            world::state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    return w;
}

TEST(Weather, UpdatePublishesRainForTheTickAndFillsTheBlock) {
    world::World w = empty_world();
    WeatherState st;
    Stored sky;
    sky.weather = WeatherKind::Rain;
    sky.blend = blend_target(WeatherKind::Rain);
    sky.meteo.left = 100.0f;
    WeatherUpdateInput in;
    in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
    in.dt = 0.5f;  // counts as 0.25
    in.applies_here = true;
    update_weather(st, sky, w, in);
    EXPECT_FLOAT_EQ(sky.meteo.left, 99.75f);
    // Rain reaches what the tick's burn rules read.
    const WeatherSnapshot snap = weather_snapshot();
    EXPECT_GT(snap.rain, 0.5f);
    EXPECT_FLOAT_EQ(snap.rain, st.rain);
    EXPECT_GT(sky.meteo.wet, 0.0f);
    ASSERT_EQ(st.gpu_bytes.size(), kWeatherBlockBytes);
    float header[28];
    std::memcpy(header, st.gpu_bytes.data(), sizeof header);
    EXPECT_FLOAT_EQ(header[0], st.rain);
    EXPECT_FLOAT_EQ(header[21], 128.0f);  // the map is on
    EXPECT_FLOAT_EQ(header[20], float(st.map.origin_x));
    // The map was surveyed around the eye: the open column there has words.
    EXPECT_NE(st.map.revision, 0u);

    // With the world's weather option off a storm turns clear and nothing falls.
    sky.weather = WeatherKind::Storm;
    in.weather_option = false;
    update_weather(st, sky, w, in);
    EXPECT_EQ(sky.weather, WeatherKind::Clear);
    EXPECT_FLOAT_EQ(sky.fade, 0.5f);
    EXPECT_FLOAT_EQ(weather_snapshot().rain, 0.0f);
    EXPECT_FLOAT_EQ(sky.meteo.wet, 0.0f);

    // Not running: the roll clock stands, but a roll already due still happens.
    in.weather_option = true;
    in.running = false;
    sky.meteo.left = 0.0f;
    const uint32_t rolls = sky.meteo.rolls;
    update_weather(st, sky, w, in);
    EXPECT_EQ(sky.meteo.rolls, rolls + 1);
    const float left = sky.meteo.left;
    update_weather(st, sky, w, in);
    EXPECT_EQ(sky.meteo.left, left);
}

// The rainbow strength: full once the rain has fallen for a while and the sky has cleared;
// none while it rains, under a storm's cover, before any rain, with the weather option off, or
// where the weather does not apply. The block carries it at byte 100.
TEST(Weather, ARainbowFollowsRainOnceTheSkyClears) {
    world::World w = empty_world();
    struct Case {
        const char* name;
        WeatherKind kind;
        float trail;
        bool option, here;
        float low, high;
    };
    const Case cases[] = {
        {"cleared after rain", WeatherKind::Fair, 0.45f, true, true, 0.99f, 1.0f},
        {"half cover after rain", WeatherKind::Cloudy, 0.45f, true, true, 0.15f, 0.25f},
        {"raining", WeatherKind::Rain, 0.45f, true, true, 0.0f, 0.0f},
        {"drizzle", WeatherKind::LightRain, 0.45f, true, true, 0.0f, 0.0f},
        {"storm", WeatherKind::Storm, 0.45f, true, true, 0.0f, 0.0f},
        {"no rain before", WeatherKind::Fair, 0.0f, true, true, 0.0f, 0.0f},
        {"weather option off", WeatherKind::Fair, 0.45f, false, true, 0.0f, 0.0f},
        {"not an overworld sky", WeatherKind::Fair, 0.45f, true, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherState st;
        st.rain_trail = c.trail;
        Stored sky;
        sky.weather = c.kind;
        sky.blend = blend_target(c.kind);
        sky.meteo.left = 100.0f;
        WeatherUpdateInput in;
        in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
        in.dt = 0.25f;
        in.weather_option = c.option;
        in.applies_here = c.here;
        update_weather(st, sky, w, in);
        EXPECT_GE(st.rainbow, c.low);
        EXPECT_LE(st.rainbow, c.high);
        ASSERT_EQ(st.gpu_bytes.size(), kWeatherBlockBytes);
        float magic[2];
        std::memcpy(magic, st.gpu_bytes.data() + 96, sizeof magic);
        EXPECT_FLOAT_EQ(magic[1], st.rainbow);
    }
}

}  // namespace
}  // namespace mf::sky
