// The rain scene's shots: the weather each view is drawn under, the world points of a depth
// plane, the pixel classes, the changed share and the checks of the render values.
#include "probe/weather/rain_shots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <string>

namespace mf::probe {
namespace {

using base::json::Value;

float word_at(const std::vector<std::byte>& b, size_t at) {
    float v = 0.0f;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Rain and snow stay only when kept; wetness and puddles are set; the camera's motion and rain
// (bytes 64-79) are cleared; the wind and the map are copied.
TEST(RainShots, ViewWeatherSetsTheGroundAndClearsTheCamera) {
    std::vector<uint8_t> bytes(65648, 0);
    const float head[24] = {0.8f, 0.3f, 0.2f, 0.1f, 5.0f, 6.0f, 7.0f, 8.0f, 0,      0,      0,      0,
                            0,    0,    0,    0,    1.0f, 2.0f, 3.0f, 0.9f, -64.0f, 128.0f, -64.0f, 0};
    std::memcpy(bytes.data(), head, sizeof head);
    bytes[200] = 77;
    struct Case {
        bool keep;
        float wet, puddles, rain, snow;
    } cases[] = {
        {false, 0.0f, 0.0f, 0.0f, 0.0f}, {true, 1.0f, 0.75f, 0.8f, 0.3f}, {false, 1.0f, 0.9f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const auto out = rain_view_weather(bytes, c.keep, c.wet, c.puddles);
        ASSERT_EQ(out.size(), bytes.size());
        EXPECT_EQ(word_at(out, 0), c.rain);
        EXPECT_EQ(word_at(out, 4), c.snow);
        EXPECT_EQ(word_at(out, 8), c.wet);
        EXPECT_EQ(word_at(out, 12), c.puddles);
        EXPECT_EQ(word_at(out, 16), 5.0f);
        for (size_t at = 64; at < 80; at += 4)
            EXPECT_EQ(word_at(out, at), 0.0f) << at;
        EXPECT_EQ(word_at(out, 84), 128.0f);
        EXPECT_EQ(out[200], std::byte{77});
    }
}

// A point drawn by the camera comes back from its depth where it stood; depth 0 (and NaN) is sky.
TEST(RainShots, DepthUnprojectsToTheWorldPointsDrawn) {
    const uint32_t w = 64, h = 40;
    const glm::vec3 eye{3.0f, 10.0f, -2.0f};
    glm::mat4 proj = glm::perspective(1.0f, float(w) / float(h), 0.1f, 100.0f);
    const glm::mat4 vp = proj * glm::lookAt(eye, eye + glm::vec3(1.0f, -0.5f, 0.3f), {0.0f, 1.0f, 0.0f});
    const glm::vec3 points[] = {{8.0f, 7.0f, -0.5f}, {12.0f, 5.5f, 1.0f}, {6.0f, 9.5f, -1.2f}};
    std::vector<float> depth(size_t(w) * h, 0.0f);
    std::vector<size_t> at;
    for (const glm::vec3& p : points) {
        const glm::vec4 c = vp * glm::vec4(p, 1.0f);
        const glm::vec3 ndc = glm::vec3(c) / c.w;
        const size_t col = size_t((ndc.x + 1.0f) * 0.5f * float(w)),
                     row = size_t((ndc.y + 1.0f) * 0.5f * float(h));
        at.push_back(row * w + col);
        depth[at.back()] = ndc.z;
    }
    depth[0] = std::nanf("");
    const auto out = unproject_depth(w, h, glm::inverse(vp), depth);
    ASSERT_EQ(out.size(), depth.size());
    size_t hits = 0;
    for (const ViewPoint& p : out)
        hits += p.hit ? 1 : 0;
    EXPECT_EQ(hits, 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Pixel centres: within a pixel's footprint of the point.
        const ViewPoint& p = out[at[i]];
        ASSERT_TRUE(p.hit);
        EXPECT_NEAR(p.x, points[i].x, 0.3f);
        EXPECT_NEAR(p.y, points[i].y, 0.3f);
        EXPECT_NEAR(p.z, points[i].z, 0.3f);
    }
}

// The classes at their edges: the yard outside the roof's 4.6, the floor inside 2.4, the pit
// floor one below and within its square; a miss is in no class.
TEST(RainShots, PixelClassesAtTheirEdges) {
    RainFixture f;
    f.hx = 100;
    f.hz = -20;
    f.floor = 12;
    f.cx = 100.5f;
    f.cz = -19.5f;
    struct Case {
        ViewPoint p;
        bool yard, floor, pit;
    } cases[] = {
        {{true, 105.2f, 12.0f, -19.5f}, true, false, false},
        {{true, 105.0f, 12.0f, -19.5f}, false, false, false},
        {{true, 100.5f, 12.05f, -14.8f}, true, false, false},
        {{true, 100.5f, 12.07f, -14.8f}, false, false, false},
        {{true, 102.8f, 12.0f, -17.2f}, false, true, false},
        {{true, 102.95f, 12.0f, -19.0f}, false, false, false},
        {{false, 102.0f, 12.0f, -19.0f}, false, false, false},
        {{true, 106.0f, 11.0f, -15.0f}, false, false, true},
        {{true, 106.0f, 11.0f, -14.0f}, false, false, false},
        {{true, 105.05f, 11.0f, -15.0f}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + " " + std::to_string(c.p.y) + " " + std::to_string(c.p.z));
        EXPECT_EQ(is_yard_ground(f, c.p), c.yard);
        EXPECT_EQ(is_inside_floor(f, c.p), c.floor);
        EXPECT_EQ(is_pit_floor(f, c.p), c.pit);
    }
}

// Only selected points count; a change of exactly 2.5 is not one; nothing selected is NaN.
TEST(RainShots, ChangedShareOfTheSelectedPoints) {
    auto grey = [](std::initializer_list<uint8_t> v) {
        std::vector<uint8_t> out;
        for (uint8_t g : v)
            out.insert(out.end(), {g, g, g, 255});
        return out;
    };
    const auto a = grey({10, 10, 10, 10, 10});
    const auto b = grey({13, 10, 250, 12, 10});
    std::vector<ViewPoint> points(5, ViewPoint{true});
    points[2].hit = false;
    const auto hits = [](const ViewPoint& p) { return p.hit; };
    EXPECT_DOUBLE_EQ(share_of_changed_points(a, b, points, hits), 0.25);
    EXPECT_TRUE(std::isnan(share_of_changed_points(a, b, points, [](const ViewPoint&) { return false; })));
    const auto c = grey({12, 10, 10, 10, 10});
    const std::vector<uint8_t> half{10, 10, 10, 255};
    EXPECT_DOUBLE_EQ(share_of_changed_points(half, grey({13}), points, hits), 1.0);
    EXPECT_DOUBLE_EQ(share_of_changed_points(a, c, points, hits), 0.0);
}

Value::Object passing_render() {
    Value::Object r;
    r.emplace("floor_pixels", Value(uint64_t(51)));
    r.emplace("yard_pixels", Value(uint64_t(51)));
    r.emplace("pit_pixels", Value(uint64_t(21)));
    r.emplace("yard_luma_dry", Value(100.0));
    r.emplace("yard_luma_wet", Value(94.9));
    r.emplace("floor_change", Value(1.029));
    r.emplace("rain_streak_pixels_yard_view", Value(0.0021));
    r.emplace("rain_pixels_on_inside_floor", Value(0.0099));
    r.emplace("pit_pixels_changed_by_puddle", Value(0.31));
    return r;
}

// Each check of the shots fails on its own edge with its message and the compact summary; a
// summary without render values misses its targets.
TEST(RainShots, ChecksOfTheShots) {
    Value::Object ok;
    ok.emplace("render", Value(passing_render()));
    EXPECT_EQ(rain_render_failure(ok), std::nullopt);
    struct Case {
        std::string_view key;
        Value value;
        std::string_view message;
    } cases[] = {
        {"floor_pixels", Value(uint64_t(50)), "the probe views miss their targets: "},
        {"pit_pixels", Value(uint64_t(20)), "the probe views miss their targets: "},
        {"yard_pixels", Value(nullptr), "the probe views miss their targets: "},
        {"yard_luma_wet", Value(95.0), "wet ground is not darker: "},
        {"yard_luma_dry", Value(nullptr), "wet ground is not darker: "},
        {"floor_change", Value(1.03), "the floor inside changes in the rain: "},
        {"floor_change", Value(0.96), "the floor inside changes in the rain: "},
        {"rain_streak_pixels_yard_view", Value(0.002), "no rain streaks seen from the yard: "},
        {"rain_pixels_on_inside_floor", Value(0.01), "rain streaks inside the house: "},
        {"pit_pixels_changed_by_puddle", Value(0.3), "the puddle does not change the pit: "},
        {"pit_pixels_changed_by_puddle", Value(nullptr), "the puddle does not change the pit: "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key));
        Value::Object s;
        Value::Object r = passing_render();
        r.at(std::string(k.key)) = k.value;
        s.emplace("render", Value(std::move(r)));
        const auto failed = rain_render_failure(s);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(*failed, std::string(k.message) + base::json::to_compact(Value(s)));
    }
    EXPECT_EQ(rain_render_failure({}), "the probe views miss their targets: {}");
}

}  // namespace
}  // namespace mf::probe
