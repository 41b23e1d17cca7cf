#include "world/climate/biome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world/climate/ext_biomes.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

Biome plain(BiomeKind k) {
    return {k, 0};
}

TEST(BiomeKinds, SlugsDebugTextsAndLookupBySlug) {
    EXPECT_EQ(biome_slug(plain(BiomeKind::Peaks)), "snowy-peaks");
    EXPECT_EQ(biome_slug(plain(BiomeKind::Valley)), "river-valley");
    EXPECT_EQ(biome_slug(plain(BiomeKind::Autumn)), "autumn-forest");
    EXPECT_EQ(biome_slug(plain(BiomeKind::Tropical)), "tropical-island");
    EXPECT_EQ(biome_debug(plain(BiomeKind::Peaks)), "Peaks");
    EXPECT_EQ(biome_debug(plain(BiomeKind::DuneSea)), "DuneSea");
    EXPECT_EQ(biome_name_key(BiomeKind::Cherry), "menu.biome.cherry-grove");

    // Ext(5) and Ext(77) read one record; their debug texts differ.
    EXPECT_EQ(biome_slug(Biome::extended(5)), biome_slug(Biome::extended(77)));
    EXPECT_EQ(biome_debug(Biome::extended(5)), "Ext(5)");
    EXPECT_EQ(biome_debug(Biome::extended(77)), "Ext(77)");
    EXPECT_EQ(biome_debug(Biome::extended(7), true), "Ext(\n    7,\n)");
    EXPECT_NE(Biome::extended(5), Biome::extended(77));
    EXPECT_EQ(biome_slug(Biome::extended(72)), "crystal-forest");

    EXPECT_EQ(biome_by_slug("crystal-forest"), Biome::extended(0));
    EXPECT_EQ(biome_by_slug("pine-barrens"), Biome::extended(71));
    EXPECT_EQ(biome_by_slug("tundra"), plain(BiomeKind::Tundra));
    for (const char* none : {"classic", "Tundra", "", "oasis", "crystal-fores"}) {
        EXPECT_EQ(biome_by_slug(none), std::nullopt) << none;
    }

    std::set<std::string> slugs;
    for (uint8_t k = 0; k < kPlainBiomeCount; ++k)
        slugs.emplace(biome_slug(plain(static_cast<BiomeKind>(k))));
    for (uint8_t n = 0; n < kExtBiomeCount; ++n)
        slugs.emplace(biome_slug(Biome::extended(n)));
    EXPECT_EQ(slugs.size(), 100u) << "every slug differs";
}

TEST(BiomeKinds, WorldEnumDebugTexts) {
    EXPECT_EQ(world_kind_debug(3), "Planet(Dunmar)");
    EXPECT_EQ(world_kind_debug(9), "Biomes");
    EXPECT_EQ(dimension_debug(9), "Hell");
    EXPECT_EQ(dimension_debug(8), "Overworld");
    EXPECT_EQ(water_kind_debug(15), "Rose");
    GeneratorOptions o;
    o.single_biome = "lava-fields";
    o.map_limit = 4096;
    EXPECT_EQ(
        generator_options_debug(o),
        "GeneratorOptions { world_type: Default, single_biome: Some(\"lava-fields\"), hell: true, space: "
        "true, "
        "structures: true, caves: true, map_limit: Some(4096), hostile_creatures: true, day_cycle: true, "
        "weather: true, difficulty: Normal, start_time: Default, ores: Normal, starter_kit: false, "
        "cities: false }");
}

TEST(BiomeCatalogue, ExtendedRecordsAndProfiles) {
    const ExtendedBiome& r0 = extended_biome(0);
    EXPECT_EQ(r0.vegetation_biome, plain(BiomeKind::BirchGrove));
    EXPECT_EQ(r0.shore_block, Block::Calcite);
    EXPECT_EQ(r0.features.size(), 1u);
    EXPECT_EQ(r0.ground_props.size(), 7u);
    EXPECT_EQ(extended_biome(45).island_flag_a, 1);
    EXPECT_EQ(extended_biome(70).features.size(), 0u);
    EXPECT_EQ(extended_biome(4).features.size(), 2u);
    EXPECT_EQ(ext_biome_soil_block(14), Block::Snow);
    int flag_b = 0;
    for (const ExtendedBiome& r : extended_biomes())
        flag_b += r.island_flag_b;
    EXPECT_EQ(flag_b, 11);

    ASSERT_EQ(regional_profiles().size(), 20u);
    ASSERT_EQ(extended_profiles().size(), 72u);
    const RegionalProfile& p1 = extended_profiles()[1];
    EXPECT_FLOAT_EQ(p1.w[0], 0.62f);
    EXPECT_FLOAT_EQ(p1.w[1], 0.22f);
    EXPECT_FLOAT_EQ(p1.w[11], 0.0f);
    EXPECT_EQ(p1.biome, Biome::extended(1));
    EXPECT_EQ(extended_profiles()[45].class_byte, 2);
    EXPECT_FLOAT_EQ(extended_profiles()[0].w[2], 0.35f);
    EXPECT_FLOAT_EQ(extended_profiles()[0].w[9], 0.55f);
    EXPECT_EQ(regional_profiles()[3].biome, plain(BiomeKind::Steppe));
    EXPECT_EQ(regional_profiles()[3].class_byte, 1);
}

