#include "probe/space/space_helpers.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

using base::json::Value;

double space_number(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m && m->as_number() ? *m->as_number() : std::nan("");
}

TEST(SpaceHelpers, PanicMessageTakesTheThrownText) {
    EXPECT_EQ(panic_message(std::make_exception_ptr(std::runtime_error("chunk lost"))), "chunk lost");
    EXPECT_EQ(panic_message(std::make_exception_ptr(std::string("owned text"))), "owned text");
    EXPECT_EQ(panic_message(std::make_exception_ptr("literal text")), "literal text");
    EXPECT_EQ(panic_message(std::make_exception_ptr(7)), "panic");
    EXPECT_EQ(panic_message(nullptr), "panic");
}

TEST(SpaceHelpers, SampleSummaryQuantilesAndShare) {
    EXPECT_TRUE(sample_summary({}).is_null());
    const Value one = sample_summary({2.0f});
    EXPECT_EQ(space_number(one, "n"), 1.0);
    for (const char* key : {"median", "p90", "p99", "max"})
        EXPECT_EQ(space_number(one, key), 2.0) << key;
    EXPECT_EQ(space_number(one, "under_1_block"), 0.0);
    // Index 0.5 rounds away from zero to 1.
    const Value two = sample_summary({3.0f, 0.5f});
    EXPECT_EQ(space_number(two, "median"), 3.0);
    EXPECT_EQ(space_number(two, "p90"), 3.0);
    EXPECT_EQ(space_number(two, "max"), 3.0);
    EXPECT_EQ(space_number(two, "under_1_block"), 0.5);
    // Eleven samples 0..10: median index 5, p90 index 9, p99 index round(9.9) = 10.
    std::vector<float> ramp;
    for (int i = 10; i >= 0; --i)
        ramp.push_back(float(i));
    const Value r = sample_summary(ramp);
    EXPECT_EQ(space_number(r, "median"), 5.0);
    EXPECT_EQ(space_number(r, "p90"), 9.0);
    EXPECT_EQ(space_number(r, "p99"), 10.0);
    EXPECT_NEAR(space_number(r, "under_1_block"), 1.0 / 11.0, 1e-6);
    // NaN sorts last: the max is not finite and reads null, the median is untouched.
    const Value with_nan = sample_summary({1.0f, std::nanf(""), 2.0f});
    EXPECT_TRUE(with_nan.find("max")->is_null());
    EXPECT_EQ(space_number(with_nan, "median"), 2.0);
}

