#include "world/biomes/prop_yields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "world/biomes/block_items.h"

namespace mf::world {
namespace {

// Item numbers used below.
constexpr uint16_t kStone = 2, kBerries = 4, kMoss = 15, kBasalt = 31, kSalt = 37, kTwig = 45, kHatchet = 47,
                   kWarhammer = 48, kPickaxe = 51, kDripstone = 67, kAmethyst = 124, kSapling = 126,
                   kIronPickaxe = 128, kLeaves = 9;

std::vector<std::pair<uint16_t, uint16_t>> drops_of(const PropYield& y) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const PropDrop& d : y.drops)
        out.emplace_back(d.item, d.amount);
    return out;
}

using Drops = std::vector<std::pair<uint16_t, uint16_t>>;

TEST(PropYields, CavePropsByKeywordInRowOrder) {
    const struct {
        const char* id;
        float hardness;
        uint8_t cls;
        Drops drops;
    } rows[] = {
        {"cave_rubble_small", 1.6f, 0, {{kStone, 2}}},  // "small" matters only in rows 1 and 8
        {"cave_ice_crystals", 1.4f, 2, {{kAmethyst, 3}}},
        {"cave_crystal_small", 1.4f, 2, {{kAmethyst, 1}}},
        {"cave_stalagmite_tiny", 1.3f, 0, {{kDripstone, 1}}},
        {"cave_stalagmite_large", 1.3f, 0, {{kDripstone, 2}}},
        {"cave_cave_puddle", 0.3f, 4, {}},
        {"cave_bat_roost", 0.3f, 4, {}},
        {"cave_glow_lichen_rock", 0.4f, 4, {{kMoss, 1}}},
        {"cave_dark_tendrils", 2.0f, 0, {{55, 2}}},
        {"cave_crevasse_ledge_rock", 1.6f, 0, {{kStone, 2}}},
        {"cave_minecart_ore", 2.2f, 0, {{89, 4}}},
        {"cave_minecart_wreck", 1.4f, 5, {{94, 2}, {1, 1}}},
    };
    for (const auto& r : rows) {
        const PropYield y = cave_prop_yield(r.id);
        EXPECT_FLOAT_EQ(y.hardness, r.hardness) << r.id;
        EXPECT_EQ(y.material_class, r.cls) << r.id;
        EXPECT_EQ(drops_of(y), r.drops) << r.id;
    }
}

TEST(PropYields, FloraPropsByLayerAndKeyword) {
    const struct {
        FloraLayer layer;
        const char* id;
        float hardness;
        Drops drops;
    } rows[] = {
        {FloraLayer::Sapling, "flora_sap_dead", 0.8f, {{kTwig, 2}}},
        {FloraLayer::Sapling, "flora_sap_oak", 0.8f, {{kSapling, 1}, {kTwig, 1}}},
        {FloraLayer::Shrub, "flora_cactus_bramble", 0.7f, {{kBerries, 3}, {kTwig, 1}}},
        {FloraLayer::Shrub, "flora_barrel_cactus", 1.0f, {{kLeaves, 2}}},
        {FloraLayer::Rock, "flora_rock_salt_crust", 1.2f, {{kSalt, 2}}},
        {FloraLayer::Rock, "flora_rock_pebble_mound", 0.6f, {{kStone, 1}}},
        {FloraLayer::Rock, "flora_rock_basalt_column", 1.8f, {{kBasalt, 2}}},
        {FloraLayer::Rock, "flora_rock_boulder", 1.8f, {{kStone, 2}}},
        {FloraLayer::Float, "flora_float_lotus", 0.2f, {{70, 1}}},
    };
    for (const auto& r : rows) {
        const PropYield y = flora_prop_yield(static_cast<uint8_t>(r.layer), r.id);
        EXPECT_FLOAT_EQ(y.hardness, r.hardness) << r.id;
        EXPECT_EQ(drops_of(y), r.drops) << r.id;
    }
    EXPECT_TRUE(is_cactus("flora_shrub_saguaro"));
    EXPECT_FALSE(is_cactus("flora_shrub_joshua"));
    EXPECT_FALSE(is_cactus("flora_barrel"));
    // A fern of height 1.0 at scale 1.5 may be taken by hand; a shrub of that size may not.
    EXPECT_TRUE(flora_prop_pickable(static_cast<uint8_t>(FloraLayer::Fern), 1.0f, 1.5f));
    EXPECT_FALSE(flora_prop_pickable(static_cast<uint8_t>(FloraLayer::Shrub), 1.0f, 1.5f));
    EXPECT_FALSE(flora_prop_pickable(static_cast<uint8_t>(FloraLayer::Rock), 0.1f, 1.0f));
}

