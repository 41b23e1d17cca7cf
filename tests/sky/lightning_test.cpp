#include "sky/lightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>

#include "sky/weather.h"
#include "sky/weather_commands.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::sky {
namespace {

world::World flat_world() {
    return world::World::create(7005, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
}

// A map of open ground at height 10 around the origin, every cell valid.
world::WeatherMap open_map() {
    world::WeatherMap map;
    map.origin_x = -64;
    map.origin_z = -64;
    for (world::WeatherCell& c : map.cells) {
        c.roof = 10.0f;
        c.underside = -10000.0f;
        c.floor = -10000.0f;
        c.canopy = 10.0f;
        c.valid = 1;
    }
    return map;
}

world::WeatherCell& cell(world::WeatherMap& map, int32_t x, int32_t z) {
    return map.cells[size_t(z - map.origin_z) * 128 + size_t(x - map.origin_x)];
}

TEST(Lightning, ThunderArrivesAtTheSpeedOfSound) {
    world::World w = flat_world();
    const world::WeatherMap map = open_map();
    struct Case {
        float distance;
        float heard_at;    // first frame end (s) at which the thunder is heard
        float removed_at;  // first frame end at which the strike is gone
    };
    // 686 blocks: heard at 2 s and removed that same frame; 100 blocks: heard near 0.29 s, gone at 1.5 s.
    for (const Case c : {Case{686.0f, 2.0f, 2.0f}, Case{100.0f, 0.3f, 1.5f}}) {
        Lightning L;
        L.initialised = true;
        L.seed_key = 1;
        L.strikes.push_back({10.0f, 20.0f, 30.0f, 560.0f, 0.0f, 5, c.distance, false});
        float heard = -1.0f, removed = -1.0f;
        for (int frame = 1; frame <= 300 && removed < 0.0f; ++frame) {
            const auto events = advance_lightning(L, 1, 0.01f, 0.0f, 0.0f, glm::vec3(0.0f), map, w);
            if (!events.empty()) {
                heard = float(frame) * 0.01f;
                EXPECT_FLOAT_EQ(events[0].position.y, 60.0f);
                EXPECT_FLOAT_EQ(events[0].distance, c.distance);
            }
            if (L.strikes.empty()) removed = float(frame) * 0.01f;
        }
        EXPECT_NEAR(heard, c.heard_at, 0.011f) << c.distance;
        EXPECT_NEAR(removed, c.removed_at, 0.011f) << c.distance;
    }
}

TEST(Lightning, StormPacesTheStrikesAndMarksAreCapped) {
    world::World w = flat_world();
    const world::WeatherMap map = open_map();
    // Below 0.35 no strike ever; at 0.35 the countdown runs at 0.1333 of real time.
    Lightning L;
    advance_lightning(L, 42, 0.0f, 0.0f, 0.0f, glm::vec3(0.0f), map, w);
    const float start = L.countdown;
    EXPECT_GE(start, 6.0f);
    EXPECT_LT(start, 16.0f);
    advance_lightning(L, 42, 1.0f, 0.3f, 0.0f, glm::vec3(0.0f), map, w);
    EXPECT_FLOAT_EQ(L.countdown, start);
    advance_lightning(L, 42, 1.0f, 0.35f, 0.0f, glm::vec3(0.0f), map, w);
    EXPECT_NEAR(start - L.countdown, 0.1f / 0.75f, 1e-5f);
    // At full storm a strike every 7 to 23 s; a strike near the eye in little rain leaves a mark.
    Lightning full;
    uint32_t strikes = 0;
    float since = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        since += 0.05f;
        advance_lightning(full, 42, 0.05f, 1.0f, 0.0f, glm::vec3(0.0f), map, w);
        if (full.strike_count != strikes) {
            if (strikes > 0) {
                EXPECT_GE(since, 7.0f - 0.06f);
                EXPECT_LE(since, 23.0f + 0.06f);
            }
            strikes = full.strike_count;
            since = 0.0f;
            ASSERT_FALSE(full.strikes.empty());
            const LightningStrike& s = full.strikes.back();
            EXPECT_GE(s.top, 560.0f);
            EXPECT_LT(s.seed, 65535u);
        }
        EXPECT_LE(full.marks.size(), kMaxStrikeMarks);
    }
    EXPECT_GT(strikes, 40u);
    // Six marks are kept, a seventh is dropped.
    Lightning six;
    six.initialised = true;
    six.seed_key = 3;
    six.countdown = 0.0f;
    for (int i = 0; i < 6; ++i)
        six.marks.push_back({0, 0, 0, 60.0f, 0.0f});
    size_t near_strikes = 0;
    for (int i = 0; i < 400 && near_strikes == 0; ++i) {
        six.countdown = 0.0f;
        const size_t before = six.strikes.size();
        advance_lightning(six, 3, 0.0f, 1.0f, 0.0f, glm::vec3(0.0f), map, w);
        if (six.strikes.size() > before && six.strikes.back().distance < 220.0f) ++near_strikes;
    }
    EXPECT_EQ(near_strikes, 1u);
    EXPECT_EQ(six.marks.size(), kMaxStrikeMarks);
    // The same seed gives the same strikes.
    Lightning a, b;
    for (int i = 0; i < 2000; ++i) {
        advance_lightning(a, 9, 0.05f, 0.9f, 0.2f, glm::vec3(5.0f), map, w);
        advance_lightning(b, 9, 0.05f, 0.9f, 0.2f, glm::vec3(5.0f), map, w);
    }
    EXPECT_EQ(a.rng, b.rng);
    EXPECT_EQ(a.strike_count, b.strike_count);
}

TEST(Lightning, NearStrikesSeekTheHighestGroundAround) {
    world::World w = flat_world();
    // Every map cell is a tower topped by a tree crown at 1000, far above the terrain: a strike
    // that searches lands on the centre of the first tower cell it tries, at the crown's top.
    world::WeatherMap map = open_map();
    for (world::WeatherCell& c : map.cells) {
        c.roof = 900.0f;
        c.canopy = 1000.0f;
    }
    Lightning L;
    L.initialised = true;
    L.seed_key = 11;
    L.rng = 0x5eed;
    size_t on_towers = 0;
    for (int i = 0; i < 200; ++i) {
        L.countdown = 0.0f;
        const size_t before = L.strikes.size();
        advance_lightning(L, 11, 0.0f, 1.0f, 1.0f, glm::vec3(0.5f, 0.0f, 0.5f), map, w);
        ASSERT_EQ(L.strikes.size(), before + 1);
        const LightningStrike& s = L.strikes.back();
        if (s.y != 1000.0f) continue;
        ++on_towers;
        EXPECT_EQ(s.x - std::floor(s.x), 0.5f);
        EXPECT_EQ(s.z - std::floor(s.z), 0.5f);
        EXPECT_EQ(s.top, 1060.0f);
    }
    EXPECT_GT(on_towers, 10u);
}

TEST(Lightning, FlashesOnceTwiceOrThrice) {
    Lightning L;
    L.strikes.push_back({0, 0, 0, 560, 0.0f, 8, 450.0f, true});  // bit 3 set, seed mod 3 = 2: t2 = 0.21
    auto at = [&](float age) {
        L.strikes[0].age = age;
        const auto b = brightest_strike(L);
        return b ? b->brightness : 0.0f;
    };
    EXPECT_NEAR(at(0.0f), 0.9f, 1e-5f);  // 450 blocks away: 1.4 − 0.5
    // The distance factor stays within 0.35 (far away) and 1.2 (overhead).
    for (const auto& [distance, first] :
         {std::pair{0.0f, 1.2f}, {180.0f, 1.2f}, {1200.0f, 0.35f}, {5000.0f, 0.35f}}) {
        Lightning one;
        one.strikes.push_back({0, 0, 0, 560, 0.0f, 8, distance, true});
        EXPECT_NEAR(brightest_strike(one)->brightness, first, 1e-5f) << distance;
    }
    EXPECT_GT(at(0.215f), at(0.205f) * 5.0f);  // the second stroke, 0.21 s in
    EXPECT_GT(at(0.32f), at(0.31f) * 1.5f);    // the third stroke of this seed
    EXPECT_EQ(at(1.2f), 0.0f);
    // A strike made later wins a tie.
    L.strikes[0].age = 0.1f;
    L.strikes.push_back(L.strikes[0]);
    EXPECT_EQ(brightest_strike(L)->strike, &L.strikes[1]);
}

TEST(WeatherSounds, ThunderCuesAndLayers) {
    const std::vector<ThunderEvent> events = {{glm::vec3(100, 50, 0), 100.0f},
                                              {glm::vec3(0, 50, 700), 700.0f}};
    EXPECT_TRUE(thunder_cues(events, true, 0.0f, glm::vec3(0.0f), 1.0f).empty());
    const auto cues = thunder_cues(events, false, 0.0f, glm::vec3(0.0f), 1.0f);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].name, "thunder_near");
    EXPECT_EQ(cues[1].name, "thunder_far");
    EXPECT_NEAR(glm::length(cues[0].position), 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cues[1].volume, 0.75f);
    EXPECT_EQ(thunder_cues(events, false, 0.6f, glm::vec3(0.0f), 1.0f)[0].name, "thunder_far");

    const Surroundings open{1.0f, 1.0f, 0.0f, 0.3f, 0.5f, 0.0f};
    const auto out = weather_layer_targets(open, 0.8f, 0.2f, 1.0f, 0.5f, false);
    const auto under = weather_layer_targets(open, 0.8f, 0.2f, 1.0f, 0.5f, true);
    for (size_t i = 0; i < kWeatherLayers; ++i)
        EXPECT_NEAR(under[i], 0.3f * out[i], 1e-6f) << i;
    EXPECT_GT(out[1], 0.0f);  // heavy rain
    EXPECT_GT(out[6], 0.0f);  // storm wind
    Surroundings shut = open;
    shut.enclosed = 1.0f;
    for (float v : weather_layer_targets(shut, 1.0f, 1.0f, 1.0f, 1.0f, false))
        EXPECT_EQ(v, 0.0f);

    // The loops ease toward their targets, a long frame counting as a quarter second.
    std::array<float, kWeatherLayers> v{};
    std::array<float, kWeatherLayers> t{};
    t.fill(1.0f);
    smooth_weather_layers(v, t, 5.0f);
    EXPECT_NEAR(v[0], 1.0f - std::exp(-0.25f / 0.35f), 1e-6f);
    t.fill(0.0f);
    for (int i = 0; i < 200; ++i)
        smooth_weather_layers(v, t, 0.1f);
    EXPECT_EQ(v[0], 0.0f);
}