TEST(BiomeCatalogue, ExtendedProfilesCarryTheCatalogueRows) {
    struct Row {
        uint8_t index;
        std::array<float, 11> w;  // warmth, moisture, relief, the eight shape weights
        uint8_t class_byte;
    };
    // The rows whose climate, relief and terrain shape the catalogue fixes.
    const Row rows[] = {
        {0, {0.42f, 0.58f, 0.35f, 1, 1.1f, 0, 0, 0, 0, 0.55f, 0}, 0},
        {5, {0.62f, 0.93f, 0.08f, 0.15f, 0.35f, 0, 0, 1, 0, 0.35f, 0}, 0},
        {6, {0.88f, 0.7f, 0.15f, 0.5f, 0.6f, 0, 0, 0, 0.1f, 0.25f, 0}, 2},
        {18, {0.93f, 0.08f, 0.15f, 0.3f, 0.5f, 0, 0, 0, 1.4f, 0, 0}, 0},
        {19, {0.4f, 0.55f, 0.75f, 1.2f, 1.4f, 0, 0.6f, 0, 0, 0.3f, 0}, 0},
        {42, {0.01f, 0.6f, 0.65f, 1.2f, 1.4f, 0, 0.3f, 0, 0, 0, 0}, 0},
        {48, {0.7f, 0.12f, 0.1f, 0.05f, 0.2f, 0, 0, 0.3f, 0, 0, 1}, 1},
        {55, {0.85f, 0.22f, 0.6f, 0.6f, 1, 0.8f, 0.4f, 0, 0, 0.03f, 0}, 1},
        {66, {0.95f, 0.92f, 0.55f, 1.1f, 1.2f, 0, 0.3f, 0, 0, 0.95f, 0}, 0},
        {71, {0.6f, 0.3f, 0.15f, 0.5f, 0.7f, 0, 0, 0, 0.3f, 0.55f, 0}, 0},
    };
    for (const Row& r : rows) {
        const RegionalProfile& p = extended_profiles()[r.index];
        for (size_t i = 0; i < r.w.size(); ++i)
            EXPECT_FLOAT_EQ(p.w[i], r.w[i]) << int(r.index) << " weight " << i;
        EXPECT_EQ(p.class_byte, r.class_byte) << int(r.index);
    }
    for (size_t i = 0; i < extended_profiles().size(); ++i) {
        EXPECT_EQ(extended_profiles()[i].biome, Biome::extended(uint8_t(i)));
        EXPECT_EQ(extended_profiles()[i].w[11], 0.0f);
    }
    EXPECT_EQ(biome_slug(extended_profiles()[71].biome), "pine-barrens");
}

// The terrain weights the catalogue names biome by biome: where the mesa, crag and salt-flat
// weights are set (and nowhere else), and which biomes are the flattest and the most rugged.
TEST(BiomeCatalogue, ExtendedProfilesHoldTheNamedTerrainWeights) {
    struct Weight {
        size_t w;  // the profile weight: 2 relief, 5 mesa, 6 crag and spire, 10 salt flat
        std::map<uint8_t, float> set;
    };
    const Weight weights[] = {
        {5, {{35, 0.3f}, {55, 0.8f}, {56, 0.5f}, {64, 0.2f}, {65, 0.4f}}},
        // The spires, the karst towers, the scorched and howling lands and the canyons, then seven
        // other rocky biomes: no meadow among them.
        {6,
         {{19, 0.6f},
          {49, 0.5f},
          {13, 0.4f},
          {33, 0.4f},
          {55, 0.4f},
          {11, 0.2f},
          {21, 0.3f},
          {42, 0.3f},
          {45, 0.2f},
          {54, 0.2f},
          {66, 0.3f},
          {69, 0.2f}}},
        {10, {{48, 1.0f}}},
    };
    const auto profiles = extended_profiles();
    for (const Weight& k : weights)
        for (size_t i = 0; i < profiles.size(); ++i) {
            const auto it = k.set.find(uint8_t(i));
            EXPECT_FLOAT_EQ(profiles[i].w[k.w], it == k.set.end() ? 0.0f : it->second)
                << i << " weight " << k.w;
        }
    std::set<size_t> flattest, roughest;
    for (size_t i = 0; i < profiles.size(); ++i) {
        EXPECT_GE(profiles[i].w[2], 0.05f) << i;
        EXPECT_LE(profiles[i].w[2], 0.75f) << i;
        if (profiles[i].w[2] == 0.05f) flattest.insert(i);
        if (profiles[i].w[2] == 0.75f) roughest.insert(i);
    }
    EXPECT_EQ(flattest, (std::set<size_t>{26, 36, 53, 61}));
    EXPECT_EQ(roughest, (std::set<size_t>{19, 49}));
}

