// Which tiles the Hell relief shows: each 320 m cell reads a tile of its region's archetype, for
// the floor layer and for the roof layer through its quarter turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "world/hell/hell_regions.h"
#include "world/hell/hell_relief.h"

namespace mf::world {
namespace {

constexpr uint64_t kReliefCellsWorld = 0x4E11'5EED;

// The archetype each region's cells show: 0 hellcliffs, 1 basalt, 2 lava channels, 3 spires,
// 4 chasm.
uint8_t cell_archetype(HellRegion region) {
    switch (region) {
        case HellRegion::LavaSea:
            return 2;
        case HellRegion::BasaltTerraces:
            return 1;
        case HellRegion::CrimsonAshForest:
            return 0;
        case HellRegion::CrystalWastes:
            return 3;
        case HellRegion::BoneCanyons:
            return 4;
    }
    return 255;
}

TEST(HellReliefCells, EveryRegionsCellsShowATileOfItsOwnArchetype) {
    const HellRelief& relief = hell_relief();
    std::set<HellRegion> seen[2];
    for (int32_t d = -10; d <= 10; ++d) {
        for (int32_t c = -10; c <= 10; ++c) {
            const float x = 320.0f * (static_cast<float>(c) + 0.5f);
            const float z = 320.0f * (static_cast<float>(d) + 0.5f);
            for (const uint64_t layer : {0u, 1u}) {
                // The roof reads its region back through its quarter turn and 0.9 scale.
                const HellRegion region =
                    layer == 0 ? hell_relief_height(kReliefCellsWorld, x, z).first
                               : hell_relief_height(kReliefCellsWorld, z / -0.9f, x / 0.9f).first;
                seen[layer].insert(region);
                const auto p =
                    hell_relief_placement(relief, kReliefCellsWorld, layer, c, d, cell_archetype(region));
                ASSERT_TRUE(p.has_value());
                const auto& group = relief.groups[cell_archetype(region)];
                EXPECT_NE(std::find(group.begin(), group.end(), p->tile), group.end())
                    << c << " " << d << " layer " << layer;
                // At the cell centre only the cell's own tile counts, read at its centre and offset.
                const auto v = hell_relief_layer(relief, kReliefCellsWorld, layer, x, z);
                ASSERT_TRUE(v.has_value());
                EXPECT_FLOAT_EQ(*v, sample_relief_tile(relief.tiles[p->tile], relief.tile,
                                                       p->offset_u + 192.0f, p->offset_v + 192.0f))
                    << c << " " << d << " layer " << layer;
            }
        }
    }
    EXPECT_EQ(seen[0].size(), 5u);
    EXPECT_EQ(seen[1].size(), 5u);
}

}  // namespace
}  // namespace mf::world
