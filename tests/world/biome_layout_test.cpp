#include <gtest/gtest.h>

#include "world/climate/ext_biomes.h"
#include "world/climate/finite_layout.h"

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
                    (cells[i - 1].row == cells[i].row && cells[i - 1].col < cells[i].col));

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

}  // namespace
}  // namespace mf::world
