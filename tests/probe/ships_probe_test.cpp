// The ships scene's pixel counts: depth changes between two frames and sea pixels inside a hull.
#include "probe/ships_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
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

TEST(ShipsProbeCounts, SeaPixelsInsideTheHullAreThoseWhoseRayMeetsTheSeaThere) {
    // A camera 10 above the sea looking straight down; the left half of a 4 × 2 image is sea.
    const glm::vec3 eye{0.0f, 13.0f, 0.0f};
    const glm::mat4 view = glm::lookAtRH(eye, glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    const glm::mat4 proj = glm::perspectiveRH_ZO(1.0f, 2.0f, 0.1f, 100.0f);
    const glm::mat4 inverse = glm::inverse(proj * view);
    std::vector<uint8_t> rgba(4 * 2 * 4, 0);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            uint8_t* px = rgba.data() + 4 * (row * 4 + col);
            const bool sea = col < 2;
            px[0] = sea ? 20 : 120;
            px[1] = sea ? 70 : 90;
            px[2] = sea ? 130 : 60;
            px[3] = 255;
        }
    // Everything on the sea's plane left of x = 0 lies inside the hull.
    const auto left = [](glm::vec3 p) { return p.x < 0.0f && std::fabs(p.y - 3.0f) < 1e-3f; };
    const SeaInHull n = count_sea_in_hull(rgba, 4, 2, inverse, eye, 3.0f, left);
    EXPECT_EQ(n.water, 4u);
    EXPECT_EQ(n.inside, 4u);
    // A surface behind the eye is never tested.
    const SeaInHull above = count_sea_in_hull(rgba, 4, 2, inverse, eye, 20.0f, left);
    EXPECT_EQ(above.water, 4u);
    EXPECT_EQ(above.inside, 0u);
    // Planks and grey are not sea.
    const uint8_t planks[4] = {140, 100, 60, 255}, grey[4] = {120, 120, 125, 255},
                  sea[4] = {30, 80, 140, 255};
    EXPECT_FALSE(is_sea_pixel(planks));
    EXPECT_FALSE(is_sea_pixel(grey));
    EXPECT_TRUE(is_sea_pixel(sea));
}

}  // namespace ships_probe_test
}  // namespace mf::probe
