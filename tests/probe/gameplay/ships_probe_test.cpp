// The ships scene's pixel counts: depth changes between two frames, the water readout's sea
// pixels inside a hull, and the dry dock's verdict.
#include "probe/gameplay/ships_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>
#include <vector>

namespace mf::probe {
namespace ships_probe_test {

std::vector<uint8_t> floats(std::initializer_list<float> v) {
    std::vector<uint8_t> out(v.size() * 4);
    std::memcpy(out.data(), v.begin(), out.size());
    return out;
}

TEST(ShipsProbeCounts, DepthChangesCountOnlyRealDifferences) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto a = floats({0.0f, 0.5f, 0.25f, nan, 1.0f});
    const auto b = floats({0.0f, 0.5000005f, 0.26f, 0.3f, 1.0f});
    EXPECT_EQ(count_depth_changes(a, b), 1u) << "1e-6 is no change, a NaN never counts";
    // The shorter list sets the walk; a trailing remainder of fewer than four bytes is left.
    auto c = floats({1.0f, 2.0f});
    c.push_back(7);
    EXPECT_EQ(count_depth_changes(a, c), 2u);
    EXPECT_EQ(count_depth_changes({}, a), 0u);
}

// A camera 10 above the sea looking straight down on a 4 × 2 image.
struct DownView {
    glm::vec3 eye{0.0f, 13.0f, 0.0f};
    glm::mat4 inverse =
        glm::inverse(glm::perspectiveRH_ZO(1.0f, 2.0f, 0.1f, 100.0f) *
                     glm::lookAtRH(eye, glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f)));
};

std::vector<uint8_t> image(uint32_t w, uint32_t h, std::array<uint8_t, 4> px) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), px.begin(), px.end());
    return out;
}

TEST(ShipsProbeCounts, ReadoutPixelsAreAlphaZeroAndFullBlueAndCarryTheirHeight) {
    const struct {
        std::array<uint8_t, 4> px;
        bool readout;
    } cases[] = {
        {{0, 0, 255, 0}, true},  {{255, 17, 255, 0}, true},   {{0, 0, 254, 0}, false},
        {{0, 0, 255, 1}, false}, {{30, 80, 140, 255}, false}, {{128, 0, 255, 255}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_readout_pixel(c.px.data()), c.readout)
            << int(c.px[0]) << " " << int(c.px[2]) << " " << int(c.px[3]);
    EXPECT_FLOAT_EQ(readout_height(0), 1.0f);
    EXPECT_FLOAT_EQ(readout_height(255), 5.0f);
    EXPECT_NEAR(readout_height(128), 1.0f + 4.0f * 128.0f / 255.0f, 1e-6f);
}

TEST(ShipsProbeCounts, ReadoutPixelsInsideTheHullAreThoseWhoseRayMeetsTheirSurfaceThere) {
    const DownView v;
    // The left half shows the sea at height 3 (red 127.5 rounds to 128: a surface at 3.008).
    std::vector<uint8_t> rgba = image(4, 2, {120, 90, 60, 255});
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            uint8_t* px = rgba.data() + 4 * (row * 4 + col);
            px[0] = 128;
            px[1] = 0;
            px[2] = 255;
            px[3] = 0;
        }
    const float h = 1.0f + 4.0f * 128.0f / 255.0f;
    std::vector<glm::vec3> asked;
    // Only points on the surface the red byte names, left of x = 0, lie inside the hull.
    const auto left = [&](glm::vec3 p) {
        asked.push_back(p);
        return p.x < 0.0f && std::fabs(p.y - h) < 1e-3f;
    };
    const SeaInHull n = count_readout_in_hull(rgba, 4, 2, v.inverse, v.eye, left);
    EXPECT_EQ(n.water, 4u);
    EXPECT_EQ(n.inside, 4u);
    ASSERT_EQ(asked.size(), 4u);
    for (const glm::vec3& p : asked)
        EXPECT_NEAR(p.y, h, 1e-4f);
    // The same pixels on a hull that holds only the old fixed sea level's points: none inside.
    const auto at_three = [](glm::vec3 p) { return std::fabs(p.y - 3.0f) < 1e-4f; };
    EXPECT_EQ(count_readout_in_hull(rgba, 4, 2, v.inverse, v.eye, at_three).inside, 0u);
}