TEST(BiomeCatalogue, ExtendedDocumentErrorsNameTheRecord) {
    // A document with too few records, and one whose record names an unknown block.
    EXPECT_FALSE(read_extended_biomes("[]").has_value());
    const auto bad = read_extended_biomes(R"([{"mote_kind": 0, "ground_block": "Granit"}])");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().message().find("record 0"), std::string::npos) << bad.error().message();
    EXPECT_NE(bad.error().message().find("Granit"), std::string::npos) << bad.error().message();
}

// The strata rule, worked by hand for the plain tables.
Block expected_layer(uint64_t seed, uint64_t salt, int32_t band, int32_t v,
                     std::initializer_list<std::pair<Block, uint32_t>> layers) {
    const int32_t b = v >= 0 ? v / band : -((-v + band - 1) / band);
    uint32_t total = 0;
    for (const auto& l : layers)
        total += l.second;
    uint64_t p = mix(seed ^ salt ^ (widen(b) * K1)) % total;
    for (const auto& [block, weight] : layers) {
        if (weight > p) return block;
        p -= weight;
    }
    return Block::Air;
}

TEST(Strata, BandRules) {
    const std::initializer_list<std::pair<Block, uint32_t>> kDefault = {{Block::Stone, 14},
                                                                        {Block::Andesite, 3},
                                                                        {Block::Tuff, 2},
                                                                        {Block::Dripstone, 1},
                                                                        {Block::Granite, 1}};
    const std::initializer_list<std::pair<Block, uint32_t>> kDry = {
        {Block::Sandstone, 6}, {Block::Stone, 3}, {Block::Calcite, 1}, {Block::RedSandstone, 1}};
    const std::initializer_list<std::pair<Block, uint32_t>> kBadlands = {
        {Block::Terracotta, 3},       {Block::OrangeTerracotta, 3}, {Block::PaleTerracotta, 2},
        {Block::YellowTerracotta, 1}, {Block::RedSandstone, 2},     {Block::Calcite, 1}};
    for (const uint64_t seed : {1ull, 77ull, 0xdeadbeefull, 123456789ull}) {
        for (uint8_t k = 0; k <= kPlainBiomeCount; ++k) {
            const Biome b{static_cast<BiomeKind>(k), static_cast<uint8_t>(k == kPlainBiomeCount ? 9 : 0)};
            EXPECT_EQ(strata_block(seed, b, 0, -9), Block::Deepslate);
            EXPECT_EQ(strata_block(seed, b, -10, 1), Block::Deepslate) << "the shift counts";
        }
        const Biome desert = plain(BiomeKind::Desert);
        const Biome badlands = plain(BiomeKind::Badlands);
        for (int32_t v = -8; v <= 40; ++v) {
            const auto dry_or_default = v < -2 ? expected_layer(seed, 0x51a7, 3, v, kDefault)
                                               : expected_layer(seed, 0xd35e, 2, v, kDry);
            EXPECT_EQ(strata_block(seed, desert, 0, v), dry_or_default) << v;
            EXPECT_EQ(strata_block(seed, desert, 5, v - 5), dry_or_default) << "y + shift decides";
            const auto bad = v < 2 ? expected_layer(seed, 0xd35e, 2, v, kDry)
                                   : expected_layer(seed, 0xba4d, 2, v, kBadlands);
            EXPECT_EQ(strata_block(seed, badlands, 0, v), bad) << v;
            EXPECT_EQ(strata_block(seed, plain(BiomeKind::Forest), 0, v),
                      expected_layer(seed, 0x51a7, 3, v, kDefault));
        }
        // Ext(3) and Ext(75) share a strata list but not a salt.
        int differ = 0;
        for (int32_t v = -6; v < 200; v += 3) {
            const Block a = strata_block(seed, Biome::extended(3), 0, v);
            EXPECT_EQ(a, strata_block(seed, Biome::extended(3), 0, v + 1)) << "one band, one block";
            EXPECT_EQ(a, strata_block(seed, Biome::extended(3), 0, v + 2)) << "one band, one block";
            differ += a != strata_block(seed, Biome::extended(75), 0, v);
        }
        EXPECT_GT(differ, 0);
    }
}

