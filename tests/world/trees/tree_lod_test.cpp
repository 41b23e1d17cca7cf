// The level of detail of model trees (first sight, hysteresis both ways, the cross-fade, the
// override, restarts and forgetting) and the occlusion shade of tree points.
#include "world/trees/tree_lod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/core/switches.h"
#include "world/gen/trees/tree_fill.h"

namespace mf::world {
namespace {

constexpr std::array<float, 3> kErrors{0.01f, 0.02f, 0.04f};
constexpr std::pair<int32_t, int32_t> kKey{3, -7};

// The distance at which a metre of error spans `pixels` of the default pixel size: the level
// rules compare errors with 1, 0.901 and 1.110 of the pixel size.
float at_ratio(float ratio) {
    return kErrors[0] / ratio / kDefaultTreePixelAngle;
}

struct Step {
    float ratio;  // e0 / p
    float time;
    bool fading;
    uint8_t previous;
    uint8_t level;
    float fraction;
};

TEST(TreeLod, ChoosesWithHysteresisAndCrossFades) {
    TreeLodState state;
    const Step steps[] = {
        // First sight: level 1 once e0 is below a pixel, though the strict rule would say 0.
        {0.99f, 0.0f, false, 1, 1, 1.0f},
        // Known tree: stays coarse until e0 passes 1.110 p.
        {0.95f, 1.0f, false, 1, 1, 1.0f},
        {1.10f, 2.0f, false, 1, 1, 1.0f},
        {1.12f, 3.0f, true, 1, 0, 0.0f},
        // No change while the 0.4 s fade runs.
        {0.50f, 3.2f, true, 1, 0, 0.5f},
        // Finer now; coarser again only when e0 is below 0.901 p.
        {0.91f, 4.0f, false, 0, 0, 1.0f},
        {0.89f, 5.0f, true, 0, 1, 0.0f},
        // A fade whose start lies after the clock counts as long past.
        {0.80f, 1.0f, false, 1, 1, 1.0f},
    };
    for (const Step& s : steps) {
        auto lock = lock_tree_lod_state(state);
        const TreeLodChoice c = choose_tree_lod(state, kKey, kErrors, at_ratio(s.ratio), s.time);
        EXPECT_EQ(c.fading, s.fading) << s.ratio << " at " << s.time;
        EXPECT_EQ(c.level, s.level) << s.ratio << " at " << s.time;
        EXPECT_EQ(c.previous, s.previous) << s.ratio << " at " << s.time;
        EXPECT_NEAR(c.fraction, s.fraction, 1e-5f) << s.ratio << " at " << s.time;
    }
    // Far away every error is below the pixel: the coarsest level.
    {
        TreeLodState fresh;
        auto lock = lock_tree_lod_state(fresh);
        EXPECT_EQ(choose_tree_lod(fresh, kKey, kErrors, 1.0e6f, 0.0f).level, 3);
        EXPECT_EQ(choose_tree_lod(fresh, {0, 0}, kErrors, std::nanf(""), 0.0f).level, 0);
        // First sight just past a pixel of error: the full tree.
        EXPECT_EQ(choose_tree_lod(fresh, {0, 1}, kErrors, at_ratio(1.02f), 0.0f).level, 0);
    }
}

TEST(TreeLod, TheViewsPixelSizeSetsTheLevels) {
    // Until a frame stores its pixel size the default one holds; a pixel three times larger lets
    // a tree a third as far off reach the same level; sizes that are not positive are not stored.
    ASSERT_TRUE(tree_pixel_angle() == 0.0f || tree_pixel_angle() == kDefaultTreePixelAngle);
    const float d = at_ratio(0.95f);
    {
        TreeLodState state;
        auto lock = lock_tree_lod_state(state);
        EXPECT_EQ(choose_tree_lod(state, kKey, kErrors, d, 0.0f).level, 1);
        EXPECT_EQ(choose_tree_lod(state, {0, 1}, kErrors, d / 3.0f, 0.0f).level, 0);
    }
    set_tree_pixel_angle(3.0f * kDefaultTreePixelAngle);
    for (const float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        set_tree_pixel_angle(bad);
    EXPECT_EQ(tree_pixel_angle(), 3.0f * kDefaultTreePixelAngle);
    {
        TreeLodState state;
        auto lock = lock_tree_lod_state(state);
        EXPECT_EQ(choose_tree_lod(state, kKey, kErrors, d / 3.0f, 0.0f).level, 1);
        EXPECT_EQ(choose_tree_lod(state, {0, 1}, kErrors, d / 3.0f * 0.8f, 0.0f).level, 0);
    }
    set_tree_pixel_angle(kDefaultTreePixelAngle);  // as the other cases of this process expect
}

TEST(TreeLod, OverrideRestartsAndForgetting) {
    TreeLodState state;
    {
        auto lock = lock_tree_lod_state(state);
        EXPECT_EQ(choose_tree_lod(state, kKey, kErrors, at_ratio(0.95f), 0.0f).level, 1);
    }
    // The override answers at once, not fading, and leaves the memory alone.
    set_tree_lod_override(3);
    {
        auto lock = lock_tree_lod_state(state);
        const TreeLodChoice c = choose_tree_lod(state, kKey, kErrors, at_ratio(1.2f), 1.0f);
        EXPECT_EQ(c.level, 3);
        EXPECT_FALSE(c.fading);
    }
    set_tree_lod_override(255);
    EXPECT_EQ(state.entries.at(kKey).level, 1);
    // Not chosen for more than two frames: goes at once, not fading, to the level the hysteresis
    // gives from the level it held (1 here: e0 is still below 1.110 p, though the strict rule says 0).
    for (int i = 0; i < 2; ++i)
        auto lock = lock_tree_lod_state(state);
    {
        auto lock = lock_tree_lod_state(state);
        const TreeLodChoice c = choose_tree_lod(state, kKey, kErrors, at_ratio(0.95f), 2.0f);
        EXPECT_FALSE(c.fading);
        EXPECT_EQ(c.level, 1);
    }
    // Every 64th frame forgets trees unseen for more than 89 frames.
    const uint32_t seen = state.frame;
    while (state.frame < 128)
        auto lock = lock_tree_lod_state(state);
    EXPECT_EQ(state.frame - seen, 123u);
    EXPECT_TRUE(state.entries.empty());
    {
        TreeLodState kept;
        auto lock = lock_tree_lod_state(kept);
        choose_tree_lod(kept, kKey, kErrors, 100.0f, 0.0f);
        lock.unlock();
        while (kept.frame < 64)
            auto again = lock_tree_lod_state(kept);
        EXPECT_EQ(kept.entries.size(), 1u) << "63 frames unseen are kept";
    }
    TreeLodState again;
    {
        auto lock = lock_tree_lod_state(again);
        choose_tree_lod(again, kKey, kErrors, at_ratio(0.95f), 0.0f);
    }
    // Restarts from each held level: finer only past 1.110 p, coarser below 0.901 p.
    struct Restart {
        uint8_t held;
        float ratio;
        uint8_t level;
    };
    const Restart restarts[] = {{1, 1.10f, 1}, {1, 1.12f, 0}, {0, 0.91f, 0}, {0, 0.89f, 1}, {3, 0.95f, 1}};
    for (const Restart& r : restarts) {
        again.entries.at(kKey) = TreeLodEntry{r.held, r.held, 0.0f, false, again.frame};
        for (int i = 0; i < 2; ++i)
            auto lock = lock_tree_lod_state(again);
        auto lock = lock_tree_lod_state(again);
        const TreeLodChoice c = choose_tree_lod(again, kKey, kErrors, at_ratio(r.ratio), 2.0f);
        EXPECT_FALSE(c.fading) << int(r.held) << " " << r.ratio;
        EXPECT_EQ(c.level, r.level) << int(r.held) << " " << r.ratio;
        EXPECT_EQ(again.entries.at(kKey).previous, r.level);
    }
    // Left out of one frame only, a tree keeps its level and fade.
    {
        again.entries.at(kKey) = TreeLodEntry{1, 0, 1.9f, true, again.frame};
        auto skipped = lock_tree_lod_state(again);
        skipped.unlock();
        auto lock = lock_tree_lod_state(again);
        const TreeLodChoice c = choose_tree_lod(again, kKey, kErrors, at_ratio(1.2f), 2.0f);
        EXPECT_TRUE(c.fading);
        EXPECT_EQ(c.level, 1);
        EXPECT_NEAR(c.fraction, 0.25f, 1e-5f);
    }
}

TEST(TreeLod, LevelStepAndForgettingAcrossTheWrap) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::array<float, 3> errors;
        float distance, factor;
        uint8_t level;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, 0.4f}, 100.0f, 0.003f, 2},  // allowed 0.3
        {{0.1f, 0.2f, 0.4f}, 100.0f, 0.002f, 1},  // 0.2 is not below 0.2
        {{0.1f, 0.2f, 0.4f}, 1000.0f, 0.003f, 3}, {{0.1f, 0.2f, 0.4f}, 10.0f, 0.003f, 0},
        {{inf, inf, inf}, 1.0e30f, 1.0f, 0},      {{std::nanf(""), 0.2f, std::nanf("")}, 100.0f, 0.003f, 2},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 3},   // distance 0 counts as 1e-9
        {{0.0f, 0.0f, 0.0f}, -5.0f, 1.0f, 3},  // and so does a negative one
        {{1e-9f, 1e-9f, 1e-9f}, -5.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_lod_step(c.errors, c.distance, c.factor), c.level) << c.distance << " " << c.factor;

    // An entry last seen just before the frame counter wrapped is forgotten at frame 128.
    TreeLodState state;
    state.entries[kKey] = TreeLodEntry{1, 1, 0.0f, false, 4294967290u};
    state.frame = 127;
    lock_tree_lod_state(state).unlock();
    EXPECT_EQ(state.frame, 128u);
    EXPECT_TRUE(state.entries.empty());
    // Clearing forgets every tree and keeps the frame count.
    {
        auto lock = lock_tree_lod_state(state);
        choose_tree_lod(state, kKey, kErrors, 100.0f, 0.0f);
    }
    ASSERT_EQ(state.entries.size(), 1u);
    clear_tree_lod_state(state);
    EXPECT_TRUE(state.entries.empty());
    EXPECT_EQ(state.frame, 129u);
    clear_tree_lod_state(state);
    EXPECT_TRUE(state.entries.empty());
}

