#include "sky/weather.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/column.h"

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

// Over many rolls each next kind comes up in the share of its weight, the weights read at a
// humidity of 0 or 1 (and for rain at a temperature where a storm weighs fully).
TEST(Weather, NextKindsComeInTheShareOfTheirWeights) {
    using K = WeatherKind;
    struct Case {
        K current;
        float h, t;
        std::map<K, float> weights;
    };
    const Case cases[] = {
        {K::Clear, 0.0f, 0.5f, {{K::Fair, 0.7f}, {K::Cloudy, 0.15f}, {K::Clear, 0.25f}}},
        {K::Clear, 1.0f, 0.5f, {{K::Fair, 0.7f}, {K::Cloudy, 0.45f}, {K::Fog, 0.12f}}},
        {K::Fair, 0.0f, 0.5f, {{K::Clear, 0.55f}, {K::Cloudy, 0.25f}, {K::Fair, 0.2f}}},
        {K::Fair,
         1.0f,
         0.5f,
         {{K::Clear, 0.1f}, {K::Cloudy, 0.8f}, {K::Fog, 0.08f}, {K::Fair, 0.2f}, {K::LightRain, 0.05f}}},
        {K::Cloudy, 0.0f, 0.5f, {{K::Fair, 0.75f}, {K::Cloudy, 0.15f}}},
        {K::Cloudy,
         1.0f,
         0.5f,
         {{K::Fair, 0.1f}, {K::LightRain, 0.7f}, {K::Rain, 0.25f}, {K::Fog, 0.1f}, {K::Cloudy, 0.15f}}},
        {K::Rain, 1.0f, 0.7f, {{K::Storm, 0.5f}, {K::LightRain, 0.5f}, {K::Cloudy, 0.4f}, {K::Rain, 0.2f}}},
        {K::Rain, 1.0f, 0.3f, {{K::LightRain, 0.5f}, {K::Cloudy, 0.4f}, {K::Rain, 0.2f}}},
        {K::Storm, 0.5f, 0.5f, {{K::Rain, 0.75f}, {K::LightRain, 0.3f}, {K::Cloudy, 0.15f}}},
        {K::Fog, 1.0f, 0.5f, {{K::Fair, 0.6f}, {K::Cloudy, 0.4f}, {K::LightRain, 0.12f}, {K::Clear, 0.2f}}},
        {K::LightRain,
         1.0f,
         0.5f,
         {{K::Rain, 0.45f}, {K::Cloudy, 0.6f}, {K::Fair, 0.15f}, {K::LightRain, 0.12f}, {K::Fog, 0.06f}}},
        {K::Snow, 0.0f, 0.5f, {{K::Cloudy, 0.6f}, {K::Fair, 0.15f}, {K::Fog, 0.06f}}},
    };
    constexpr uint32_t kRolls = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(weather_name(c.current)) + " h " + std::to_string(c.h));
        float sum = 0.0f;
        for (const auto& [kind, w] : c.weights)
            sum += w;
        std::map<K, uint32_t> seen;
        for (uint32_t n = 0; n < kRolls; ++n)
            ++seen[roll_weather(77, n, c.current, c.h, c.t).kind];
        for (const auto& [kind, count] : seen)
            EXPECT_TRUE(c.weights.contains(kind)) << weather_name(kind);
        for (const auto& [kind, w] : c.weights)
            EXPECT_NEAR(double(seen[kind]) / kRolls, w / sum, 0.005) << weather_name(kind);
    }
}