// Every plain table, for the biomes that read it, band by band.
TEST(Strata, EachBiomeReadsItsTable) {
    using Layers = std::initializer_list<std::pair<Block, uint32_t>>;
    const Layers kDefault = {{Block::Stone, 14},
                             {Block::Andesite, 3},
                             {Block::Tuff, 2},
                             {Block::Dripstone, 1},
                             {Block::Granite, 1}};
    const Layers kCoast = {
        {Block::Stone, 8}, {Block::Sandstone, 3}, {Block::Andesite, 2}, {Block::Calcite, 1}};
    const Layers kCold = {{Block::Stone, 10},
                          {Block::Andesite, 4},
                          {Block::Granite, 3},
                          {Block::Calcite, 2},
                          {Block::Deepslate, 1}};
    const Layers kDry = {
        {Block::Sandstone, 6}, {Block::Stone, 3}, {Block::Calcite, 1}, {Block::RedSandstone, 1}};
    const Layers kCrags = {{Block::Stone, 6},   {Block::Andesite, 3},  {Block::Calcite, 2},  {Block::Tuff, 2},
                           {Block::Granite, 2}, {Block::Dripstone, 1}, {Block::Limestone, 1}};
    const Layers kVolcanic = {{Block::Basalt, 8},
                              {Block::Tuff, 4},
                              {Block::Deepslate, 3},
                              {Block::Andesite, 2},
                              {Block::DarkStone, 1}};
    using K = BiomeKind;
    const struct {
        std::vector<BiomeKind> kinds;
        uint64_t salt;
        int32_t band;
        Layers layers;
    } tables[] = {
        {{K::Classic, K::River, K::Plains, K::Forest, K::Autumn, K::Swamp, K::Valley, K::Jungle, K::Tropical,
          K::Mangrove, K::Mushroom, K::Cherry, K::BirchGrove},
         0x51a7,
         3,
         kDefault},
        {{K::Ocean, K::Beach}, 0xc0a5, 3, kCoast},
        {{K::Taiga, K::Peaks, K::Tundra, K::AlpineMeadow}, 0x2c0d, 3, kCold},
        {{K::Savanna, K::Steppe, K::SaltFlats, K::Oasis, K::DuneSea}, 0xd35e, 2, kDry},
        {{K::Crags}, 0x83f1, 3, kCrags},
        {{K::Volcanic}, 0x701c, 2, kVolcanic},
    };
    for (const uint64_t seed : {5ull, 0x5eed'0bedull}) {
        for (const auto& t : tables) {
            for (const BiomeKind k : t.kinds) {
                std::set<Block> seen;
                for (int32_t v = -2; v <= 400; ++v) {
                    const Block b = strata_block(seed, plain(k), 0, v);
                    ASSERT_EQ(b, expected_layer(seed, t.salt, t.band, v, t.layers))
                        << biome_debug(plain(k)) << " at " << v;
                    seen.insert(b);
                }
                EXPECT_EQ(seen.size(), t.layers.size()) << biome_debug(plain(k)) << ": every layer shows";
            }
        }
    }
}

TEST(IslandSurface, Rules) {
    struct Case {
        Biome biome;
        int32_t height;
        float roll;
        Block block;
    };
    const Case cases[] = {
        {plain(BiomeKind::Oasis), 4, 0.99f, Block::Sand},
        {plain(BiomeKind::Oasis), 5, 0.5f, Block::Grass},
        {plain(BiomeKind::Tropical), 6, 0.1f, Block::Sand},
        {plain(BiomeKind::Desert), 20, 0.5f, Block::Grass},
        {plain(BiomeKind::Savanna), 20, 0.95f, Block::RedSand},
        {plain(BiomeKind::Savanna), 20, 0.9f, Block::CoarseDirt},
        {plain(BiomeKind::Jungle), 20, 0.15f, Block::Podzol},
        {plain(BiomeKind::Mangrove), 4, 0.5f, Block::Mud},
        {plain(BiomeKind::Mangrove), 5, 0.6f, Block::Moss},
        {plain(BiomeKind::Volcanic), 20, 0.3f, Block::Tuff},
        {plain(BiomeKind::SaltFlats), 20, 0.5f, Block::Salt},
        {plain(BiomeKind::DuneSea), 20, std::nanf(""), Block::Sand},
        // crystal-forest: shore at h ≤ 4 below 0.85; upper (0.86 Calcite, 0.8 Moss); lower (0.05
        // GlowCrystal).
        {Biome::extended(0), 4, 0.5f, Block::Calcite},
        {Biome::extended(0), 4, 0.9f, Block::Calcite},
        {Biome::extended(0), 20, 0.83f, Block::Moss},
        {Biome::extended(0), 20, 0.01f, Block::GlowCrystal},
        {Biome::extended(0), 20, 0.5f, Block::Grass},
        {Biome::extended(72), 20, 0.01f, Block::GlowCrystal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(island_surface_block(c.biome, c.height, c.roll), c.block)
            << biome_debug(c.biome) << " " << c.height << " " << c.roll;
    }
}

// Every comparison is strict: each threshold itself takes the next rule, a hair past it this one.
TEST(IslandSurface, ThresholdsOfEachBiome) {
    const auto above = [](float t) { return std::nextafter(t, 2.0f); };
    const auto below = [](float t) { return std::nextafter(t, -1.0f); };
    using K = BiomeKind;
    struct Edge {
        BiomeKind kind;
        int32_t height;
        float threshold;
        Block under, at, over;  // just below the threshold, at it, just above it
    };
    const Edge edges[] = {
        {K::Savanna, 20, 0.9f, Block::CoarseDirt, Block::CoarseDirt, Block::RedSand},
        {K::Savanna, 20, 0.64f, Block::Grass, Block::Grass, Block::CoarseDirt},
        {K::Jungle, 20, 0.72f, Block::Grass, Block::Grass, Block::Moss},
        {K::Jungle, 20, 0.12f, Block::Mud, Block::Podzol, Block::Podzol},
        {K::Jungle, 20, 0.2f, Block::Podzol, Block::Grass, Block::Grass},
        {K::Tropical, 7, 0.8f, Block::Grass, Block::Grass, Block::Sand},
        {K::Tropical, 6, 0.8f, Block::Sand, Block::Sand, Block::Sand},
        {K::Mangrove, 4, 0.8f, Block::Mud, Block::Mud, Block::Clay},
        {K::Mangrove, 5, 0.8f, Block::Moss, Block::Moss, Block::Moss},
        {K::Mangrove, 5, 0.55f, Block::Grass, Block::Grass, Block::Moss},
        {K::Mangrove, 5, 0.2f, Block::Mud, Block::Grass, Block::Grass},
        {K::Volcanic, 20, 0.8f, Block::Basalt, Block::Basalt, Block::Deepslate},
        {K::Volcanic, 20, 0.42f, Block::Tuff, Block::Tuff, Block::Basalt},
        {K::Volcanic, 20, 0.22f, Block::Gravel, Block::Gravel, Block::Tuff},
        {K::Volcanic, 20, 0.1f, Block::Grass, Block::Grass, Block::Gravel},
        {K::Mushroom, 20, 0.55f, Block::Moss, Block::Moss, Block::Podzol},
        {K::Mushroom, 20, 0.08f, Block::CoarseDirt, Block::Moss, Block::Moss},
        {K::Cherry, 20, 0.86f, Block::Grass, Block::Grass, Block::Moss},
        {K::BirchGrove, 20, 0.74f, Block::Grass, Block::Grass, Block::Moss},
        {K::BirchGrove, 20, 0.08f, Block::Podzol, Block::Grass, Block::Grass},
        {K::AlpineMeadow, 20, 0.87f, Block::Gravel, Block::Gravel, Block::Stone},
        {K::AlpineMeadow, 20, 0.8f, Block::Grass, Block::Grass, Block::Gravel},
        {K::Steppe, 20, 0.9f, Block::CoarseDirt, Block::CoarseDirt, Block::Gravel},
        {K::Steppe, 20, 0.72f, Block::Grass, Block::Grass, Block::CoarseDirt},
        {K::SaltFlats, 20, 0.92f, Block::Salt, Block::Salt, Block::Sand},
        {K::SaltFlats, 20, 0.04f, Block::Mud, Block::Salt, Block::Salt},
        {K::Oasis, 5, 0.78f, Block::Grass, Block::Grass, Block::Sand},
        {K::Oasis, 4, 0.2f, Block::Sand, Block::Sand, Block::Sand},
        {K::DuneSea, 20, 0.94f, Block::Sand, Block::Sand, Block::RedSand},
        {K::Plains, 20, 0.5f, Block::Grass, Block::Grass, Block::Grass},
        {K::Peaks, 2, 0.99f, Block::Grass, Block::Grass, Block::Grass},
    };
    for (const Edge& e : edges) {
        const Biome b = plain(e.kind);
        EXPECT_EQ(island_surface_block(b, e.height, below(e.threshold)), e.under)
            << biome_debug(b) << " under " << e.threshold;
        EXPECT_EQ(island_surface_block(b, e.height, e.threshold), e.at)
            << biome_debug(b) << " at " << e.threshold;
        EXPECT_EQ(island_surface_block(b, e.height, above(e.threshold)), e.over)
            << biome_debug(b) << " over " << e.threshold;
    }
    // An extended record's shore: at height 4 and below, under a roll of 0.85.
    const Biome crystal = Biome::extended(0);
    const Block shore = extended_biome(0).shore_block;
    EXPECT_EQ(island_surface_block(crystal, 4, below(0.85f)), shore);
    EXPECT_EQ(island_surface_block(crystal, -3, 0.0f), shore);
    EXPECT_EQ(island_surface_block(crystal, 4, 0.85f), Block::Moss) << "0.85 itself is past the shore";
    EXPECT_EQ(island_surface_block(crystal, 5, 0.5f), Block::Grass);
    EXPECT_EQ(island_surface_block(crystal, 5, 0.86f), Block::Moss) << "0.86 is not above its own threshold";
    EXPECT_EQ(island_surface_block(crystal, 5, above(0.86f)), Block::Calcite);
    EXPECT_EQ(island_surface_block(crystal, 5, 0.05f), Block::Grass);
    EXPECT_EQ(island_surface_block(crystal, 5, below(0.05f)), Block::GlowCrystal);
}

// Each plain biome's styles in their listed order and weights: with every archetype one tile, a
// roll anywhere in [t / total, (t + 1) / total) picks the style whose weights cover t.
TEST(ReliefStyle, EachBiomeDrawsItsListedStyles) {
    const std::vector<std::string> names = {
        "alpine",      "archipelago", "atoll",    "badlands",      "canyonlands", "cirque",   "cliffcoast",
        "delta",       "downs",       "drumlins", "dunes",         "dunesea",     "falls",    "fjord",
        "glacial",     "gullies",     "headland", "hills",         "islets",      "karst",    "lakebasin",
        "lavaplateau", "mesaisles",   "plateau",  "ricehills",     "ridgevalley", "saltflat", "seastacks",
        "steppe",      "swamp",       "tepui",    "tropicvolcano", "valley",      "volcanic"};
    std::vector<ReliefTileGroup> manifest;
    for (std::size_t i = 0; i < names.size(); ++i)
        manifest.push_back({names[i], {static_cast<uint16_t>(i)}});
    const auto tile = [&names](std::string_view name) {
        return static_cast<uint16_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    using K = BiomeKind;
    using Styles = std::vector<std::pair<std::string_view, uint32_t>>;
    const std::pair<BiomeKind, Styles> lists[] = {
        {K::Plains,
         {{"hills", 3},
          {"valley", 2},
          {"plateau", 1},
          {"ridgevalley", 2},
          {"cliffcoast", 2},
          {"downs", 2},
          {"seastacks", 1}}},
        {K::Forest,
         {{"hills", 3}, {"valley", 2}, {"karst", 1}, {"ridgevalley", 2}, {"falls", 1}, {"drumlins", 1}}},
        {K::Taiga,
         {{"glacial", 2},
          {"hills", 2},
          {"fjord", 1},
          {"alpine", 1},
          {"cirque", 1},
          {"lakebasin", 2},
          {"drumlins", 1}}},
        {K::Autumn, {{"hills", 3}, {"valley", 2}, {"karst", 1}, {"falls", 1}, {"downs", 1}}},
        {K::Swamp, {{"valley", 2}, {"archipelago", 2}, {"swamp", 4}, {"delta", 3}}},
        {K::Desert, {{"dunes", 3}, {"plateau", 1}, {"dunesea", 2}, {"gullies", 1}}},
        {K::Badlands,
         {{"badlands", 4}, {"plateau", 1}, {"mesaisles", 2}, {"canyonlands", 3}, {"gullies", 3}}},
        {K::Crags,
         {{"alpine", 4},
          {"karst", 2},
          {"plateau", 1},
          {"canyonlands", 2},
          {"cirque", 1},
          {"falls", 1},
          {"lakebasin", 1}}},
        {K::Tundra,
         {{"glacial", 3}, {"fjord", 2}, {"hills", 1}, {"cirque", 1}, {"lakebasin", 2}, {"drumlins", 2}}},
        {K::Savanna, {{"hills", 2}, {"plateau", 2}, {"tepui", 1}, {"steppe", 2}, {"gullies", 1}}},
        {K::Jungle,
         {{"karst", 2}, {"valley", 2}, {"ricehills", 3}, {"tropicvolcano", 2}, {"tepui", 2}, {"falls", 2}}},
        {K::Tropical,
         {{"archipelago", 3}, {"atoll", 5}, {"islets", 3}, {"tropicvolcano", 3}, {"seastacks", 1}}},
        {K::Mangrove, {{"archipelago", 3}, {"swamp", 3}, {"delta", 3}, {"islets", 2}}},
        {K::Volcanic, {{"volcanic", 5}, {"tropicvolcano", 4}, {"lavaplateau", 3}}},
        {K::Mushroom, {{"hills", 2}, {"karst", 2}, {"valley", 1}}},
        {K::Cherry, {{"hills", 2}, {"karst", 2}, {"valley", 1}, {"ricehills", 3}}},
        {K::BirchGrove, {{"hills", 3}, {"valley", 2}, {"ridgevalley", 1}, {"drumlins", 2}, {"downs", 1}}},
        {K::AlpineMeadow, {{"alpine", 2}, {"cirque", 2}, {"hills", 1}, {"falls", 1}, {"lakebasin", 1}}},
        {K::Steppe, {{"hills", 2}, {"plateau", 2}, {"steppe", 4}, {"downs", 2}}},
        {K::SaltFlats, {{"dunes", 1}, {"saltflat", 6}}},
        {K::Oasis, {{"dunes", 2}, {"dunesea", 1}, {"plateau", 1}}},
        {K::DuneSea, {{"dunes", 2}, {"dunesea", 5}}},
        {K::Classic, {}},
        {K::Ocean, {}},
        {K::Beach, {}},
        {K::River, {}},
        {K::Peaks, {}},
        {K::Valley, {}},
    };
    for (const auto& [kind, styles] : lists) {
        const Biome b = plain(kind);
        std::vector<uint16_t> want, got;
        uint32_t total = 0;
        for (const auto& [name, weight] : styles) {
            want.insert(want.end(), 3 * weight, tile(name));
            total += weight;
        }
        for (uint32_t t = 0; t < total; ++t) {
            for (const float within : {0.02f, 0.5f, 0.98f}) {
                const float roll = (static_cast<float>(t) + within) / static_cast<float>(total);
                got.push_back(relief_tile_for_biome(b, roll, 0, manifest).value_or(0xFFFF));
            }
        }
        EXPECT_EQ(got, want) << biome_debug(b);
        if (styles.empty())
            EXPECT_EQ(relief_tile_for_biome(b, 0.5f, 0, manifest), std::nullopt) << biome_debug(b);
    }
}

// Each plain biome's species list in its order and weights, every id resolving to itself.
TEST(TreeSpecies, EachBiomeListsItsSpecies) {
    std::vector<std::string> ids;
    const SpeciesResolver every = [&ids](std::string_view id) -> std::optional<uint8_t> {
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end()) return static_cast<uint8_t>(it - ids.begin());
        ids.emplace_back(id);
        return static_cast<uint8_t>(ids.size() - 1);
    };
    using K = BiomeKind;
    using List = std::vector<std::pair<std::string, uint32_t>>;
    const struct {
        BiomeKind kind;
        bool flag;
        List list;
    } tables[] = {
        {K::Desert, true, {{"tree-palm", 6}, {"tree-palm-date", 3}}},
        {K::Savanna, false, {{"tree-acacia", 10}, {"tree-baobab", 3}, {"tree-dead-tree", 2}}},
        {K::Jungle,
         false,
         {{"tree-jungle", 9},
          {"tree-jungle-giant", 4},
          {"tree-kapok", 2},
          {"tree-palm", 2},
          {"tree-banana", 3},
          {"tree-mangrove", 1}}},
        {K::Tropical,
         false,
         {{"tree-palm", 9}, {"tree-palm-coconut", 5}, {"tree-palm-date", 3}, {"tree-banana", 2}}},
        {K::Oasis,
         false,
         {{"tree-palm", 9}, {"tree-palm-coconut", 5}, {"tree-palm-date", 3}, {"tree-banana", 2}}},
        {K::Mangrove, false, {{"tree-mangrove", 12}, {"tree-palm", 2}, {"tree-dead-tree", 1}}},
        {K::Volcanic, false, {{"tree-dead-tree", 5}, {"tree-pine", 3}}},
        {K::Mushroom, false, {{"tree-giant-mushroom", 6}, {"tree-dead-tree", 2}, {"tree-oak-young", 1}}},
        {K::Cherry,
         false,
         {{"tree-cherry", 12}, {"tree-cherry-young", 4}, {"tree-birch", 2}, {"tree-oak-young", 1}}},
        {K::BirchGrove,
         false,
         {{"tree-birch", 10}, {"tree-birch-pair", 6}, {"tree-aspen", 3}, {"tree-oak-young", 1}}},
        {K::AlpineMeadow, false, {{"tree-spruce-young", 6}, {"tree-larch", 4}, {"tree-pine", 3}}},
        {K::Steppe, false, {{"tree-dead-tree", 3}, {"tree-pine", 2}, {"tree-oak-young", 2}}},
        {K::SaltFlats, false, {{"tree-dead-tree", 1}}},
        {K::DuneSea, true, {{"tree-dead-tree", 1}}},
        {K::Desert, false, {}},
        {K::Plains, true, {}},
        {K::Forest, false, {}},
        {K::Taiga, false, {}},
        {K::Badlands, false, {}},
        {K::Peaks, false, {}},
    };
    for (const auto& t : tables) {
        const SpeciesList merged = merge_tree_species(plain(t.kind), t.flag, every);
        List got;
        if (merged)
            for (const auto& [number, weight] : *merged)
                got.emplace_back(ids[number], weight);
        EXPECT_EQ(got, t.list) << biome_debug(plain(t.kind)) << (t.flag ? " with" : " without")
                               << " the flag";
    }
    // Fallbacks, where only they resolve: the acacia's is the young oak, the baobab's the old one.
    const SpeciesResolver fallbacks_only = [](std::string_view id) -> std::optional<uint8_t> {
        if (id == "tree-oak-young") return 1;
        if (id == "tree-oak-old") return 0;
        return std::nullopt;
    };
    const SpeciesList savanna = merge_tree_species(plain(K::Savanna), false, fallbacks_only);
    ASSERT_TRUE(savanna);
    EXPECT_EQ(*savanna, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 10}, {0, 3}}));
}

