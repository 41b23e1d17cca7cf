// The player snapshot: the pack as totals and whole, through the saved player record and back.
#include "game/items/snapshot.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/game_test_world.h"
#include "game/items/pack.h"

namespace mf::game {
namespace {

using namespace item;

TEST(Snapshot, PackTotals) {
    Storage s;
    s.pockets[0].bar[0] = {Log, 2};
    s.pockets[0].bag[5] = {Torch, 1};
    PackTotals t = pack_totals(s);
    EXPECT_EQ(t.counts, (std::array<uint16_t, 6>{}));
    EXPECT_EQ(t.wood, 2);
    EXPECT_EQ(t.pack, (std::vector<Stack>{{Torch, 1}}));
    EXPECT_EQ(t.bars[0][0], Log);
    EXPECT_EQ(t.bars[0][1], kEmptyHand);  // an empty bar slot

    s.pockets[0].cursor = {Planks, 3};
    s.pockets[0].crafting[1] = {Planks, 4};
    s.reserve = {{Planks, 65530}, {Stone, 7}};
    s.pockets[1].bar[2] = {Galleon, 1};  // Dreamer: in the bars only
    t = pack_totals(s);
    EXPECT_EQ(t.counts[Planks], 65535);  // saturated
    EXPECT_EQ(t.counts[Stone], 7);
    EXPECT_EQ(t.pack, (std::vector<Stack>{{Torch, 1}}));
    EXPECT_EQ(t.bars[1][2], Galleon);
}

TEST(Snapshot, SaveAndRestoreKeepThePack) {
    world::World w = testing::make_test_world();
    Game g;
    g.position = glm::vec3(10.0f, 70.0f, -3.5f);
    g.yaw = 1.25f;
    Pockets& n = g.pocket_sets.pockets[0];
    n.bar[0] = {Sword, 1};
    n.bar[4] = {Planks, 40};
    n.bag[3] = {Log, 12};
    n.bag[26] = {Torch, 9};
    n.crafting[0] = {Stone, 2};
    n.stations = kWorkbenchStation;
    g.pocket_sets.pockets[1].bar[1] = {Galleon, 1};
    g.pocket_sets.reserve = {{Arrow, 30}};
    g.selected = 4;
    g.camera_mode = 2;
    g.kills = 3;
    g.workbenches = {{{1, 2, 3}, 0.5f}};
    g.furnaces.push_back(game::Furnace{});
    g.furnaces[0].input = {Sand, 3};

    const saved::GameSave snap = snapshot_player(g);
    EXPECT_EQ(snap.counts[Sword], 1);
    EXPECT_EQ(snap.counts[Stone], 2);
    EXPECT_EQ(snap.wood, 12);
    EXPECT_TRUE(snap.front_camera && snap.third_person);
    const auto text = saved::game_save_to_text(snap);
    const saved::GameSave read = saved::game_save_from_text(text).value();
    saved::GameSave unsaved_stations = snap;
    unsaved_stations.inventory->pockets[0].stations = 0;
    EXPECT_EQ(read, unsaved_stations);

    Game fresh;
    fresh.furnace_open = 1;
    restore_game(fresh, read, w);
    const Pockets& r = fresh.pocket_sets.pockets[0];
    // Restoring settles the pack: the grid goes back into it and the reserve is offered.
    EXPECT_EQ(r.bar[0], (Stack{Sword, 1}));
    EXPECT_EQ(r.bar[4], (Stack{Planks, 40}));
    EXPECT_EQ(r.bag[3], (Stack{Log, 12}));
    EXPECT_EQ(r.bag[26], (Stack{Torch, 9}));
    EXPECT_EQ(r.bar[1], (Stack{Stone, 2}));
    EXPECT_EQ(r.bar[2], (Stack{Arrow, 30}));
    EXPECT_TRUE(r.crafting[0].empty());
    EXPECT_TRUE(fresh.pocket_sets.reserve.empty());
    EXPECT_EQ(fresh.pocket_sets.pockets[1].bar[1], (Stack{Galleon, 1}));
    EXPECT_EQ(fresh.selected, 4u);
    EXPECT_EQ(held_item(fresh), Planks);
    EXPECT_EQ(fresh.position, g.position);
    EXPECT_EQ(fresh.camera_mode, 2);
    EXPECT_EQ(fresh.kills, 3u);
    EXPECT_EQ(fresh.workbenches.size(), 1u);
    EXPECT_EQ(fresh.furnaces.at(0).input, (Stack{Sand, 3}));
    EXPECT_EQ(fresh.furnace_open, 0);
    EXPECT_EQ(fresh.sounds.at(0).name, "furnace_door_close");

    // Without the whole storage the pack is rebuilt from the totals and the saved bars.
    saved::GameSave old = read;
    old.inventory.reset();
    old.selected = 40;
    Game rebuilt;
    restore_game(rebuilt, old, w);
    const Pockets& b = rebuilt.pocket_sets.pockets[0];
    EXPECT_EQ(b.bar[0], (Stack{Sword, 1}));
    EXPECT_EQ(b.bar[4], (Stack{Planks, 40}));
    EXPECT_EQ(pack_count(b, Log), 12);
    EXPECT_EQ(pack_count(b, Arrow), 30);
    EXPECT_EQ(pack_count(b, Stone), 2);
    EXPECT_EQ(rebuilt.pocket_sets.pockets[1].bar[1], (Stack{Galleon, 1}));
    EXPECT_EQ(rebuilt.selected, 8u);  // clamped
}

TEST(Snapshot, TheFallTheFinishAndTheBoatRidden) {
    // The live fall and finish are carried as they are; the boat ridden is sat in again only
    // while it is inside the list, whole and the player alive.
    world::World w = testing::make_test_world();
    Game g;
    g.fallen = PlayerFall{.cause = {FallCause::Lava}, .style = FallStyle::Burned, .time = 0.5f};
    g.fall_pose.resize(2);
    g.paired_finish = Finish{.creature_id = 9, .sequence = Sequence::Pin, .beast = Species{9}};
    g.boats = {Boat{.health = 0.5f}, Boat{.health = 0.0f}};
    const struct {
        std::optional<uint64_t> riding;
        float health;
        std::optional<uint64_t> seated;
    } rows[] = {{0, 1.0f, 0}, {1, 1.0f, std::nullopt}, {5, 1.0f, std::nullopt}, {0, 0.0f, std::nullopt},
                {std::nullopt, 1.0f, std::nullopt}};
    for (const auto& r : rows) {
        g.boat_aboard = r.riding;
        g.health = r.health;
        const saved::GameSave snap = snapshot_player(g);
        EXPECT_EQ(snap.riding, r.riding);
        Game fresh;
        restore_game(fresh, *saved::game_save_from_text(saved::game_save_to_text(snap)), w);
        EXPECT_EQ(fresh.boat_aboard, r.seated);
        EXPECT_EQ(fresh.fallen, g.fallen);
        EXPECT_EQ(fresh.fall_pose.size(), 2u);
        EXPECT_EQ(fresh.paired_finish, g.paired_finish);
    }
}

}  // namespace
}  // namespace mf::game
