#include "world/gen/trees/footing_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/gen/column/column_cache.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr uint64_t kDiscSeed = 20240611;

TEST(DiscHeightRange, TakesTheCellsWhoseSquareComesWithinTheRadius) {
    struct Case {
        float x, z, radius;
        size_t cells;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, 1},   // only the cell holding the point
        {3.0f, -2.0f, 0.0f, 1},  // on a corner too: the rows start at the point's own cell
        {0.5f, 0.5f, 0.5f, 3},   // rows 0..1: (1, 1) is 0.707 away
        {0.5f, 0.5f, 0.71f, 9},
        {0.5f, 0.5f, 1.5f, 11},  // rows −1..2: of the far row and column only the cells in line
        {0.5f, 0.5f, -1.0f, 0},  // an empty row range
        {0.5f, 0.5f, nan, 0},
    };
    for (const Case& c : cases) {
        FootingColumns columns;
        const HeightRange r = disc_height_range(columns, kDiscSeed, c.x, c.z, c.radius);
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.z << " r " << c.radius);
        EXPECT_EQ(columns.size(), c.cells);
        if (c.cells == 0) {
            EXPECT_EQ(r.min, std::numeric_limits<int32_t>::max());
            EXPECT_EQ(r.max, std::numeric_limits<int32_t>::min());
            EXPECT_FALSE(r.low);
            continue;
        }
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
        for (const auto& [cell, ground] : columns) {
            const Column col = sample_column_cached(kDiscSeed, cell.first, cell.second);
            EXPECT_EQ(ground.height, col.height);
            EXPECT_EQ(ground.surface, col.surface);
            lo = std::min(lo, ground.height);
            hi = std::max(hi, ground.height);
        }
        EXPECT_EQ(r.min, lo);
        EXPECT_EQ(r.max, hi);
        EXPECT_EQ(r.low, lo < 4);
    }
}

TEST(DiscHeightRange, ReadsKeptCellsFromTheMapAndFlagsLowGround) {
    // Cells already in the map are not sampled again: planted heights decide the range. From a
    // corner a radius of 0.5 reaches the four squares that meet there.
    FootingColumns columns;
    columns[{0, 0}] = {9, Block::Grass};
    columns[{1, 0}] = {3, Block::Sand};
    columns[{0, 1}] = {12, Block::Grass};
    columns[{1, 1}] = {7, Block::Grass};
    const HeightRange r = disc_height_range(columns, kDiscSeed, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(columns.size(), 4u);
    EXPECT_EQ(r.min, 3);
    EXPECT_EQ(r.max, 12);
    EXPECT_TRUE(r.low);
    columns[{1, 0}].height = 4;
    EXPECT_FALSE(disc_height_range(columns, kDiscSeed, 1.0f, 1.0f, 0.5f).low);
}

}  // namespace
}  // namespace mf::world
