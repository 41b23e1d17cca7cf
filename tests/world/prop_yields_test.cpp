#include "world/biomes/prop_yields.h"

#include <gtest/gtest.h>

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
