#include "world/lod/far_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace mf::world {
namespace {

std::map<int, std::vector<PlannedTile>> by_level(const std::vector<PlannedTile>& plan) {
    std::map<int, std::vector<PlannedTile>> out;
    for (const auto& t : plan)
        out[t.lod].push_back(t);
    return out;
}

TEST(FarPlan, LevelsAndRingsFollowTheFarRadius) {
    struct Case {
        float far_radius;
        int levels;
        int last_end;  // half-width of the last level's ring, in its tiles
    };
    for (const Case c : {Case{672.0f, 3, 6}, Case{8192.0f, 6, 7}, Case{1024.0f, 3, 7}}) {
        LevelAnchors anchors{};
        const auto plan = plan_far_tiles(0.0f, 0.0f, c.far_radius, 0.0f, anchors);
        const auto levels = by_level(plan);
        ASSERT_EQ(static_cast<int>(levels.size()), c.levels) << c.far_radius;
        // Level 0 is the full 8 × 8 ring around (0, 0): tiles −4..3.
        const auto& l0 = levels.at(0);
        EXPECT_EQ(l0.size(), 64u);
        for (const auto& t : l0) {
            EXPECT_TRUE(t.x >= -4 && t.x <= 3 && t.z >= -4 && t.z <= 3);
            EXPECT_FALSE(t.inside);
        }
        // Inner levels are 8 × 8 rings with the finer ring's 4 × 4 hole.
        for (int lod = 1; lod + 1 < c.levels; ++lod) {
            const auto& ring = levels.at(lod);
            EXPECT_EQ(ring.size(), 48u) << lod;
            for (const auto& t : ring)
                EXPECT_FALSE(t.x >= -2 && t.x < 2 && t.z >= -2 && t.z < 2);
        }
        // The last level reaches `end` tiles out, cut to the far radius.
        const auto& last = levels.at(c.levels - 1);
        int lo = 1000, hi = -1000;
        for (const auto& t : last) {
            lo = std::min(lo, t.x), hi = std::max(hi, t.x);
            EXPECT_LE(t.dist, c.far_radius);
            const float size = static_cast<float>(64 << t.lod);
            const float nx = std::clamp(0.0f, t.x * size, t.x * size + size);
            const float nz = std::clamp(0.0f, t.z * size, t.z * size + size);
            EXPECT_EQ(t.dist, std::sqrt(nx * nx + nz * nz));
        }
        EXPECT_GE(lo, -c.last_end);
        EXPECT_LE(hi, c.last_end - 1);
    }
}

TEST(FarPlan, SortedByDistanceThenLevelAndIndex) {
    LevelAnchors anchors{};
    const auto plan = plan_far_tiles(37.5f, -910.0f, 3072.0f, 200.0f, anchors);
    ASSERT_FALSE(plan.empty());
    std::set<std::tuple<int, int, int>> keys;
    for (std::size_t k = 1; k < plan.size(); ++k) {
        const auto& a = plan[k - 1];
        const auto& b = plan[k];
        EXPECT_TRUE(std::tuple(a.dist, a.lod, a.x, a.z) < std::tuple(b.dist, b.lod, b.x, b.z)) << k;
    }
    for (const auto& t : plan)
        EXPECT_TRUE(keys.insert({t.lod, t.x, t.z}).second);
    EXPECT_EQ(plan.front().dist, 0.0f);
}

TEST(FarPlan, AnchorsHoldWithinTheHysteresis) {
    LevelAnchors anchors{};
    const auto first = plan_far_tiles(0.0f, 0.0f, 672.0f, 0.0f, anchors);
    EXPECT_EQ(anchors[0], (LevelAnchor{1, 0, 0}));
    EXPECT_EQ(anchors[3], LevelAnchor{});  // never planned
    // 83 ≤ 0.65 × 128 = 83.2: level 0 keeps its ring.
    plan_far_tiles(83.0f, 0.0f, 672.0f, 0.0f, anchors);
    EXPECT_EQ(anchors[0].x, 0);
    // 84 is past it: the ring recentres on round(84 / 128) · 128 = 128.
    const auto moved = plan_far_tiles(84.0f, 0.0f, 672.0f, 0.0f, anchors);
    EXPECT_EQ(anchors[0].x, 128);
    EXPECT_EQ(anchors[1].x, 0);  // 84 ≤ 0.65 × 256
    int level0_lo = 1000;
    for (const auto& t : moved)
        if (t.lod == 0) level0_lo = std::min(level0_lo, t.x);
    EXPECT_EQ(level0_lo, -2);
    // Back at 0: |0 − 128| > 83.2, so the ring recentres on 0.
    plan_far_tiles(0.0f, 0.0f, 672.0f, 0.0f, anchors);
    EXPECT_EQ(anchors[0].x, 0);
    // Negative positions round halves away from zero: −64 / 128 = −0.5 → −1.
    LevelAnchors fresh{};
    plan_far_tiles(-64.0f, 0.0f, 672.0f, 0.0f, fresh);
    EXPECT_EQ(fresh[0].x, -128);
}

TEST(FarPlan, InsideMarksAndWholeLevelsInsideTheLoadedArea) {
    // 0.9 × 540 = 486 > √2 × (0.65 × 128 + 4 × 64) ≈ 479.7: level 0 plans nothing and level 1
    // has no hole.
    LevelAnchors anchors{};
    const auto plan = plan_far_tiles(0.0f, 0.0f, 2000.0f, 540.0f, anchors);
    const auto levels = by_level(plan);
    EXPECT_FALSE(levels.contains(0));
    ASSERT_TRUE(levels.contains(1));
    EXPECT_EQ(levels.at(1).size(), 64u);
    std::size_t inside = 0;
    for (const auto& t : plan) {
        const float size = static_cast<float>(64 << t.lod);
        const float fx = std::max(std::fabs(t.x * size), std::fabs(t.x * size + size));
        const float fz = std::max(std::fabs(t.z * size), std::fabs(t.z * size + size));
        EXPECT_EQ(t.inside, 486.0f > std::sqrt(fx * fx + fz * fz));
        inside += t.inside;
    }
    EXPECT_GT(inside, 0u);
    // Just below the limit level 0 is planned and its tiles near the viewer are inside.
    LevelAnchors a2{};
    const auto near_plan = by_level(plan_far_tiles(0.0f, 0.0f, 2000.0f, 530.0f, a2));
    ASSERT_TRUE(near_plan.contains(0));
    EXPECT_TRUE(near_plan.at(0).front().inside);
    EXPECT_EQ(near_plan.at(1).size(), 48u);
}

TEST(FarPlan, FreshPlansDependOnThePositionAlone) {
    const auto a = plan_far_tiles_fresh(300.0f, 40.0f, 1344.0f, 200.0f);
    LevelAnchors anchors{};
    plan_far_tiles(0.0f, 0.0f, 1344.0f, 200.0f, anchors);
    plan_far_tiles(250.0f, 0.0f, 1344.0f, 200.0f, anchors);
    const auto b = plan_far_tiles_fresh(300.0f, 40.0f, 1344.0f, 200.0f);
    EXPECT_EQ(a, b);
    for (const auto& t : a)
        EXPECT_FALSE(t.inside);
    // With hysteresis the same position may give another plan.
    const auto held = plan_far_tiles(300.0f, 40.0f, 1344.0f, 200.0f, anchors);
    std::vector<PlannedTile> held_outside = held;
    std::erase_if(held_outside, [](const PlannedTile& t) { return t.inside; });
    EXPECT_NE(held_outside, a);
}

}  // namespace
}  // namespace mf::world
