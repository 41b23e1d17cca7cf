#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "probe/showcase/showcase.h"
#include "probe/space/space_helpers.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(RoundTripHelpers, SettingsReadTheirNumbersOrFallBack) {
    struct Case {
        std::optional<std::string_view> text;
        uint64_t seed;
        int32_t radius;
        uint32_t window;
    };
    const Case cases[] = {
        {std::nullopt, 99, 12, 240},
        {"7", 7, 7, 7},
        {"+7", 7, 7, 7},
        {"-3", 99, -3, 240},
        {"abc", 99, 12, 240},
        {"", 99, 12, 240},
        {"+", 99, 12, 240},
        {"++5", 99, 12, 240},
        {"5x", 99, 12, 240},
        {"2147483648", 2147483648ull, 12, 2147483648u},
        {"-2147483648", 99, INT32_MIN, 240},
        {"4294967296", 4294967296ull, 12, 240},
        {"18446744073709551616", 99, 12, 240},
    };
    for (const Case& c : cases) {
        const std::string shown(c.text.value_or("(absent)"));
        EXPECT_EQ(unsigned_setting(c.text, 99), c.seed) << shown;
        EXPECT_EQ(signed_setting(c.text, 12), c.radius) << shown;
        EXPECT_EQ(count_setting(c.text, 240), c.window) << shown;
    }
}

TEST(RoundTripHelpers, BodyListKeepsEveryPieceThatNamesAPlanet) {
    using List = std::vector<uint8_t>;
    EXPECT_EQ(body_list_setting(std::nullopt), (List{3, 0, 1, 2, 4}));
    EXPECT_EQ(body_list_setting(""), List{});
    // The piece with a leading space names no planet.
    EXPECT_EQ(body_list_setting("verdance, glacia"), List{0});
    EXPECT_EQ(body_list_setting("BELT"), List{5});
    EXPECT_EQ(body_list_setting("mycora,mycora"), (List{1, 1}));
    EXPECT_EQ(body_list_setting("dunmar,,nowhere,cindra"), (List{3, 4}));
}

TEST(RoundTripHelpers, HomeSeedInvertsTheMoonSeed) {
    for (uint64_t h :
         {0ull, 1ull, 12345ull, 0x2AE753B8EDC91DBDull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull}) {
        const uint64_t m = world::moon_seed(h);
        EXPECT_EQ(world::moon_seed(home_seed_of_moon(m)), m) << h;
    }
}

TEST(RoundTripHelpers, WorkerCount) {
    EXPECT_EQ(round_trip_workers(0, 16), 1u);
    EXPECT_EQ(round_trip_workers(3, 16), 3u);
    EXPECT_EQ(round_trip_workers(40, 16), 6u);
    EXPECT_EQ(round_trip_workers(std::nullopt, 0), 2u);
    EXPECT_EQ(round_trip_workers(std::nullopt, 5), 2u);
    EXPECT_EQ(round_trip_workers(std::nullopt, 6), 2u);
    EXPECT_EQ(round_trip_workers(std::nullopt, 9), 5u);
    EXPECT_EQ(round_trip_workers(std::nullopt, 64), 6u);
}

TEST(RoundTripHelpers, MoonGlobePointWrapsTheMapOntoTheSphere) {
    const glm::vec3 top = moon_globe_point({0.0f, 600.0f, 0.0f});
    EXPECT_NEAR(top.x, 2600.0f, 1e-3f);
    EXPECT_NEAR(top.y, 6000.0f + 1000.76624f + 600.0f, 1e-2f);
    // A quarter turn of arc along +x ends on the equator.
    const float quarter = 1000.76624f * 1.5707964f;
    const glm::vec3 side = moon_globe_point({quarter, 100.0f, 0.0f});
    EXPECT_NEAR(side.x, 2600.0f + 1100.76624f, 1e-2f);
    EXPECT_NEAR(side.y, 6000.0f, 1e-2f);
    // Past half a turn the arc stops at the bottom.
    const glm::vec3 bottom = moon_globe_point({0.0f, 0.0f, 9000.0f});
    EXPECT_NEAR(bottom.y, 6000.0f - 1000.76624f, 1e-2f);
}

TEST(RoundTripHelpers, PlanetApproachFromTheSideOrStraightAbove) {
    const glm::vec3 c(0.0f, 1000.0f, 0.0f);
    // Straight above the centre: approached along (0.45, 0.9, 0) normalised.
    const PlanetApproach above = planet_approach(c, 400.0f, {0.0f, 5000.0f, 0.0f});
    const glm::vec3 n = glm::vec3(0.45f, 0.9f, 0.0f) / std::sqrt(0.45f * 0.45f + 0.81f);
    EXPECT_NEAR(above.a.x, n.x * 1000.0f, 1e-2f);
    EXPECT_NEAR(above.a.y, 1000.0f + n.y * 1000.0f, 1e-2f);
    EXPECT_NEAR(above.d.x, -n.x, 1e-5f);
    EXPECT_NEAR(above.w0.y, 36000.0f, 0.0f);
    EXPECT_NEAR(above.w1.x, above.a.x, 1e-5f);
    // From the −z side: A lies on that side.
    const PlanetApproach side = planet_approach(c, 400.0f, {0.0f, 0.0f, -3000.0f});
    EXPECT_LT(side.a.z, 0.0f);
    EXPECT_NEAR(side.a.x, 0.0f, 1e-3f);
    EXPECT_EQ(side.w0.x, 0.0f);
    EXPECT_EQ(side.w0.z, -3000.0f);
}