TEST(PropYields, ToolFactors) {
    EXPECT_FLOAT_EQ(cave_tool_factor(kHatchet, 3), 3.5f);  // glowcaps are fungus
    EXPECT_FLOAT_EQ(cave_tool_factor(kIronPickaxe, 0), 3.5f);
    EXPECT_FLOAT_EQ(cave_tool_factor(kWarhammer, 1), 2.4f);
    EXPECT_FLOAT_EQ(cave_tool_factor(kPickaxe, 6), 1.6f);
    EXPECT_FLOAT_EQ(cave_tool_factor(500, 0), 1.0f);
    EXPECT_FLOAT_EQ(flora_tool_factor(kIronPickaxe, 2), 1.0f);  // only the plain pickaxe cuts flora rock
    EXPECT_FLOAT_EQ(flora_tool_factor(kPickaxe, 2), 3.5f);
    EXPECT_FLOAT_EQ(flora_tool_factor(0, 3), 2.5f);  // Sword on fungus
    EXPECT_EQ(flora_class_look(3).sound, "forage");
    EXPECT_EQ(cave_class_look(5).sound, "mine_wood");
}

// Every row of the cave keyword table, with the extra tests inside a row; ids of later rows also
// check that an earlier row's keywords are not there.
TEST(PropYields, EveryCaveRow) {
    constexpr uint16_t kPlanks = 1, kLantern = 5, kSnow = 30, kCoal = 35, kMushroom = 69, kIronNugget = 89,
                       kCopperNugget = 90, kBone = 91, kCoins = 93, kScrap = 94, kThread = 96, kGravel = 19,
                       kDeepslate = 55, kPackedIce = 64, kGlowcap = 125;
    const struct {
        const char* id;
        float hardness;
        uint8_t cls;
        Drops drops;
    } rows[] = {
        {"cave_amethyst_shards", 1.4f, 2, {{kAmethyst, 1}}},
        {"cave_geode", 1.4f, 2, {{kAmethyst, 3}}},
        {"cave_glowcap_giant", 0.6f, 3, {{kGlowcap, 4}}},
        {"cave_toadstool_tower", 0.6f, 3, {{kGlowcap, 4}}},
        {"cave_glow_mushroom", 0.6f, 3, {{kGlowcap, 2}}},
        {"cave_puffball", 0.6f, 3, {{kMushroom, 2}}},
        {"cave_glow_berry_vine", 0.4f, 4, {{kBerries, 2}}},
        {"cave_hanging_roots", 0.4f, 4, {{kMoss, 1}}},
        {"cave_ice_tiny", 1.2f, 1, {{kPackedIce, 1}}},
        {"cave_ice_shards", 1.2f, 1, {{kPackedIce, 1}}},
        {"cave_icicles", 1.2f, 1, {{kPackedIce, 1}}},
        {"cave_serac", 1.2f, 1, {{kPackedIce, 2}}},
        {"cave_snow_drift", 0.5f, 1, {{kSnow, 1}}},
        {"cave_soda_straws", 1.3f, 0, {{kDripstone, 1}}},
        {"cave_flowstone", 1.3f, 0, {{kDripstone, 2}}},
        {"cave_fossil_ribcage", 1.0f, 6, {{kBone, 2}}},
        {"cave_coal_seam", 2.0f, 0, {{kCoal, 2}}},
        {"cave_ore_crate", 2.2f, 0, {{kIronNugget, 4}}},
        {"cave_copper_vein", 2.0f, 0, {{kCopperNugget, 4}}},
        {"cave_ruby_vein", 2.4f, 0, {{kCoins, 3}}},
        {"cave_mining_lantern", 0.6f, 5, {{kLantern, 1}}},
        {"cave_toolbox", 1.4f, 5, {{kScrap, 2}, {kPlanks, 1}}},
        {"cave_support_beam", 1.4f, 5, {{kPlanks, 2}}},
        {"cave_rope_coil", 0.5f, 7, {{kThread, 2}}},
        {"cave_spider_eggs", 0.4f, 7, {{kThread, 1}}},
        {"cave_gravel_heap", 0.8f, 0, {{kGravel, 2}}},
        {"cave_obsidian_spike", 2.0f, 0, {{kDeepslate, 2}}},
    };
    for (const auto& r : rows) {
        const PropYield y = cave_prop_yield(r.id);
        EXPECT_FLOAT_EQ(y.hardness, r.hardness) << r.id;
        EXPECT_EQ(y.material_class, r.cls) << r.id;
        EXPECT_EQ(drops_of(y), r.drops) << r.id;
    }
}