TEST(TreePointShade, FollowsTheStrengthWithinItsBounds) {
    struct Case {
        float openness;
        float strength;
        float shade;
    };
    const Case cases[] = {
        {1.0f, 0.55f, 1.0f},
        {0.5f, 0.55f, 1.0f - 0.55f * 0.5f / 0.72f},
        {0.9f, 0.55f, 1.0f - 0.055f / 0.72f},
        {0.0f, 0.55f, 0.34f},
        {0.3f, 0.0f, 1.0f},
        {0.0f, 1.0f, 0.34f},
        {1.5f, 0.55f, 1.0f},
        {-1.0f, 0.2f, 1.0f - 0.2f / 0.72f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tree_point_shade(c.openness, c.strength), c.shade, 1e-6f)
            << c.openness << ", " << c.strength;
    EXPECT_EQ(tree_point_shade(0.5f), tree_point_shade(0.5f, tree_ao_strength()));
}

TEST(TreePointShade, OpennessCountsTheFilledCellsOnTheWayOut) {
    TreeOccupancy grid;
    grid.size_x = grid.size_y = grid.size_z = 5;
    grid.filled.assign(125, 0);
    for (int32_t z = 0; z < 5; ++z)
        for (int32_t x = 0; x < 5; ++x)
            grid.filled[static_cast<std::size_t>((3 * 5 + z) * 5 + x)] = 1;  // a roof at y = 3
    const std::array<float, 3> inside{2.5f, 1.5f, 2.5f};
    EXPECT_FLOAT_EQ(tree_openness(grid, inside, {0.0f, 1.0f, 0.0f}), 0.6f);
    EXPECT_FLOAT_EQ(tree_openness(grid, inside, {0.0f, -1.0f, 0.0f}), 1.0f);
    EXPECT_FLOAT_EQ(tree_openness(grid, inside, {1.0f, 0.0f, 0.0f}), 1.0f);
    EXPECT_FLOAT_EQ(tree_openness(grid, inside, {0.0f, 0.0f, 0.0f}), 1.0f);
    EXPECT_LT(tree_point_shade(tree_openness(grid, inside, {0.0f, 1.0f, 0.0f})), 1.0f);

    // Walls at x = 3 and z = 3: a walk along either axis meets one, also from a point on the
    // grid's lowest faces, which still lie inside it.
    TreeOccupancy walls;
    walls.size_x = walls.size_y = walls.size_z = 5;
    walls.filled.assign(125, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t i = 0; i < 5; ++i) {
            walls.filled[static_cast<std::size_t>((y * 5 + i) * 5 + 3)] = 1;
            walls.filled[static_cast<std::size_t>((y * 5 + 3) * 5 + i)] = 1;
        }
    struct Walk {
        std::array<float, 3> point, direction;
        float open;
    };
    const Walk walks[] = {
        {{2.5f, 1.5f, 0.5f}, {0.0f, 0.0f, 1.0f}, 0.6f},   {{0.05f, 1.5f, 0.5f}, {0.0f, 0.0f, 1.0f}, 0.6f},
        {{2.5f, 0.05f, 0.5f}, {0.0f, 0.0f, 1.0f}, 0.6f},  {{0.5f, 1.5f, 0.05f}, {1.0f, 0.0f, 0.0f}, 0.6f},
        {{0.5f, 1.5f, 0.5f}, {0.0f, 0.0f, -1.0f}, 1.0f},  {{4.5f, 1.5f, 4.5f}, {0.0f, 0.0f, -2.0f}, 0.6f},
        {{4.5f, 1.5f, 4.5f}, {-1.0f, 0.0f, -1.0f}, 0.6f},
    };
    for (const Walk& w : walks)
        EXPECT_FLOAT_EQ(tree_openness(walls, w.point, w.direction), w.open)
            << w.point[0] << " " << w.point[1] << " " << w.point[2];

    // A voxel tree of the legacy table fills exactly its trunk and leaf cells.
    const TreeOccupancy oak = tree_shape_occupancy(legacy_tree_table(), 0);
    std::size_t filled = 0;
    for (uint8_t f : oak.filled)
        filled += f;
    EXPECT_EQ(filled, 144u + 752u);
    const TreeShape shape = tree_shape_header(legacy_tree_table(), 0);
    EXPECT_TRUE(oak.at(shape.origin_x, 0, shape.origin_z)) << "the trunk's foot";
    // From under the crown the way up is darker than from its top.
    const std::array<float, 3> foot{shape.origin_x + 0.5f, 1.5f, shape.origin_z + 0.5f};
    const std::array<float, 3> top{shape.origin_x + 0.5f, static_cast<float>(oak.size_y) - 0.5f,
                                   shape.origin_z + 0.5f};
    EXPECT_LT(tree_openness(oak, foot, {0.0f, 1.0f, 0.0f}), tree_openness(oak, top, {0.0f, 1.0f, 0.0f}));
}

// One root sector of a unit footprint around (fx, fz) in model space.
std::array<std::vector<std::array<float, 8>>, 5> sector_at(size_t k, float fx, float fz) {
    std::array<std::vector<std::array<float, 8>>, 5> s;
    s[k].push_back({fx, fz, fx + 1, fz, fx + 1, fz + 1, fx, fz + 1});
    return s;
}

TEST(TreeCutMask, SectorsThatMeetNoGroundTakeTheirCutPiece) {
    TreeFootingShape ground;
    ground.rects = {{10.0f, 10.0f, 12.0f, 12.0f}};
    struct Case {
        std::array<std::vector<std::array<float, 8>>, 5> sectors;
        float x, z, yaw, sx;
        std::optional<TreeFootingShape> footing;
        bool enabled;
        uint16_t mask;
        const char* what;
    } cases[] = {
        {sector_at(0, 0, 0), 10.5f, 10.5f, 0.0f, 1.0f, ground, true, 0, "over the ground: intact"},
        {sector_at(2, 0, 0), 20.0f, 20.0f, 0.0f, 1.0f, ground, true, 0b111,
         "away from it: cut (empty sectors pass)"},
        {sector_at(2, 0, 0), 9.0f, 10.0f, 0.0f, 1.0f, ground, true, 0b011,
         "touching an edge counts as meeting"},
        {sector_at(2, 0, 0), 8.9f, 10.0f, 0.0f, 1.0f, ground, true, 0b111, "a hair short of the edge"},
        {sector_at(2, 0, 0), 8.9f, 10.0f, 0.0f, 1.2f, ground, true, 0b011, "widened onto the edge"},
        {sector_at(1, 2, 0), 9.5f, 11.0f, base::kPi, 1.0f, ground, true, 0b11, "turned away from it"},
        {sector_at(1, 2, 0), 9.5f, 11.0f, 0.0f, 1.0f, ground, true, 0b01, "not turned: onto it"},
        {sector_at(3, 0, 0), 20.0f, 20.0f, 0.0f, 1.0f, std::nullopt, true, 0b1111,
         "no footing: every sector"},
        {sector_at(3, 0, 0), 10.5f, 10.5f, 0.0f, 1.0f, TreeFootingShape{}, true, 0b1111, "no rectangle"},
        {sector_at(0, 0, 0), 20.0f, 20.0f, 0.0f, 1.0f, ground, false, 0, "cutting switched off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_part_cut_mask(c.sectors, c.x, c.z, c.yaw, c.sx, c.footing, c.enabled), c.mask)
            << c.what;

    // A circle pulls the corners beyond it onto its rim: a footprint reaching past a small circle
    // around the trunk meets a rectangle only through its own corners.
    TreeFootingShape ring = ground;
    ring.circle = true;
    ring.centre = {20.0f, 20.0f};
    ring.radius = 0.5f;
    const auto s = sector_at(0, -9.0f, -9.0f);  // placed at 20 + (-9..-8): inside the rectangle
    EXPECT_EQ(tree_part_cut_mask(s, 20.0f, 20.0f, 0.0f, 1.0f, ring, true), 0);
    const auto far_out = sector_at(0, 5.0f, 5.0f);
    EXPECT_EQ(tree_part_cut_mask(far_out, 20.0f, 20.0f, 0.0f, 1.0f, ring, true), 1);
}

// A footprint's hull is convex and counter-clockwise: a footprint of three distinct corners is the
// triangle they span, and a corner that turns the hull even slightly outward keeps its place.
TEST(TreeCutMask, FootprintHullsKeepEveryOutwardCorner) {
    struct Case {
        const char* what;
        std::array<float, 8> footprint;
        std::array<float, 4> rect;
        bool clear;
    };
    const Case cases[] = {
        {"inside a triangle", {0, 0, 2, 0, 0, 2, 0, 2}, {0.2f, 0.2f, 0.4f, 0.4f}, false},
        {"in its box, beyond its long side", {0, 0, 2, 0, 0, 2, 0, 2}, {1.5f, 1.5f, 1.9f, 1.9f}, true},
        {"under a corner bent out by 0.02",
         {0, 4, 2, 0, 4, 4, 2, 4.02f},
         {1.99f, 4.005f, 2.01f, 4.01f},
         false},
        {"above that corner", {0, 4, 2, 0, 4, 4, 2, 4.02f}, {1.99f, 4.03f, 2.01f, 4.05f}, true},
        // A diamond: rectangles in its box but beyond its first and its last edge.
        {"beyond a diamond's first edge", {0, 1, 1, 0, 2, 1, 1, 2}, {0.1f, 0.1f, 0.3f, 0.3f}, true},
        {"beyond a diamond's last edge", {0, 1, 1, 0, 2, 1, 1, 2}, {0.1f, 1.7f, 0.3f, 1.9f}, true},
        {"inside the diamond", {0, 1, 1, 0, 2, 1, 1, 2}, {0.9f, 0.9f, 1.1f, 1.1f}, false},
    };
    for (const Case& c : cases) {
        TreeFootingShape footing;
        footing.rects = {c.rect};
        EXPECT_EQ(root_footprint_clear(c.footprint, 0.0f, 0.0f, 0.0f, 1.0f, footing), c.clear) << c.what;
    }
}

}  // namespace
}  // namespace mf::world
