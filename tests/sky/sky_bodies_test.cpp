#include "sky/sky_bodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"

namespace mf::sky {
namespace {

std::optional<uint8_t> zone(const glm::vec3& p, float margin) {
    const auto body = site_zone_at(p, margin);
    if (!body) return std::nullopt;
    return body->body;
}

TEST(SiteZone, TheBodyNearAPoint) {
    const glm::vec3 moon(2600.0f, 6000.0f, -3400.0f);
    const glm::vec3 cindra(13000.0f, 12000.0f, 6000.0f);
    // 5999 m above the Moon's relief surface: inside the 6000 m margin, outside 4000 m.
    const glm::vec3 above_moon = moon + glm::vec3(0.0f, 1040.7662f + 5999.0f, 0.0f);
    // On the line from the Moon to Cindra, nearer Cindra's surface: both spheres widened by
    // 8000 m hold it, and Cindra wins though the Moon comes first in the table.
    const glm::vec3 between = moon + 0.55f * (cindra - moon);
    struct Case {
        glm::vec3 point;
        float margin;
        std::optional<uint8_t> body;
    };
    const Case cases[] = {
        {above_moon, 6000.0f, 10},
        {above_moon, 4000.0f, std::nullopt},
        {moon, 0.0f, 10},
        {between, 8000.0f, 4},
        {between, 0.0f, std::nullopt},
        {{-9000.0f, 23000.0f + 1412.0f, 7000.0f}, 1.0f, 0},
        {{-9000.0f, 23000.0f + 1412.1f, 7000.0f}, 0.0f, std::nullopt},
        {{4000.0f, 28000.0f, 15000.0f + 1300.0f}, 200.0f, 1},
        {{-14000.0f, 30000.0f, -9000.0f}, 0.0f, 2},
        {{9000.0f, 21000.0f, -15000.0f}, 0.0f, 3},
        // The Belt and the gas giants are never zones.
        {{0.0f, 12000.0f, 0.0f}, 1000.0f, std::nullopt},
        {{9000.0f, 12000.0f, 0.0f}, 1000.0f, std::nullopt},
        {{17000.0f, 25000.0f, -3000.0f}, 1000.0f, std::nullopt},
        {{-23000.0f, 22000.0f, 9000.0f}, 1000.0f, std::nullopt},
        {{std::nanf(""), 6000.0f, -3400.0f}, 6000.0f, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone(c.point, c.margin), c.body) << "case " << (&c - cases);
    // The record carries the body's row.
    const auto moon_body = site_zone_at(moon, 0.0f);
    ASSERT_TRUE(moon_body);
    EXPECT_EQ(moon_body->radius, 1000.76624f);
    EXPECT_EQ(moon_body->relief, 40.0f);
    EXPECT_EQ(moon_body->circumference, 6288u);
    EXPECT_EQ(moon_body->entry_height, 90.0f);
}

// Every body's radius is its world's circumference over 2π.
TEST(SiteZone, RadiusIsTheCircumferenceOverTwoPi) {
    for (const ZoneBody& b : kSkyBodies)
        EXPECT_NEAR(b.radius, static_cast<float>(b.circumference) / base::kTwoPi, 1e-3f) << int(b.body);
}

TEST(SurfaceToSphere, FlatPositionsOnTheGlobe) {
    const glm::vec3 c(13000.0f, 12000.0f, 6000.0f);
    const float r = 6288.0f / base::kTwoPi;
    const SpherePlacement top = surface_to_sphere(c, r, {0.0f, 10.0f, 0.0f});
    EXPECT_EQ(top.position, c + glm::vec3(0.0f, r + 10.0f, 0.0f));
    EXPECT_EQ(top.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    const SpherePlacement opposite = surface_to_sphere(c, r, {base::kPi * r, 0.0f, 0.0f});
    EXPECT_NEAR(glm::distance(opposite.position, c - glm::vec3(0.0f, r, 0.0f)), 0.0f, 1e-3f);
    EXPECT_EQ(opposite.rotation.z, -1.0f);
    EXPECT_NEAR(opposite.rotation.w, 0.0f, 1e-7f);
    // Farther along still stays at the antipode.
    EXPECT_NEAR(glm::distance(surface_to_sphere(c, r, {9.0f * r, 0.0f, 0.0f}).position, opposite.position),
                0.0f, 1e-2f);

    // A quarter of the side away, on the equator; the rotation turns up into the local up.
    for (const glm::vec3 flat :
         {glm::vec3(1572.0f, 5.0f, 0.0f), glm::vec3(0.0f, 5.0f, -1572.0f), glm::vec3(400.0f, 0.0f, 300.0f)}) {
        const SpherePlacement p = surface_to_sphere(c, r, flat);
        const glm::vec3 up = glm::normalize(p.position - c);
        EXPECT_NEAR(glm::distance(p.rotation * glm::vec3(0.0f, 1.0f, 0.0f), up), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(p.position, c), r + flat.y, 1e-2f);
        const float ground = std::hypot(flat.x, flat.z);
        EXPECT_NEAR(std::acos(up.y), ground / r, 1e-3f);
    }
    EXPECT_NEAR(surface_to_sphere(c, r, {1572.0f, 0.0f, 0.0f}).position.y, c.y, 0.5f);
}

}  // namespace
}  // namespace mf::sky
