#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "world/climate/islands.h"

namespace mf::world {
namespace {

// The three sites nearest the (warped) point share the climate with weights exp(-(d - d0) / 55),
// normalised. The sites lie far out along +x, so the point's warp of at most ±138 blocks shifts
// every distance alike and the differences stay 30 and 80.
TEST(IslandBlend, TheThreeNearestSitesWeighByDistanceOver55Blocks) {
    auto cell = std::make_shared<IslandLayoutCell>();
    Island island;
    const auto site = [](float x, BiomeKind kind, float temperature) {
        IslandSite s;
        s.x = x;
        s.z = 0.0f;
        s.temperature = temperature;
        s.moisture = 1.0f - temperature;
        s.relief = temperature;
        s.biome = Biome{kind, 0};
        return s;
    };
    // Listed out of order; the fourth is too far to count.
    island.sites = {site(20080.0f, BiomeKind::Desert, 0.0f), site(20200.0f, BiomeKind::Tundra, 0.0f),
                    site(20000.0f, BiomeKind::Forest, 1.0f), site(20030.0f, BiomeKind::Swamp, 0.0f)};
    cell->islands.push_back(island);
    IslandHit hit;
    hit.found = true;
    hit.index = 0;
    hit.cell = cell;
    hit.wx = 0.0f;
    hit.wz = 0.0f;
    hit.land = 1.0f;
    for (const uint64_t seed : {1ull, 77ull, 0xB1E0Dull}) {
        const IslandBlend blend = island_blend(seed, hit);
        const float w[3] = {1.0f, std::exp(-30.0f / 55.0f), std::exp(-80.0f / 55.0f)};
        const float sum = w[0] + w[1] + w[2];
        const BiomeKind kinds[3] = {BiomeKind::Forest, BiomeKind::Swamp, BiomeKind::Desert};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(blend.entries[k].biome, (Biome{kinds[k], 0})) << seed << " entry " << k;
            EXPECT_NEAR(blend.entries[k].weight, w[k] / sum, 1e-3f) << seed << " entry " << k;
        }
        EXPECT_NEAR(blend.temperature, w[0] / sum, 1e-3f);
        EXPECT_NEAR(blend.moisture, (w[1] + w[2]) / sum, 1e-3f);
    }
}

}  // namespace
}  // namespace mf::world
