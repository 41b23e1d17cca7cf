#include "probe/water/waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gpu/frame/frame.h"
#include "world/gen/waters/waves.h"

namespace mf::probe {
namespace {

using base::json::Value;

double member_number(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m && m->as_number() ? *m->as_number() : std::numeric_limits<double>::quiet_NaN();
}

// The code colour a target stores for height h: rounded, or cut down as some devices convert.
std::array<uint8_t, 2> code_of(float h, bool rounded) {
    const float v = (h + 2.0f) / 4.0f;
    const float g = 32.0f * v - std::floor(32.0f * v);
    const auto store = [rounded](float x) {
        return uint8_t(rounded ? std::round(255.0f * x) : std::floor(255.0f * x));
    };
    return {store(v), store(g)};
}

TEST(WavesProbe, CodeColoursReadBackAsTheirHeights) {
    for (const float h : {-2.0f, -1.37f, -0.0001f, 0.0f, 0.01f, 0.0625f, 0.5f, 1.2499f, 1.999f})
        for (const bool rounded : {true, false}) {
            const auto [r, g] = code_of(h, rounded);
            EXPECT_NEAR(decode_wave_height(r, g), h, 0.0006f) << h << (rounded ? " rounded" : " cut");
        }
    // The green byte carries across the red step: v just under a 32nd reads as the 32nd.
    EXPECT_NEAR(decode_wave_height(8, 255), -1.875f, 0.0006f);
}

TEST(WavesProbe, SeaStatesSetTheWindAndTheOpenSeaHeight) {
    EXPECT_FLOAT_EQ(sea_state_strength(kSeaStates[0].weather), 4.5f);
    EXPECT_FLOAT_EQ(sea_state_strength(kSeaStates[1].weather), 18.5f);
    // Levels are clamped and fog does not count.
    EXPECT_FLOAT_EQ(sea_state_strength({2.0f, -1.0f, 1.0f, 0.5f}), 3.5f + 4.0f + 4.0f);
    const auto& rows = world::wave_spectrum().rows;
    struct Case {
        float strength;
        size_t row;
        float f;
    };
    for (const Case c :
         {Case{4.5f, 1, 0.8f}, Case{18.5f, 7, 0.4f}, Case{0.0f, 0, 0.0f}, Case{-3.0f, 0, 0.0f}}) {
        const float t0 = rows[c.row].significant_height, t1 = rows[c.row + 1].significant_height;
        EXPECT_NEAR(open_sea_wave_height(c.strength), t0 + c.f * (t1 - t0), 1e-5f) << c.strength;
    }
    EXPECT_NEAR(open_sea_wave_height(40.0f), rows[8].significant_height, 1e-3f);
    EXPECT_GT(open_sea_wave_height(18.5f), open_sea_wave_height(4.5f));
}

// The 32 candidates in order: direction i = 0..15, radius 10 then 22.
TEST(WavesProbe, TheSeaPointIsTheMostOpenWaterAroundTheSpot) {
    const std::array<float, 3> spot{100.0f, -3.0f, 50.0f};
    const auto index_of = [&](const SeaPoint& p) {
        const float dx = p.at[0] - spot[0], dz = p.at[2] - spot[2];
        const float r = std::sqrt(dx * dx + dz * dz);
        float a = std::atan2(dz, dx);
        if (a < -1e-4f) a += 6.2831853f;
        return 2 * int(std::round(a / (6.2831853f / 16.0f))) + (r > 16.0f ? 1 : 0);
    };
    // No water: the spot itself.
    const SeaPoint dry = choose_sea_point(
        spot, [](float, float) { return false; }, [](float, float) { return 0.5f; });
    EXPECT_EQ(dry.at, spot);
    // Equal scores: the last candidate (direction 15, radius 22).
    const SeaPoint flat = choose_sea_point(
        spot, [](float, float) { return true; }, [](float, float) { return 0.5f; });
    EXPECT_EQ(index_of(flat), 31);
    EXPECT_FLOAT_EQ(flat.at[1], spot[1]);
    // A higher score earlier is kept against lower later ones; only water counts.
    const auto east_best = [&](float x, float z) {
        return x > spot[0] + 15.0f && std::abs(z - spot[2]) < 1.0f ? 0.9f : 0.2f;
    };
    EXPECT_EQ(index_of(choose_sea_point(
                  spot, [](float, float) { return true; }, east_best)),
              1);
    const auto north_water = [&](float x, float z) { return z > spot[2] + 5.0f && x < spot[0] + 1.0f; };
    const SeaPoint north = choose_sea_point(spot, north_water, east_best);
    EXPECT_TRUE(north_water(north.at[0], north.at[2]));
    EXPECT_EQ(index_of(north), 15);  // the last water candidate (direction 7, radius 22)
    // The pick itself.
    const SeaPoint a{{1.0f, 0.0f, 0.0f}, 0.5f}, b{{2.0f, 0.0f, 0.0f}, 0.5f}, c{{3.0f, 0.0f, 0.0f}, 0.25f};
    EXPECT_EQ(pick_open_sea_point(std::nullopt, a, false), std::nullopt);
    EXPECT_EQ(pick_open_sea_point(a, b, true)->at, b.at);
    EXPECT_EQ(pick_open_sea_point(a, c, true)->at, a.at);
    EXPECT_EQ(pick_open_sea_point(a, b, false)->at, a.at);
}

TEST(WavesProbe, AgreementFiguresAndTheVerdict) {
    // No pixel: the errors read 9 m, the range is empty.
    const Value none = wave_agreement({});
    EXPECT_EQ(member_number(none, "pixels"), 0.0);
    EXPECT_EQ(member_number(none, "p99_error_m"), 9.0);
    EXPECT_EQ(member_number(none, "max_error_m"), 9.0);
    EXPECT_EQ(member_number(none, "mean_error_m"), 0.0);
    EXPECT_EQ(member_number(none, "drawn_height_sd_m"), 0.0);
    const auto* range = none.find("drawn_height_range_m")->as_array();
    ASSERT_EQ(range->size(), 2u);
    EXPECT_EQ(*(*range)[0].as_number(), double(std::numeric_limits<float>::max()));
    EXPECT_EQ(*(*range)[1].as_number(), -double(std::numeric_limits<float>::max()));
    WaveSamples s;
    for (int i = 0; i < 200; ++i) {
        s.errors.push_back(float(199 - i) * 0.0001f);  // 0 .. 0.0199, unsorted
        s.heights.push_back(i % 2 ? 0.5f : -0.5f);
    }
    const Value a = wave_agreement(s);
    EXPECT_EQ(member_number(a, "pixels"), 200.0);
    EXPECT_NEAR(member_number(a, "p99_error_m"), 0.0198, 1e-6);  // index 198 of the sorted errors
    EXPECT_NEAR(member_number(a, "max_error_m"), 0.0199, 1e-6);
    EXPECT_NEAR(member_number(a, "mean_error_m"), 0.00995, 1e-6);
    EXPECT_NEAR(member_number(a, "drawn_height_sd_m"), 0.5, 1e-6);
    EXPECT_EQ(base::json::to_compact(*a.find("drawn_height_range_m")), "[-0.5,0.5]");

    const Value views(Value::Object{{"fair", Value(1.0)}});
    // 0.03 is the float 0.029999999…: it fails, the float below it passes.
    EXPECT_FALSE(wave_disagreement(std::nextafter(0.03f, 0.0f), views));
    EXPECT_FALSE(wave_disagreement(0.0f, views));
    const auto message = wave_disagreement(0.03f, views);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("GPU and CPU wave heights disagree (p99 0.03 m): {\"fair\":", 0), 0u)
        << *message;
    EXPECT_TRUE(wave_disagreement(9.0f, views));
}

// A 16 × 16 frame looking down on the sea from 7 m above it: every second pixel both ways is a
// sample, turned into the point its ray meets at the drawn height.
class WavePixels : public ::testing::Test {
protected:
    static constexpr uint32_t kN = 16;
    std::array<float, 3> eye{0.3f, 10.0f, 0.2f};
    std::array<float, 3> target{0.3f, 3.0f, 0.0f};
    std::vector<uint8_t> colour = std::vector<uint8_t>(kN * kN * 4, 0);