// Every rule of the flora table, by layer, with its hardness, class and drops.
TEST(PropYields, EveryFloraRule) {
    constexpr uint16_t kSoil = 3, kLog = 8, kSnow = 30, kDriftwood = 38, kWicker = 41, kMushroom = 69,
                       kFlower = 70, kShell = 71;
    using L = FloraLayer;
    const struct {
        L layer;
        const char* id;
        float hardness;
        uint8_t cls;
        Drops drops;
    } rows[] = {
        {L::Sapling, "flora_sap_dead", 0.8f, 1, {{kTwig, 2}}},
        {L::Sapling, "flora_sap_oak", 0.8f, 1, {{kSapling, 1}, {kTwig, 1}}},
        {L::Shrub, "flora_shrub_mesquite", 0.7f, 0, {{kBerries, 3}, {kTwig, 1}}},
        {L::Shrub, "flora_shrub_yucca", 1.0f, 0, {{kLeaves, 2}}},
        {L::Shrub, "flora_shrub_papyrus", 0.9f, 1, {{kWicker, 2}}},
        {L::Shrub, "flora_shrub_hazel", 0.7f, 0, {{kTwig, 1}, {kLeaves, 1}}},
        {L::Fern, "flora_fern_strawberry", 0.25f, 0, {{kBerries, 1}}},
        {L::Herb, "flora_herb_lingonberry", 0.25f, 0, {{kBerries, 1}}},
        {L::Herb, "flora_herb_sage", 0.25f, 0, {{kLeaves, 1}}},
        {L::Flower, "flora_flower_poppy", 0.2f, 0, {{kFlower, 1}}},
        {L::Grass, "flora_grass_sedge", 0.3f, 0, {{kWicker, 1}}},
        {L::Grass, "flora_grass_tall", 0.25f, 0, {{kLeaves, 1}}},
        {L::Ground, "flora_ground_liverwort", 0.25f, 0, {{kMoss, 1}}},
        {L::Ground, "flora_ground_coconut", 0.25f, 0, {{kShell, 2}}},
        {L::Ground, "flora_ground_pine_needles", 0.25f, 1, {{kTwig, 2}}},
        {L::Ground, "flora_ground_clover", 0.2f, 0, {{kLeaves, 1}}},
        {L::Fungus, "flora_fungus_parasol_giant", 1.2f, 3, {{kMushroom, 4}}},
        {L::Fungus, "flora_fungus_morel", 0.3f, 3, {{kMushroom, 2}}},
        {L::Log, "flora_log_bleached", 1.6f, 1, {{kDriftwood, 2}}},
        {L::Log, "flora_log_knees", 0.9f, 1, {{kTwig, 3}}},
        {L::Log, "flora_log_oak", 2.4f, 1, {{kLog, 2}, {kTwig, 1}}},
        {L::Stump, "flora_stump_oak", 2.2f, 1, {{kLog, 1}, {kTwig, 1}}},
        {L::Rock, "flora_rock_snow_cap", 1.4f, 2, {{kStone, 1}, {kSnow, 1}}},
        {L::Rock, "flora_rock_termite_mound", 1.4f, 2, {{kSoil, 2}}},
        {L::Rock, "flora_rock_basalt_column", 1.8f, 2, {{kBasalt, 2}}},
        {L::Rock, "flora_rock_scoria", 1.8f, 2, {{kBasalt, 2}}},
        {L::Rock, "flora_rock_pumice", 0.6f, 2, {{kStone, 1}}},
        {L::Vine, "flora_vine_lichen", 0.3f, 0, {{kMoss, 1}}},
        {L::Liana, "flora_liana_rattan", 0.5f, 0, {{kWicker, 1}, {kLeaves, 1}}},
        {L::Epiphyte, "flora_epi_oyster", 0.4f, 3, {{kMushroom, 2}}},
        {L::Epiphyte, "flora_epi_bromeliad", 0.3f, 0, {{kFlower, 1}}},
        {L::Epiphyte, "flora_epi_fern", 0.3f, 0, {{kLeaves, 1}}},
        {L::Float, "flora_float_duckweed", 0.2f, 0, {{kLeaves, 1}}},
    };
    for (const auto& r : rows) {
        const PropYield y = flora_prop_yield(static_cast<uint8_t>(r.layer), r.id);
        EXPECT_FLOAT_EQ(y.hardness, r.hardness) << r.id;
        EXPECT_EQ(y.material_class, r.cls) << r.id;
        EXPECT_EQ(drops_of(y), r.drops) << r.id;
    }
    // A layer past 14 takes the row of any other layer.
    EXPECT_EQ(drops_of(flora_prop_yield(200, "flora_x_lily")), (Drops{{kFlower, 1}}));
}

