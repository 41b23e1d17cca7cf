#include "sky/weather_drips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "models/posed_part.h"
#include "sky/weather.h"

namespace mf::sky {
namespace {

WeatherState raining(float intensity, EaveDrip drip) {
    WeatherState w;
    w.rain_follow = intensity;
    w.elapsed = 3.7f;
    w.drips.list = {drip};
    return w;
}

// The drops are 0.018 across; the splash specks 0.014.
size_t drops_of(const std::vector<models::PosedPart>& parts) {
    size_t n = 0;
    for (const models::PosedPart& p : parts)
        n += std::fabs(p.model[0][0] - 0.018f) < 1e-6f;
    return n;
}

TEST(WeatherDrips, DropCountFollowsStrengthAndRainUpToNine) {
    struct Case {
        float intensity, strength;
        size_t drops;
    };
    const Case cases[] = {{0.01f, 1.0f, 0}, {0.0105f, 0.0f, 2}, {0.1f, 1.0f, 2},
                          {0.5f, 1.0f, 5},  {1.0f, 1.0f, 9},    {1.0f, 5.0f, 9}};
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        weather_drip_instances(raining(c.intensity, {2.0f, 70.0f, -4.0f, 66.0f, c.strength}), 720, parts);
        EXPECT_EQ(drops_of(parts), c.drops) << c.intensity << " " << c.strength;
        for (const models::PosedPart& p : parts)
            EXPECT_EQ(p.packed_material, 41u);
    }
}

TEST(WeatherDrips, DropsFallBetweenTheTopAndTheGroundAndStretch) {
    // A top only 0.1 above its bottom falls as if from 0.3 above it.
    for (const float bottom : {66.0f, 69.9f}) {
        std::vector<models::PosedPart> parts;
        weather_drip_instances(raining(1.0f, {2.0f, 70.0f, -4.0f, bottom, 1.0f}), 720, parts);
        const float drop = std::max(70.0f - bottom, 0.3f);
        bool some_stretched = false;
        for (const models::PosedPart& p : parts) {
            const glm::vec3 at(p.model[3]);
            if (std::fabs(p.model[0][0] - 0.018f) < 1e-6f) {
                EXPECT_LE(at.y, 70.0f);
                EXPECT_GE(at.y, 70.0f - drop - 1e-4f);
                EXPECT_LE(p.model[1][1], 0.16f);
                some_stretched = some_stretched || p.model[1][1] > 0.05f;
                EXPECT_LE(std::fabs(at.x - 2.0f), 0.09f + 1e-5f);
            } else {
                // Splash specks rise at most 0.11 over the bottom, within 0.17 + 0.09 of the drip.
                EXPECT_GE(at.y, bottom + 0.02f - 1e-4f);
                EXPECT_LE(at.y, bottom + 0.11f + 1e-4f);
                EXPECT_LE(std::hypot(at.x - 2.0f, at.z + 4.0f), 0.17f + 0.13f);
            }
        }
        if (bottom == 66.0f) EXPECT_TRUE(some_stretched);
    }
}

TEST(WeatherDrips, DropsTakeTheDaylightAndTheStorm) {
    struct Case {
        uint16_t minute;
        float storm;
        glm::vec3 colour;
    };
    const auto shade = [](float b) {
        return glm::vec3(0.55f * b + 0.05f, 0.62f * b + 0.06f, 0.72f * b + 0.08f);
    };
    const Case cases[] = {
        {0, 0.0f, {0.116f, 0.1344f, 0.1664f}},  // night: the darkest drops
        {360, 0.0f, shade(0.6f * 0.5f + 0.12f)},
        {720, 0.0f, shade(0.72f)},
        {720, 1.0f, shade(0.42f)},
    };
    for (const Case& c : cases) {
        WeatherState w = raining(1.0f, {0.0f, 10.0f, 0.0f, 5.0f, 1.0f});
        w.storm = c.storm;
        std::vector<models::PosedPart> parts;
        weather_drip_instances(w, c.minute, parts);
        ASSERT_FALSE(parts.empty());
        const glm::vec4 t = parts.front().tint;
        EXPECT_NEAR(t.r, c.colour.r, 1e-4f) << c.minute;
        EXPECT_NEAR(t.g, c.colour.g, 1e-4f) << c.minute;
        EXPECT_NEAR(t.b, c.colour.b, 1e-4f) << c.minute;
        EXPECT_EQ(t.a, 1.0f);
    }
}

TEST(WeatherDrips, EmbersThrowSevenSparksEachRainOrNot) {
    WeatherState w;
    w.rain_follow = 0.0f;  // dry: no drops, the sparks still fly
    w.elapsed = 0.5f;
    w.embers = {{{10.0f, 20.0f, 30.0f}, 2.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, 2.0f, 2.5f}};
    std::vector<models::PosedPart> parts;
    weather_drip_instances(w, 720, parts);
    ASSERT_EQ(parts.size(), 14u);
    // The first spark of a fresh source: angle 0, radius 0.15, risen 1.1 × fract(1.3 × 0.5) + 0.08,
    // 0.22 × 0.35 + 0.04 wide and 1.6 times taller, turned by the clock.
    const float p = 0.65f, f = 1.0f - p, size = 0.22f * f + 0.04f;
    EXPECT_NEAR(parts[0].model[3][0], 10.15f, 1e-4f);
    EXPECT_NEAR(parts[0].model[3][1], 20.0f + 1.1f * p + 0.08f, 1e-4f);
    EXPECT_NEAR(parts[0].model[3][2], 30.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])), size, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[1])), 1.6f * size, 1e-5f);
    EXPECT_NEAR(parts[0].model[0][2], -std::sin(0.5f) * size, 1e-5f);
    EXPECT_NEAR(parts[0].tint.r, 1.4f + 5.5f * f, 1e-5f);
    EXPECT_NEAR(parts[0].tint.g, 0.3f + 1.9f * f, 1e-5f);
    EXPECT_NEAR(parts[0].tint.b, 0.3f * f, 1e-5f);
    // A source past its lifetime gives seven sparks of size 0.
    for (size_t i = 7; i < 14; ++i)
        EXPECT_EQ(glm::length(glm::vec3(parts[i].model[0])), 0.0f) << i;
}

}  // namespace
}  // namespace mf::sky
