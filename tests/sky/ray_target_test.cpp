#include "sky/ray_target.h"

#include <gtest/gtest.h>

#include <limits>

#include "sky/planets.h"

namespace {

using mf::sky::ScoredBody;
using mf::sky::SkyBody;
using mf::sky::TargetRay;

constexpr SkyBody kBody{{0, 0, 100}, 10, 3};

TEST(RayTarget, Scores) {
    struct Case {
        const char* what;
        std::array<float, 3> origin, direction;
        float want;
    };
    const Case cases[] = {
        {"a hit 90 ahead", {0, 0, 0}, {0, 0, 1}, 2.25f},
        {"behind", {0, 0, 0}, {0, 0, -1}, 1000004.9375f},
        {"to the side", {0, 0, 0}, {1, 0, 0}, 1000003.625f},
        {"no heading", {0, 0, 0}, {0, 0, 0}, 1000003.625f},
        {"no heading, minus zero", {0, 0, 0}, {-0.0f, 0, 0}, 1000003.625f},
        {"inside, ahead", {0, 0, 95}, {0, 0, 1}, 1000000.0f},
        {"inside, behind", {0, 0, 95}, {0, 0, -1}, 1000000.0f},
        {"on the surface", {0, 0, 90}, {0, 0, 1}, 1000000.0f},
        {"grazing", {0, 10, 0}, {0, 0, 1}, 2.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mf::sky::ray_target_score({c.origin, c.direction, 40.0f}, kBody), c.want) << c.what;
}

TEST(RayTarget, StepKeepsTheBestOnTies) {
    const TargetRay ray{{0, 0, 0}, {0, 0, 1}, 40.0f};
    const ScoredBody hit{kBody.centre, kBody.radius, kBody.id, 2.25f};
    // A body to the side misses: the hit stays.
    const SkyBody side{{100, 0, 0}, 10, 4};
    EXPECT_EQ(mf::sky::ray_target_step(ray, hit, side).id, 3);
    // An equal score keeps the current best; a lower one replaces it.
    const SkyBody twin{{0, 0, 100}, 10, 5};
    EXPECT_EQ(mf::sky::ray_target_step(ray, hit, twin).id, 3);
    const SkyBody nearer{{0, 0, 50}, 10, 6};
    const ScoredBody won = mf::sky::ray_target_step(ray, hit, nearer);
    EXPECT_EQ(won.id, 6);
    EXPECT_EQ(won.score, 1.0f);
    EXPECT_EQ(won.centre[2], 50.0f);
    // Two misses closer than the float spacing near 1,000,000 score alike: the earlier stays.
    const TargetRay away{{0, 0, 0}, {0, 0, -1}, 40.0f};
    const ScoredBody first{{100, 0, 0}, 10, 1, mf::sky::ray_target_score(away, {{100, 0, 0}, 10, 1})};
    EXPECT_EQ(mf::sky::ray_target_step(away, first, {{100.01f, 0, 0}, 10, 2}).id, 1);
    // Total order: a NaN best ranks above everything and gives way.
    ScoredBody nan_best = hit;
    nan_best.score = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(mf::sky::ray_target_step(ray, nan_best, side).id, 4);
}

TEST(RayTarget, TravelRayHasAUnitHeadingAndASpeedOfAtLeast40) {
    struct Case {
        std::array<float, 3> velocity, direction;
        float speed;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, 1}, 40.0f},
        {{0, 300, 400}, {0, 0.6f, 0.8f}, 500.0f},
        {{0, 0, 0}, {0, 0, 0}, 40.0f},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 0, 0}, 40.0f},
    };
    for (const Case& c : cases) {
        const TargetRay ray = mf::sky::travel_ray({1, 2, 3}, c.velocity);
        EXPECT_EQ(ray.origin, (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(ray.direction, c.direction) << c.velocity[2];
        EXPECT_EQ(ray.speed, c.speed) << c.velocity[2];
    }
}

TEST(RayTarget, FoldTakesOnlyTheWalkablePlanetsAndTheEarliestOnTies) {
    using mf::sky::PLANETS;
    const SkyBody far_away{{0, -1e7f, 0}, 1, 200};
    const std::array<uint8_t, 8> all{0, 1, 2, 3, 4, 5, 6, 7};
    // Straight at each planet from 5,000 blocks off its surface: that planet wins when walkable.
    for (uint8_t kind = 0; kind < 8; ++kind) {
        const auto& c = PLANETS[kind].center;
        const std::array<float, 3> origin{c[0], c[1], c[2] - PLANETS[kind].radius - 5000.0f};
        const ScoredBody won =
            mf::sky::ray_target_fold({origin, {0, 0, 1}, 40.0f}, far_away, std::nullopt, all);
        if (kind <= 4) {
            EXPECT_EQ(won.id, kind);
            EXPECT_NEAR(won.score, 125.0f, 0.01f);
        } else {
            EXPECT_NE(won.id, kind);
        }
    }
    // The extra body comes before the planets: a twin of planet 0 keeps the win.
    const auto& v = PLANETS[0].center;
    const TargetRay at_zero{{v[0], v[1], v[2] - 2000.0f}, {0, 0, 1}, 40.0f};
    const SkyBody twin{v, PLANETS[0].radius, 99};
    EXPECT_EQ(mf::sky::ray_target_fold(at_zero, far_away, twin, all).id, 99);
    EXPECT_EQ(mf::sky::ray_target_fold(at_zero, far_away, std::nullopt, all).id, 0);
    // With no planets listed the first body stands.
    EXPECT_EQ(mf::sky::ray_target_fold(at_zero, far_away, std::nullopt, {}).id, 200);
}

}  // namespace