TEST(PropYields, PickableBySizeAtTheThresholds) {
    using L = FloraLayer;
    const struct {
        L layer;
        float height, scale;
        bool pickable;
    } rows[] = {
        {L::Sapling, 0.79f, 1.0f, true}, {L::Sapling, 0.4f, 2.0f, false},  {L::Shrub, 0.5f, 1.5f, true},
        {L::Shrub, 0.8f, 1.0f, false},   {L::Fern, 1.59f, 1.0f, true},     {L::Fern, 0.8f, 2.0f, false},
        {L::Fungus, 1.5f, 1.0f, true},   {L::Epiphyte, 1.6f, 1.0f, false}, {L::Float, 1.0f, 1.2f, true},
        {L::Log, 0.1f, 1.0f, false},     {L::Stump, 0.1f, 1.0f, false},    {L::Vine, 0.1f, 1.0f, false},
        {L::Liana, 0.1f, 1.0f, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(flora_prop_pickable(static_cast<uint8_t>(r.layer), r.height, r.scale), r.pickable)
            << static_cast<int>(r.layer) << " " << r.height << " x " << r.scale;
}

TEST(PropYields, ClassSoundsAndDebrisColours) {
    const struct {
        const char* sound;
        std::array<float, 3> colour;
    } cave[] =
        {
            {"mine_stone", {0.48f, 0.47f, 0.43f}}, {"mine_stone", {0.78f, 0.88f, 0.96f}},
            {"mine_stone", {0.72f, 0.52f, 0.95f}}, {"forage", {0.4f, 0.75f, 0.85f}},
            {"forage", {0.36f, 0.52f, 0.24f}},     {"mine_wood", {0.42f, 0.29f, 0.15f}},
            {"mine_stone", {0.9f, 0.87f, 0.78f}},  {"forage", {0.36f, 0.52f, 0.24f}},
        },
      flora[] = {
          {"forage", {0.36f, 0.52f, 0.24f}},
          {"mine_wood", {0.42f, 0.29f, 0.15f}},
          {"mine_stone", {0.5f, 0.49f, 0.45f}},
          {"forage", {0.72f, 0.58f, 0.42f}},
      };
    for (uint8_t c = 0; c < 8; ++c) {
        EXPECT_EQ(cave_class_look(c).sound, cave[c].sound) << int(c);
        EXPECT_EQ(cave_class_look(c).colour, cave[c].colour) << int(c);
    }
    for (uint8_t c = 0; c < 4; ++c) {
        EXPECT_EQ(flora_class_look(c).sound, flora[c].sound) << int(c);
        EXPECT_EQ(flora_class_look(c).colour, flora[c].colour) << int(c);
    }
    EXPECT_EQ(cave_class_look(9).colour, cave[7].colour);
    EXPECT_EQ(flora_class_look(4).colour, flora[3].colour);
}

TEST(BlockItems, RemapAndShapedItems) {
    EXPECT_EQ(item_search_block(Block::DeepslateOre), Block::Ore);
    EXPECT_EQ(item_search_block(Block::Sulphur), Block::YellowTerracotta);
    EXPECT_EQ(item_search_block(Block::Nylium), Block::Basalt);
    EXPECT_EQ(item_search_block(Block::Granite), Block::Granite);
    const struct {
        Block block;
        uint8_t shape;
        uint16_t item;
    } rows[] = {{Block::Stone, 0, kNotShaped}, {Block::Stone, 1, 107},          {Block::Stone, 2, 107},
                {Block::Stone, 3, 108},        {Block::Granite, 200, 112},      {Block::Snow, 218, kNoItem},
                {Block::Stone, 219, kNoItem},  {Block::Stone, 220, kNotShaped}, {Block::Brick, 1, kNotShaped},
                {Block::MossyStone, 4, 114},   {Block::Sandstone, 1, 117}};
    for (const auto& r : rows)
        EXPECT_EQ(shaped_block_item(r.block, r.shape), r.item) << block_name(r.block) << " " << int(r.shape);
}

}  // namespace
}  // namespace mf::world
