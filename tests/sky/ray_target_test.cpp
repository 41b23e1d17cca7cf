#include "sky/ray_target.h"

#include <gtest/gtest.h>

#include <limits>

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

}  // namespace
