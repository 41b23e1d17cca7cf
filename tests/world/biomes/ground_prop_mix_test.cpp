#include "world/biomes/ground_prop_mix.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/biomes/ground_props.h"

namespace mf::world {
namespace {

using K = BiomeKind;

uint32_t total_weight(std::span<const GroundPropWeight> mix) {
    return std::accumulate(mix.begin(), mix.end(), 0u,
                           [](uint32_t s, const GroundPropWeight& e) { return s + e.weight; });
}

// "Name weight, Name weight, ..." as (name, weight) pairs.
std::vector<std::pair<std::string, uint32_t>> parse_mix(std::string_view text) {
    std::vector<std::pair<std::string, uint32_t>> out;
    while (!text.empty()) {
        const size_t comma = text.find(", ");
        const std::string_view item = text.substr(0, comma);
        const size_t space = item.rfind(' ');
        out.emplace_back(std::string(item.substr(0, space)),
                         static_cast<uint32_t>(std::stoul(std::string(item.substr(space + 1)))));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 2);
    }
    return out;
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

TEST(GroundPropMix, EveryMixListsItsKindsAndWeightsInOrder) {
    struct Case {
        Biome biome;
        float w, r;  // picks the open mix (w = 0) or the woodland floor (w > r)
        const char* mix;
    };
    const Case cases[] = {
        {{K::Ocean, 0},
         0.9f,
         0.1f,
         "Bramble berries 8, Hazel bush 9, Holly bush 6, Small bush 9, Wild boxwood 5, "
         "Oak sapling 6, Birch sapling 4, Ostrich fern 8, Bracken 6, Moss cushion 5, "
         "Mossy fallen log 5, Fallen birch 3, Log with bracket fungi 3, Rotting stump 4, "
         "Dead branch 4, Mushroom ring 4, Chanterelles 2, Fly agarics 3, Wild strawberries 3, "
         "Beehive stump 1, Anthill 2, Fallen nest 1, Fern clump 3, Hollow log 2, Mossy rock 2"},
        {{K::Beach, 0},
         0.0f,
         0.0f,
         "Beach pebbles 6, Small rock 2, Weathered rock 1, Fallen log 1, Driftwood 3, Seashells 4, "
         "Deer bones 1, River stone 2, Round cobbles 1, Flint shards 1, Driftwood pile 3, "
         "Shells and starfish 4, Dune grass 5"},
        {{K::River, 0},
         0.0f,
         0.0f,
         "Beach pebbles 4, Small rock 2, Mossy rock 1, Riverbank reeds 6, Exposed roots 1, "
         "Fern clump 1, River stone 5, Round cobbles 2, Flat slabs 1, Mossy stone 2, Cattails 5, "
         "Horsetails 3, Marsh marigolds 2, Lily pads 4"},
        {{K::Plains, 0},
         0.0f,
         0.0f,
         "Small rock 5, Weathered rock 2, Beach pebbles 2, Wildflowers 7, Leafy bush 3, "
         "Lichen slab 2, Ruined wall 1, Broken column 1, Broken fence 2, Felled stump 1, "
         "Round cobbles 2, Speckled granite 1, Lichen rock 1, Flint shards 1, Bramble berries 3, "
         "Small bush 4, Gorse 3, Lupins 4, Thistles 4, Wild strawberries 2, Oak sapling 2, "
         "Anthill 1, Hazel bush 1, Bracken 1"},
        {{K::Forest, 0},
         0.0f,
         0.0f,
         "Fallen log 3, Hollow log 2, Old stump 3, Branch pile 4, Mossy rock 3, Small rock 1, "
         "Boulder 1, Leafy bush 4, Fern clump 5, Mushroom cluster 3, Giant toadstool 1, "
         "Leaf litter 3, Exposed roots 2, Felled stump 1, Log stack 1, Wild beehive 1, "
         "Mossy stone 2, Lichen rock 1, Bramble berries 3, Hazel bush 3, Holly bush 2, "
         "Small bush 3, Oak sapling 2, Birch sapling 2, Ostrich fern 3, Bracken 3, "
         "Mossy fallen log 2, Fallen birch 2, Dead branch 2, Mushroom ring 1, Fly agarics 1, "
         "Wild strawberries 2, Anthill 1, Fallen nest 1"},
        {{K::Taiga, 0},
         0.0f,
         0.0f,
         "Fallen log 3, Hollow log 2, Old stump 3, Branch pile 2, Mossy rock 4, Boulder 2, "
         "Fern clump 5, Mushroom cluster 2, Exposed roots 2, Lichen rock 2, Mossy stone 2, "
         "Split boulder 1, Spruce sapling 4, Blueberry shrub 4, Juniper 4, Ostrich fern 2, "
         "Pine cones 4, Moss cushion 3, Mossy fallen log 2, Anthill 1, Chanterelles 1, "
         "Snowy bush 1"},
        {{K::Taiga, 0},
         0.5f,
         0.1f,
         "Ostrich fern 8, Bracken 4, Spruce sapling 7, Blueberry shrub 9, Juniper 5, "
         "Mossy fallen log 5, Rotting stump 4, Log with bracket fungi 2, Dead branch 4, "
         "Pine cones 6, Moss cushion 6, Mushroom ring 3, Chanterelles 3, Fly agarics 2, Anthill 2, "
         "Hollow log 2, Mossy rock 3, Fern clump 4, Old stump 2, Exposed roots 2, Small bush 2"},
        {{K::Autumn, 0},
         0.0f,
         0.0f,
         "Fallen log 2, Old stump 2, Branch pile 3, Leaf litter 6, Mushroom cluster 3, "
         "Giant toadstool 1, Leafy bush 2, Mossy rock 2, Fern clump 1, Wild beehive 1, Log stack 1, "
         "Crimson shrub 4, Golden shrub 4, Red leaf pile 5, Hazel bush 2, Birch sapling 2, "
         "Fallen birch 2, Bracken 2, Chanterelles 1, Bramble berries 1"},
        {{K::Autumn, 0},
         0.5f,
         0.1f,
         "Crimson shrub 9, Golden shrub 9, Hazel bush 6, Oak sapling 4, Birch sapling 3, "
         "Red leaf pile 8, Leaf litter 6, Mossy fallen log 3, Fallen birch 3, "
         "Log with bracket fungi 2, Rotting stump 3, Mushroom ring 4, Chanterelles 3, "
         "Fly agarics 3, Bracken 5, Bramble berries 3, Dead branch 3, Beehive stump 1, "
         "Fallen nest 1, Mushroom cluster 2"},
        {{K::Swamp, 0},
         0.0f,
         0.0f,
         "Riverbank reeds 7, Hollow log 2, Fallen log 2, Exposed roots 3, Mushroom cluster 3, "
         "Giant toadstool 1, Mossy stone 2, Mossy rock 1, Fern clump 2, Deer bones 1, Cattails 6, "
         "Lily pads 6, Swamp shrub 4, Horsetails 3, Marsh marigolds 3, Moss cushion 2, "
         "Log with bracket fungi 1"},
        {{K::Swamp, 0},
         0.5f,
         0.1f,
         "Swamp shrub 11, Cattails 6, Horsetails 5, Marsh marigolds 4, Ostrich fern 5, "
         "Moss cushion 6, Mossy fallen log 5, Log with bracket fungi 3, Rotting stump 4, "
         "Mushroom ring 3, Fly agarics 2, Birch sapling 2, Riverbank reeds 4, Hollow log 2, "
         "Exposed roots 3, Lily pads 3, Small bush 2"},
        {{K::Desert, 0},
         0.0f,
         0.0f,
         "Small rock 2, Weathered rock 1, Deer bones 2, Lichen slab 1, Red sandstone 2, "
         "Flint shards 1, Broken column 1, Pointed crag 1, Saguaro 3, Barrel cactus 4, "
         "Prickly pear 3, Agave 3, Dead bush 4, Bleached skull 2, Sagebrush 2, Tumbleweed 2, "
         "Desert rocks 2"},
        {{K::Badlands, 0},
         0.0f,
         0.0f,
         "Red sandstone 6, Pointed crag 2, Boulder 1, Weathered rock 2, Deer bones 1, "
         "Lichen slab 1, Split boulder 1, Sagebrush 5, Dead bush 4, Tumbleweed 3, Desert rocks 4, "
         "Agave 2, Barrel cactus 1, Bleached skull 1, Juniper 2"},
        {{K::Crags, 0},
         0.0f,
         0.0f,
         "Boulder 5, Weathered rock 4, Pointed crag 4, Split boulder 2, Speckled granite 2, "
         "Lichen rock 2, Stone pile 2, Trail cairn 1, Mossy rock 2, Fern clump 1, Juniper 4, "
         "Gorse 2, Spruce sapling 1, Thistles 1, Tundra lichen 1"},
        {{K::Peaks, 0},
         0.0f,
         0.0f,
         "Boulder 4, Weathered rock 4, Small rock 2, Snowy rock 5, Trail cairn 1, Deer bones 1, "
         "Pointed crag 3, Speckled granite 1, Split boulder 1, Snow-capped rocks 4, Ice chunks 2, "
         "Frosted shrub 1, Snowy bush 1"},
        {{K::Tundra, 0},
         0.0f,
         0.0f,
         "Snowy rock 5, Boulder 2, Small rock 2, Trail cairn 1, Deer bones 1, Pointed crag 1, "
         "Snow-capped rocks 4, Ice chunks 3, Snowy bush 4, Frosted shrub 4, Tundra lichen 4, "
         "Spruce sapling 1, Juniper 1"},
        {{K::Valley, 0},
         0.0f,
         0.0f,
         "Wildflowers 6, River stone 3, Riverbank reeds 2, Mossy rock 2, Leafy bush 3, "
         "Fern clump 2, Round cobbles 1, Old stump 1, Flat slabs 1, Cattails 3, Marsh marigolds 2, "
         "Horsetails 2, Bramble berries 2, Hazel bush 2, Small bush 2, Lupins 3, Oak sapling 1, "
         "Ostrich fern 1, Wild strawberries 1, Lily pads 2"},
        {{K::Savanna, 0},
         0.0f,
         0.0f,
         "Sagebrush 5, Agave 2, Tumbleweed 1, Thistles 3, Wildflowers 2, Small rock 2, "
         "Lichen slab 2, Boulder 1, Anthill 4, Deer bones 1, Bleached skull 1, Gorse 3, "
         "Dead bush 2, Leafy bush 2"},
        {{K::Jungle, 0},
         0.0f,
         0.0f,
         "Ostrich fern 9, Fern clump 6, Bracken 4, Moss cushion 5, Mossy fallen log 5, "
         "Log with bracket fungi 3, Rotting stump 3, Exposed roots 5, Hollow log 3, Mossy rock 3, "
         "Mushroom cluster 3, Giant toadstool 1, Swamp shrub 4, Holly bush 3, Bramble berries 3, "
         "Horsetails 3, Leaf litter 3, Fallen nest 1, Beehive stump 1"},
        {{K::Tropical, 0},
         0.0f,
         0.0f,
         "Dune grass 6, Shells and starfish 5, Seashells 4, Driftwood pile 3, Driftwood 2, "
         "Beach pebbles 2, Agave 2, Prickly pear 1, Small bush 2, Leafy bush 2, Ostrich fern 2"},
        {{K::Mangrove, 0},
         0.0f,
         0.0f,
         "Exposed roots 8, Riverbank reeds 6, Cattails 4, Mossy fallen log 3, Hollow log 2, "
         "Swamp shrub 5, Horsetails 3, Lily pads 4, Moss cushion 2, Marsh marigolds 1, Driftwood 2"},
        {{K::Volcanic, 0},
         0.0f,
         0.0f,
         "Pointed crag 5, Boulder 4, Split boulder 3, Weathered rock 4, Small rock 3, Stone pile 2, "
         "Flint shards 3, Dead bush 3, Dead branch 1, Deer bones 1, Trail cairn 1"},
        {{K::Mushroom, 0},
         0.0f,
         0.0f,
         "Giant toadstool 6, Mushroom cluster 7, Mushroom ring 6, Fly agarics 6, Chanterelles 4, "
         "Moss cushion 4, Log with bracket fungi 3, Rotting stump 2, Fern clump 2"},
        {{K::Cherry, 0},
         0.0f,
         0.0f,
         "Wildflowers 8, Lupins 4, Small bush 3, Wild boxwood 3, Hazel bush 2, Oak sapling 2, "
         "Mossy rock 2, Flat slabs 1, Wild strawberries 3, Bramble berries 2, Fern clump 2, "
         "Leaf litter 2, Beehive stump 1"},
        {{K::BirchGrove, 0},
         0.0f,
         0.0f,
         "Birch sapling 5, Fallen birch 5, Bracken 5, Fern clump 4, Wildflowers 3, "
         "Blueberry shrub 4, Moss cushion 3, Chanterelles 2, Fly agarics 3, Old stump 2, "
         "Branch pile 2, Mossy rock 2, Small bush 3, Anthill 1, Fallen nest 1"},
        {{K::AlpineMeadow, 0},
         0.0f,
         0.0f,
         "Wildflowers 7, Lupins 5, Tundra lichen 3, Small rock 3, Weathered rock 3, Boulder 2, "
         "Lichen rock 3, Trail cairn 1, Juniper 3, Blueberry shrub 2, Thistles 2"},
        {{K::Steppe, 0},
         0.0f,
         0.0f,
         "Sagebrush 4, Thistles 5, Tumbleweed 3, Gorse 3, Small rock 3, Lichen slab 2, "
         "Deer bones 1, Anthill 2, Wildflowers 2, Juniper 1, Round cobbles 2, Trail cairn 1"},
        {{K::SaltFlats, 0},
         0.0f,
         0.0f,
         "Small rock 2, Lichen slab 3, Deer bones 2, Bleached skull 2, Dead bush 2, Flint shards 2, "
         "Beach pebbles 2"},
        {{K::Oasis, 0},
         0.0f,
         0.0f,
         "Riverbank reeds 6, Cattails 4, Dune grass 4, Agave 2, Prickly pear 2, Small bush 3, "
         "Leafy bush 2, Horsetails 2, Lily pads 2, Lichen slab 1"},
        {{K::DuneSea, 0},
         0.0f,
         0.0f,
         "Deer bones 2, Bleached skull 2, Dead bush 3, Tumbleweed 2, Desert rocks 1, "
         "Barrel cactus 1"},
    };
    for (const Case& c : cases) {
        const auto got = ground_prop_mix(c.biome, c.w, c.r);
        ASSERT_TRUE(got) << biome_slug(c.biome);
        const auto want = parse_mix(c.mix);
        ASSERT_EQ(got->mix.size(), want.size()) << biome_slug(c.biome) << " w " << c.w;
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << biome_slug(c.biome) << " w " << c.w << " entry " << i);
            EXPECT_EQ(ground_prop_name(static_cast<uint16_t>(got->mix[i].kind)), want[i].first);
            EXPECT_EQ(got->mix[i].weight, want[i].second);
        }
    }
}

