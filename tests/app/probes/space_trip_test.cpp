#include "app/probes/space_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/probes/space_probes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/beasts/hostile.h"
#include "game/game.h"
#include "world/stream/streaming/altitude_stream.h"

namespace mf::app {
namespace {

using base::json::Value;

double number(const Value& v, std::string_view key) {
    const Value::Object& o = *v.as_object();
    const auto it = o.find(key);
    EXPECT_NE(it, o.end()) << key;
    if (it == o.end()) return std::numeric_limits<double>::quiet_NaN();
    return it->second.as_number().value_or(std::numeric_limits<double>::quiet_NaN());
}

const Value& member(const Value& v, std::string_view key) {
    return v.as_object()->find(key)->second;
}

TEST(SpaceTrip, TheThreeSwitches) {
    struct View {
        std::optional<std::string_view> text;
        std::optional<int32_t> radius;
    };
    const View views[] = {
        {"2", 3},
        {"30", 24},
        {"+7", 7},
        {"-1", 3},
        {"12", 12},
        {"2147483647", 24},
        {"-2147483648", 3},
        {"7.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const View& v : views)
        EXPECT_EQ(trip_view_radius(v.text), v.radius) << (v.text ? std::string(*v.text) : "(absent)");

    EXPECT_TRUE(trip_drops_preload("1"));
    for (const auto text : {std::optional<std::string_view>("true"), std::optional<std::string_view>("0"),
                            std::optional<std::string_view>("yes"), std::optional<std::string_view>(" 1"),
                            std::optional<std::string_view>()})
        EXPECT_FALSE(trip_drops_preload(text));

    EXPECT_FALSE(world::space_park_from("0"));
    for (const auto text : {std::optional<std::string_view>("false"), std::optional<std::string_view>("no"),
                            std::optional<std::string_view>()})
        EXPECT_TRUE(world::space_park_from(text));
}

TEST(SpaceTrip, TheBeltRockAndItsEye) {
    const auto rock = [](float x, float r, int32_t slot) {
        sky::OrbitRock o;
        o.center = {x, 12000.0f, 0.0f};
        o.radius = r;
        o.id.slot = slot;
        return o;
    };
    EXPECT_FALSE(largest_belt_rock({}).has_value());
    // The largest wins; of equal radii the later one; NaN sorts above every number.
    const std::vector<sky::OrbitRock> rocks{rock(9000, 40, 1), rock(9100, 90, 2), rock(9300, 90, 3),
                                            rock(9400, 12, 4)};
    EXPECT_EQ(largest_belt_rock(rocks)->id.slot, 3);
    const std::vector<sky::OrbitRock> with_nan{rock(9000, 40, 1), rock(9100, std::nanf(""), 2),
                                               rock(9300, 90, 3)};
    EXPECT_EQ(largest_belt_rock(with_nan)->id.slot, 2);

    // Centred on the Belt point the eye stands off along +x.
    const glm::vec3 at_point = belt_rock_eye({9200.0f, 12000.0f, 0.0f}, 50.0f);
    EXPECT_EQ(at_point, glm::vec3(9275.0f, 12008.0f, 0.0f));
    // Otherwise 25 blocks off the surface on the side facing the point.
    const glm::vec3 c{9200.0f, 12000.0f, 400.0f};
    const glm::vec3 e = belt_rock_eye(c, 75.0f);
    EXPECT_NEAR(e.x, 9200.0f, 1e-3f);
    EXPECT_NEAR(e.y, 12008.0f, 1e-3f);
    EXPECT_NEAR(e.z, 300.0f, 1e-3f);
}

TEST(SpaceTrip, StationsAndLegs) {
    EXPECT_FLOAT_EQ(trip_ground_y(1), 4.7f);
    EXPECT_FLOAT_EQ(trip_ground_y(-20), 4.7f);
    EXPECT_FLOAT_EQ(trip_ground_y(3), 4.7f);
    EXPECT_FLOAT_EQ(trip_ground_y(64), 65.7f);

    const std::array<float, 3> spawn{100.5f, 70.0f, -40.5f};
    const glm::vec3 c{9000.0f, 12010.0f, 300.0f};
    const std::vector<TripStation> s = trip_stations(spawn, 65.7f, c, 60.0f);
    const std::vector<std::string_view> names{"ground",         "climb_600m_mantle", "climb_1500m",
                                              "space_3500m",    "orbit_8km",         "orbit_8km_night_stars",
                                              "asteroid_field", "moon_approach",     "return_3000m",
                                              "return_1200m",   "back_on_ground"};
    ASSERT_EQ(s.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(s[i].name, names[i]);
        EXPECT_EQ(s[i].sky_time, i == 5 ? 704.0f : 220.0f) << names[i];
    }
    EXPECT_EQ(s[0].eye, glm::vec3(100.5f, 65.7f, -40.5f));
    EXPECT_EQ(s[10].eye, s[0].eye);
    EXPECT_EQ(s[1].eye, glm::vec3(100.5f, 605.0f, -40.5f));
    EXPECT_EQ(s[4].eye, glm::vec3(1600.5f, 8000.0f, 559.5f));
    EXPECT_EQ(s[5].eye, s[4].eye);
    EXPECT_EQ(s[6].eye, belt_rock_eye(c, 60.0f));
    EXPECT_EQ(s[6].look, c - s[6].eye);
    EXPECT_EQ(s[7].eye, glm::vec3(2600.0f, 7340.8f, -3400.0f));
    EXPECT_EQ(s[9].eye.y, 1200.0f);
    // Each station looks its own way (the belt rock's at the rock, above).
    const glm::vec3 looks[] = {{1.0f, -0.05f, 0.3f}, {0.8f, -0.3f, 0.3f}, {0.8f, -0.5f, 0.3f},
                               {0.6f, -0.7f, 0.3f},  {0.2f, -0.8f, -0.5f}, {0.3f, 0.6f, -0.7f},
                               s[6].look,            {0.1f, -1.0f, 0.2f},  {0.6f, -0.7f, 0.3f},
                               {0.8f, -0.4f, 0.3f},  {1.0f, -0.05f, 0.3f}};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(s[i].look, looks[i]) << names[i];
    EXPECT_EQ(s[2].eye.y, 1500.0f);
    EXPECT_EQ(s[3].eye.y, 3500.0f);
    EXPECT_EQ(s[8].eye, glm::vec3(100.5f, 3000.0f, -40.5f));

    // A leg lands exactly on its station; the leg into the ground stays at the ground.
    const glm::vec3 from{-3.3f, 17.9f, 1e4f}, to{8123.7f, 605.0f, -0.1f};
    EXPECT_EQ(leg_point(from, to, 18), to);
    const glm::vec3 half = leg_point(from, to, 9);
    EXPECT_NEAR(half.y, (17.9f + 605.0f) / 2.0f, 1e-3f);
    for (uint32_t k = 1; k <= 18; ++k)
        EXPECT_EQ(leg_point(s[0].eye, s[0].eye, k), s[0].eye) << k;
}

TEST(SpaceTrip, ResidentSetAndResidency) {
    EXPECT_EQ(rss_mb_from_statm("100000 2560 300 1 0 500 0\n"), 10.0);
    EXPECT_EQ(rss_mb_from_statm("1 3900"), 15.0);  // 15.23 MiB rounds to 15
    for (const auto text : {std::optional<std::string_view>(), std::optional<std::string_view>(""),
                            std::optional<std::string_view>("100000"), std::optional<std::string_view>("1 x"),
                            std::optional<std::string_view>("1 12x")})
        EXPECT_EQ(rss_mb_from_statm(text), 0.0);

    world::Residency r;
    EXPECT_EQ(residency_text(r), "Ground");
    r.kind = world::Residency::Kind::Returning;
    EXPECT_EQ(residency_text(r), "Returning");
    r.kind = world::Residency::Kind::Parked;
    EXPECT_EQ(residency_text(r), "Parked { far: None, collecting: false }");
    r.far = std::pair{12.5f, -3.0f};
    r.collecting = true;
    EXPECT_EQ(residency_text(r), "Parked { far: Some((12.5, -3)), collecting: true }");
}

// Six recorded frames: each section's median is the fourth smallest time, the render's four parts
// come from its CPU times, the rest of the frame is submit and wait, tiny and missing passes drop.
TEST(SpaceTrip, StationReportFromItsFrames) {
    StationSamples samples;
    samples.leg_ms = {3.0f, std::nanf(""), 9.25f, 1.0f};
    const float times[6] = {6.0f, 1.0f, 5.0f, 2.0f, 4.0f, 3.0f};
    for (int n = 0; n < 6; ++n) {
        PartTimings laps;
        for (std::string_view name : {"parts_figures", "parts_asteroids", "parts_ground_props",
                                      "parts_tree_models", "parts_seaside", "parts_biome_motes"})
            laps[name] = times[n] / 10.0f;
        diag::RenderStats stats;
        stats.cpu_ms = {times[n], 2.0f * times[n], 0.5f, 99.0f};
        stats.models_ms = times[n] / 2.0f;
        std::array<float, 14> passes{};
        passes[3] = times[n];  // terrain
        passes[8] = 0.0004f;   // sky: below what three decimals show
        stats.gpu_passes = passes;
        add_timed_frame(samples, times[n] * 100.0f, laps, stats, 20.0f);
    }
    samples.last.upload.chunk_bytes = 3 * 1048576 + 200000;
    samples.last.draw_calls = 77;
    samples.parts = 12;
    samples.residency = "Ground";
    TripStation station{"climb_1500m", {1.0f, 1500.0f, 2.0f}, {0.8f, -0.5f, 0.3f}, 220.0f};
    const Value report = station_report(station, std::move(samples));

    EXPECT_EQ(number(report, "leg_frame_ms_max"), 9.25);
    EXPECT_EQ(number(report, "leg_frame_ms_median"), 9.25);  // sorted [1, 3, 9.25, NaN], index 2
    const Value& cpu = member(report, "cpu_ms");
    EXPECT_EQ(cpu.as_object()->size(), 12u);
    EXPECT_NEAR(number(cpu, "streaming"), 400.0, 1e-3);
    EXPECT_NEAR(number(cpu, "parts_seaside"), 0.4, 1e-6);
    EXPECT_NEAR(number(cpu, "render_uploads"), 4.0, 1e-6);
    EXPECT_NEAR(number(cpu, "render_lights_uniforms"), 6.0, 1e-6);  // 2t − t/2 at t = 4
    EXPECT_NEAR(number(cpu, "render_models"), 2.0, 1e-6);
    EXPECT_NEAR(number(cpu, "render_recording"), 0.5, 1e-6);
    // 20 − (t + 1.5t + t/2 + 0.5) falls as t grows: the fourth smallest of the six is at t = 3.
    EXPECT_NEAR(number(cpu, "submit_and_wait"), 10.5, 1e-6);
    EXPECT_NEAR(number(report, "cpu_game_and_record_ms"), 400.0 + 6 * 0.4 + 4.0 + 6.0 + 2.0 + 0.5, 1e-3);

    const Value& gpu = member(report, "gpu_ms");
    ASSERT_EQ(gpu.as_object()->size(), 1u);
    EXPECT_EQ(number(gpu, "terrain"), 4.0);
    EXPECT_EQ(number(report, "gpu_total_ms"), 0.0);  // no frame had a GPU total

    EXPECT_EQ(number(member(report, "memory"), "gpu_chunk_mb"), 3.2);
    EXPECT_EQ(number(member(report, "work"), "draw_calls"), 77.0);
    EXPECT_EQ(number(member(report, "work"), "parts"), 12.0);
    EXPECT_EQ(*member(report, "residency").as_string(), "Ground");
}

// The overlay's counts take the living only: a creature or a beast whose health is 0 is left out.
TEST(SpaceProbe, EntityCountsLeaveOutTheDead) {
    game::Game g;
    game::HostileCreature hound, dead, wolf;
    hound.id = 3;
    hound.health = 54;
    dead.id = 4;
    dead.health = 0;
    wolf.id = 5;
    wolf.health = 1;
    g.creatures.hostiles = {hound, dead, wolf};
    game::Creature alive, gone;
    alive.id = 11;
    alive.health = 20;
    gone.id = 12;
    gone.health = 0;
    g.creatures.creatures = {gone, alive, gone};
    const Value counts = entity_counts_value(g);
    EXPECT_EQ(base::json::to_compact(member(counts, "beasts")), "2");
    EXPECT_EQ(base::json::to_compact(member(counts, "creatures")), "1");
}

}  // namespace
}  // namespace mf::app