    void fill(float h, uint8_t blue, uint8_t alpha) {
        const float v = (h + 2.0f) / 4.0f;
        const float g = 32.0f * v - std::floor(32.0f * v);
        for (size_t i = 0; i < colour.size(); i += 4) {
            colour[i] = uint8_t(std::round(255.0f * v));
            colour[i + 1] = uint8_t(std::round(255.0f * g));
            colour[i + 2] = blue;
            colour[i + 3] = alpha;
        }
    }
    WaveSamples sample(std::optional<float> surface, std::vector<std::array<float, 2>>* seen = nullptr) {
        const glm::mat4 vp = gpu::camera_matrices(gpu::camera_projection(1.1170107f, kN, kN),
                                                  gpu::camera_view({eye[0], eye[1], eye[2]},
                                                                   {target[0], target[1], target[2]}),
                                                  glm::mat4(1.0f))
                                 .view_projection;
        return sample_wave_pixels(
            colour, kN, kN, vp, eye, [&](float, float) { return surface; },
            [&](float x, float z) {
                if (seen) seen->push_back({x, z});
                return 0.25f;
            });
    }
};

TEST_F(WavePixels, CodedSeaPixelsBecomeSurfacePoints) {
    fill(0.5f, 255, 0);
    std::vector<std::array<float, 2>> seen;
    const WaveSamples s = sample(3.0f, &seen);
    ASSERT_EQ(s.errors.size(), size_t(kN / 2) * (kN / 2));
    for (float e : s.errors)
        EXPECT_NEAR(e, 0.25f, 0.001f);
    for (float h : s.heights)
        EXPECT_NEAR(h, 0.5f, 0.001f);
    // The points lie under the view on the plane 3.5, within the frustum's footprint there.
    for (const auto& p : seen) {
        EXPECT_LT(std::abs(p[0] - 0.3f), 5.0f);
        EXPECT_LT(std::abs(p[1] - 0.2f), 5.0f);
    }
}

TEST_F(WavePixels, OnlyOpenSeaPixelsSeenFromAboveAndNearCount) {
    struct Case {
        const char* what;
        uint8_t blue, alpha;
        std::optional<float> surface;
        std::array<float, 3> eye, target;
    };
    const Case cases[] = {
        {"a drawn pixel (alpha not 0)", 255, 217, 3.0f, eye, target},
        {"not coded blue", 254, 0, 3.0f, eye, target},
        {"no water under the point", 255, 0, std::nullopt, eye, target},
        {"a pond at another level", 255, 0, 4.0f, eye, target},
        {"a shore cell, not full", 255, 0, 2.875f, eye, target},
        {"rays no steeper than 0.05 down", 255, 0, 3.0f, {0.0f, 10.0f, 0.0f}, {1.0f, 10.6f, 0.0f}},
        {"the sea more than 45 m away", 255, 0, 3.0f, {0.3f, 60.0f, 0.2f}, {0.3f, 3.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        eye = c.eye;
        target = c.target;
        fill(0.0f, c.blue, c.alpha);
        EXPECT_TRUE(sample(c.surface).errors.empty()) << c.what;
    }
}

}  // namespace
}  // namespace mf::probe