TEST(GroundPropMix, BaseAmountsAndWoodlandFloorsByBiome) {
    struct Case {
        BiomeKind kind;
        float base;
        size_t floor;  // woodland-floor entries; 0 for a biome with one fixed mix
    };
    const Case cases[] = {
        {K::Beach, 1.7f, 25},     {K::River, 1.7f, 25},       {K::Plains, 2.0f, 25},  {K::Forest, 3.6f, 25},
        {K::Taiga, 3.2f, 21},     {K::Autumn, 3.4f, 20},      {K::Swamp, 2.9f, 17},   {K::Desert, 1.4f, 25},
        {K::Badlands, 1.9f, 25},  {K::Crags, 2.4f, 25},       {K::Peaks, 1.6f, 25},   {K::Tundra, 1.7f, 25},
        {K::Valley, 2.3f, 25},    {K::Savanna, 1.6f, 0},      {K::Jungle, 4.2f, 0},   {K::Tropical, 1.9f, 0},
        {K::Mangrove, 3.0f, 0},   {K::Volcanic, 1.8f, 0},     {K::Mushroom, 3.0f, 0}, {K::Cherry, 2.8f, 0},
        {K::BirchGrove, 3.2f, 0}, {K::AlpineMeadow, 2.2f, 0}, {K::Steppe, 1.7f, 0},   {K::SaltFlats, 0.7f, 0},
        {K::Oasis, 2.4f, 0},      {K::DuneSea, 0.6f, 0},
    };
    const auto general = ground_prop_mix({K::Ocean, 0}, 0.9f, 0.1f);
    ASSERT_TRUE(general);
    for (const Case& c : cases) {
        const Biome biome{c.kind, 0};
        SCOPED_TRACE(biome_slug(biome));
        const auto open = ground_prop_mix(biome, 0.0f, 0.0f);
        const auto dense = ground_prop_mix(biome, 0.5f, 0.1f);
        ASSERT_TRUE(open && dense);
        EXPECT_FLOAT_EQ(open->amount, c.base);
        if (c.floor == 0) {
            // One mix whatever w; w = 0.5 raises the amount by 1.6.
            EXPECT_EQ(dense->mix.data(), open->mix.data());
            EXPECT_FLOAT_EQ(dense->amount, 1.6f * c.base);
        } else {
            EXPECT_FLOAT_EQ(dense->amount, 2.2f * c.base);
            EXPECT_EQ(dense->mix.size(), c.floor);
            EXPECT_EQ(dense->mix.data() == general->mix.data(), c.floor == 25);
        }
    }
}

}  // namespace
}  // namespace mf::world
