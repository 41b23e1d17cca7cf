#include "world/biomes/ground_prop_mix.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace mf::world {
namespace {

using K = BiomeKind;

uint32_t total_weight(std::span<const GroundPropWeight> mix) {
    return std::accumulate(mix.begin(), mix.end(), 0u,
                           [](uint32_t s, const GroundPropWeight& e) { return s + e.weight; });
}

TEST(GroundPropMix, AmountsFollowBiomeAndForestWeight) {
    struct Case {
        Biome biome;
        float w, r;
        float amount;
        size_t entries;
    };
    const Case cases[] = {
        {{K::Savanna, 0}, 0.0f, 0.5f, 1.6f, 14},   // fixed mix: w raises the amount only
        {{K::Savanna, 0}, 1.0f, 0.5f, 3.52f, 14},  // 1.6 × 2.2
        {{K::Forest, 0}, 0.5f, 0.4f, 7.92f, 25},   // w > r: woodland floor, 3.6 × 2.2
        {{K::Forest, 0}, 0.5f, 0.6f, 3.6f, 34},    // w ≤ r: open mix, w plays no part
        {{K::Forest, 0}, 0.0f, 0.0f, 3.6f, 34},    // w must be above 0 as well
        {{K::Ocean, 0}, 0.9f, 0.1f, 9.48f, 25},    // general woodland floor, 3 × 3.16
        {{K::Taiga, 0}, 0.5f, 0.1f, 7.04f, 21},    // a woodland floor of its own
        {{K::Swamp, 0}, 0.0f, 0.5f, 2.9f, 17},    {{K::DuneSea, 0}, 0.0f, 0.5f, 0.6f, 6},
    };
    for (const Case& c : cases) {
        const auto mix = ground_prop_mix(c.biome, c.w, c.r);
        ASSERT_TRUE(mix) << biome_slug(c.biome);
        EXPECT_FLOAT_EQ(mix->amount, c.amount) << biome_slug(c.biome) << " w " << c.w << " r " << c.r;
        EXPECT_EQ(mix->mix.size(), c.entries) << biome_slug(c.biome) << " w " << c.w << " r " << c.r;
    }
}

TEST(GroundPropMix, OpenSeaAndClassicWithoutForestHaveNothing) {
    EXPECT_FALSE(ground_prop_mix({K::Ocean, 0}, 0.0f, 0.0f));
    EXPECT_FALSE(ground_prop_mix({K::Classic, 0}, 0.3f, 0.5f));
    EXPECT_TRUE(ground_prop_mix({K::Classic, 0}, 0.6f, 0.5f));
}

TEST(GroundPropMix, WoodlandFloorIsSharedAndListedInOrder) {
    // Beach..Valley without a floor of their own borrow the general one: same rows, same place.
    const auto general = ground_prop_mix({K::Ocean, 0}, 0.9f, 0.1f);
    const auto beach = ground_prop_mix({K::Beach, 0}, 0.9f, 0.1f);
    ASSERT_TRUE(general && beach);
    EXPECT_EQ(general->mix.data(), beach->mix.data());
    // Bramble berries 8 first, Mossy rock 2 last, weights summing to 108.
    EXPECT_EQ(general->mix.front().kind, 41);
    EXPECT_EQ(general->mix.front().weight, 8u);
    EXPECT_EQ(general->mix.back().kind, 4);
    EXPECT_EQ(total_weight(general->mix), 108u);

    // Forest's open mix: Fallen log 3 first, Fallen nest 1 last.
    const auto forest = ground_prop_mix({K::Forest, 0}, 0.0f, 0.0f);
    ASSERT_TRUE(forest);
    EXPECT_EQ(forest->mix.front().kind, 5);
    EXPECT_EQ(forest->mix.back().kind, 94);
    for (const GroundPropWeight& e : forest->mix)
        EXPECT_LT(e.kind, 95u);
}

TEST(GroundPropMix, ExtendedBiomesReadTheCatalogueModulo72) {
    const auto a = ground_prop_mix({K::Ext, 5}, 0.5f, 0.9f);
    const auto b = ground_prop_mix({K::Ext, 77}, 0.5f, 0.9f);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mix.data(), b->mix.data());
    EXPECT_FLOAT_EQ(a->amount, b->amount);
    EXPECT_FLOAT_EQ(a->amount, 1.6f * extended_biome(5).ground_prop_base);
}

}  // namespace
}  // namespace mf::world