TEST(SpaceHelpers, CurvedRayMeetsTheGroundWhereTheSphereBends) {
    int samples = 0;
    const GroundSampler flat = [&](float, float) {
        ++samples;
        return 0.0f;
    };
    // Near the eye the ground is flat: 45° down from 10 m meets it 10 m ahead, √200 along the ray.
    const float d = std::sqrt(0.5f);
    const auto near = cast_curved_ray({0.0f, 10.0f, 0.0f}, {d, -d, 0.0f}, 1000.0f, flat);
    ASSERT_TRUE(near);
    EXPECT_NEAR(near->x, 10.0f, 0.01f);
    EXPECT_NEAR(near->z, 0.0f, 1e-4f);
    EXPECT_NEAR(near->distance, std::sqrt(200.0f), 0.02f);
    EXPECT_EQ(near->ground, 0.0f);
    // Still flat at 45 m of arc, even on a body of radius 200 whose sphere has dropped 5 m there.
    const auto small = cast_curved_ray({0.0f, 45.0f, 0.0f}, {d, -d, 0.0f}, 200.0f, flat);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->x, 45.0f, 0.02f);
    // Straight down is marched along a tiny horizontal heading instead of dividing by zero.
    const auto down = cast_curved_ray({5.0f, 20.0f, 7.0f}, {0.0f, -1.0f, 0.0f}, 1000.0f, flat);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->x, 5.0f, 0.05f);
    EXPECT_NEAR(down->z, 7.0f, 1e-4f);
    EXPECT_NEAR(down->distance, 20.0f, 0.02f);
    // 10 m over a body of radius 1000 the horizon dips 8°: a ray 5° down passes over the falling
    // ground, which it would meet 114 m ahead on a plane; one 10° down meets it farther than on a
    // plane (56.7 m) and short of the flat-free 160 m.
    EXPECT_FALSE(cast_curved_ray({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, flat));
    const float five = 5.0f * 3.14159265f / 180.0f, ten = 2.0f * five;
    EXPECT_FALSE(
        cast_curved_ray({0.0f, 10.0f, 0.0f}, {std::cos(five), -std::sin(five), 0.0f}, 1000.0f, flat));
    const auto bent =
        cast_curved_ray({0.0f, 10.0f, 0.0f}, {std::cos(ten), -std::sin(ten), 0.0f}, 1000.0f, flat);
    ASSERT_TRUE(bent);
    EXPECT_GT(bent->x, 10.0f / std::tan(ten) + 0.1f);
    EXPECT_LT(bent->x, 60.0f);
    // A ray that never reaches the shell at radius + 205 samples nothing.
    EXPECT_FALSE(cast_curved_ray({0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1000.0f, flat));
    samples = 0;
    EXPECT_FALSE(cast_curved_ray({0.0f, 300.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, flat));
    EXPECT_FALSE(cast_curved_ray({0.0f, 300.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1000.0f, flat));
    EXPECT_EQ(samples, 0);
    // Relief: a wall 30 m high from x = 20 on stops a level ray 10 m up at its face.
    const GroundSampler wall = [](float x, float) { return x >= 20.0f ? 30.0f : 0.0f; };
    const auto face = cast_curved_ray({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, wall);
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->x, 20.0f, 0.05f);
    EXPECT_EQ(face->ground, 30.0f);
}

// Where the ground follows the sphere (from 160 m of arc) the march finds where the straight ray
// meets the body: 30 degrees down from 100 m over a body of radius 1000 it meets the sphere
// 245.9 m along the ray, 214.5 m of arc away.
TEST(SpaceHelpers, CurvedRayMeetsTheSphereWhereTheStraightRayDoes) {
    const GroundSampler flat = [](float, float) { return 0.0f; };
    const double a = 30.0 * 3.14159265358979 / 180.0, R = 1000.0, h = 100.0;
    // |O + tD - C| = R with O = (0, h), C = (0, -R), D = (cos a, -sin a).
    const double b = (R + h) * std::sin(a);
    const double t = b - std::sqrt(b * b - ((R + h) * (R + h) - R * R));
    const double X = t * std::cos(a), Y = h - t * std::sin(a);
    const double arc = R * std::atan2(X, Y + R);
    ASSERT_GT(arc, 160.0);
    const auto hit = cast_curved_ray({0.0f, float(h), 0.0f}, {float(std::cos(a)), float(-std::sin(a)), 0.0f},
                                     float(R), flat);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->x, arc, 0.01);
    EXPECT_NEAR(hit->z, 0.0f, 1e-4f);
    EXPECT_NEAR(hit->distance, t, 0.01);
    EXPECT_EQ(hit->ground, 0.0f);
}

// The march starts at the eye and refines the step that crossed the ground by 14 halvings: a
// wall 5 cm ahead is met at its face, and a face inside a 1 m step is found to 1/16384 m beyond it.
TEST(SpaceHelpers, CurvedRayFindsAFaceWithinItsLastStep) {
    const auto wall_at = [](float face) {
        return GroundSampler([face](float x, float) { return x >= face ? 30.0f : 0.0f; });
    };
    const auto near = cast_curved_ray({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, wall_at(0.05f));
    ASSERT_TRUE(near);
    EXPECT_GE(near->x, 0.05f);
    EXPECT_LT(near->x, 0.05f + 1.0f / 16384.0f);
    // Level steps of 1 m from 10 m up reach 21 before the ground does; halving [20, 21] fourteen
    // times leaves the upper end within 2^-14 beyond the face (thirteen would leave 2^-13).
    const float face = 20.0f + 4914.5f / 16384.0f;
    const auto far = cast_curved_ray({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, wall_at(face));
    ASSERT_TRUE(far);
    EXPECT_GE(far->x, face);
    EXPECT_LE(far->x, face + 1.0f / 16384.0f);
    EXPECT_EQ(far->ground, 30.0f);
}

TEST(SpaceHelpers, MagentaMaskAndViewStatistics) {
    struct Case {
        std::array<uint8_t, 4> px;
        float mask;
    };
    for (const Case& c :
         {Case{{200, 100, 200, 255}, 255.0f}, Case{{200, 160, 200, 255}, 0.0f},
          Case{{141, 100, 141, 0}, 255.0f}, Case{{140, 100, 200, 0}, 0.0f}, Case{{200, 100, 140, 0}, 0.0f}})
        EXPECT_EQ(magenta_mask(c.px), std::vector<float>{c.mask}) << int(c.px[0]) << " " << int(c.px[2]);
    EXPECT_EQ(magenta_mask(std::vector<uint8_t>(7, 0)).size(), 1u);  // a partial pixel is ignored

    // Black, white, saturated (spread 50) and not (spread 40).
    const std::vector<uint8_t> img{11, 11, 13, 255, 236, 236, 236, 0, 200, 150, 160, 9, 200, 160, 170, 9};
    const Value s = view_statistics(img);
    EXPECT_EQ(space_number(s, "black"), 0.25);
    EXPECT_EQ(space_number(s, "white"), 0.25);
    EXPECT_EQ(space_number(s, "saturated"), 0.25);
    const double luma = (0.2126 * (11 + 236 + 200 + 200) + 0.7152 * (11 + 236 + 150 + 160) +
                         0.0722 * (13 + 236 + 160 + 170)) /
                        4.0;
    EXPECT_NEAR(space_number(s, "mean_luma"), std::round(luma * 10.0) / 10.0, 1e-9);
    const std::vector<uint8_t> not_black{12, 11, 13, 255, 11, 11, 14, 255, 235, 236, 236, 0};
    EXPECT_EQ(space_number(view_statistics(not_black), "black"), 0.0);
    EXPECT_EQ(space_number(view_statistics(not_black), "white"), 0.0);
    // Fewer than four bytes: no pixels, everything 0.
    const Value none = view_statistics(std::vector<uint8_t>{255, 255, 255});
    for (const char* key : {"mean_luma", "black", "white", "saturated"})
        EXPECT_EQ(space_number(none, key), 0.0) << key;
}

// Near-black is every channel at or under (11, 11, 13), near-white every channel at 236 or more,
// saturated a spread above 40: one pixel at a time, each edge from both sides.
TEST(SpaceHelpers, ViewStatisticsPixelClassesAtTheirEdges) {
    struct Case {
        std::array<uint8_t, 4> px;
        double black, white, saturated;
    };
    const Case cases[] = {
        {{11, 11, 13, 0}, 1, 0, 0},    {{12, 11, 13, 0}, 0, 0, 0},    {{11, 12, 13, 0}, 0, 0, 0},
        {{11, 11, 14, 0}, 0, 0, 0},    {{236, 236, 236, 0}, 0, 1, 0}, {{235, 236, 236, 0}, 0, 0, 0},
        {{236, 235, 236, 0}, 0, 0, 0}, {{236, 236, 235, 0}, 0, 0, 0}, {{100, 141, 120, 0}, 0, 0, 1},
        {{100, 140, 120, 0}, 0, 0, 0}, {{141, 120, 100, 0}, 0, 0, 1}, {{120, 100, 141, 0}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const Value s = view_statistics(c.px);
        const std::string at =
            std::to_string(c.px[0]) + "," + std::to_string(c.px[1]) + "," + std::to_string(c.px[2]);
        EXPECT_EQ(space_number(s, "black"), c.black) << at;
        EXPECT_EQ(space_number(s, "white"), c.white) << at;
        EXPECT_EQ(space_number(s, "saturated"), c.saturated) << at;
    }
}

Value space_report_of(std::string_view text) {
    auto v = base::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Value();
}

TEST(SpaceHelpers, LuneChecksInOrder) {
    struct Case {
        std::string_view report;
        std::string_view message;  // empty: passes
    };
    const Case cases[] = {
        {R"({"panics": [], "audit": {"creatures": 0, "water_blocks_64m": 0}, "trips": []})", ""},
        {R"({"panics": ["takeoff: step at [1, 2, 3]: boom"], "audit": {"creatures": 0, "water_blocks_64m": 0}})",
         R"(panics: ["takeoff: step at [1, 2, 3]: boom"])"},
        {R"({"audit": {"creatures": 0, "water_blocks_64m": 0}})", "panics: null"},
        {R"({"panics": [], "audit": {"creatures": 3, "water_blocks_64m": 0}})",
         "Tovaland creatures on the Moon: 3"},
        {R"({"panics": [], "audit": {"creatures": 0.0, "water_blocks_64m": 0}})",
         "Tovaland creatures on the Moon: 0.0"},
        {R"({"panics": [], "audit": {"water_blocks_64m": 0}})", "Tovaland creatures on the Moon: null"},
        {R"({"panics": [], "audit": {"creatures": 18446744073709551615, "water_blocks_64m": 0}})",
         "Tovaland creatures on the Moon: 18446744073709551615"},
        {R"({"panics": [], "audit": {"creatures": 0, "water_blocks_64m": 12}})", "water on the Moon"},
        {R"({"panics": [], "audit": {"creatures": 0}})", "water on the Moon"},
        // Seamless but not ready, away from home: waited. Home, ready, or not seamless: fine.
        {R"({"panics": [], "audit": {"creatures": 0, "water_blocks_64m": 0},
             "trips": [{"seamless": true, "ready": false, "to": "moon"}]})",
         R"(trips in space that had to wait: [{"ready":false,"seamless":true,"to":"moon"}])"},
        {R"({"panics": [], "audit": {"creatures": 0, "water_blocks_64m": 0},
             "trips": [{"seamless": true, "ready": false, "to": "surface"}, {"seamless": true, "ready": true,
             "to": "moon"}, {"seamless": false, "ready": false, "to": "moon"}, {"ready": false, "to": "moon"}, 4]})",
         ""},
        {R"({"panics": [], "audit": {"creatures": 0, "water_blocks_64m": 0}, "trips": {"seamless": true}})",
         ""},
    };
    for (const Case& c : cases) {
        const Result<void> r = lune_checks(space_report_of(c.report));
        if (c.message.empty())
            EXPECT_TRUE(r) << c.report << " → " << r.error().message();
        else {
            EXPECT_FALSE(r) << c.report;
            if (!r) EXPECT_EQ(r.error().message(), c.message);
        }
    }
}

TEST(SpaceHelpers, ArrivalTargetFromPlaceAndPosition) {
    struct Case {
        uint8_t place;
        std::array<float, 3> p;
        bool moon_shown;
        uint8_t body;
        std::optional<uint8_t> target;
    };
    const float inside = 1130.7662f - 0.01f;
    const Case cases[] = {
        {8, {2600.0f + 1130.7662f + 0.01f, 6000.0f, -3400.0f}, false, 1, std::nullopt},
        {8, {2600.0f + inside, 6000.0f, -3400.0f}, false, 1, uint8_t{10}},
        {8, {-9000.0f, 23000.0f - 1532.0f, 7000.0f}, false, 1, std::nullopt},  // on the sphere: not inside
        {8, {-9000.0f, 23000.0f - 1531.0f, 7000.0f}, false, 1, uint8_t{0}},
        {8, {4000.0f, 28000.0f, 15000.0f}, false, 1, uint8_t{1}},
        {8, {-14000.0f, 30000.0f, -9000.0f + 1412.0f}, false, 1, uint8_t{2}},
        {8, {9000.0f, 21000.0f, -15000.0f}, false, 1, uint8_t{3}},
        {8, {13000.0f, 12000.0f + 1140.0f, 6000.0f}, false, 1, uint8_t{4}},
        {8, {0.0f, 80.0f, 0.0f}, false, 1, std::nullopt},
        {10, {0.0f, 261.0f, 0.0f}, true, 1, uint8_t{8}},
        {10, {0.0f, 260.0f, 0.0f}, true, 1, std::nullopt},
        {10, {0.0f, 900.0f, 0.0f}, false, 1, std::nullopt},
        {3, {0.0f, 261.0f, 0.0f}, false, 5, uint8_t{8}},
        {3, {0.0f, 261.0f, 0.0f}, false, 1, std::nullopt},  // not drawn as a planet
        {5, {0.0f, -33.0f, 0.0f}, false, 7, uint8_t{8}},
        {3, {0.0f, -33.0f, 0.0f}, false, 3, std::nullopt},
        {9, {0.0f, 5000.0f, 0.0f}, false, 1, std::nullopt},
        {0, {0.0f, 261.0f, 0.0f}, false, 2, uint8_t{8}},  // body indices 2 to 9 are planets
        {7, {0.0f, 261.0f, 0.0f}, false, 9, uint8_t{8}},
        {7, {0.0f, 261.0f, 0.0f}, false, 10, std::nullopt},
        {3, {0.0f, 260.0f, 0.0f}, false, 5, std::nullopt},
        {5, {0.0f, -32.0f, 0.0f}, false, 7, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrival_target(c.place, c.p, c.moon_shown, c.body), c.target)
            << int(c.place) << " at " << c.p[0] << "," << c.p[1] << "," << c.p[2] << " body " << int(c.body);
}

TEST(SpaceHelpers, LuneSeedAndTheMoonSeedRule) {
    EXPECT_EQ(lune_seed_setting("+42"), 42u);
    EXPECT_EQ(lune_seed_setting("42"), 42u);
    EXPECT_EQ(lune_seed_setting("18446744073709551615"), 18446744073709551615ull);
    for (const std::optional<std::string_view> bad :
         {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
          std::optional<std::string_view>{"+"}, std::optional<std::string_view>{"-42"},
          std::optional<std::string_view>{"18446744073709551616"}, std::optional<std::string_view>{"42x"},
          std::optional<std::string_view>{" 42"}})
        EXPECT_EQ(lune_seed_setting(bad), kLuneDefaultSeed) << (bad ? *bad : "(absent)");
    // The scenes' Moon seed is the registry's: rotl 41 with the "MOONluna" key.
    const uint64_t s = kLuneDefaultSeed;
    EXPECT_EQ(world::moon_seed(s), std::rotl(s, 41) ^ 0x4D4F4F4E6C756E61ull);
}

TEST(SpaceHelpers, ThreadStatLines) {
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 250 130 0 0 20 0";
    const auto world3 = thread_stat_entry("4242 (morrowfen-world-3)" + tail);
    ASSERT_TRUE(world3);
    EXPECT_EQ(world3->first, "morrowfen-world");
    EXPECT_DOUBLE_EQ(world3->second, 3.8);
    // The last ")" ends the name, so a name holding one still splits right.
    const auto odd = thread_stat_entry("7 (a) b-2)" + tail);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->first, "a) b");
    EXPECT_DOUBLE_EQ(odd->second, 3.8);
    EXPECT_EQ(thread_stat_entry("9 (legion-archive)" + tail)->first, "legion-archive");
    EXPECT_EQ(thread_stat_entry("9 (12-3)" + tail)->first, "");
    // Exactly 12 fields after the name: utime only; fewer: nothing; an unreadable field counts 0.
    EXPECT_DOUBLE_EQ(thread_stat_entry("1 (w) S 1 2 3 4 5 6 7 8 9 10 250")->second, 2.5);
    EXPECT_DOUBLE_EQ(thread_stat_entry("1 (w) S 1 2 3 4 5 6 7 8 9 10")->second, 0.0);
    EXPECT_DOUBLE_EQ(thread_stat_entry("1 (w) S 1 2 3 4 5 6 7 8 9 10 x 130")->second, 1.3);
    EXPECT_FALSE(thread_stat_entry("1 w S 1 2"));
    EXPECT_FALSE(thread_stat_entry("1 )w( S 1 2"));
}

TEST(SpaceHelpers, ThreadCpuGroupsNumberedWorkers) {
    std::atomic<bool> stop{false};
    std::atomic<int> named{0};
    std::vector<std::thread> workers;
    // The OS keeps 15 bytes of a name ("morrowfen-world-3" already reads "morrowfen-world"), so
    // the live sample is tried with short numbered names.
    for (const char* name : {"mf-pregen-3", "mf-pregen-4"})
        workers.emplace_back([&, name] {
            pthread_setname_np(pthread_self(), name);
            ++named;
            volatile double x = 0.0;
            while (!stop)
                x = x + 1.0;
        });
    while (named < 2)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sample = thread_cpu_seconds();
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(sample.count("mf-pregen-3"), 0u);
    ASSERT_EQ(sample.count("mf-pregen"), 1u);
    EXPECT_GT(sample.at("mf-pregen"), 0.0);
}

}  // namespace
}  // namespace mf::probe