TEST(WeatherSounds, RoofsDripsAndTheOpenSky) {
    world::WeatherMap map = open_map();
    // Outside the map, the open sky.
    const Surroundings far = listener_surroundings(map, glm::vec3(1000.0f, 20.0f, 0.0f));
    EXPECT_EQ(far.sky, 1.0f);
    EXPECT_EQ(far.roof, 0.0f);
    // On open ground the sky is open all round.
    const Surroundings field = listener_surroundings(map, glm::vec3(0.5f, 11.0f, 0.5f));
    EXPECT_NEAR(field.sky, (2.0f + 12.0f) / 14.0f, 1e-5f);
    EXPECT_NEAR(field.side, 1.0f, 1e-5f);
    // A 7 x 7 roof from 13 to 14 over a floor at 10: under it the sky closes and rain drums.
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t z = -3; z <= 3; ++z) {
            world::WeatherCell& c = cell(map, x, z);
            c.roof = 14.0f;
            c.canopy = 14.0f;
            c.underside = 13.0f;
            c.floor = 10.0f;
        }
    const Surroundings under = listener_surroundings(map, glm::vec3(0.5f, 11.0f, 0.5f));
    EXPECT_LT(under.sky, 0.2f);
    EXPECT_GT(under.roof, 0.7f);

    // The roof's edges drip; the nearest first, a full-strength drip beside the listener gives 1.
    EXPECT_EQ(drip_level({}, glm::vec3(0.0f)), 0.0f);
    EXPECT_FLOAT_EQ(drip_level({{0.5f, 12.98f, 0.5f, 10.0f, 1.0f}}, glm::vec3(0.5f, 11.0f, 0.5f)), 1.0f);
    const auto drips = find_eave_drips(map, glm::vec3(0.5f, 11.0f, 0.5f), 16.0f, 40);
    ASSERT_EQ(drips.size(), 28u);  // seven cells on each of the four sides
    for (const EaveDrip& d : drips) {
        EXPECT_FLOAT_EQ(d.top, 12.98f);
        EXPECT_FLOAT_EQ(d.bottom, 10.0f);
        EXPECT_GE(d.strength, 0.35f);
        EXPECT_LE(d.strength, 1.0f);
    }
    // An edge cell of the 7-wide roof has 6 roof cells inward but only 5 are walked: full strength.
    EXPECT_FLOAT_EQ(drips.front().strength, 1.0f);
    EXPECT_EQ(find_eave_drips(map, glm::vec3(0.5f, 11.0f, 0.5f), 16.0f, 3).size(), 3u);
}

