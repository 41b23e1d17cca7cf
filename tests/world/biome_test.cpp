#include "world/climate/biome.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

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
