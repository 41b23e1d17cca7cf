// The inventory screen's actions, their feedback sounds, closing the screen and the bag sort.
#include "game/items/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/actions/blows/thrown_items.h"
#include "game/core/player_pose.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/shell.h"
#include "stacks.h"

namespace mf::game {
namespace {
// The item names are brought in here only: other tests built in the same unit mean the
// game's records by the same names.
namespace inventory_cases {

using namespace item;

Pockets& pack(Game& g) {
    return pack_in_use(g.items, g.player.mode);
}

// The sound names queued by one action.
std::vector<std::string> act(Game& g, const InventoryAction& a) {
    g.events.sounds.clear();
    apply_inventory_action(g, a);
    std::vector<std::string> names;
    for (const SoundCue& c : g.events.sounds)
        names.push_back(c.name);
    return names;
}

using Sounds = std::vector<std::string>;

TEST(Inventory, Spread) {
    Game g;
    pack(g).cursor = S(Stone, 10);
    EXPECT_EQ(act(g, inv::Spread{false, 0b111}), Sounds{"ui_item"});
    EXPECT_EQ(pack(g).bar[0], S(Stone, 3));
    EXPECT_EQ(pack(g).bar[2], S(Stone, 3));
    EXPECT_EQ(pack(g).cursor, S(Stone, 1));

    Game many;
    pack(many).cursor = S(Stone, 10);
    EXPECT_EQ(act(many, inv::Spread{false, (1ull << 11) - 1}), Sounds{"ui_error"});  // 10 < 11 slots
    EXPECT_EQ(pack(many).cursor, S(Stone, 10));

    Game each;
    pack(each).cursor = S(Stone, 2);
    act(each, inv::Spread{true, 0b11111});
    EXPECT_EQ(pack(each).bar[0], S(Stone, 1));
    EXPECT_EQ(pack(each).bar[1], S(Stone, 1));
    EXPECT_TRUE(pack(each).bar[2].empty());
    EXPECT_TRUE(pack(each).cursor.empty());

    Game skip;  // other items and full stacks are not eligible
    pack(skip).cursor = S(Stone, 4);
    pack(skip).bar[0] = S(Planks, 1);
    pack(skip).bar[1] = S(Stone, 64);
    pack(skip).bar[2] = S(Stone, 10);
    act(skip, inv::Spread{false, 0b1111});
    EXPECT_EQ(pack(skip).bar[2], S(Stone, 12));
    EXPECT_EQ(pack(skip).bar[3], S(Stone, 2));
    EXPECT_TRUE(pack(skip).cursor.empty());
    EXPECT_FALSE(pack(skip).origin);
}

TEST(Inventory, ClickSlot) {
    Game g;
    pack(g).bag[0] = S(Stone, 5);
    EXPECT_EQ(act(g, inv::ClickSlot{9, SlotClick::Left, 0}), Sounds{"ui_item"});
    EXPECT_EQ(pack(g).cursor, S(Stone, 5));
    EXPECT_EQ(act(g, inv::ClickSlot{40, SlotClick::Left, 0}), Sounds{});             // the cursor's number
    EXPECT_EQ(act(g, inv::ClickSlot{9, SlotClick::Hotbar, 4}), Sounds{"ui_error"});  // swaps two empties
    EXPECT_EQ(g.items.selected, 4u);
    EXPECT_EQ(act(g, inv::ClickSlot{9, SlotClick::Left, 0}), Sounds{"ui_item"});
    EXPECT_EQ(act(g, inv::ClickSlot{20, SlotClick::Left, 0}), Sounds{});   // nothing anywhere
    EXPECT_EQ(act(g, inv::ClickSlot{3, SlotClick::Hotbar, 3}), Sounds{});  // onto itself

    // A shift-click while a furnace is open feeds it.
    Game f;
    f.items.furnace_open = 1;
    f.items.furnace_cell = {1, 2, 3};
    f.items.furnaces.push_back(game::Furnace{});
    f.items.furnaces[0].cell = {1, 2, 3};
    pack(f).bag[4] = S(Sand, 20);
    act(f, inv::ClickSlot{13, SlotClick::Shift, 0});
    EXPECT_EQ(f.items.furnaces[0].input, S(Sand, 20));
    EXPECT_TRUE(pack(f).bag[4].empty());
    EXPECT_TRUE(pack(f).bar[0].empty());
    pack(f).bag[4] = S(Planks, 20);  // fuel
    act(f, inv::ClickSlot{13, SlotClick::Shift, 0});
    EXPECT_EQ(f.items.furnaces[0].fuel, S(Planks, 20));
    pack(f).bag[4] = S(Stone, 20);  // neither: the usual quick move
    act(f, inv::ClickSlot{13, SlotClick::Shift, 0});
    EXPECT_EQ(pack(f).bar[0], S(Stone, 20));
}

TEST(Inventory, LibraryAndReserve) {
    Game d;
    d.player.mode = GameMode::Dreamer;
    act(d, inv::TakeFromLibrary{Torch, 1, 0});
    EXPECT_EQ(pack(d).cursor, S(Torch, 1));
    EXPECT_EQ(act(d, inv::TakeFromLibrary{Torch, 1, 0}), Sounds{});  // already in place
    act(d, inv::TakeFromLibrary{Torch, 0, 0});
    EXPECT_EQ(pack(d).cursor, S(Torch, 64));
    act(d, inv::TakeFromLibrary{Galleon, 4, 6});
    EXPECT_EQ(pack(d).bar[6], S(Galleon, 1));
    EXPECT_EQ(d.items.selected, 6u);
    act(d, inv::TakeFromLibrary{Bucket, 2, 0});
    EXPECT_EQ(pack(d).bar[0], S(Bucket, 16));
    EXPECT_EQ(act(d, inv::TakeFromLibrary{Empty, 2, 0}), Sounds{"ui_error"});

    Game n;
    n.items.pocket_sets.reserve = {S(Stone, 100), S(Log, 5)};
    act(n, inv::TakeFromReserve{Stone, 1, 0});
    EXPECT_EQ(pack(n).cursor, S(Stone, 32));  // half of 64, rounded up
    EXPECT_EQ(n.items.pocket_sets.reserve[0], S(Stone, 68));
    act(n, inv::TakeFromReserve{Stone, 2, 0});
    EXPECT_EQ(pack(n).bar[0], S(Stone, 64));
    EXPECT_EQ(n.items.pocket_sets.reserve[0], S(Stone, 4));
    pack(n).bar[2] = S(Log, 60);
    act(n, inv::TakeFromReserve{Stone, 4, 2});
    EXPECT_EQ(pack(n).bar[2], S(Stone, 4));
    EXPECT_EQ(n.items.selected, 2u);
    EXPECT_EQ(n.items.pocket_sets.reserve, (std::vector<Stack>{S(Log, 65)}));  // the swapped stack went back
    EXPECT_EQ(act(n, inv::TakeFromReserve{Torch, 4, 7}), Sounds{"ui_error"});
    EXPECT_EQ(n.items.selected, 7u);
}

TEST(Inventory, TakeResultAndFillGrid) {
    Game g;
    pack(g).cursor = S(Planks, 64);
    pack(g).crafting[0] = S(Log, 1);
    EXPECT_EQ(act(g, inv::TakeResult{false}), Sounds{"ui_error"});  // 64 + 4 exceeds 64
    EXPECT_EQ(pack(g).crafting[0], S(Log, 1));

    Game all;
    pack(all).crafting[2] = S(Log, 5);
    const Sounds s = act(all, inv::TakeResult{true});
    EXPECT_EQ(s, Sounds{"craft"});
    EXPECT_EQ(pack_count(pack(all), Planks), 20);
    EXPECT_TRUE(pack(all).crafting[2].empty());

    Game cramped;  // stops when the pack is full
    for (size_t i = 0; i < 35; ++i)
        pack(cramped).at(i) = S(Stone, 64);
    pack(cramped).crafting[0] = S(Log, 30);
    act(cramped, inv::TakeResult{true});
    EXPECT_EQ(pack(cramped).at(35), S(Planks, 64));
    EXPECT_EQ(pack(cramped).crafting[0], S(Log, 14));

    Game one;
    pack(one).crafting[1] = S(Timber, 2);
    act(one, inv::TakeResult{false});
    EXPECT_EQ(pack(one).cursor, S(Planks, 4));
    EXPECT_EQ(pack(one).crafting[1], S(Timber, 1));

    Game fill;
    pack(fill).crafting[0] = S(Stone, 1);
    pack(fill).bar[0] = S(Stone, 3);
    pack(fill).bag[0] = S(Planks, 5);
    act(fill, inv::FillGrid{Hatchet});
    EXPECT_EQ(pack(fill).crafting,
              (std::array<Stack, 4>{S(Stone, 1), S(Stone, 1), S(Planks, 1), S(Planks, 1)}));
    EXPECT_EQ(pack(fill).bar[0], S(Stone, 2));
    EXPECT_EQ(act(fill, inv::FillGrid{Hatchet}), Sounds{});  // the grid already spells it

    Game birch;
    pack(birch).bar[3] = S(Birch, 2);
    pack(birch).bar[5] = S(Log, 2);
    act(birch, inv::FillGrid{Planks});
    EXPECT_EQ(pack(birch).crafting[0], S(Birch, 1));
    EXPECT_TRUE(pack(birch).crafting[1].empty());

    Game missing;
    pack(missing).bar[0] = S(Stone, 1);
    EXPECT_EQ(act(missing, inv::FillGrid{Hatchet}), Sounds{"ui_error"});
    EXPECT_EQ(pack(missing).bar[0], S(Stone, 1));
}

TEST(Inventory, FurnaceSlots) {
    Game g;
    g.items.furnace_open = 1;
    g.items.furnaces.push_back(game::Furnace{});
    game::Furnace& f = g.items.furnaces[0];
    pack(g).cursor = S(Stone, 3);
    EXPECT_EQ(act(g, inv::ClickFurnaceSlot{1, SlotClick::Left, 0}),
              Sounds{"ui_error"});  // stone does not burn
    f.output = S(Glass, 5);
    EXPECT_EQ(act(g, inv::ClickFurnaceSlot{2, SlotClick::Left, 0}), Sounds{"ui_error"});  // another item
    pack(g).cursor = S(Planks, 3);
    act(g, inv::ClickFurnaceSlot{1, SlotClick::Right, 0});
    EXPECT_EQ(f.fuel, S(Planks, 1));
    EXPECT_EQ(pack(g).cursor, S(Planks, 2));
    act(g, inv::ClickFurnaceSlot{1, SlotClick::Left, 0});
    EXPECT_EQ(f.fuel, S(Planks, 3));
    EXPECT_TRUE(pack(g).cursor.empty());
    act(g, inv::ClickFurnaceSlot{2, SlotClick::Right, 0});
    EXPECT_EQ(pack(g).cursor, S(Glass, 3));
    EXPECT_EQ(f.output, S(Glass, 2));
    act(g, inv::ClickFurnaceSlot{2, SlotClick::Gather, 0});
    EXPECT_EQ(pack(g).cursor, S(Glass, 5));
    EXPECT_TRUE(f.output.empty());
    f.input = S(Sand, 4);
    act(g, inv::ClickFurnaceSlot{0, SlotClick::Shift, 0});
    EXPECT_EQ(pack(g).bar[0], S(Sand, 4));
    pack(g).bar[1] = S(IronOre, 2);
    act(g, inv::ClickFurnaceSlot{0, SlotClick::Hotbar, 1});
    EXPECT_EQ(f.input, S(IronOre, 2));
    EXPECT_TRUE(pack(g).bar[1].empty());
    f.output = S(IronIngot, 2);
    act(g, inv::ClickFurnaceSlot{2, SlotClick::Hotbar, 1});
    EXPECT_EQ(pack(g).bar[1], S(IronIngot, 2));

    g.items.furnace_open = 0;
    EXPECT_EQ(act(g, inv::ClickFurnaceSlot{0, SlotClick::Left, 0}), Sounds{"ui_error"});
}

TEST(Inventory, ADreamerDropIsThrownAndLeavesNoPile) {
    // Looking straight along −z: the stack leaves 0.3 ahead of the eye and 0.35 below it, at 5
    // forward and 2 up.
    Game g;
    g.player.mode = GameMode::Dreamer;
    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
    pack(g).cursor = S(Stone, 5);
    EXPECT_EQ(act(g, inv::DropCursor{false}), Sounds{"forage"});
    EXPECT_TRUE(g.hands.loose_blocks.empty());
    ASSERT_EQ(g.hands.thrown.size(), 1u);
    const ThrownItem& t = g.hands.thrown[0];
    EXPECT_EQ(t.item, Stone);
    EXPECT_EQ(t.amount, 1);
    const glm::vec3 at = view_bob_offset(g.player) + glm::vec3(0.0f, -0.35f, -0.3f);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(t.position[a], at[a], 1e-5f) << a;
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(t.velocity[a], glm::vec3(0.0f, 2.0f, -5.0f)[a], 1e-5f) << a;
    EXPECT_EQ(pack(g).cursor, S(Stone, 4));
    act(g, inv::DropCursor{true});
    ASSERT_EQ(g.hands.thrown.size(), 2u);
    EXPECT_EQ(g.hands.thrown[1].amount, 4);
    EXPECT_TRUE(pack(g).cursor.empty());
    EXPECT_TRUE(g.hands.loose_blocks.empty());
}

TEST(Inventory, DropTrashAndSort) {
    Game g;
    pack(g).cursor = S(Stone, 12);
    EXPECT_EQ(act(g, inv::DropCursor{false}), (Sounds{"forage", "item_drop"}));
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].amount, 1);
    EXPECT_EQ(g.hands.loose_blocks[0].item, kEmptyCell);  // a plain stone block
    EXPECT_EQ(g.hands.loose_blocks[0].age, -1.6f);
    EXPECT_EQ(pack(g).cursor, S(Stone, 11));
    act(g, inv::DropCursor{true});
    EXPECT_EQ(g.hands.loose_blocks[1].amount, 11);
    EXPECT_TRUE(pack(g).cursor.empty());
    pack(g).cursor = S(Berries, 2);
    act(g, inv::DropCursor{true});
    EXPECT_EQ(g.hands.loose_blocks[2].item, Berries);

