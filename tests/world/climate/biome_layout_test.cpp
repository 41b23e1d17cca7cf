#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "world/climate/ext_biomes.h"
#include "world/climate/finite_layout.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

LayoutIsland island(uint64_t key, float x, float z, float half, uint8_t kind, int blobs, float t0) {
    LayoutIsland i;
    i.key = key;
    i.centre_x = x;
    i.centre_z = z;
    i.half_x = i.half_z = half;
    i.kind = kind;
    for (int b = 0; b < blobs; ++b)
        i.blobs.push_back({t0 + 0.05f * static_cast<float>(b),
                           0.2f + 0.1f * static_cast<float>(b),
                           {BiomeKind::Plains, 0}});
    return i;
}

// One cell of islands at the origin: the main island, a ring of small and middle islands, and
// two at the edge of the map square.
IslandGridView fixture() {
    IslandGridView g;
    g.islands_of_cell = [](int32_t row, int32_t col, float, float) {
        std::vector<LayoutIsland> v;
        if (row != 0 || col != 0) return v;
        v.push_back(island(1, 0, 0, 900, 2, 4, 0.5f));
        for (int i = 0; i < 24; ++i) {
            const float x = -5000.0f + 450.0f * static_cast<float>(i);
            const uint8_t kind = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
            v.push_back(
                island(100 + i, x, 2500.0f, 120, kind, 1 + i % 3, 0.05f * static_cast<float>(i % 20)));
        }
        // Grown corners 600 and 601 outside the square.
        v.push_back(island(900, 7000.0f - 436.0f - 10.0f, 0, 10, 1, 2, 0.7f));
        v.push_back(island(901, 0, 7001.0f - 436.0f - 10.0f, 10, 1, 2, 0.7f));
        return v;
    };
    return g;
}

TEST(FiniteLayout, KeepsTheMapsIslandsAndSpreadsTheBiomes) {
    const auto cells = finite_map_cells(42, 0, 0);
    ASSERT_FALSE(cells.empty());
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_TRUE(cells[i - 1].row < cells[i].row ||
                    (cells[i - 1].row == cells[i].row && cells[i - 1].column < cells[i].column));

    const FiniteBiomeLayout layout = build_finite_biome_layout(42, fixture());
    EXPECT_TRUE(layout.island_keys.contains(1)) << "the main island";
    EXPECT_TRUE(layout.island_keys.contains(900)) << "600 outside is still in";
    EXPECT_FALSE(layout.island_keys.contains(901)) << "601 outside is not";
    EXPECT_EQ(layout.island_keys.size(), 26u);
    for (uint64_t b = 0; b < 4; ++b)
        EXPECT_FALSE(layout.blob_biomes.contains({1, b})) << "the main island keeps its biomes";

    const IslandGridView grid = fixture();
    const auto islands = grid.islands_of_cell(0, 0, 0, 0);
    int assigned = 0;
    for (const auto& [key, biome] : layout.blob_biomes) {
        ++assigned;
        for (const LayoutIsland& i : islands) {
            if (i.key != key.first || i.kind != 0 || biome.kind != BiomeKind::Ext) continue;
            EXPECT_NE(extended_biome(biome.ext).island_class, 1) << "class-1 record on a kind-0 island";
        }
    }
    EXPECT_GT(assigned, 10);

    const FiniteBiomeLayout again = build_finite_biome_layout(42, fixture());
    EXPECT_EQ(again.blob_biomes, layout.blob_biomes);
}

TEST(IslandCellRecords, RowMajorWithColumnAndRowSwapped) {
    using Key = std::pair<int32_t, int32_t>;  // (row, column)
    const std::map<Key, std::pair<float, float>> cells = {{{1, -2}, {-1280.5f, 640.0f}},
                                                          {{-1, 3}, {1920.0f, -640.25f}},
                                                          {{1, -3}, {-1920.0f, 640.0f}},
                                                          {{0, 0}, {0.0f, -0.0f}}};
    const std::vector<IslandCellRecord> expected = {{3, -1, 1920.0f, -640.25f},
                                                    {0, 0, 0.0f, -0.0f},
                                                    {-3, 1, -1920.0f, 640.0f},
                                                    {-2, 1, -1280.5f, 640.0f}};
    EXPECT_EQ(island_cell_records(cells), expected);
    EXPECT_TRUE(island_cell_records({}).empty());
}

// Every sample of the square's reach falls in exactly one listed cell; every listed cell holds
// a sample; the cells of one row share their shift.
TEST(FiniteLayout, TheMapsCellsCoverEverySampleOnceAndNoMore) {
    for (const auto& [seed, ox, oz] :
         {std::tuple{42ull, 0.0f, 0.0f}, std::tuple{0x9e37ull, -1234.5f, 777.0f}}) {
        SCOPED_TRACE(seed);
        const std::vector<IslandCellRecord> cells = finite_map_cells(seed, ox, oz);
        std::vector<int> samples_in(cells.size(), 0);
        int rows_lo = 1 << 30, rows_hi = -(1 << 30);
        for (float z = oz - 13836.0f; z < oz + 13836.0f; z += 3200.0f)
            for (float x = ox - 20236.0f; x < ox + 20236.0f; x += 3200.0f) {
                int holders = 0;
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    const IslandCellRecord& c = cells[i];
                    if (x >= c.x && x < c.x + 6400.0f && z >= c.z && z < c.z + 6400.0f) {
                        ++holders;
                        ++samples_in[i];
                    }
                }
                EXPECT_EQ(holders, 1) << "sample " << x << ", " << z;
            }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const IslandCellRecord& c = cells[i];
            EXPECT_GT(samples_in[i], 0) << "cell " << c.column << ", " << c.row;
            EXPECT_EQ(c.z, static_cast<float>(c.row) * 6400.0f);
            const float shift = c.x - static_cast<float>(c.column) * 6400.0f;
            EXPECT_GE(shift, 0.0f);
            EXPECT_LT(shift, 6400.0f);
            if (i > 0 && cells[i - 1].row == c.row)
                EXPECT_NEAR(shift, cells[i - 1].x - static_cast<float>(cells[i - 1].column) * 6400.0f, 0.01f);
            rows_lo = std::min(rows_lo, c.row);
            rows_hi = std::max(rows_hi, c.row);
        }
        if (seed == 42) {
            // Samples from z = -13836 in steps of 3200 reach rows -3 to 1.
            EXPECT_EQ(rows_lo, -3);
            EXPECT_EQ(rows_hi, 1);
            // Row 0 is shifted by the top 24 bits of its mixed hash, as a share of a cell.
            const float shift0 =
                static_cast<float>(mix(seed ^ 0x4e6c2dfa1180ce87ull) >> 40) / 16777216.0f * 6400.0f;
            for (const IslandCellRecord& c : cells)
                if (c.row == 0) EXPECT_NEAR(c.x - static_cast<float>(c.column) * 6400.0f, shift0, 0.01f);
        }
    }
}

}  // namespace
}  // namespace mf::world