TEST(WeatherSounds, WaterNearbyCountsOnlyAtOrBelowTheEars) {
    // Water cells from 6.5 blocks out: only the outer ring of samples (8 blocks, a third of them)
    // finds water, each adding 1/36, times 1.6.
    const struct {
        float surface;
        float water;
    } cases[] = {{10.5f, 1.6f / 3.0f}, {10.25f, 1.6f / 3.0f}, {10.75f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface);
        world::WeatherMap map = open_map();
        for (int32_t x = -64; x < 64; ++x)
            for (int32_t z = -64; z < 64; ++z)
                if (std::hypot(float(x), float(z)) > 6.5f) {
                    cell(map, x, z).fluid = 1;
                    cell(map, x, z).roof = c.surface;
                    cell(map, x, z).canopy = c.surface;
                }
        // The listener stands on the ground at 10: a surface at 10.5 is just at the limit.
        EXPECT_NEAR(listener_surroundings(map, glm::vec3(0.5f, 10.0f, 0.5f)).water, c.water, 1e-5f);
    }
    // Water on every side right round fills the measure.
    world::WeatherMap lake = open_map();
    for (world::WeatherCell& c : lake.cells)
        c.fluid = 1;
    cell(lake, 0, 0).fluid = 0;
    EXPECT_EQ(listener_surroundings(lake, glm::vec3(0.5f, 10.0f, 0.5f)).water, 1.0f);
}

