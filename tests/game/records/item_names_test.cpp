// The names, order, fuel and food of the items.
#include "game/records/items/item_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "game/records/items/slot.h"

namespace mf::game {
namespace {

// Every fuel of the table burns for its time at its heat, the lava bucket leaving its bucket; no
// other item burns.
TEST(ItemFuel, TheFuelTable) {
    struct Row {
        Slot item;
        float seconds;
        uint16_t heat;
        Slot leaves;
    };
    const Row rows[] = {
        {item::Planks, 15.0f, 800, kEmptyCell},
        {item::Log, 15.0f, 800, kEmptyCell},
        {item::Timber, 15.0f, 800, kEmptyCell},
        {item::Birch, 15.0f, 800, kEmptyCell},
        {item::Crimson, 15.0f, 800, kEmptyCell},
        {item::Shutter, 15.0f, 800, kEmptyCell},
        {item::HullPlanking, 15.0f, 800, kEmptyCell},
        {item::Ladder, 10.0f, 800, kEmptyCell},
        {item::Bow, 10.0f, 800, kEmptyCell},
        {item::Leaves, 1.5f, 450, kEmptyCell},
        {item::Moss, 1.5f, 450, kEmptyCell},
        {item::GoldLeaves, 1.5f, 450, kEmptyCell},
        {item::Rug, 5.0f, 550, kEmptyCell},
        {item::Sailcloth, 5.0f, 550, kEmptyCell},
        {item::CoalOre, 80.0f, 1200, kEmptyCell},
        {item::Charcoal, 80.0f, 1100, kEmptyCell},
        {item::Driftwood, 12.0f, 750, kEmptyCell},
        {item::Wicker, 7.5f, 650, kEmptyCell},
        {item::Branch, 5.0f, 750, kEmptyCell},
        {item::BirchBranch, 5.0f, 750, kEmptyCell},
        {item::Root, 5.0f, 750, kEmptyCell},
        {item::Twig, 2.5f, 600, kEmptyCell},
        {item::GoldTwig, 2.5f, 600, kEmptyCell},
        {item::Arrow, 2.5f, 650, kEmptyCell},
        {item::Wheat, 2.5f, 550, kEmptyCell},
        {item::Sapling, 2.5f, 550, kEmptyCell},
        {item::Flower, 1.0f, 420, kEmptyCell},
        {item::Thread, 1.0f, 420, kEmptyCell},
        {item::Feather, 1.0f, 420, kEmptyCell},
        {item::Wool, 3.0f, 500, kEmptyCell},
        {item::Fur, 3.0f, 500, kEmptyCell},
        {item::Hide, 3.0f, 480, kEmptyCell},
        {item::Torch, 10.0f, 950, kEmptyCell},
        {item::Workbench, 30.0f, 800, kEmptyCell},
        {item::DamagedRowboat, 45.0f, 800, kEmptyCell},
        {item::Rowboat, 60.0f, 800, kEmptyCell},
        {item::Sloop, 300.0f, 800, kEmptyCell},
        {item::Cog, 450.0f, 800, kEmptyCell},
        {item::Galleon, 600.0f, 800, kEmptyCell},
        {item::LavaBucket, 600.0f, 1300, item::Bucket},
        {item::EmberShard, 180.0f, 1250, kEmptyCell},
        {item::Brimstone, 60.0f, 1150, kEmptyCell},
    };
    std::set<Slot> fuels;
    for (const Row& r : rows) {
        SCOPED_TRACE(item_display_name(r.item));
        fuels.insert(r.item);
        const auto f = item_fuel(r.item);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->seconds, r.seconds);
        EXPECT_EQ(f->heat, r.heat);
        EXPECT_EQ(f->leaves, r.leaves);
    }
    for (Slot s = 0; s < kItemKinds; ++s)
        if (!fuels.count(s)) EXPECT_FALSE(item_fuel(s)) << item_display_name(s);
}

// What eating each food restores; nothing else is food.
TEST(ItemFood, TheFoodValues) {
    struct Row {
        Slot item;
        float value;
    };
    const Row rows[] = {
        {item::Berries, 0.28f},        {item::Mushroom, 0.28f},     {item::Fish, 0.1f},
        {item::RawMutton, 0.1f},       {item::RawPork, 0.1f},       {item::RawRabbit, 0.1f},
        {item::RawPoultry, 0.1f},      {item::CookedMutton, 0.48f}, {item::CookedPork, 0.48f},
        {item::RawVenison, 0.12f},     {item::RawBearMeat, 0.12f},  {item::CookedVenison, 0.55f},
        {item::CookedBearMeat, 0.55f}, {item::CookedRabbit, 0.4f},  {item::CookedFish, 0.4f},
        {item::CookedPoultry, 0.4f},   {item::RottenFlesh, 0.04f},  {item::SpiderEye, 0.03f},
        {item::Bread, 0.45f},          {item::Glowcap, 0.14f},
    };
    std::set<Slot> foods;
    for (const Row& r : rows) {
        SCOPED_TRACE(item_display_name(r.item));
        foods.insert(r.item);
        EXPECT_EQ(food_value(r.item), r.value);
    }
    EXPECT_EQ(foods.size(), 20u);
    for (Slot s = 0; s < kItemKinds; ++s)
        if (!foods.count(s)) EXPECT_FALSE(food_value(s)) << item_display_name(s);
}

// Names sort by their lower-cased bytes, the shorter first when one begins the other; the
// shaped stones run from the fieldstone slab to the sandstone stairs.
TEST(ItemNames, OrderAndTheShapedStones) {
    EXPECT_EQ(item_display_name(item::StoneSlab), "Fieldstone slab");
    EXPECT_EQ(item_display_name(item::SandstoneSlab), "Sandstone slab");
    EXPECT_EQ(item_display_name(item::SandstoneStairs), "Sandstone stairs");
    EXPECT_EQ(item_display_name(item::Stone), "Fieldstone");
    // "Fieldstone" begins "Fieldstone slab", which sorts before "Fieldstone stairs"; "Wood" (the
    // log's name) before "Wool".
    EXPECT_TRUE(item_name_less(item::Stone, item::StoneSlab));
    EXPECT_FALSE(item_name_less(item::StoneSlab, item::Stone));
    EXPECT_TRUE(item_name_less(item::StoneSlab, item::StoneStairs));
    EXPECT_TRUE(item_name_less(item::Log, item::Wool));
    EXPECT_FALSE(item_name_less(item::Wool, item::Log));
    EXPECT_FALSE(item_name_less(item::Wool, item::Wool));
    EXPECT_TRUE(item_name_less(item::RawPoultry, item::RawMutton));  // "Raw fowl", "Raw mutton"
    // Capitals fold, Z too: "Wood" sorts before "Zweihander" though 'Z' is a smaller byte than 'w'.
    EXPECT_TRUE(item_name_less(item::Log, item::Zweihander));
    EXPECT_FALSE(item_name_less(item::Zweihander, item::Log));
    // The slabs and stairs place their stone, the last stairs too.
    EXPECT_NE(item_block(item::SandstoneStairs), 0xFF);
    EXPECT_EQ(item_block(item::SandstoneStairs), item_block(item::SandstoneSlab));
    EXPECT_EQ(item_block(item::StoneStairs), item_block(item::StoneSlab));
}

}  // namespace
}  // namespace mf::game