// How long a kind lasts: rain, drizzle and snow 2 to 5 minutes, a storm 1 to 3, fog 1.5 to 3.5,
// clear, fair and cloudy weather 3 to 9.
TEST(Weather, EachKindLastsItsSpan) {
    using K = WeatherKind;
    std::map<K, std::pair<float, float>> spans;
    const auto note = [&](const WeatherRoll& r) {
        auto [it, fresh] = spans.try_emplace(r.kind, r.seconds, r.seconds);
        it->second.first = std::min(it->second.first, r.seconds);
        it->second.second = std::max(it->second.second, r.seconds);
    };
    for (uint32_t n = 0; n < 20000; ++n) {
        note(roll_weather(3, n, K::Rain, 1.0f, 0.7f));
        note(roll_weather(3, n, K::Fog, 1.0f, 0.7f));
        note(roll_weather(3, n, K::Cloudy, 1.0f, 0.1f));  // cold: snow
    }
    const std::map<K, std::pair<float, float>> want = {
        {K::Storm, {60, 180}}, {K::LightRain, {120, 300}}, {K::Rain, {120, 300}}, {K::Snow, {120, 300}},
        {K::Fog, {90, 210}},   {K::Clear, {180, 540}},     {K::Fair, {180, 540}}, {K::Cloudy, {180, 540}},
    };
    for (const auto& [kind, span] : want) {
        SCOPED_TRACE(weather_name(kind));
        ASSERT_TRUE(spans.contains(kind));
        EXPECT_GE(spans[kind].first, span.first);
        EXPECT_LT(spans[kind].first, span.first + 2.0f);
        EXPECT_LE(spans[kind].second, span.second);
        EXPECT_GT(spans[kind].second, span.second - 2.0f);
    }
}

