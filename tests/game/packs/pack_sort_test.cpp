// The bag's four sort orders and the gain stamps of the Recent order.
#include "game/items/pack_sort.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/items/pack.h"

namespace mf::game {
// The item names unqualified, within this file's own namespace only: a unity build joins the
// files that follow.
namespace pack_sort_test {
namespace {

using namespace item;

std::vector<Slot> bag_items(const Game& g) {
    std::vector<Slot> out;
    for (const Stack& s : g.items.pocket_sets.pockets[0].bag) {
        if (!s.empty() && (out.empty() || out.back() != s.item)) out.push_back(s.item);
    }
    return out;
}

Game sample() {
    Game g;
    Pockets& p = g.items.pocket_sets.pockets[0];
    p.bag[26] = {Stone, 5};   // Blocks
    p.bag[4] = {Planks, 70};  // Building
    p.bag[7] = {Planks, 64};
    p.bag[0] = {Berries, 5};  // Food: equal to Stone
    p.bag[12] = {Arrow, 9};   // Gear
    p.bag[13] = {Sword, 1};   // Gear, limit 1
    p.bag[14] = {Sword, 1};
    p.bar[0] = {Log, 3};
    p.cursor = {Torch, 1};
    p.crafting[0] = {Wool, 1};
    g.items.pocket_sets.reserve = {{Stone, 1}};
    return g;
}

TEST(PackSort, TheFourOrders) {
    struct Case {
        SortOrder order;
        std::vector<Slot> expected;
    };
    const Case cases[] = {
        {SortOrder::Category, {Stone, Planks, Sword, Arrow, Berries}},
        {SortOrder::Name, {Arrow, Berries, Stone, Sword, Planks}},  // cloud…, field…, iron…, timber…
        {SortOrder::Quantity, {Planks, Arrow, Stone, Berries, Sword}},
    };
    for (const Case& c : cases) {
        Game g = sample();
        const Game before = g;
        sort_pack(g.items, g.player.mode, c.order);
        EXPECT_EQ(bag_items(g), c.expected) << static_cast<int>(c.order);
        const Pockets& p = g.items.pocket_sets.pockets[0];
        EXPECT_EQ(p.bag[0], (Stack{c.expected[0], c.expected[0] == Planks ? uint16_t{64} : p.bag[0].amount}));
        // Untouched: the bar, the grid, the cursor and the reserve.
        EXPECT_EQ(p.bar, before.items.pocket_sets.pockets[0].bar);
        EXPECT_EQ(p.crafting, before.items.pocket_sets.pockets[0].crafting);
        EXPECT_EQ(p.cursor, before.items.pocket_sets.pockets[0].cursor);
        EXPECT_EQ(g.items.pocket_sets.reserve, before.items.pocket_sets.reserve);
        // Full stacks, then one partial; limit-1 items keep a slot each; free slots at the end.
        size_t used = 0;
        for (const Stack& s : p.bag)
            used += !s.empty();
        EXPECT_EQ(used, 8u);
        EXPECT_TRUE(p.bag[8].empty());
    }
    Game q = sample();
    sort_pack(q.items, q.player.mode, SortOrder::Quantity);
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[0], (Stack{Planks, 64}));
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[1], (Stack{Planks, 64}));
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[2], (Stack{Planks, 6}));
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[4], (Stack{Stone, 5}));  // equal totals: group order
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[5], (Stack{Berries, 5}));
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[6], (Stack{Sword, 1}));
    EXPECT_EQ(q.items.pocket_sets.pockets[0].bag[7], (Stack{Sword, 1}));

    Game empty;
    sort_pack(empty.items, empty.player.mode, SortOrder::Recent);
    EXPECT_EQ(empty.items.pocket_sets.pockets[0], Pockets{});
}

TEST(PackSort, RecentPutsTheLatestGainFirst) {
    Game g = sample();
    note_pack_gains(g.items, g.player.mode);  // the first call only takes the counts
    EXPECT_EQ(g.items.gain_generation, 0u);
    add_to_pack(g.items.pocket_sets.pockets[0], Arrow, 1);
    note_pack_gains(g.items, g.player.mode);
    add_to_pack(g.items.pocket_sets.pockets[0], Berries, 1);
    note_pack_gains(g.items, g.player.mode);
    EXPECT_EQ(g.items.gain_stamps[Berries], 2u);
    EXPECT_EQ(g.items.gain_stamps[Arrow], 1u);
    pack_take_one(g.items.pocket_sets.pockets[0], Arrow);  // a loss keeps the stamp
    note_pack_gains(g.items, g.player.mode);
    EXPECT_EQ(g.items.gain_stamps[Arrow], 1u);
    sort_pack(g.items, g.player.mode, SortOrder::Recent);
    // Berries, Arrow, then the never-gained in group order.
    EXPECT_EQ(bag_items(g), (std::vector<Slot>{Berries, Arrow, Stone, Planks, Sword}));
}

TEST(PackSort, Groups) {
    // The teleport pad is no tool and places nothing: a material.
    const std::pair<Slot, uint8_t> cases[] = {
        {Stone, 0},   {Planks, 1},     {Lantern, 1}, {Torch, 1}, {Arrow, 2},       {Bucket, 2},
        {Sword, 2},   {GunKalash, 2},  {Berries, 3}, {Bread, 3}, {StoneSlab, 1},   {Rowboat, 5},
        {Galleon, 5}, {PowderShot, 4}, {Wool, 4},    {Sand, 0},  {TeleportPad, 4},
    };
    for (const auto& [item, group] : cases)
        EXPECT_EQ(pack_sort_group(item), group) << slot_name(item);
}

}  // namespace
}  // namespace pack_sort_test
}  // namespace mf::game