TEST(ReliefStyle, WeightedPickOverTheManifest) {
    const std::vector<ReliefTileGroup> manifest = {
        {"dunes", {10, 11}}, {"saltflat", {20, 21, 22}}, {"karst", {}}};
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::Peaks), 0.5f, 0, manifest), std::nullopt);
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::Valley), 0.5f, 0, manifest), std::nullopt);
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::SaltFlats), 0.1f, 3, manifest), uint16_t{11});
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::SaltFlats), 0.2f, 4, manifest), uint16_t{21});
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::SaltFlats), 1.5f, 0, manifest), uint16_t{20})
        << "last style";
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::SaltFlats), -1.0f, 0, manifest), uint16_t{10})
        << "first style";
    // Mushroom's styles (hills, karst, valley) have no tiles here.
    EXPECT_EQ(relief_tile_for_biome(plain(BiomeKind::Mushroom), 0.5f, 0, manifest), std::nullopt);
}

TEST(TreeSpecies, ListsResolveThroughTheModelIds) {
    const SpeciesResolver resolve = [](std::string_view id) { return tree_model_index(id); };
    const auto tropical = biome_tree_species(plain(BiomeKind::Tropical), false, resolve);
    ASSERT_TRUE(tropical);
    EXPECT_EQ(*tropical, (std::vector<std::pair<uint8_t, uint32_t>>{{12, 19}}));
    const auto jungle = biome_tree_species(plain(BiomeKind::Jungle), false, resolve);
    ASSERT_TRUE(jungle);
    EXPECT_EQ(*jungle, (std::vector<std::pair<uint8_t, uint32_t>>{{14, 15}, {12, 5}, {17, 1}}));
    EXPECT_EQ(biome_tree_species(plain(BiomeKind::Desert), false, resolve), nullptr);
    const auto desert = biome_tree_species(plain(BiomeKind::Desert), true, resolve);
    ASSERT_TRUE(desert);
    EXPECT_EQ(*desert, (std::vector<std::pair<uint8_t, uint32_t>>{{12, 9}}));
    EXPECT_EQ(biome_tree_species(plain(BiomeKind::Plains), true, resolve), nullptr);
    // Nothing resolves: none. Asked of the merge itself, since the process cache may already hold
    // Savanna's list from a world generated earlier in this process.
    EXPECT_EQ(
        merge_tree_species(plain(BiomeKind::Savanna), false, [](std::string_view) { return std::nullopt; }),
        nullptr);
    // A cached list is the same list, and equal to a fresh merge.
    EXPECT_EQ(biome_tree_species(plain(BiomeKind::Tropical), false, resolve), tropical);
    EXPECT_EQ(*merge_tree_species(plain(BiomeKind::Jungle), false, resolve), *jungle);
    const auto crystal = biome_tree_species(Biome::extended(0), false, resolve);
    ASSERT_TRUE(crystal);
    EXPECT_EQ(*crystal, (std::vector<std::pair<uint8_t, uint32_t>>{{2, 8}, {3, 3}}));
}

TEST(TreeSpecies, ModelIds) {
    EXPECT_EQ(tree_model_index("tree-birch"), uint8_t{2});
    EXPECT_EQ(tree_model_index("tree-birch-pair"), uint8_t{3});
    EXPECT_EQ(tree_model_index("tree-spruce-snow-young"), uint8_t{20});
    EXPECT_EQ(tree_model_index("tree-krummholz"), uint8_t{21});
    for (const char* none : {"tree-birch-", "Tree-fir", "", "tree-palm-date", "tree-larch"}) {
        EXPECT_EQ(tree_model_index(none), std::nullopt) << none;
    }
}

}  // namespace
}  // namespace mf::world