TEST(WeatherSounds, EavesNeedAThinRoofOverHeadroom) {
    // One roof cell at the origin: underside 13 over a floor at 10, open ground at 10 around it.
    const struct {
        float thickness;  // top − underside
        size_t drips;
    } cases[] = {{1.0f, 4}, {6.0f, 4}, {6.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thickness);
        world::WeatherMap map = open_map();
        world::WeatherCell& roof = cell(map, 0, 0);
        roof.underside = 13.0f;
        roof.roof = roof.canopy = 13.0f + c.thickness;
        roof.floor = 10.0f;
        EXPECT_EQ(find_eave_drips(map, glm::vec3(0.5f, 11.0f, 0.5f), 16.0f, 40).size(), c.drips);
    }
    // Headroom under the eave of 1.5 is enough, 1.4 is not.
    for (const auto& [headroom, drips] : {std::pair{1.5f, size_t(4)}, {1.4f, size_t(0)}}) {
        world::WeatherMap map = open_map();
        world::WeatherCell& roof = cell(map, 0, 0);
        roof.floor = 10.0f;
        roof.underside = 10.0f + headroom;
        roof.roof = roof.canopy = roof.underside + 1.0f;
        EXPECT_EQ(find_eave_drips(map, glm::vec3(0.5f, 11.0f, 0.5f), 16.0f, 40).size(), drips) << headroom;
    }
    // Beside water the drops fall 0.1 below its surface; a lone roof cell has no roof inward: 0.35.
    world::WeatherMap map = open_map();
    world::WeatherCell& roof = cell(map, 0, 0);
    roof.underside = 13.0f;
    roof.roof = roof.canopy = 14.0f;
    roof.floor = 10.0f;
    cell(map, 1, 0).fluid = 1;
    const auto drips = find_eave_drips(map, glm::vec3(0.5f, 11.0f, 0.5f), 16.0f, 40);
    ASSERT_EQ(drips.size(), 4u);
    size_t over_water = 0;
    for (const EaveDrip& d : drips) {
        EXPECT_FLOAT_EQ(d.strength, 0.35f);
        if (d.x > 1.0f) {
            ++over_water;
            EXPECT_FLOAT_EQ(d.bottom, 9.9f);
        } else {
            EXPECT_FLOAT_EQ(d.bottom, 10.0f);
        }
    }
    EXPECT_EQ(over_water, 1u);
}

