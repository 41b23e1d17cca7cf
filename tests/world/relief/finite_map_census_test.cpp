// The finite-map census: the falloff tests past the edge, the catalogue's biomes and archetypes
// all counted, and the missing lists drawn from the zero counts.
#include "world/relief/finite_map_census.h"

#include <gtest/gtest.h>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

TEST(FiniteMapCensus, FalloffPastTheEdgeAndMissingLists) {
    const uint64_t open = 0xce05'0001, finite = 0xce05'0002;
    register_world_kind(finite, WorldKind::Biomes);
    GeneratorOptions limited;
    limited.map_limit = 7000;
    register_world_settings(finite, limited);
    const uint64_t seeds[] = {open, finite};
    const Value v = finite_map_census(seeds);
    EXPECT_EQ(*v.find("map_side"), Value(14000.0));
    EXPECT_EQ(*v.find("edge_half_m"), Value(7536.0));
    const Value::Array& per_seed = *v.find("seeds")->as_array();
    ASSERT_EQ(per_seed.size(), 2u);
    struct Case {
        const Value& seed;
        uint64_t id;
        bool sea, rim, abyss;
    };
    // Without a map limit everything is inside; with 7000 the rim band ends near 7128.
    for (const Case& c :
         {Case{per_seed[0], open, true, false, false}, Case{per_seed[1], finite, false, false, true}}) {
        EXPECT_EQ(*c.seed.find("seed"), Value(c.id));
        EXPECT_EQ(*c.seed.find("margin_is_sea"), Value(c.sea)) << c.id;
        EXPECT_EQ(*c.seed.find("rim_present"), Value(c.rim)) << c.id;
        EXPECT_EQ(*c.seed.find("abyss_past_edge"), Value(c.abyss)) << c.id;
        // Every biome of the catalogue and every archetype is counted; the zeros are the missing.
        const Value::Object& biomes = *c.seed.find("region_biomes")->as_object();
        const Value::Object& kinds = *c.seed.find("archetypes")->as_object();
        EXPECT_GE(biomes.size(), 28u + 72u - 1u);
        EXPECT_EQ(kinds.size(), 34u);
        for (const auto& [counts, missing] :
             {std::pair{&biomes, "missing_biomes"}, std::pair{&kinds, "missing_archetypes"}}) {
            Value::Array zeros;
            for (const auto& [name, n] : *counts)
                if (n == Value(0)) zeros.emplace_back(name);
            EXPECT_EQ(*c.seed.find(missing), Value(zeros)) << missing;
        }
        // Open sea is never an island region's biome: it is counted, and missing.
        EXPECT_EQ(biomes.find("ocean")->second, Value(0));
    }
}

TEST(FiniteMapCensus, RegionsOfABiomesSeedShowBiomesAndArchetypes) {
    const uint64_t seed = 0xce05'0003;
    register_world_kind(seed, WorldKind::Biomes);
    const FiniteMapCensus c = census_of_seed(seed);
    uint64_t regions = 0, cells = 0;
    for (const auto& [slug, n] : c.region_biomes)
        regions += n;
    for (const auto& [name, n] : c.archetypes)
        cells += n;
    EXPECT_GT(regions, 0u);
    EXPECT_GT(cells, 0u);
    EXPECT_GT(c.islands, 0u);
    EXPECT_EQ(c.region_biomes.at("ocean"), 0u);
}

}  // namespace
}  // namespace mf::world