TEST(ShipsProbeCounts, LevelRaysAndSurfacesBehindTheEyeCountAsWaterButAreNeverTested) {
    int asked = 0;
    const auto inside = [&](glm::vec3) { return ++asked, true; };
    // An eye below the lowest surface the readout can carry: every surface lies behind it.
    DownView low;
    low.eye = {0.0f, 0.5f, 0.0f};
    low.inverse =
        glm::inverse(glm::perspectiveRH_ZO(1.0f, 2.0f, 0.1f, 100.0f) *
                     glm::lookAtRH(low.eye, glm::vec3(0.0f, -9.5f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f)));
    const auto sea = image(4, 2, {0, 0, 255, 0});
    SeaInHull n = count_readout_in_hull(sea, 4, 2, low.inverse, low.eye, inside);
    EXPECT_EQ(n.water, 8u);
    EXPECT_EQ(n.inside, 0u);
    EXPECT_EQ(asked, 0);
    // A camera looking along the horizon through a one-pixel-high image: its ray is level.
    const glm::vec3 eye{0.0f, 4.0f, 0.0f};
    const glm::mat4 level =
        glm::inverse(glm::perspectiveRH_ZO(1.0f, 1.0f, 0.1f, 100.0f) *
                     glm::lookAtRH(eye, glm::vec3(0.0f, 4.0f, -10.0f), glm::vec3(0, 1, 0)));
    n = count_readout_in_hull(image(1, 1, {0, 0, 255, 0}), 1, 1, level, eye, inside);
    EXPECT_EQ(n.water, 1u);
    EXPECT_EQ(n.inside, 0u);
    EXPECT_EQ(asked, 0);
}

TEST(ShipsProbeCounts, TheDryDockFailsAboveTwentyFiveInsideWithMasksAfterCountingEveryView) {
    const auto view = [](const char* name, uint64_t inside_with, uint64_t inside_without) {
        return DryDockCounts{name, {900, inside_with}, {950, inside_without}, glm::vec3(1.0f, 2.0f, 3.0f)};
    };
    // Exactly 25 passes; the empty block's counts are reported only.
    const std::vector<DryDockCounts> fine{view("dry-sloop", 25, 400), view("dry-cog", 3, 12)};
    auto ok = dry_dock_result(fine);
    ASSERT_TRUE(ok.has_value()) << ok.error().chain();
    const auto* o = ok->as_object();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->at("max_inside_with_masks"), base::json::Value(uint64_t{25}));
    EXPECT_EQ(o->at("max_inside_without_masks"), base::json::Value(uint64_t{400}));
    const auto& sloop = *o->at("views").as_object()->at("dry-sloop").as_object();
    EXPECT_EQ(sloop.at("water_pixels"), base::json::Value(uint64_t{900}));
    EXPECT_EQ(sloop.at("water_inside_hull"), base::json::Value(uint64_t{25}));
    EXPECT_EQ(sloop.at("without_masks").as_object()->at("water_inside_hull"),
              base::json::Value(uint64_t{400}));
    // 26 fails, and the message names every view, the later ones too.
    const std::vector<DryDockCounts> bad{view("dry-sloop", 26, 0), view("dry-cog", 1, 2),
                                         view("dry-galleon", 0, 7)};
    auto failed = dry_dock_result(bad);
    ASSERT_FALSE(failed.has_value());
    const std::string message = failed.error().chain();
    EXPECT_NE(message.find("the sea is drawn inside a floating hull: "), std::string::npos) << message;
    for (const char* name : {"dry-sloop: 26 of 900", "dry-cog: 1 of 900", "dry-galleon: 0 of 900"})
        EXPECT_NE(message.find(name), std::string::npos) << message;
    // No view at all: an empty map and both maxima 0.
    auto none = dry_dock_result({});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->as_object()->at("views").as_object()->empty());
    EXPECT_EQ(none->as_object()->at("max_inside_with_masks"), base::json::Value(uint64_t{0}));
    EXPECT_EQ(none->as_object()->at("max_inside_without_masks"), base::json::Value(uint64_t{0}));
}

}  // namespace ships_probe_test
}  // namespace mf::probe