TEST(SkyCommands, TimeAndWeatherRequests) {
    Stored sky;
    sky.solar = 700.0;
    sky.day = 4;
    SkyReply r = weather_status_text(sky, sky_request(SkyRequest::SetTime, 0, 514));
    EXPECT_NEAR(sky.solar, 0.447, 0.001);
    EXPECT_EQ(sky.day, 5u);
    EXPECT_EQ(clock_minutes(sky.solar), 514);
    EXPECT_EQ(r.key, "chat.time.set");
    EXPECT_EQ(r.args[0].value, "08:34");
    weather_status_text(sky, sky_request(SkyRequest::SetTime, 0, 513));
    EXPECT_NEAR(sky.solar, 1439.45, 0.01);
    EXPECT_EQ(sky.day, 5u);  // later in the day than before: no day passes
    EXPECT_EQ(clock_minutes(sky.solar), 513);

    r = weather_status_text(sky, sky_request(SkyRequest::ShowTime));
    EXPECT_EQ(r.key, "chat.time.is_day");
    EXPECT_EQ(r.args[0].value, "6");
    EXPECT_EQ(r.args[1].value, "08:33");
    EXPECT_TRUE(r.args[2].translate);

    r = weather_status_text(sky, sky_request(SkyRequest::SetWeather, uint8_t(WeatherKind::Storm)));
    EXPECT_EQ(sky.weather, WeatherKind::Storm);
    EXPECT_TRUE(sky.meteo.held);
    EXPECT_FLOAT_EQ(sky.meteo.left, 360.0f);
    EXPECT_FLOAT_EQ(sky.fade, 4.0f);
    EXPECT_EQ(r.args[0].value, "world.weather.storm");
    weather_status_text(sky, sky_request(SkyRequest::WeatherAuto));
    EXPECT_FALSE(sky.meteo.held);
    EXPECT_EQ(sky.meteo.left, 0.0f);
    EXPECT_EQ(weather_status_text(sky, sky_request(SkyRequest::PauseTime, 1)).key, "chat.time.paused");
    EXPECT_TRUE(sky.paused);
    EXPECT_EQ(weather_status_text(sky, sky_request(SkyRequest::PauseTime, 0)).key, "chat.time.resumed");
    // The phase index 8 wraps to the new moon: p just below 1.
    EXPECT_EQ(moon_phase(1440.0 * 5.43, 0), 0);
}

TEST(Weather, StormsFlashAndQueueTheirStrikes) {
    world::World w =
        world::World::create(7005, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    WeatherState st;
    Stored sky;
    sky.weather = WeatherKind::Storm;
    sky.blend = blend_target(WeatherKind::Storm);
    sky.meteo.left = 1000.0f;
    WeatherUpdateInput in;
    in.eye = in.listener = {4800.5f, 90.0f, 4800.5f};
    in.dt = 0.1f;
    in.applies_here = true;
    (void)take_strikes();
    bool flashed = false, thunder = false;
    size_t queued = 0;
    for (int i = 0; i < 400; ++i) {
        const WeatherAmbience a = update_weather(st, sky, w, in);
        thunder = thunder || !a.cues.empty();
        EXPECT_EQ(a.layers[6].name, "wind_storm");
        float flash[8];
        std::memcpy(flash, st.gpu_bytes.data() + 32, sizeof flash);
        if (flash[0] > 0.0f) {
            flashed = true;
            EXPECT_GE(flash[7], 560.0f);  // the bolt's top
        }
        queued += take_strikes().size();
    }
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(thunder);
    EXPECT_EQ(queued, st.lightning.strike_count);
    EXPECT_GT(st.layers[6], 0.3f);
}

}  // namespace
}  // namespace mf::sky