TEST(RoundTripHelpers, VelocityRuleAndSteps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(capped_velocity({nan, 1.0f, 1.0f}), glm::vec3(0.0f));
    EXPECT_EQ(capped_velocity({std::numeric_limits<float>::infinity(), 0.0f, 0.0f}), glm::vec3(0.0f));
    EXPECT_EQ(capped_velocity({150.0f, 0.0f, 0.0f}), glm::vec3(150.0f, 0.0f, 0.0f));
    EXPECT_EQ(capped_velocity({200.0f, 0.0f, 0.0f}), glm::vec3(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(capped_velocity({0.0f, 0.0f, -250.0f}), glm::vec3(0.0f, 0.0f, -200.0f));
    const glm::vec3 fast = capped_velocity({0.0f, 600.0f, 800.0f});
    EXPECT_NEAR(fast.y, 120.0f, 1e-3f);
    EXPECT_NEAR(fast.z, 160.0f, 1e-3f);
    EXPECT_EQ(toward_point({0.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 40.0f}, 60.0f), glm::vec3(30.0f, 0.0f, 40.0f));
    const glm::vec3 step = toward_point({0.0f, 0.0f, 0.0f}, {300.0f, 0.0f, 400.0f}, 60.0f);
    EXPECT_NEAR(step.x, 36.0f, 1e-3f);
    EXPECT_NEAR(step.z, 48.0f, 1e-3f);
    EXPECT_FALSE(unit_toward({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(unit_toward({nan, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(*unit_toward({0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}), glm::vec3(0.0f, -1.0f, 0.0f));
}

TEST(RoundTripHelpers, StageLogLines) {
    EXPECT_EQ(stage_done_line("climb", 0, false, 0.0f, {1.4f, 1700.6f, -3.5f}),
              "[espace3] climb done: 0 ticks, 0.0 s, at [1, 1701, -4]");
    EXPECT_EQ(stage_done_line("hover", 36000, true, 191.26f, {0.0f, 0.0f, 0.0f}),
              "[espace3] hover done: 36000 ticks (LIMIT), 191.3 s, at [0, 0, 0]");
    EXPECT_EQ(stage_progress_line("dive_planet", 600, 12.4f, {10.0f, 20.0f, 30.0f}, 2),
              "[espace3] dive_planet: 600 ticks, 12 s, at [10, 20, 30], Planet(Glacia), standby None");
    EXPECT_EQ(place_debug_name(8), "Overworld");
    EXPECT_EQ(place_debug_name(9), "Hell");
    EXPECT_EQ(place_debug_name(10), "Moon");
}

TEST(RoundTripHelpers, BusyCoresLeaveOutIdleAndVanishedThreads) {
    const std::map<std::string, double> before{{"main", 1.0}, {"idle", 2.0}, {"gone", 5.0}};
    const std::map<std::string, double> after{{"main", 2.0}, {"idle", 2.005}, {"new-group", 0.5}};
    const Value cores = busy_cores_by_thread(before, after, 2.0);
    EXPECT_EQ(base::json::to_compact(cores), "{\"main\":0.5,\"new-group\":0.25}");
    // A zero wall time counts as a millisecond; two decimals, halves away from zero.
    EXPECT_EQ(base::json::to_compact(busy_cores_by_thread({}, {{"w", 0.01}}, 0.0)), "{\"w\":10.0}");
    EXPECT_EQ(base::json::to_compact(busy_cores_by_thread({}, {{"w", 0.0125}}, 1.0)), "{\"w\":0.01}");
}

TEST(RoundTripHelpers, TimingAndPassMedians) {
    const Value timing = timing_medians({{"b", {1.23456f}}, {"a", {}}});
    ASSERT_TRUE(timing.as_object());
    EXPECT_EQ(timing.as_object()->begin()->first, "a");
    EXPECT_EQ(*timing.find("a")->as_number(), 0.0);
    EXPECT_EQ(*timing.find("b")->as_number(), double(1.235f));
    const std::string names[] = {"shadow", "world", "sky", "post"};
    const Value passes = pass_medians(names, {{0.0004f, 0.0004f}, {2.0f, 1.0f, 3.0f}, {}, {0.0006f}});
    ASSERT_TRUE(passes.as_object());
    EXPECT_EQ(passes.as_object()->size(), 2u);
    EXPECT_EQ(*passes.find("world")->as_number(), 2.0);
    EXPECT_EQ(*passes.find("post")->as_number(), double(0.001f));
}

}  // namespace
}  // namespace mf::probe
