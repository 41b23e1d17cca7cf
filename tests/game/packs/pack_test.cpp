// The pack's operations: adding with merging and limits, slot clicks, the cursor's return, the
// reserve, counting and taking, rebuilding from counts, the hotbar and the mode switch.
#include "game/items/pack.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/player_pose.h"
#include "game/gadgets/gadget_actions.h"
#include "game/game.h"
#include "game/shell.h"
#include "stacks.h"

namespace mf::game {
namespace {

TEST(FillStack, AddsWithinTheItemsLimitAndNeverOverAnotherItem) {
    struct Case {
        const char* what;
        Stack stack;
        Slot item;
        uint16_t wanted;
        uint16_t added;
        Stack after;
    };
    const std::vector<Case> cases{
        {"a sword into an empty stack", {}, item::Sword, 5, 1, {item::Sword, 1}},
        {"a second sword", {item::Sword, 1}, item::Sword, 5, 0, {item::Sword, 1}},
        {"stone up to 64", {item::Stone, 60}, item::Stone, 10, 4, {item::Stone, 64}},
        {"buckets up to 16", {item::Bucket, 10}, item::Bucket, 10, 6, {item::Bucket, 16}},
        {"less than the room", {item::Stone, 3}, item::Stone, 2, 2, {item::Stone, 5}},
        {"onto another item", {item::Planks, 3}, item::Stone, 2, 0, {item::Planks, 3}},
        {"none wanted", {}, item::Stone, 0, 0, {}},
    };
    for (Case c : cases) {
        EXPECT_EQ(fill_stack(c.stack, c.item, c.wanted), c.added) << c.what;
        EXPECT_EQ(c.stack, c.after) << c.what;
    }
}

TEST(AddToPack, MergesThenFillsInSlotOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, Stack>> before;
        Slot item;
        uint16_t amount;
        uint16_t left;
        std::vector<std::pair<size_t, Stack>> after;  // slots checked afterwards
    };
    std::vector<std::pair<size_t, Stack>> all_but_two;
    for (size_t i = 0; i < 36; ++i) {
        if (i != 7 && i != 20) all_but_two.push_back({i, S(item::Stone, 64)});
    }
    const Case cases[] = {
        {"100 planks into an empty pack",
         {},
         item::Planks,
         100,
         0,
         {{0, S(item::Planks, 64)}, {1, S(item::Planks, 36)}, {2, {}}}},
        {"3 rowboats, one a slot",
         {},
         item::Rowboat,
         3,
         0,
         {{0, S(item::Rowboat, 1)}, {1, S(item::Rowboat, 1)}, {2, S(item::Rowboat, 1)}, {3, {}}}},
        {"3 rowboats, two free slots",
         all_but_two,
         item::Rowboat,
         3,
         1,
         {{7, S(item::Rowboat, 1)}, {20, S(item::Rowboat, 1)}}},
        {"tops up slot 5 first",
         {{5, S(item::Planks, 60)}},
         item::Planks,
         10,
         0,
         {{5, S(item::Planks, 64)}, {0, S(item::Planks, 6)}}},
        {"the empty hand", {}, item::Empty, 5, 5, {{0, {}}}},
        {"nothing", {}, item::Planks, 0, 0, {{0, {}}}},
        {"an over-full stack is passed over",
         {{0, S(item::Planks, 70)}},
         item::Planks,
         4,
         0,
         {{0, S(item::Planks, 70)}, {1, S(item::Planks, 4)}}},
    };
    for (const Case& c : cases) {
        Pockets p;
        for (const auto& [slot, s] : c.before)
            p.at(slot) = s;
        EXPECT_EQ(add_to_pack(p, c.item, c.amount), c.left) << c.what;
        for (const auto& [slot, s] : c.after)
            EXPECT_EQ(p.at(slot), s) << c.what << " slot " << slot;
    }
    // A range: only the grid.
    Pockets p;
    EXPECT_EQ(add_to_pack(p, item::Log, 300, 36, 40), 44);
    EXPECT_EQ(p.crafting[3], S(item::Log, 64));
    EXPECT_TRUE(p.bar[0].empty());
    EXPECT_EQ(add_to_pack(p, item::Log, 3, 5, 5), 3);
}

TEST(ClickSlot, PickUpPutDownAndSwap) {
    Pockets p;
    p.bar[2] = S(item::Stone, 7);
    click_slot(p, 2, SlotClick::Right);
    EXPECT_EQ(p.cursor, S(item::Stone, 4));
    EXPECT_EQ(p.bar[2], S(item::Stone, 3));
    EXPECT_EQ(p.origin, 2u);

    Pockets one;
    one.bag[0] = S(item::Stone, 1);
    click_slot(one, 9, SlotClick::Right);
    EXPECT_EQ(one.cursor, S(item::Stone, 1));
    EXPECT_TRUE(one.bag[0].empty());

    Pockets put;
    put.cursor = S(item::Planks, 5);
    put.origin = 3;
    click_slot(put, 4, SlotClick::Right);
    EXPECT_EQ(put.bar[4], S(item::Planks, 1));
    EXPECT_EQ(put.cursor, S(item::Planks, 4));
    click_slot(put, 4, SlotClick::Left);
    EXPECT_EQ(put.bar[4], S(item::Planks, 5));
    EXPECT_TRUE(put.cursor.empty());
    EXPECT_FALSE(put.origin);  // an empty cursor has no origin

    Pockets full;
    full.bar[0] = S(item::Planks, 62);
    full.cursor = S(item::Planks, 5);
    click_slot(full, 0, SlotClick::Left);
    EXPECT_EQ(full.bar[0], S(item::Planks, 64));
    EXPECT_EQ(full.cursor, S(item::Planks, 3));

    Pockets swap;
    swap.bar[1] = S(item::Stone, 9);
    swap.cursor = S(item::Planks, 5);
    swap.origin = 30;
    click_slot(swap, 1, SlotClick::Left);
    EXPECT_EQ(swap.bar[1], S(item::Planks, 5));
    EXPECT_EQ(swap.cursor, S(item::Stone, 9));
    EXPECT_EQ(swap.origin, 30u);
}

TEST(ClickSlot, ShiftGatherAndHotbar) {
    Pockets p;
    p.bar[0] = S(item::Planks, 10);
    p.bag[3] = S(item::Planks, 60);
    click_slot(p, 0, SlotClick::Shift);  // bar → bag: tops up slot 12, then the first free bag slot
    EXPECT_TRUE(p.bar[0].empty());
    EXPECT_EQ(p.bag[3], S(item::Planks, 64));
    EXPECT_EQ(p.bag[0], S(item::Planks, 6));
    click_slot(p, 9, SlotClick::Shift);  // bag → bar
    EXPECT_EQ(p.bar[0], S(item::Planks, 6));
    p.crafting[1] = S(item::Log, 2);
    click_slot(p, 37, SlotClick::Shift);  // grid → the whole pack
    EXPECT_EQ(p.bar[1], S(item::Log, 2));

    Pockets g;
    g.cursor = S(item::Planks, 10);
    g.bar[2] = S(item::Planks, 30);
    g.bar[4] = S(item::Planks, 40);
    g.bar[7] = S(item::Planks, 5);
    g.crafting[0] = S(item::Planks, 9);
    click_slot(g, 20, SlotClick::Gather);
    EXPECT_EQ(g.cursor, S(item::Planks, 64));
    EXPECT_TRUE(g.bar[2].empty());
    EXPECT_EQ(g.bar[4], S(item::Planks, 16));
    EXPECT_EQ(g.bar[7], S(item::Planks, 5));
    EXPECT_EQ(g.crafting[0], S(item::Planks, 9));  // the grid is not gathered from

    Pockets pick;  // an empty cursor picks the clicked stack up first
    pick.bag[0] = S(item::Stone, 3);
    pick.bag[5] = S(item::Stone, 4);
    click_slot(pick, 9, SlotClick::Gather);
    EXPECT_EQ(pick.cursor, S(item::Stone, 7));
    EXPECT_EQ(pick.origin, 9u);

    Pockets h;
    h.bag[0] = S(item::Torch, 3);
    click_slot(h, 9, SlotClick::Hotbar, 2);
    EXPECT_EQ(h.bar[2], S(item::Torch, 3));
    EXPECT_TRUE(h.bag[0].empty());
    click_slot(h, 2, SlotClick::Hotbar, 9);  // no such bar slot
    EXPECT_EQ(h.bar[2], S(item::Torch, 3));
    click_slot(h, 40, SlotClick::Left);  // not a slot
    EXPECT_TRUE(h.cursor.empty());
}

TEST(ReturnCursor, OriginFirstThenThePackThenTheGrid) {
    Pockets p;
    p.bar[3] = S(item::Stone, 50);
    p.cursor = S(item::Stone, 20);
    p.origin = 3;
    p.crafting[0] = S(item::Log, 2);
    return_cursor_stack(p);
    EXPECT_EQ(p.bar[3], S(item::Stone, 64));
    EXPECT_EQ(p.bar[0], S(item::Stone, 6));
    EXPECT_EQ(p.bar[1], S(item::Log, 2));
    EXPECT_TRUE(p.cursor.empty());
    EXPECT_FALSE(p.origin);
    EXPECT_TRUE(p.crafting[0].empty());

    // A full pack keeps the cursor and its origin.
    Pockets full;
    for (size_t i = 0; i < 36; ++i)
        full.at(i) = S(item::Stone, 64);
    full.cursor = S(item::Planks, 3);
    full.origin = 38;
    full.crafting[1] = S(item::Log, 1);
    return_cursor_stack(full);
    EXPECT_EQ(full.cursor, S(item::Planks, 3));
    EXPECT_EQ(full.origin, 38u);
    EXPECT_EQ(full.crafting[1], S(item::Log, 1));
}

TEST(Reserve, OfferedToTheNormalPackInOrder) {
    Storage s;
    for (size_t i = 0; i < 35; ++i)
        s.pockets[0].at(i) = S(item::Stone, 64);
    s.pockets[0].at(35) = S(item::Planks, 60);
    s.reserve = {S(item::Planks, 10), S(item::Log, 3), S(item::Planks, 2)};
    offer_reserve(s);
    EXPECT_EQ(s.pockets[0].at(35), S(item::Planks, 64));
    EXPECT_EQ(s.reserve, (std::vector<Stack>{S(item::Planks, 6), S(item::Log, 3), S(item::Planks, 2)}));
    EXPECT_TRUE(s.pockets[1].bar[0].empty());
}

TEST(CountAndTake, OverTheBarAndBag) {
    Pockets p;
    p.bar[1] = S(item::Arrow, 5);
    p.bag[20] = S(item::Arrow, 1);
    p.crafting[0] = S(item::Arrow, 9);
    p.cursor = S(item::Arrow, 9);
    EXPECT_EQ(pack_count(p, item::Arrow), 6);
    EXPECT_TRUE(pack_take_one(p, item::Arrow));
    EXPECT_TRUE(p.bag[20].empty());  // the highest-numbered slot first
    EXPECT_TRUE(pack_take_one(p, item::Arrow));
    EXPECT_EQ(p.bar[1], S(item::Arrow, 4));
    EXPECT_FALSE(pack_take_one(p, item::Torch));

    Storage s;
    s.pockets[0] = p;
    s.pockets[1].bar[0] = S(item::Arrow, 1);
    s.reserve = {S(item::Arrow, 65530)};
    EXPECT_EQ(tally_pockets(s, 0)[item::Arrow], 65535);  // saturates
    EXPECT_EQ(tally_pockets(s, 1)[item::Arrow], 1);      // no reserve for Dreamer
    s.reserve.clear();
    EXPECT_EQ(tally_pockets(s, 0)[item::Arrow], 4 + 9 + 9);  // cursor and grid count
}

TEST(PocketsFromSave, HotbarThenItemOrderThenReserve) {
    std::array<uint16_t, kItemKinds> counts{};
    counts[item::Planks] = 100;
    counts[item::Stone] = 2;
    counts[item::Sword] = 2;
    counts[item::Log] = 64 * 40;
    const std::array<Slot, 9> normal{item::Stone, item::Planks, item::Planks, item::Empty, item::Torch,
                                     item::Sword, item::Empty,  item::Empty,  item::Empty};
    const std::array<Slot, 3> dreamer{item::Galleon, item::Empty, item::Planks};
    const Storage s = pockets_from_save(counts, normal, dreamer);
    const Pockets& n = s.pockets[0];
    EXPECT_EQ(n.bar[0], S(item::Stone, 2));
    EXPECT_EQ(n.bar[1], S(item::Planks, 64));
    EXPECT_EQ(n.bar[2], S(item::Planks, 36));  // named twice: what is left
    EXPECT_EQ(n.bar[4], S(item::Log, 64));     // no torch held: the slot is free
    EXPECT_EQ(n.bar[5], S(item::Sword, 1));
    EXPECT_EQ(n.bar[3], S(item::Sword, 1));  // the second sword: first free slot in item order
    EXPECT_EQ(n.bar[6], S(item::Log, 64));
    // 40 stacks of logs: 31 slots were free, the rest is in the reserve.
    EXPECT_EQ(s.reserve, (std::vector<Stack>{S(item::Log, 64 * 9)}));
    EXPECT_EQ(s.pockets[1].bar[0], S(item::Galleon, 1));
    EXPECT_TRUE(s.pockets[1].bar[1].empty());
    EXPECT_EQ(s.pockets[1].bar[2], S(item::Planks, 1));
    EXPECT_TRUE(s.pockets[1].bag[0].empty());
}

Game game_with(Slot item, uint16_t amount, size_t slot) {
    Game g;
    g.items.pocket_sets.pockets[0].at(slot) = S(item, amount);
    return g;
}

TEST(Hotbar, SetBarSlotAndHeldItem) {
    Game g = game_with(item::Torch, 5, 20);
    g.items.use_hold = 1;
    set_bar_slot(g.items, g.player, item::Torch, 3);
    EXPECT_EQ(g.items.pocket_sets.pockets[0].bar[3], S(item::Torch, 5));
    EXPECT_TRUE(g.items.pocket_sets.pockets[0].bag[11].empty());
    EXPECT_EQ(g.items.selected, 3u);
    EXPECT_EQ(g.items.use_hold, 0);
    EXPECT_EQ(held_item(g.items, g.player.mode), item::Torch);

    set_bar_slot(g.items, g.player, item::Galleon, 5);  // not in the pack: nothing, not even the selection
    EXPECT_EQ(g.items.selected, 3u);
    g.items.selected = 0;
    EXPECT_EQ(held_item(g.items, g.player.mode), kEmptyHand);

    g.player.mode = GameMode::Dreamer;
    set_bar_slot(g.items, g.player, item::Galleon, 5);
    EXPECT_EQ(g.items.pocket_sets.pockets[1].bar[5], S(item::Galleon, 1));
    EXPECT_EQ(held_item(g.items, g.player.mode), item::Galleon);

    g.player.health = 0.0f;
    set_bar_slot(g.items, g.player, item::Torch, 1);
    EXPECT_TRUE(g.items.pocket_sets.pockets[1].bar[1].empty());
}

TEST(GameMode, SwitchSettlesThePackLeft) {
    Game g = game_with(item::Stone, 3, 0);
    Pockets& n = g.items.pocket_sets.pockets[0];
    n.cursor = S(item::Planks, 4);
    n.origin = 7;
    g.items.furnace_open = 1;
    g.items.furnace_cell = {1, 2, 3};
    g.player.flying = 1;
    g.player.velocity.y = 5.0f;
    g.hands.mining.item = item::Pickaxe;
    g.hands.mining_cooldown = 0.25f;
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fall_pose.resize(3);
    set_game_mode(g, GameMode::Dreamer);
    EXPECT_EQ(g.player.mode, GameMode::Dreamer);
    EXPECT_EQ(n.bar[7], S(item::Planks, 4));
    EXPECT_TRUE(n.cursor.empty());
    EXPECT_EQ(g.items.furnace_open, 0);
    EXPECT_EQ(g.player.flying, 0);
    EXPECT_EQ(g.player.velocity.y, 0.0f);
    EXPECT_EQ(g.hands.mining.item, kEmptyCell);
    EXPECT_EQ(g.hands.mining_cooldown, 0.0f);  // the new pack's first blow is not held back
    EXPECT_EQ(g.player.health, 1.0f);  // Dreamer revives
    EXPECT_FALSE(g.avatar.fallen);
    EXPECT_TRUE(g.avatar.fall_pose.empty());
    ASSERT_EQ(g.events.sounds.size(), 2u);
    EXPECT_EQ(g.events.sounds[0].name, "furnace_door_close");
    EXPECT_EQ(g.events.sounds[0].position, glm::vec3(1.5f, 2.4f, 3.5f));
    EXPECT_EQ(g.events.sounds[1].name, "flight_stop");

    Game locked;
    locked.player.paired_finish = Finish{};
    set_game_mode(locked, GameMode::Dreamer);
    EXPECT_EQ(locked.player.mode, GameMode::Normal);
}

TEST(Gadgets, ReleaseGrapple) {
    Game g;
    g.gadgets.grapple.state = 3;
    g.gadgets.jetpack_thrust = g.gadgets.magnet_active = g.gadgets.teleport_target_ok = 1;
    release_gadgets(g.gadgets, g.events, held_item(g.items, g.player.mode), hand_point(g.player));
    EXPECT_EQ(g.gadgets.grapple.state, -2);
    EXPECT_EQ(g.gadgets.jetpack_thrust + g.gadgets.magnet_active + g.gadgets.teleport_target_ok, 0);
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "gadget_grapple_release");

    Game fired;
    fired.gadgets.grapple.state = -1;
    release_gadgets(fired.gadgets, fired.events, held_item(fired.items, fired.player.mode),
                    hand_point(fired.player));
    EXPECT_EQ(fired.gadgets.grapple.state, -2);
    EXPECT_TRUE(fired.events.sounds.empty());

    Game held = game_with(item::GrappleHook, 1, 0);
    held.gadgets.grapple.state = 3;
    release_gadgets(held.gadgets, held.events, held_item(held.items, held.player.mode),
                    hand_point(held.player));
    EXPECT_EQ(held.gadgets.grapple.state, 3);
}

}  // namespace
}  // namespace mf::game
