// The player snapshot: the pack as totals and whole, through the saved player record and back.
#include "game/snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <iterator>
#include <string>

#include "base/num.h"
#include "game/actions/actions_save.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/creatures/beasts/hostile.h"
#include "game/game.h"
#include "game/items/items_save.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/headings.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/weapons/guns/guns.h"
#include "game_test_world.h"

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

// The six kinds before Grass are counted apart; Grass, the first kind after them, is listed.
TEST(Snapshot, PackTotalsSplitTheCountedKindsFromTheListAtGrass) {
    Storage s;
    s.pockets[0].bar[0] = {Lantern, 2};
    s.pockets[0].bar[1] = {Grass, 3};
    const PackTotals t = pack_totals(s);
    EXPECT_EQ(t.counts, (std::array<uint16_t, 6>{0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(t.pack, (std::vector<Stack>{{Grass, 3}}));
}

// A hotbar as nine item kinds: each slot in order, the empty ones as the empty hand, whatever
// the amounts.
TEST(Snapshot, HotbarItemIdsKeepOrderAndGiveTheHandForEmptySlots) {
    std::array<Stack, kBarSlots> bar{};
    EXPECT_EQ(hotbar_item_ids(bar), (std::array<Slot, 9>{500, 500, 500, 500, 500, 500, 500, 500, 500}));
    bar[0] = {Sword, 1};
    bar[3] = {StoneSlab, 64};
    bar[7] = {Planks, 0};
    bar[8] = {Torch, 9};
    EXPECT_EQ(hotbar_item_ids(bar),
              (std::array<Slot, 9>{Sword, 500, 500, StoneSlab, 500, 500, 500, Planks, Torch}));
}

TEST(Snapshot, SaveAndRestoreKeepThePack) {
    world::World w = testing::make_test_world();
    Game g;
    g.player.position = glm::vec3(10.0f, 70.0f, -3.5f);
    g.player.yaw = 1.25f;
    Pockets& n = g.items.pocket_sets.pockets[0];
    n.bar[0] = {Sword, 1};
    n.bar[4] = {Planks, 40};
    n.bag[3] = {Log, 12};
    n.bag[26] = {Torch, 9};
    n.crafting[0] = {Stone, 2};
    n.stations = kWorkbenchStation;
    g.items.pocket_sets.pockets[1].bar[1] = {Galleon, 1};
    g.items.pocket_sets.reserve = {{Arrow, 30}};
    g.items.selected = 4;
    g.player.camera_mode = 2;
    g.hands.kills = 3;
    g.items.workbenches = {{{1, 2, 3}, 0.5f}};
    g.items.furnaces.push_back(game::Furnace{});
    g.items.furnaces[0].input = {Sand, 3};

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
    fresh.items.furnace_open = 1;
    restore_game(fresh, read, w);
    const Pockets& r = fresh.items.pocket_sets.pockets[0];
    // Restoring settles the pack: the grid goes back into it and the reserve is offered.
    EXPECT_EQ(r.bar[0], (Stack{Sword, 1}));
    EXPECT_EQ(r.bar[4], (Stack{Planks, 40}));
    EXPECT_EQ(r.bag[3], (Stack{Log, 12}));
    EXPECT_EQ(r.bag[26], (Stack{Torch, 9}));
    EXPECT_EQ(r.bar[1], (Stack{Stone, 2}));
    EXPECT_EQ(r.bar[2], (Stack{Arrow, 30}));
    EXPECT_TRUE(r.crafting[0].empty());
    EXPECT_TRUE(fresh.items.pocket_sets.reserve.empty());
    EXPECT_EQ(fresh.items.pocket_sets.pockets[1].bar[1], (Stack{Galleon, 1}));
    EXPECT_EQ(fresh.items.selected, 4u);
    EXPECT_EQ(held_item(fresh.items, fresh.player.mode), Planks);
    EXPECT_EQ(fresh.player.position, g.player.position);
    EXPECT_EQ(fresh.player.camera_mode, 2);
    EXPECT_EQ(fresh.hands.kills, 3u);
    EXPECT_EQ(fresh.items.workbenches.size(), 1u);
    EXPECT_EQ(fresh.items.furnaces.at(0).input, (Stack{Sand, 3}));
    EXPECT_EQ(fresh.items.furnace_open, 0);
    // The door's sound is not heard: a restored game starts with no cue.
    EXPECT_TRUE(fresh.events.sounds.empty());

    // Without the whole storage the pack is rebuilt from the totals and the saved bars.
    saved::GameSave old = read;
    old.inventory.reset();
    old.selected = 40;
    Game rebuilt;
    restore_game(rebuilt, old, w);
    const Pockets& b = rebuilt.items.pocket_sets.pockets[0];
    EXPECT_EQ(b.bar[0], (Stack{Sword, 1}));
    EXPECT_EQ(b.bar[4], (Stack{Planks, 40}));
    EXPECT_EQ(pack_count(b, Log), 12);
    EXPECT_EQ(pack_count(b, Arrow), 30);
    EXPECT_EQ(pack_count(b, Stone), 2);
    EXPECT_EQ(rebuilt.items.pocket_sets.pockets[1].bar[1], (Stack{Galleon, 1}));
    EXPECT_EQ(rebuilt.items.selected, 8u);  // clamped
}

TEST(Snapshot, RoundsInTheMagazinesGoBackIntoThePackSoASaveLosesNoAmmunition) {
    world::World w = testing::make_test_world();
    const Slot kalash = *slot_from_name("GunKalash");
    const Slot pistol = *slot_from_name("GunServicePistol");
    const GunSpec& rifle = *gun_spec(kalash);
    const GunSpec& handgun = *gun_spec(pistol);
    ASSERT_NE(gun_ammo_item(rifle), gun_ammo_item(handgun));
    Game g;
    Pockets& n = g.items.pocket_sets.pockets[0];
    n.bar[0] = {kalash, 1};
    n.bag[0] = {gun_ammo_item(rifle), 45};
    g.weapons.gun.rounds[kalash] = {17, 1};
    g.weapons.gun.rounds[pistol] = {5, 0};

    const saved::GameSave snap = snapshot_player(g);
    // The game itself is not changed.
    EXPECT_EQ(g.weapons.gun.rounds.at(kalash).rounds, 17);
    EXPECT_EQ(pack_ammo_count(pack_in_use(g.items, g.player.mode), g.player.mode, rifle),
              std::optional<uint16_t>(45));
    Game fresh;
    restore_game(fresh, saved::game_save_from_text(saved::game_save_to_text(snap)).value(), w);
    EXPECT_EQ(pack_ammo_count(pack_in_use(fresh.items, fresh.player.mode), fresh.player.mode, rifle),
              std::optional<uint16_t>(62));
    EXPECT_EQ(pack_ammo_count(pack_in_use(fresh.items, fresh.player.mode), fresh.player.mode, handgun),
              std::optional<uint16_t>(5));
    EXPECT_TRUE(fresh.weapons.gun.rounds.empty());
    // The older totals carry them too.
    saved::GameSave totals_only = snap;
    totals_only.inventory.reset();
    Game rebuilt;
    restore_game(rebuilt, totals_only, w);
    EXPECT_EQ(pack_ammo_count(pack_in_use(rebuilt.items, rebuilt.player.mode), rebuilt.player.mode, rifle),
              std::optional<uint16_t>(62));

    // A full pack leaves the rounds in the reserve rather than losing them.
    Game full = g;
    for (auto& s : full.items.pocket_sets.pockets[0].bag)
        s = {item::Stone, 64};
    for (size_t i = 1; i < full.items.pocket_sets.pockets[0].bar.size(); ++i)
        full.items.pocket_sets.pockets[0].bar[i] = {item::Stone, 64};
    const saved::GameSave packed = snapshot_player(full);
    ASSERT_TRUE(packed.inventory);
    uint32_t reserved = 0;
    for (const Stack& s : packed.inventory->reserve)
        if (s.item == gun_ammo_item(rifle)) reserved += s.amount;
    EXPECT_EQ(reserved, 17u);

    // A Dreamer's magazines cost nothing and give nothing back.
    Game dreamer = g;
    dreamer.player.mode = GameMode::Dreamer;
    const saved::GameSave dreamt = snapshot_player(dreamer);
    EXPECT_EQ(dreamt.inventory->pockets[0].bag[0], (Stack{gun_ammo_item(rifle), 45}));
}

TEST(Snapshot, TheFallTheFinishAndTheBoatRidden) {
    // The fall comes back only with a fallen player (health 0) and the pose always; the boat
    // ridden is sat in again only while it is inside the list, whole and the player alive.
    world::World w = testing::make_test_world();
    Game g;
    g.avatar.fallen = PlayerFall{.cause = {FallCause::Lava}, .style = FallStyle::Burned, .time = 0.5f};
    g.avatar.fall_pose.resize(2);
    g.ships.boats = {Boat{.health = 0.5f}, Boat{.health = 0.0f}, Boat{.health = 0.05f}};
    const struct {
        std::optional<uint64_t> riding;
        float health;
        std::optional<uint64_t> seated;
    } rows[] = {{0, 1.0f, 0},
                {1, 1.0f, std::nullopt},
                {2, 1.0f, 2},             // barely whole
                {3, 1.0f, std::nullopt},  // just past the list
                {5, 1.0f, std::nullopt},
                {0, 0.0f, std::nullopt},
                {0, 0.05f, 0},  // barely alive
                {std::nullopt, 1.0f, std::nullopt}};
    for (const auto& r : rows) {
        g.ships.riding_boat = r.riding;
        g.player.health = r.health;
        const saved::GameSave snap = snapshot_player(g);
        EXPECT_EQ(snap.riding, r.riding);
        Game fresh;
        restore_game(fresh, *saved::game_save_from_text(saved::game_save_to_text(snap)), w);
        EXPECT_EQ(fresh.ships.riding_boat, r.seated);
        EXPECT_EQ(fresh.avatar.fallen.has_value(), r.health == 0.0f);
        if (r.health == 0.0f) EXPECT_EQ(fresh.avatar.fallen->cause, g.avatar.fallen->cause);
        EXPECT_EQ(fresh.avatar.fall_pose.size(), 2u);
    }
}

TEST(Snapshot, ASavedFallIsCheckedAndClamped) {
    world::World w = testing::make_test_world();
    const PlayerFall good{.cause = {FallCause::Lava},
                          .time = 75.0f,
                          .side = -1.0f,
                          .heading = 0.5f,
                          .room = 3.0f,
                          .elapsed = 10.0f,
                          .ground = {0.5f, -2.0f, 17.9f, 0.0f, 1.0f}};
    saved::GameSave save;
    save.position = glm::vec3(0.5f, 200.0f, 0.5f);
    save.health = 0.0f;
    save.fallen = good;
    Game fresh;
    restore_game(fresh, save, w);
    ASSERT_TRUE(fresh.avatar.fallen);
    EXPECT_EQ(fresh.avatar.fallen->cause.kind, FallCause::Lava);
    EXPECT_EQ(fresh.avatar.fallen->time, 60.0f);
    EXPECT_EQ(fresh.avatar.fallen->elapsed, 60.0f);  // raised to the time, capped at 60
    EXPECT_EQ(fresh.avatar.fallen->room, 1.0f);
    EXPECT_EQ(fresh.avatar.fallen->ground, good.ground);

    // Ground 18 blocks away is forgotten; a broken fall is made afresh (an impact); no sound stays.
    PlayerFall far = good;
    far.ground[2] = 18.0f;
    save.fallen = far;
    Game far_game;
    restore_game(far_game, save, w);
    EXPECT_EQ(far_game.avatar.fallen->ground, (std::array<float, 5>{}));
    PlayerFall broken = good;
    broken.heading = std::nanf("");
    save.fallen = broken;
    Game rebuilt;
    restore_game(rebuilt, save, w);
    ASSERT_TRUE(rebuilt.avatar.fallen);
    EXPECT_EQ(rebuilt.avatar.fallen->cause.kind, FallCause::Impact);
    // The fresh fall has no blow to follow: the body falls back along its own facing.
    EXPECT_NEAR(std::remainder(rebuilt.avatar.fallen->heading - rebuilt.player.body_yaw, 2.0f * base::kPi),
                0.0f, 1e-4f);
    EXPECT_EQ(rebuilt.avatar.fallen->forward, 0);
    EXPECT_TRUE(rebuilt.events.sounds.empty());
    // A living player has no fall, whatever was saved.
    save.health = 0.5f;
    save.fallen = good;
    Game alive;
    restore_game(alive, save, w);
    EXPECT_FALSE(alive.avatar.fallen);
}

TEST(Snapshot, ASavedFinishGoesOnOnlyWithinItsLimits) {
    world::World w = testing::make_test_world();
    saved::GameSave save;
    save.position = glm::vec3(0.5f, 200.0f, 0.5f);
    save.health = 1.0f;
    save.defeated = {77};
    const Finish good{.creature_id = 9,
                      .sequence = Sequence::Cleave,
                      .center = {1.5f, 200.0f, 2.5f},
                      .creature_health = 30,
                      .time = 0.2f,
                      .side = 1.0f,
                      .lunge = 0.4f,
                      .aim = 0.3f};
    struct Row {
        const char* what;
        void (*change)(Finish&, saved::GameSave&);
        bool kept;
    };
    const Row rows[] = {
        {"as made", [](Finish&, saved::GameSave&) {}, true},
        {"a Thornhound", [](Finish& f, saved::GameSave&) { f.kind = CreatureKind::Thornhound; }, false},
        {"a fallen player", [](Finish&, saved::GameSave& s) { s.health = 0.0f; }, false},
        {"a defeated partner", [](Finish& f, saved::GameSave&) { f.creature_id = 77; }, false},
        {"the pin", [](Finish& f, saved::GameSave&) { f.sequence = Sequence::Pin; }, false},
        {"a partner sequence without its beast",
         [](Finish& f, saved::GameSave&) { f.sequence = Sequence::Leap; }, false},
        {"a beast on a Rirarod sequence", [](Finish& f, saved::GameSave&) { f.beast = Species{3}; }, false},
        {"a sidestep with its beast",
         [](Finish& f, saved::GameSave&) {
             f.sequence = Sequence::Sidestep;
             f.beast = Species{3};
         },
         true},
        {"4.5 blocks away", [](Finish& f, saved::GameSave&) { f.center.x = 0.5f + 4.5f; }, false},
        {"4.4 blocks away",
         [](Finish& f, saved::GameSave&) {
             f.center = {0.5f + 4.4f, 200.0f, 0.5f};
         },
         true},
        {"lunge 1.95", [](Finish& f, saved::GameSave&) { f.lunge = 1.95f; }, false},
        {"lunge -0.8", [](Finish& f, saved::GameSave&) { f.lunge = -0.8f; }, true},
        {"aim 1.2", [](Finish& f, saved::GameSave&) { f.aim = -1.2f; }, false},
        {"time past the script", [](Finish& f, saved::GameSave&) { f.time = 1000.0f; }, false},
        {"time below 0", [](Finish& f, saved::GameSave&) { f.time = -0.01f; }, false},
        {"side 0.5", [](Finish& f, saved::GameSave&) { f.side = 0.5f; }, false},
        {"side -1", [](Finish& f, saved::GameSave&) { f.side = -1.0f; }, true},
        {"a dead partner", [](Finish& f, saved::GameSave&) { f.creature_health = 0; }, false},
        {"a yaw not a number", [](Finish& f, saved::GameSave&) { f.yaw = std::nanf(""); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Finish f = good;
        saved::GameSave s = save;
        r.change(f, s);
        s.paired_finish = f;
        Game fresh;
        restore_game(fresh, s, w);
        EXPECT_EQ(fresh.player.paired_finish.has_value(), r.kept);
    }
}

// A finish under way stands its beast again where the finish holds it; without the hold flag the
// finish ends at once and the beast dies.
TEST(Snapshot, ARestoredFinishStandsItsBeastAgain) {
    world::World w = testing::make_test_world();
    saved::GameSave save;
    save.position = glm::vec3(0.5f, 200.0f, 0.5f);
    save.health = 1.0f;
    save.yaw = 0.3f;
    const Finish rirarod{.creature_id = 9,
                         .sequence = Sequence::Cleave,
                         .center = {1.5f, 200.0f, 2.5f},
                         .yaw = 2.5f,
                         .creature_yaw = -1.0f,
                         .creature_health = 30,
                         .time = 0.2f,
                         .side = 1.0f};
    Finish sidestep = rirarod;
    sidestep.sequence = Sequence::Sidestep;
    sidestep.beast = Species{3};
    for (const auto& [finish, drop] : {std::pair{rirarod, 1.012f}, std::pair{sidestep, 0.594f}}) {
        save.paired_finish = finish;
        Game held;
        held.creatures.hostiles.push_back(HostileCreature{.id = 9});
        restore_game(held, save, w);
        ASSERT_TRUE(held.player.paired_finish);
        const auto beasts = std::count_if(held.creatures.hostiles.begin(), held.creatures.hostiles.end(),
                                          [](const HostileCreature& c) { return c.id == 9; });
        ASSERT_EQ(beasts, 1);
        const HostileCreature& c =
            *std::find_if(held.creatures.hostiles.begin(), held.creatures.hostiles.end(),
                          [](const HostileCreature& c) { return c.id == 9; });
        EXPECT_NEAR(c.position.y, 200.0f - drop, 1e-4f);
        EXPECT_EQ(c.position.x, 1.5f);
        EXPECT_EQ(c.position.z, 2.5f);
        EXPECT_EQ(c.yaw, -1.0f);
        EXPECT_EQ(c.health, 30);
        EXPECT_EQ(c.distance_walked, static_cast<float>(9 % 89) * 0.37f);
        EXPECT_EQ(held.player.body_yaw, 2.5f);
        EXPECT_NEAR(held.player.yaw, 0.3f, 1e-6f);
        // The other beasts around the place stay as a restore without the finish places them.
        saved::GameSave unpaired = save;
        unpaired.paired_finish.reset();
        Game plain;
        restore_game(plain, unpaired, w);
        ASSERT_FALSE(plain.creatures.hostiles.empty());
        EXPECT_EQ(held.creatures.hostiles.size() - 1, plain.creatures.hostiles.size());
    }
    save.paired_finish = rirarod;
    Game ended;
    ended.hands.finish_hold = 0;
    restore_game(ended, save, w);
    EXPECT_FALSE(ended.player.paired_finish);
    const auto c = std::find_if(ended.creatures.hostiles.begin(), ended.creatures.hostiles.end(),
                                [](const HostileCreature& c) { return c.id == 9; });
    ASSERT_NE(c, ended.creatures.hostiles.end());
    EXPECT_EQ(c->health, 0);
}

// A restored game starts without the fresh game's beasts, creatures, debris and cues, reads the
// water and the ground at the player, and places the beasts of the saved place; where the chunks
// are still awaited the player is neither in water nor on the ground.
TEST(Snapshot, ARestoredGameLooksAroundTheSavedPlace) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY, kAreaY, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
    testing::fill(w, kAreaX + 10, kAreaX + 12, kAreaY, kAreaY, kAreaZ - 1, kAreaZ + 1, world::Block::Stone);
    testing::fill(w, kAreaX + 10, kAreaX + 12, kAreaY + 1, kAreaY + 3, kAreaZ - 1, kAreaZ + 1,
                  world::Block::Water);
    saved::GameSave save;
    save.health = 1.0f;
    save.pitch = -1.43f;  // looking down at the feet
    const struct {
        const char* what;
        glm::vec3 at;
        bool wait;
        bool grounded, in_water, eye_under;
        float eye_height;
    } rows[] = {
        {"on the floor", {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, false, true, false, false, 1.61f},
        {"in the air", {kAreaX + 0.5f, kAreaY + 4.0f, kAreaZ + 0.5f}, false, false, false, false, 1.61f},
        {"in deep water", {kAreaX + 11.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, false, true, true, true, 1.52f},
        {"waiting for an unloaded area", {-9000.5f, 300.0f, 0.5f}, true, false, false, false, 1.61f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        save.position = r.at;
        Game g;
        g.wait_for_chunks = r.wait ? 1 : 0;
        g.creatures.hostiles.push_back(HostileCreature{.id = 123});
        g.creatures.creatures.emplace_back();
        g.creatures.populated_cell_set = true;
        g.effects.debris.emplace_back();
        g.aim.cell = {7, 7, 7};
        push_sound(g.events, "ui_item");
        restore_game(g, save, w);
        EXPECT_EQ(g.player.position, r.at);
        // The aim is looked for once, before the first tick: standing, the floor under the eye.
        if (r.grounded && !r.in_water) {
            EXPECT_EQ(g.aim.cell, (std::array<int32_t, 3>{kAreaX, kAreaY, kAreaZ}));
            EXPECT_EQ(g.aim.normal, (std::array<int32_t, 3>{0, 1, 0}));
        }
        EXPECT_EQ(g.player.grounded != 0, r.grounded);
        EXPECT_EQ(g.player.submerged != 0, r.in_water);
        EXPECT_EQ(g.player.head_under != 0, r.eye_under);
        EXPECT_EQ(g.player.eye_height, r.eye_height);
        if (r.eye_under) EXPECT_EQ(g.avatar.water.submersion, 1.7f);
        EXPECT_TRUE(g.creatures.creatures.empty());
        EXPECT_TRUE(g.effects.debris.empty());
        EXPECT_TRUE(g.events.sounds.empty());
        EXPECT_FALSE(std::any_of(g.creatures.hostiles.begin(), g.creatures.hostiles.end(),
                                 [](const HostileCreature& c) { return c.id == 123; }));
        // The beasts of the place are looked for once the area is known; the wait ends with the restore.
        EXPECT_EQ(g.creatures.populated_cell_set, !r.wait);
        EXPECT_EQ(g.wait_for_chunks, 0);
    }
}

// A restored player is on the ground when the body lowered by 0.025 meets a block, anywhere
// under its 0.28 half width: 0.02 above the floor it stands, 0.03 above it is in the air, and
// the floor under the edge of the body (0.08 of it past a ledge, on any side) holds it too.
// A saved place is kept only while the whole body, 1.78 high, fits under the ceiling above it.
TEST(Snapshot, ASavedPlaceIsKeptOnlyWhereTheBodyFitsUnderTheCeiling) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY, kAreaY, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
    testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY + 3, kAreaY + 3, kAreaZ - 3, kAreaZ + 3,
                  world::Block::Stone);
    const float ceiling = float(kAreaY) + 3.0f;
    const struct {
        const char* what;
        float head_room;  // from the top of the body to the ceiling
        bool kept;
    } rows[] = {{"0.1 under the ceiling", 0.1f, true}, {"0.1 into the ceiling", -0.1f, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        saved::GameSave save;
        save.health = 1.0f;
        save.position = {kAreaX + 0.5f, ceiling - r.head_room - 1.78f, kAreaZ + 0.5f};
        Game g;
        restore_game(g, save, w);
        EXPECT_EQ(g.player.position == save.position, r.kept);
    }
}

TEST(Snapshot, ARestoredPlayerStandsOnAnyFloorWithinAFortiethUnderTheBody) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY, kAreaY, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
    const float top = float(kAreaY) + 1.0f;
    const struct {
        const char* what;
        float x, y, z;
        bool grounded;
    } rows[] = {
        {"0.02 above the floor", kAreaX + 0.5f, top + 0.02f, kAreaZ + 0.5f, true},
        {"0.03 above the floor", kAreaX + 0.5f, top + 0.03f, kAreaZ + 0.5f, false},
        {"0.08 over the +x ledge", kAreaX + 4.2f, top, kAreaZ + 0.5f, true},
        {"clear of the +x ledge", kAreaX + 4.3f, top, kAreaZ + 0.5f, false},
        {"0.08 over the -x ledge", kAreaX - 3.2f, top, kAreaZ + 0.5f, true},
        {"clear of the -x ledge", kAreaX - 3.3f, top, kAreaZ + 0.5f, false},
        {"0.08 over the +z ledge", kAreaX + 0.5f, top, kAreaZ + 4.2f, true},
        {"clear of the +z ledge", kAreaX + 0.5f, top, kAreaZ + 4.3f, false},
        {"0.08 over the -z ledge", kAreaX + 0.5f, top, kAreaZ - 3.2f, true},
        {"clear of the -z ledge", kAreaX + 0.5f, top, kAreaZ - 3.3f, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        saved::GameSave save;
        save.health = 1.0f;
        save.position = {r.x, r.y, r.z};
        Game g;
        restore_game(g, save, w);
        ASSERT_EQ(g.player.position, save.position);
        EXPECT_EQ(g.player.grounded != 0, r.grounded);
    }
}

// A game holding one of every saved object kind comes back from its save text with each of them
// as it was: saving the restored game writes the same objects again.
TEST(Snapshot, EveryObjectKindComesBackFromTheSave) {
    world::World w = testing::make_test_world();
    Game g;
    g.player.position = glm::vec3(0.5f, 200.0f, 0.5f);
    LooseBlock loose;
    loose.position = {2.5f, 200.0f, 3.5f};
    loose.block = static_cast<uint8_t>(world::Block::Stone);
    loose.amount = 3;
    loose.item = item::Stone;
    g.hands.loose_blocks = {loose};
    g.items.furnaces.push_back(game::Furnace{.cell = {4, 199, 4}, .yaw = 1.0f, .input = {item::Sand, 2}});
    g.items.workbenches = {{{5, 199, 5}, 0.25f}};
    g.ships.boats = {Boat{.position = {9.0f, 199.5f, 9.0f}, .health = 0.75f}};
    g.ships.riding_boat = 0;
    saved::Vessel rocket;
    rocket.position = {20.0f, 199.0f, 20.0f};
    rocket.fuel = 0.5f;
    g.spacecraft.rockets = {rocket};
    saved::Ship ship;
    ship.kind = saved::ShipKind::Galleon;
    ship.position = {-40.0f, 190.0f, 12.0f};
    ship.yaw = 0.8f;
    g.ships.ships = {ship};
    g.ships.fleet_cells_done = {{1, -2}};
    saved::Craft craft;
    craft.id = "shuttle";
    craft.position = {60.0f, 210.0f, 0.0f};
    craft.built = 5.6f;  // a loaded craft takes its type's length (kind 0, the wasp)
    g.spacecraft.crafts = {craft};
    g.spacecraft.craft_cells = {{1, 2, 3}};
    saved::Vehicle vehicle;
    vehicle.id = "dune_buggy";
    vehicle.parts.list = {saved::Part{saved::PartKind::Body, 0, {0.0f, 0.8f, 0.0f}, 1.9f, 0.7f}};
    vehicle.position = {-10.0f, 200.0f, -10.0f};
    g.vehicles.vehicles = {vehicle};
    g.gadgets.pads = {{7, 200, 7}};
    g.gadgets.portals = {saved::PortalEnd{{8, 200, 8}, {1, 0, 0}, 1}};
    g.creatures.defeated = {5, 9};
    g.creatures.wildlife.taken = {11};
    g.hands.kills = 4;
    g.hands.finish_counts = {2, 1};

    const saved::GameSave first = snapshot_player(g);
    Game back;
    restore_game(back, *saved::game_save_from_text(saved::game_save_to_text(first)), w);
    const saved::GameSave again = snapshot_player(back);
    EXPECT_EQ(again.loose_blocks, first.loose_blocks);
    EXPECT_EQ(again.furnaces, first.furnaces);
    EXPECT_EQ(again.workbenches, first.workbenches);
    EXPECT_EQ(again.boats, first.boats);
    EXPECT_EQ(again.riding, std::optional<uint64_t>{0});
    EXPECT_EQ(again.rockets, first.rockets);
    EXPECT_EQ(again.ships, first.ships);
    EXPECT_EQ(again.fleet, first.fleet);
    EXPECT_EQ(again.crafts, first.crafts);
    EXPECT_EQ(again.craft_cells, first.craft_cells);
    EXPECT_EQ(again.vehicles, first.vehicles);
    EXPECT_EQ(again.gadgets, first.gadgets);
    EXPECT_EQ(again.defeated, first.defeated);
    EXPECT_EQ(again.gathered_wilds, first.gathered_wilds);
    EXPECT_EQ(again.kills, 4u);
    EXPECT_EQ(again.finish_counts, first.finish_counts);
    // The rider comes back in the boat's seat.
    const glm::vec3 seat{boat_bob(back.ships.boats[0]) * glm::vec4(0.0f, 0.38f, 0.12f, 1.0f)};
    EXPECT_EQ(again.position, seat - glm::vec3(0.0f, seat_hip_height(), 0.0f));
}

// A small game touching every part of the saved player writes the same text as when it was first
// recorded: the parts may move between the systems, the record they fill may not change.
TEST(Snapshot, ASmallGameSavesToItsRecordedText) {
    const Slot kalash = *slot_from_name("GunKalash");
    Game g;
    g.player.position = glm::vec3(12.25f, 71.0f, -3.5f);
    g.player.yaw = 1.25f;
    g.player.pitch = -0.3f;
    g.player.health = 0.625f;
    g.player.stamina = 0.75f;
    g.player.camera_mode = 2;
    g.player.paired_finish = Finish{.creature_id = 77,
                                    .sequence = Sequence::Cleave,
                                    .center = {12.0f, 72.0f, -2.0f},
                                    .yaw = 0.5f,
                                    .creature_health = 3,
                                    .time = 0.4f,
                                    .side = 1.0f};
    g.avatar.fallen = PlayerFall{.style = FallStyle::Heavy, .time = 1.0f, .side = -1.0f, .room = 0.5f};
    g.avatar.fall_pose = {FallJoint{.shape = 3, .material = 9, .transform = {1.0f, 0.0f, 0.0f, 0.5f}}};
    Pockets& normal = g.items.pocket_sets.pockets[0];
    normal.bar[0] = {kalash, 1};
    normal.bar[1] = {Log, 5};
    normal.bag[2] = {Stone, 40};
    normal.bag[3] = {Arrow, 12};
    g.items.pocket_sets.pockets[1].bar[4] = {Galleon, 1};
    g.items.pocket_sets.reserve = {{Sand, 7}};
    g.items.selected = 4;
    g.items.furnaces.push_back(game::Furnace{.cell = {4, 70, 4}, .yaw = 1.0f, .input = {Sand, 2}});
    g.items.workbenches = {{{5, 70, 5}, 0.25f}};
    g.weapons.gun.rounds[kalash] = {17, 1};
    g.hands.kills = 6;
    g.hands.finish_counts = {2, 1};
    g.hands.loose_blocks = {LooseBlock{.position = {2.5f, 71.0f, 3.5f}, .amount = 3, .item = Stone}};
    g.hands.mined_rocks.counts = {{{9, 60, -9}, 4}, {{-1, 61, 2}, 1}};
    g.creatures.defeated = {5, 9};
    g.creatures.wildlife.taken = {11};
    g.ships.boats = {Boat{.position = {9.0f, 62.5f, 9.0f}, .health = 0.75f}};
    saved::Ship ship;
    ship.kind = saved::ShipKind::Cog;
    ship.position = {-40.0f, 62.0f, 12.0f};
    g.ships.ships = {ship};
    g.ships.fleet_cells_done = {{1, -2}};
    saved::Vessel rocket;
    rocket.position = {20.0f, 70.0f, 20.0f};
    rocket.fuel = 0.5f;
    g.spacecraft.rockets = {rocket};
    saved::Craft craft;
    craft.id = "shuttle";
    craft.position = {60.0f, 90.0f, 0.0f};
    g.spacecraft.crafts = {craft};
    // The cell counted 0 at the fleet's (1, -2) is left out; the others stay.
    g.spacecraft.craft_cells = {{1, -2, 0}, {1, 2, 3}, {4, 4, 0}};
    saved::Vehicle vehicle;
    vehicle.id = "dune_buggy";
    vehicle.position = {-10.0f, 71.0f, -10.0f};
    g.vehicles.vehicles = {vehicle};
    g.gadgets.pads = {{7, 70, 7}};

    const std::string text = saved::game_save_to_text(snapshot_player(g)) + "\n";
    const std::filesystem::path recorded = std::filesystem::path(MF_TEST_DATA) / "game/snapshot.json";
    std::ifstream in(recorded, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text != expected) {
        // Left beside the test run for review.
        std::ofstream("snapshot.actual.json", std::ios::binary) << text;
        ADD_FAILURE() << "the small game's save differs from " << recorded << "; see snapshot.actual.json";
    }
}

// The recorded save restored into a fresh game saves as its recorded restored text, and that text
// restores and saves to itself: what a restore settles (the reserve taken into the pack, a fall
// dropped for a living player, a craft's length and a vehicle's parts from their catalogues, the
// worked rocks not kept) stays as the restore first left it.
TEST(Snapshot, TheRecordedSaveRestoresToItsRecordedText) {
    const auto read = [](const char* name) {
        std::ifstream in(std::filesystem::path(MF_TEST_DATA) / "game" / name, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string restored = read("snapshot_restored.json");
    ASSERT_FALSE(restored.empty());
    world::World w = testing::make_test_world();
    for (const char* name : {"snapshot.json", "snapshot_restored.json"}) {
        SCOPED_TRACE(name);
        const auto save = saved::game_save_from_text(read(name));
        ASSERT_TRUE(save) << save.error().message();
        Game back;
        restore_game(back, *save, w);
        const std::string text = saved::game_save_to_text(snapshot_player(back)) + "\n";
        if (text != restored) {
            // Left beside the test run for review.
            std::ofstream("snapshot.restored.json", std::ios::binary) << text;
            ADD_FAILURE()
                << "the restored save differs from snapshot_restored.json; see snapshot.restored.json";
        }
    }
}

// A counted cell is saved unless its count is 0 and a record already holds its (x, z).
TEST(Snapshot, CountedCellsAtZeroGoOnlyWhereNoRecordHoldsThem) {
    using Cells = std::vector<std::array<int32_t, 3>>;
    using Records = std::vector<std::array<int32_t, 2>>;
    const struct {
        const char* what;
        Cells cells;
        Records records;
        Cells kept;
    } rows[] = {
        {"no records keep every cell", {{3, 4, 0}, {1, 1, 2}}, {}, {{3, 4, 0}, {1, 1, 2}}},
        {"a zero at a record's (x, z) goes", {{1, -2, 0}}, {{1, -2}}, {}},
        {"a count other than zero stays there",
         {{1, -2, 5}, {1, -2, -1}},
         {{1, -2}},
         {{1, -2, 5}, {1, -2, -1}}},
        {"x and z must both match, in that order",
         {{-2, 1, 0}, {1, 7, 0}, {7, -2, 0}},
         {{1, -2}},
         {{-2, 1, 0}, {1, 7, 0}, {7, -2, 0}}},
        {"the cells keep their order",
         {{9, 9, 1}, {4, 5, 0}, {0, 0, 0}, {-3, 8, 0}, {4, 5, 2}},
         {{-1, 6}, {4, 5}, {0, 0}},
         {{9, 9, 1}, {-3, 8, 0}, {4, 5, 2}}},
        {"nothing to filter", {}, {{4, 5}}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(snapshot_count_filter(r.cells, r.records), r.kept);
    }

    // The snapshot filters the spacecraft cells against the fleet's cells.
    Game g;
    g.ships.fleet_cells_done = {{1, -2}, {6, 6}};
    g.spacecraft.craft_cells = {{1, -2, 0}, {1, -2, 5}, {-2, 1, 0}, {6, 6, 0}, {6, 7, 0}};
    EXPECT_EQ(snapshot_player(g).craft_cells, (Cells{{-2, 1, 0}, {1, -2, 5}, {6, 7, 0}}));
}

TEST(Snapshot, ASlowRestoreLogsItsStages) {
    using Stages = std::vector<std::pair<std::string_view, double>>;
    EXPECT_FALSE(restore_log_line(Stages{}));
    EXPECT_FALSE(restore_log_line(Stages{{"position", 2.0}, {"camera_aim", 5.0}}));
    EXPECT_FALSE(restore_log_line(Stages{{"camera_aim", 10.0}}));
    EXPECT_EQ(
        restore_log_line(Stages{{"position", 0.25}, {"objects", 9.0}, {"camera_aim", 12.34}}),
        "[restore] 12.3 ms (cumulative [(\"position\", 0.2), (\"objects\", 9.0), (\"camera_aim\", 12.3)])");
}

TEST(Snapshot, WhereThePlayerIsSaved) {
    // The climb's landing spot wins over the quicksand's hold point, which wins over the feet.
    const glm::vec3 feet{1.0f, 70.0f, 2.0f}, hold{1.0f, 68.5f, 2.0f}, landing{3.0f, 72.0f, 2.0f};
    const struct {
        bool caught;
        bool climbing;
        glm::vec3 saved;
    } rows[] = {{false, false, feet}, {true, false, hold}, {false, true, landing}, {true, true, landing}};
    for (const auto& r : rows) {
        Game g;
        g.player.position = feet;
        g.avatar.quicksand.anchor = hold;
        g.avatar.quicksand.state = r.caught ? 0 : 2;
        if (r.climbing) g.avatar.climb = ClimbPlan{.start = feet, .end = landing};
        EXPECT_EQ(snapshot_player(g).position, r.saved) << r.caught << r.climbing;
    }
}

TEST(Snapshot, AFallingTreeArrivesAsLooseBlocks) {
    Game g;
    g.hands.loose_blocks = {LooseBlock{.position = {0.0f, 64.0f, 0.0f}, .amount = 3, .item = Stone}};
    FallingTree tree;
    tree.tree.x = -9.5f;
    tree.tree.y = 64.0f;
    tree.tree.z = 5.5f;
    tree.tree.species = 2;  // a birch, with twigs
    tree.tree.size_class = 6;
    tree.tree.scale = 1.0f;
    tree.pivot = {-10.0f, 64.0f, 5.5f};
    tree.axis = {0.0f, 0.0f, 1.0f};
    tree.angle = base::kHalfPi;
    tree.drops = true;
    FallingTree dreamt = tree;
    dreamt.drops = false;
    g.hands.falling_trees = {tree, dreamt};

    const saved::GameSave snap = snapshot_player(g);
    const std::vector<TreePiece> pieces = felled_tree_pieces(tree);
    ASSERT_FALSE(pieces.empty());
    ASSERT_EQ(snap.loose_blocks.size(), 1 + pieces.size());
    EXPECT_EQ(snap.loose_blocks[0].amount, 3);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const saved::LooseBlock& b = snap.loose_blocks[i + 1];
        EXPECT_EQ(b.block, static_cast<world::Block>(pieces[i].block));
        // Turned a quarter about z: the trunk lies along -x from the pivot.
        EXPECT_LT(b.position.x, -10.0f);
        EXPECT_NEAR(b.position.y, 64.0f + 0.5f, 1e-4f);
        EXPECT_EQ(b.spin, drop_spin({b.position.x, 0.0f, b.position.z}));
        EXPECT_EQ(b.amount, 1);
        EXPECT_FALSE(b.item);  // the block's own item
    }
    EXPECT_EQ(g.hands.falling_trees.size(), 2u);  // the game keeps its trees
}

TEST(Snapshot, RestoreRulesOfTheCarriedObjects) {
    world::World w = testing::make_test_world();
    saved::GameSave save = snapshot_player(Game{});
    // Portal ends: slots 0 and 1 only, a later end replacing an earlier one.
    const auto end = [](int32_t x, uint8_t slot) { return saved::PortalEnd{{x, 64, 0}, {1, 0, 0}, slot}; };
    save.gadgets.pads = {{1, 2, 3}};
    save.gadgets.portals = {end(1, 0), end(2, 2), end(3, 1), end(4, 0)};
    // Rockets: the first in flight is piloted again; none stays in flight.
    save.rockets.resize(3);
    save.rockets[1].flying = save.rockets[2].flying = true;
    save.ships.resize(2);
    save.crafts.resize(1);
    save.crafts[0].position = {10.0f, 80.0f, 10.0f};
    save.crafts[0].rotation = glm::angleAxis(base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f));
    save.rocket = 0.0f;

    Game g;
    restore_game(g, save, w);
    EXPECT_EQ(g.gadgets.pads, save.gadgets.pads);
    EXPECT_EQ(g.gadgets.portals, (std::vector<saved::PortalEnd>{end(4, 0), end(3, 1)}));
    EXPECT_EQ(g.spacecraft.rocket, 1u);
    for (const saved::Vessel& v : g.spacecraft.rockets)
        EXPECT_FALSE(v.flying);
    EXPECT_EQ(pack_count(g.items.pocket_sets.pockets[0], SkyRocket), 1);  // the older rocket key
    const saved::GameSave again = snapshot_player(g);
    EXPECT_FALSE(again.rockets[0].flying || again.rockets[2].flying);
    EXPECT_TRUE(again.rockets[1].flying);
    EXPECT_FALSE(again.rocket);

    // A player barely alive pilots the rocket again.
    save.health = 0.05f;
    Game weak;
    restore_game(weak, save, w);
    EXPECT_EQ(weak.spacecraft.rocket, 1u);

    // A full pack takes no rocket; a fallen player pilots none.
    save.health = 0.0f;
    Game full;
    for (Stack& s : save.inventory->pockets[0].bar)
        s = {Stone, 64};
    for (Stack& s : save.inventory->pockets[0].bag)
        s = {Stone, 64};
    restore_game(full, save, w);
    EXPECT_EQ(pack_count(full.items.pocket_sets.pockets[0], SkyRocket), 0);
    EXPECT_FALSE(full.spacecraft.rocket);
    // Room in the pack's first slot alone takes it there.
    save.inventory->pockets[0].bar[0] = {};
    Game roomy;
    restore_game(roomy, save, w);
    EXPECT_EQ(roomy.items.pocket_sets.pockets[0].bar[0], (Stack{SkyRocket, 1}));

    // Berths: inside their list, at a finite place, by a living player (one barely alive too); the craft's
    // berth puts the player in the craft's frame.
    const struct {
        uint64_t index;
        float local_x;
        float health;
        bool kept;
    } rows[] = {{0, 1.0f, 1.0f, true}, {1, 1.0f, 1.0f, true},  {2, 1.0f, 1.0f, false},
                {0, NAN, 1.0f, false}, {0, 1.0f, 0.0f, false}, {0, 1.0f, 0.05f, true}};
    for (const auto& r : rows) {
        save.health = r.health;
        save.ship_berth = saved::Berth{r.index, {r.local_x, 1.0f, 0.0f}, true};
        save.craft_berth = saved::CraftBerth{r.index, {r.local_x, 1.0f, 0.0f}, true};
        Game b;
        restore_game(b, save, w);
        EXPECT_EQ(b.ships.ship_berth.has_value(), r.kept) << r.index << " " << r.local_x << " " << r.health;
        EXPECT_EQ(b.spacecraft.craft_berth.has_value(), r.kept && r.index < 1) << r.index;
        if (b.spacecraft.craft_berth) {
            EXPECT_NEAR(b.player.position.x, 10.0f, 1e-5f);
            EXPECT_NEAR(b.player.position.y, 81.0f, 1e-5f);
            EXPECT_NEAR(b.player.position.z, 9.0f, 1e-5f);  // (1, 1, 0) turned a quarter about y
        }
    }
    // Only a berth saved seated takes the craft's controls again.
    for (const bool seated : {true, false}) {
        save.health = 1.0f;
        save.craft_berth = saved::CraftBerth{0, {1.0f, 1.0f, 0.0f}, seated};
        Game b;
        restore_game(b, save, w);
        ASSERT_TRUE(b.spacecraft.craft_berth);
        EXPECT_EQ(b.spacecraft.craft_piloted.has_value(), seated);
    }
}

// A broken or hand-edited save never brings a broken game: places the body cannot take send the
// player to the free spawn spot, numbers are wrapped and clamped, broken objects are dropped.
TEST(Snapshot, BrokenSavedValuesAreDroppedOrReplaced) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX, kAreaX, kAreaY, kAreaY + 1, kAreaZ, kAreaZ, world::Block::Stone);
    const glm::vec3 free_spot = find_free_spot(w);
    const glm::vec3 open{kAreaX + 5.5f, kAreaY, kAreaZ + 0.5f};
    const struct {
        glm::vec3 saved;
        bool kept;
    } places[] = {{open, true},
                  {{kAreaX + 0.5f, kAreaY, kAreaZ + 0.5f}, false},  // inside the stone
                  {{NAN, kAreaY, kAreaZ}, false},
                  {{kAreaX, INFINITY, kAreaZ}, false},
                  {{kAreaX, -50.0f, kAreaZ}, false},
                  {{1'000'000.0f, 10.0f, 0.0f}, false}};
    for (const auto& r : places) {
        saved::GameSave save = snapshot_player(Game{});
        save.position = r.saved;
        Game g;
        restore_game(g, save, w);
        const glm::vec3 want = r.kept ? r.saved : free_spot;
        EXPECT_EQ(g.player.position, want) << r.saved.x << " " << r.saved.y << " " << r.saved.z;
        EXPECT_EQ(g.player.prev_position, want);
    }

    saved::GameSave save = snapshot_player(Game{});
    save.position = open;
    save.yaw = -1.0f;
    save.pitch = 2.0f;
    save.health = 3.0f;
    save.stamina = -1.0f;
    save.flying = true;  // a Normal player does not fly
    const auto pile = [](uint16_t amount, float age, std::optional<uint16_t> item, world::Block block) {
        saved::LooseBlock b;
        b.amount = amount;
        b.age = age;
        if (item) b.item = static_cast<SavedSlot>(*item);
        b.block = block;
        return b;
    };
    save.loose_blocks = {pile(2, 0.0f, Stone, world::Block::Air), pile(0, 0.0f, Stone, world::Block::Air),
                         pile(1, NAN, Stone, world::Block::Air), pile(1, 0.0f, 500, world::Block::Dirt),
                         pile(1, 0.0f, std::nullopt, world::Block::Air)};
    save.furnaces.resize(2);
    save.furnaces[1].heat = NAN;
    save.boats.resize(2);
    save.boats[0].yaw = INFINITY;
    save.workbenches = {{{1, 2, 3}, 0.5f}, {{4, 5, 6}, NAN}};
    Game g;
    restore_game(g, save, w);
    EXPECT_NEAR(g.player.yaw, base::kTwoPi - 1.0f, 1e-6f);
    EXPECT_EQ(g.player.body_yaw, g.player.yaw);
    EXPECT_EQ(g.player.pitch, 1.4f);
    EXPECT_EQ(g.player.health, 1.0f);
    EXPECT_EQ(g.player.stamina, 0.0f);
    EXPECT_EQ(g.player.flying, 0);
    ASSERT_EQ(g.hands.loose_blocks.size(), 2u);  // the stone pile, and the dirt that gives an item
    EXPECT_EQ(g.hands.loose_blocks[0].amount, 2);
    EXPECT_EQ(g.hands.loose_blocks[1].block, world::block_id(world::Block::Dirt));
    EXPECT_EQ(g.items.furnaces.size(), 1u);
    EXPECT_EQ(g.ships.boats.size(), 1u);
    ASSERT_EQ(g.items.workbenches.size(), 1u);
    EXPECT_EQ(g.items.workbenches[0].yaw, 0.5f);

    save.mode = GameMode::Dreamer;
    Game dreamer;
    restore_game(dreamer, save, w);
    EXPECT_EQ(dreamer.player.flying, 1);
}

// An older save without "inventory": the pack pairs carry only the other items; the first six
// and the logs come from "counts" and "wood" alone, whatever a pair says.
TEST(Snapshot, OlderPackPairsNeverOverrideCountsOrWood) {
    world::World w = testing::make_test_world();
    saved::GameSave save = snapshot_player(Game{});
    save.inventory.reset();
    save.counts = {};
    save.counts[Sword] = 1;
    save.wood = 2;
    const auto pair = [](Slot item, uint16_t amount) {
        return std::pair{static_cast<SavedSlot>(item), amount};
    };
    save.pack = {pair(Sword, 5), pair(Log, 30),  pair(Stone, 9),     pair(Lantern, 6),
                 pair(Grass, 3), pair(Torch, 4), pair(kItemKinds, 7)};
    save.bars = {};
    Game g;
    restore_game(g, save, w);
    const Pockets& p = g.items.pocket_sets.pockets[0];
    EXPECT_EQ(pack_count(p, Sword), 1);
    EXPECT_EQ(pack_count(p, Log), 2);
    EXPECT_EQ(pack_count(p, Stone), 0);
    EXPECT_EQ(pack_count(p, Lantern), 0);  // the last of the six
    EXPECT_EQ(pack_count(p, Grass), 3);    // the first kind a pair carries
    EXPECT_EQ(pack_count(p, Torch), 4);
}

// Vessels saved at a place that is not a number are dropped, as boats are, and a berth follows
// its vessel to its new place in the list (or goes with it).
TEST(Snapshot, VesselsAtNonFinitePlacesAreDropped) {
    world::World w = testing::make_test_world();
    saved::GameSave save = snapshot_player(Game{});
    save.ships.resize(3);
    save.crafts.resize(3);
    save.vehicles.resize(2);
    save.rockets.resize(2);
    for (size_t i = 0; i < 3; ++i) {
        save.ships[i].position = save.crafts[i].position = {float(i), 70.0f, 0.0f};
    }
    save.ships[0].position.x = NAN;
    save.ships[1].yaw = INFINITY;
    save.crafts[0].position.y = -INFINITY;
    save.crafts[1].rotation.w = NAN;
    save.vehicles[0].id = save.vehicles[1].id = "city_hatch";  // kinds of the vehicle catalogue
    save.vehicles[0].position.z = NAN;
    save.rockets[1].yaw = NAN;
    save.health = 1.0f;
    save.ship_berth = saved::Berth{2, {1.0f, 1.0f, 0.0f}, true};
    save.craft_berth = saved::CraftBerth{2, {0.0f, 1.0f, 0.0f}, true};
    Game g;
    restore_game(g, save, w);
    ASSERT_EQ(g.ships.ships.size(), 1u);
    EXPECT_EQ(g.ships.ships[0].position.x, 2.0f);
    ASSERT_EQ(g.spacecraft.crafts.size(), 1u);
    EXPECT_EQ(g.spacecraft.crafts[0].position.x, 2.0f);
    EXPECT_EQ(g.vehicles.vehicles.size(), 1u);
    EXPECT_EQ(g.spacecraft.rockets.size(), 1u);
    ASSERT_TRUE(g.ships.ship_berth && g.spacecraft.craft_berth);
    EXPECT_EQ(g.ships.ship_berth->ship, 0u);
    EXPECT_EQ(g.spacecraft.craft_berth->craft, 0u);
    EXPECT_EQ(g.player.position, glm::vec3(2.0f, 71.0f, 0.0f));

    // A berth aboard a dropped vessel goes with it.
    save.ship_berth->ship = 1;
    save.craft_berth->craft = 0;
    Game h;
    restore_game(h, save, w);
    EXPECT_FALSE(h.ships.ship_berth);
    EXPECT_FALSE(h.spacecraft.craft_berth);
}

// A ship's frame: its waterline point is its place, its bow points along its heading, its deck
// leans with its roll and pitch.
TEST(ShipFrame, HullPointsReachTheWorldThroughHeadingRollAndPitch) {
    struct Row {
        saved::ShipKind kind;
        float yaw, roll, pitch;
        glm::vec3 local, world;
    };
    const glm::vec3 at{100.0f, 62.0f, -40.0f};
    const Row rows[] = {
        {saved::ShipKind::Sloop, 0.0f, 0.0f, 0.0f, {0.0f, 0.9f, 0.0f}, at},
        // The galleon's waterline: 0.9028 document units at its scale 2.6.
        {saved::ShipKind::Galleon,
         0.0f,
         0.0f,
         0.0f,
         {0.0f, 0.9028f * 2.6f, -10.0f},
         at + glm::vec3(0.0f, 0.0f, -10.0f)},
        // Heading a quarter turn: the bow points along +x, starboard along +z.
        {saved::ShipKind::Sloop,
         base::kHalfPi,
         0.0f,
         0.0f,
         {0.0f, 0.9f, -10.0f},
         at + glm::vec3(10.0f, 0.0f, 0.0f)},
        {saved::ShipKind::Sloop,
         base::kHalfPi,
         0.0f,
         0.0f,
         {2.0f, 0.9f, 0.0f},
         at + glm::vec3(0.0f, 0.0f, 2.0f)},
        // The keel lies a waterline below the place; a quarter roll turns starboard upward.
        {saved::ShipKind::Sloop, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, at - glm::vec3(0.0f, 0.9f, 0.0f)},
        {saved::ShipKind::Sloop,
         0.0f,
         base::kHalfPi,
         0.0f,
         {1.0f, 0.9f, 0.0f},
         at + glm::vec3(0.0f, 1.0f, 0.0f)},
        // Bow up: a point ahead rises.
        {saved::ShipKind::Sloop,
         0.0f,
         0.0f,
         base::kHalfPi,
         {0.0f, 0.9f, -3.0f},
         at + glm::vec3(0.0f, 3.0f, 0.0f)},
    };
    for (const Row& r : rows) {
        saved::Ship ship;
        ship.kind = r.kind;
        ship.position = at;
        ship.yaw = r.yaw;
        ship.roll = r.roll;
        ship.pitch = r.pitch;
        const glm::vec3 got{ship_model_matrix(ship) * glm::vec4(r.local, 1.0f)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], r.world[i], 1e-4f) << int(r.kind) << " " << r.yaw << " " << i;
    }
}

// A restored player sits in the boat, stands at the ship's berth and takes its helm, or sits at
// the craft's controls again, and none of it is announced after a load.
TEST(Snapshot, BerthsPutThePlayerAboardAgainSilently) {
    world::World w = testing::make_test_world();
    saved::GameSave base = snapshot_player(Game{});
    base.health = 1.0f;
    base.position = {testing::kAreaX + 0.5f, testing::kAreaY + 1.0f, testing::kAreaZ + 0.5f};

    // The boat: its seat, lowered by the seated hips.
    saved::GameSave boat = base;
    boat.boats.resize(1);
    boat.boats[0].position = {30.0f, 62.0f, 8.0f};
    boat.boats[0].yaw = base::kHalfPi;
    boat.boats[0].health = 0.8f;
    boat.riding = 0;
    Game g;
    restore_game(g, boat, w);
    EXPECT_EQ(g.ships.riding_boat, 0u);
    const float hips = seat_hip_height();
    EXPECT_GT(hips, 0.5f);
    EXPECT_NEAR(g.player.position.x, 29.88f, 1e-4f);  // the seat lies a little astern
    EXPECT_NEAR(g.player.position.y, 62.38f - hips, 1e-4f);
    EXPECT_NEAR(g.player.position.z, 8.0f, 1e-4f);
    EXPECT_TRUE(g.events.chat.empty());

    // The ship: the berth in the hull frame, the helm only on a ship afloat.
    struct Row {
        saved::ShipState state;
        bool helm;
        bool at_helm;
    };
    const Row rows[] = {{saved::Afloat{}, true, true}, {saved::Afloat{}, false, false}, {2.0f, true, false}};
    for (const Row& r : rows) {
        saved::GameSave ship = base;
        ship.ships.resize(1);
        ship.ships[0].position = {-20.0f, 62.0f, 40.0f};
        ship.ships[0].yaw = 0.7f;
        ship.ships[0].state = r.state;
        ship.ship_berth = saved::Berth{0, {0.0f, 3.0f, 11.1f}, r.helm};
        Game s;
        restore_game(s, ship, w);
        const glm::vec3 want{ship_model_matrix(ship.ships[0]) * glm::vec4(0.0f, 3.0f, 11.1f, 1.0f)};
        EXPECT_EQ(s.player.position, want);
        EXPECT_EQ(s.ships.at_helm, r.at_helm ? 1 : 0);
        if (r.at_helm) {
            EXPECT_EQ(s.ships.helm, 0u);
            EXPECT_EQ(s.player.yaw, 0.7f);
            EXPECT_EQ(s.player.pitch, -0.12f);
        }
        EXPECT_TRUE(s.events.chat.empty());
    }

    // The craft: seated at its controls only while it flies or stands landed.
    const std::pair<saved::CraftState, bool> crafts[] = {
        {saved::Flying{}, true}, {saved::Landed{}, true}, {saved::Wreck{}, false}, {1.5f, false}};
    for (const auto& [state, piloted] : crafts) {
        saved::GameSave craft = base;
        craft.crafts.resize(1);
        craft.crafts[0].position = {0.0f, 90.0f, 0.0f};
        craft.crafts[0].state = state;
        craft.craft_berth = saved::CraftBerth{0, {0.0f, 1.0f, 2.0f}, true};
        Game c;
        restore_game(c, craft, w);
        EXPECT_EQ(c.player.position, glm::vec3(0.0f, 91.0f, 2.0f));
        EXPECT_EQ(c.spacecraft.craft_aboard, 0u);
        EXPECT_EQ(c.spacecraft.craft_piloted.has_value(), piloted);
        EXPECT_TRUE(c.events.chat.empty());
    }
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

TEST(FelledPieceYaw, WrapsIntoOneTurn) {
    EXPECT_EQ(drop_spin({0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_NEAR(drop_spin({1.0f, 0.0f, 0.0f}), 7.1f - base::kTwoPi, 1e-6f);  // ≈ 0.8168
    // A negative remainder is lifted by one turn: −7.1 → 2π − 0.8168.
    EXPECT_NEAR(drop_spin({-1.0f, 0.0f, 0.0f}), base::kTwoPi - (7.1f - base::kTwoPi), 1e-5f);
    for (const float x : {-40.5f, -3.0f, 12.25f, 900.0f}) {
        for (const float z : {-77.0f, 0.5f, 31.0f}) {
            const float yaw = drop_spin({x, 0.0f, z});
            EXPECT_GE(yaw, 0.0f);
            EXPECT_LT(yaw, base::kTwoPi);
        }
    }
}

}  // namespace
}  // namespace mf::game