    pack(g).cursor = S(Torch, 2);
    EXPECT_EQ(act(g, inv::TrashCursor{}), Sounds{"ui_trash"});
    EXPECT_TRUE(pack(g).cursor.empty());

    pack(g).bar[0] = S(Stone, 1);
    g.items.pocket_sets.reserve = {S(Log, 3)};
    EXPECT_EQ(act(g, inv::TrashAll{}), Sounds{"ui_trash_all"});
    EXPECT_TRUE(pack(g).bar[0].empty());
    EXPECT_TRUE(g.items.pocket_sets.reserve.empty());
    EXPECT_EQ(g.events.chat.back(), "chat.inventory.emptied");

    Game d;
    d.player.mode = GameMode::Dreamer;
    d.items.pocket_sets.reserve = {S(Log, 3)};
    act(d, inv::TrashAll{});
    EXPECT_EQ(d.items.pocket_sets.reserve.size(), 1u);

    Game s;
    pack(s).bar[0] = S(Torch, 3);
    pack(s).bag[20] = S(Planks, 10);
    pack(s).bag[3] = S(Planks, 60);
    pack(s).bag[10] = S(Planks, 64);
    EXPECT_EQ(act(s, inv::SortBag{SortOrder::Name}), Sounds{"ui_item"});
    EXPECT_EQ(pack(s).bag[0], S(Planks, 64));
    EXPECT_EQ(pack(s).bag[1], S(Planks, 64));
    EXPECT_EQ(pack(s).bag[2], S(Planks, 6));
    EXPECT_TRUE(pack(s).bag[3].empty());
    EXPECT_EQ(pack(s).bar[0], S(Torch, 3));
    EXPECT_EQ(act(s, inv::SortBag{SortOrder::Category}), Sounds{});
}

TEST(Inventory, NothingForTheFallenAndClosingSettles) {
    Game g;
    g.player.health = 0.0f;
    pack(g).cursor = S(Stone, 3);
    EXPECT_EQ(act(g, inv::TrashCursor{}), Sounds{});
    EXPECT_EQ(pack(g).cursor, S(Stone, 3));

    Game c;
    c.items.furnace_open = 1;
    c.items.furnace_cell = {4, 5, 6};
    pack(c).cursor = S(Stone, 3);
    pack(c).origin = 12;
    pack(c).crafting[0] = S(Log, 1);
    for (size_t i = 1; i < 36; ++i)
        pack(c).at(i) = S(Torch, 64);
    c.items.pocket_sets.reserve = {S(Arrow, 5)};
    close_furnace(c.items, c.player.mode, c.events);
    EXPECT_EQ(c.items.furnace_open, 0);
    EXPECT_EQ(c.events.sounds.at(0).name, "furnace_door_close");
    EXPECT_EQ(pack(c).bar[0], S(Stone, 3));     // the only free slot
    EXPECT_EQ(pack(c).crafting[0], S(Log, 1));  // no room left
    EXPECT_EQ(c.items.pocket_sets.reserve.size(), 1u);
}

// Only a living player acts on the pack: any health above nothing will do, and a broken (NaN)
// health counts as none.
TEST(Inventory, ActsForAnyHealthAboveNothing) {
    struct Case {
        float health;
        bool acts;
    };
    for (const Case c : {Case{0.0f, false}, Case{-1.0f, false}, Case{std::nanf(""), false}, Case{0.01f, true},
                         Case{1.0f, true}}) {
        SCOPED_TRACE(c.health);
        Game g;
        g.player.health = c.health;
        pack(g).cursor = S(Stone, 3);
        EXPECT_EQ(act(g, inv::TrashCursor{}), c.acts ? Sounds{"ui_trash"} : Sounds{});
        EXPECT_EQ(pack(g).cursor.empty(), c.acts);
    }
}

// A block dropped from the cursor lies where the drop starts, with its thud there at the drop's
// own loudness and pitch.
TEST(Inventory, ADroppedBlockLandsWithItsSoundWhereTheDropStarts) {
    Game g;
    g.player.position = {3.0f, 70.0f, -5.0f};
    pack(g).cursor = S(Stone, 2);
    ASSERT_EQ(act(g, inv::DropCursor{false}), (Sounds{"forage", "item_drop"}));
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    const SoundCue& forage = g.events.sounds[0];
    const SoundCue& thud = g.events.sounds[1];
    EXPECT_EQ(thud.position, forage.position);  // both at the start of the drop
    EXPECT_EQ(g.hands.loose_blocks[0].position, thud.position);
    EXPECT_EQ(thud.volume, 0.55f);
    EXPECT_EQ(thud.pitch, 1.0f);
}

// A shift-click feeds an open furnace only onto an empty slot or more of the same item, up to its
// stack limit; a slot holding another item takes nothing and the stack stays where it was.
TEST(Inventory, AShiftClickTopsUpTheFurnaceOnlyWithItsOwnItem) {
    Game f;
    f.items.furnace_open = 1;
    f.items.furnace_cell = {1, 2, 3};
    f.items.furnaces.push_back(game::Furnace{});
    f.items.furnaces[0].cell = {1, 2, 3};
    const uint16_t limit = stack_limit(Sand);
    f.items.furnaces[0].input = S(Sand, static_cast<uint16_t>(limit - 4));
    pack(f).bag[4] = S(Sand, 10);
    act(f, inv::ClickSlot{13, SlotClick::Shift, 0});
    EXPECT_EQ(f.items.furnaces[0].input, S(Sand, limit));
    EXPECT_EQ(pack(f).bag[4], S(Sand, 6));

    f.items.furnaces[0].input = S(IronOre, 5);
    act(f, inv::ClickSlot{13, SlotClick::Shift, 0});
    EXPECT_EQ(f.items.furnaces[0].input, S(IronOre, 5));
    EXPECT_EQ(pack(f).bag[4], S(Sand, 6));
    EXPECT_TRUE(pack(f).bar[0].empty()) << "the furnace's slot stops the quick move";
}

// A stack swapped off the bar goes back onto the reserve's entries of its item, each capped at
// 65,535, and what remains becomes a new entry at the end, down to a single unit.
TEST(Inventory, AStackSwappedOffTheBarReturnsToTheReserveToTheLastUnit) {
    struct Case {
        std::vector<Stack> reserve;
        Stack on_bar;
        std::vector<Stack> after;
    };
    const Case cases[] = {
        {{S(Stone, 100), S(Log, 5)}, S(Log, 1), {S(Stone, 36), S(Log, 6)}},
        {{S(Log, 65533), S(Stone, 100)}, S(Log, 3), {S(Log, 65535), S(Stone, 36), S(Log, 1)}},
        {{S(Stone, 100)}, S(Log, 1), {S(Stone, 36), S(Log, 1)}},
    };
    for (const Case& c : cases) {
        Game n;
        n.items.pocket_sets.reserve = c.reserve;
        pack(n).bar[2] = c.on_bar;
        act(n, inv::TakeFromReserve{Stone, 4, 2});
        EXPECT_EQ(pack(n).bar[2], S(Stone, 64));
        EXPECT_EQ(n.items.pocket_sets.reserve, c.after) << c.on_bar.amount;
    }
}

// A furnace slot already at its stack limit takes nothing more from the cursor.
TEST(Inventory, AFullFurnaceSlotTakesNothingFromTheCursor) {
    Game g;
    g.items.furnace_open = 1;
    g.items.furnaces.push_back(game::Furnace{});
    game::Furnace& f = g.items.furnaces[0];
    const uint16_t limit = stack_limit(Sand);
    for (const SlotClick click : {SlotClick::Left, SlotClick::Right}) {
        f.input = S(Sand, limit);
        pack(g).cursor = S(Sand, 5);
        act(g, inv::ClickFurnaceSlot{0, click, 0});
        EXPECT_EQ(f.input, S(Sand, limit));
        EXPECT_EQ(pack(g).cursor, S(Sand, 5));
        f.input = S(Sand, static_cast<uint16_t>(limit - 1));
        act(g, inv::ClickFurnaceSlot{0, click, 0});
        EXPECT_EQ(f.input, S(Sand, limit)) << "one place left";
        EXPECT_EQ(pack(g).cursor, S(Sand, 4));
    }
}

// The dropped stack leaves along the view: 0.3 ahead on the level heading and 0.35 below the eye,
// at 5 m/s along the view plus 2 up.
TEST(Inventory, ADropFollowsTheViewsYawAndPitch) {
    struct Case {
        float yaw, pitch;
        glm::vec3 offset, velocity;
    };
    const float up = std::asin(0.6f);  // cos 0.8
    const Case cases[] = {{1.5707964f, 0.0f, {0.3f, -0.35f, 0.0f}, {5.0f, 2.0f, 0.0f}},
                          {1.5707964f, up, {0.3f, -0.35f, 0.0f}, {4.0f, 5.0f, 0.0f}},
                          {3.1415927f, up, {0.0f, -0.35f, 0.3f}, {0.0f, 5.0f, 4.0f}},
                          {-1.5707964f, -up, {-0.3f, -0.35f, 0.0f}, {-4.0f, -1.0f, 0.0f}}};
    for (const Case& c : cases) {
        Game g;
        g.player.mode = GameMode::Dreamer;
        g.player.yaw = c.yaw;
        g.player.pitch = c.pitch;
        pack(g).cursor = S(Stone, 1);
        act(g, inv::DropCursor{false});
        ASSERT_EQ(g.hands.thrown.size(), 1u);
        const ThrownItem& t = g.hands.thrown[0];
        const glm::vec3 at = view_bob_offset(g.player) + c.offset;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(t.position[a], at[a], 1e-5f) << c.yaw << " " << c.pitch << " axis " << a;
            EXPECT_NEAR(t.velocity[a], c.velocity[a], 1e-5f) << c.yaw << " " << c.pitch << " axis " << a;
        }
    }
}

}  // namespace inventory_cases
}  // namespace
}  // namespace mf::game