// Rolled rain turns to snow below a temperature of 0.19: at 0.189 always, at 0.191 never.
TEST(Weather, RainTurnsToSnowBelowTheColdLimit) {
    using K = WeatherKind;
    size_t snow = 0, rain = 0;
    for (uint32_t n = 0; n < 2000; ++n) {
        const K cold = roll_weather(21, n, K::Cloudy, 1.0f, 0.189f).kind;
        EXPECT_NE(cold, K::Rain);
        EXPECT_NE(cold, K::LightRain);
        snow += cold == K::Snow;
        const K mild = roll_weather(21, n, K::Cloudy, 1.0f, 0.191f).kind;
        EXPECT_NE(mild, K::Snow);
        rain += mild == K::Rain || mild == K::LightRain;
    }
    EXPECT_GT(snow, 500u);
    EXPECT_EQ(rain, snow);  // the same rolls, only the form differs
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

// A world with no chunks loaded: the weather map stays unsurveyed, so cells set by hand hold.
world::World bare_world() {
    return world::World::create(7005, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
}

// On peaks and tundra the air is at most 0.18 warm, even low down where no height cools it.
TEST(Weather, PeaksAreCold) {
    // The seed of the dimension report's Biomes world, whose climate is then built once.
    world::World w =
        world::World::create(4242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const int32_t x = -5961, z = 5514;  // a peak 60 high in a mild climate
    ASSERT_EQ(world::sample_column_cached(w.seed(), x, z).biome.kind, world::BiomeKind::Peaks);
    ASSERT_LT(world::world_height_at(w, x, z), 120);
    WeatherState st;
    EXPECT_FLOAT_EQ(climate_at(st, w, float(x) + 0.5f, float(z) + 0.5f).second, 0.18f);
}

TEST(Weather, PrecipitationFallsAsRainOrSnow) {
    world::World w = empty_world();
    // Mild air: rain's precipitation 0.85 falls as rain smoothstep(0.79 / 0.94) = 0.9317, no snow.
    WeatherState st;
    Stored sky;
    sky.weather = WeatherKind::Rain;
    sky.blend = blend_target(WeatherKind::Rain);
    sky.meteo.left = 100.0f;
    WeatherUpdateInput in;
    in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
    in.dt = 0.1f;
    in.applies_here = true;
    update_weather(st, sky, w, in);
    ASSERT_GT(st.temperature, 0.26f);  // warm enough that nothing freezes
    EXPECT_NEAR(st.rain, 0.93173f, 1e-4f);
    EXPECT_EQ(st.snow, 0.0f);
    // The snow kind snows whatever the warmth: precipitation 0.62 gives 0.6419 of snow.
    sky.weather = WeatherKind::Snow;
    sky.blend = blend_target(WeatherKind::Snow);
    update_weather(st, sky, w, in);
    EXPECT_EQ(st.rain, 0.0f);
    EXPECT_NEAR(st.snow, 0.64186f, 1e-4f);
}

TEST(Weather, TheMapIsSurveyedOnlyWhenThereIsWeatherToShow) {
    world::World w = empty_world();
    const struct {
        const char* what;
        std::array<float, 4> blend;
        bool surveyed;
    } cases[] = {
        {"a clear sky", {0, 0, 0, 0}, false},
        {"a cloudy foggy sky", {1, 0, 1, 0}, false},
        {"the first of a storm", {0, 0, 0, 0.05f}, true},
        {"some rain", {0, 0.2f, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeatherState st;
        Stored sky;
        sky.blend = c.blend;
        sky.meteo.left = 100.0f;
        WeatherUpdateInput in;
        in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
        in.dt = 0.1f;
        in.applies_here = true;
        update_weather(st, sky, w, in);
        EXPECT_EQ(st.map.revision != 0, c.surveyed);
    }
}

// The block's wind: its heading turns with time (0.7 + 0.004 e + 1.3 sin(0.0011 e)) and its
// strength grows with cloud, precipitation and storm (3.5 + 4 c + 3 p + 8 s, times 0.8 and 0.45
// without storm).
TEST(Weather, WindTurnsAndStrengthensWithTheSky) {
    world::World w = empty_world();
    const struct {
        std::array<float, 4> blend;
        float strength;
    } cases[] = {
        {{0, 0, 0, 0}, 1.26f}, {{1, 0, 0, 0}, 2.7f},  {{0, 1, 0, 0}, 2.34f},
        {{0, 0, 1, 0}, 1.26f}, {{1, 1, 0, 0}, 3.78f},
    };
    for (const auto& c : cases) {
        WeatherState st;
        st.elapsed = 249.75f;  // 250 s after this frame
        Stored sky;
        sky.blend = c.blend;
        sky.meteo.left = 100.0f;
        WeatherUpdateInput in;
        in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
        in.dt = 0.25f;
        in.applies_here = true;
        update_weather(st, sky, w, in);
        float wind[4];
        std::memcpy(wind, st.gpu_bytes.data() + 16, sizeof wind);
        EXPECT_NEAR(std::atan2(wind[2], wind[0]), 2.05301f, 1e-4f) << c.strength;
        EXPECT_NEAR(std::hypot(wind[0], wind[2]), c.strength, 1e-4f);
        EXPECT_EQ(wind[1], 0.0f);  // no gusts without a storm
    }
    // A storm adds 8 and gusts: the strength grows by 0.4 of the gust.
    WeatherState st;
    st.elapsed = 249.75f;
    Stored sky;
    sky.blend = {0, 0, 0, 1};
    sky.meteo.left = 100.0f;
    WeatherUpdateInput in;
    in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
    in.dt = 0.25f;
    in.applies_here = true;
    update_weather(st, sky, w, in);
    float wind[4];
    std::memcpy(wind, st.gpu_bytes.data() + 16, sizeof wind);
    EXPECT_NEAR(std::hypot(wind[0], wind[2]), 11.5f * (0.8f + 0.4f * wind[1]) * 0.45f, 1e-4f);
}

// Rain on the camera: all of it in the open, none under a roof, the share leaves let through
// under a crown.
TEST(Weather, RainOnTheCameraFollowsWhatIsOverhead) {
    world::World w = bare_world();
    const struct {
        const char* what;
        float roof, canopy, density;
        float exposure;
    } cases[] = {
        {"open ground", 10.0f, 10.0f, 0.0f, 1.0f},
        {"under a roof", 25.0f, 25.0f, 0.0f, 0.0f},
        {"under a crown", 10.0f, 30.0f, 0.8f, 0.2f},
        {"above a crown", 10.0f, 15.0f, 0.8f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeatherState st;
        Stored sky;
        sky.weather = WeatherKind::Rain;
        sky.blend = blend_target(WeatherKind::Rain);
        sky.meteo.left = 100.0f;
        WeatherUpdateInput in;
        in.eye = in.listener = {0.5f, 20.0f, 0.5f};
        in.dt = 0.1f;
        in.applies_here = true;
        update_weather(st, sky, w, in);
        ASSERT_NE(st.map.revision, 0u);
        world::WeatherCell& cell =
            st.map.cells[size_t(0 - st.map.origin_z) * 128 + size_t(0 - st.map.origin_x)];
        cell = world::WeatherCell{};
        cell.roof = cell.underside = cell.floor = c.roof;
        cell.canopy = c.canopy;
        cell.density = c.density;
        cell.valid = 1;
        update_weather(st, sky, w, in);
        float camera[4];
        std::memcpy(camera, st.gpu_bytes.data() + 64, sizeof camera);
        ASSERT_GT(st.rain, 0.5f);
        EXPECT_NEAR(camera[3], c.exposure * st.rain * 0.6f, 1e-5f);
    }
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
