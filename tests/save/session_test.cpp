// A live world and game saved and opened again: the edits, the player and the explored map come
// back, and the record built from the reopened game is the one saved.
#include "save/session.h"

#include <gtest/gtest.h>

#include "game/actions/mining/mined_rocks.h"
#include "game/game.h"
#include "game/new_game.h"
#include "save/worlds.h"
#include "support.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::save {
namespace {

TEST(WorldSession, SaveAndReopenALiveWorld) {
    test::TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    constexpr uint64_t kSeed = 4242;

    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g = game::new_game(w, false);
    w.replace_edits({{{3, 70, 4}, world::Block::Brick}, {{-2, 65, 9}, world::Block::Air}});
    g.player.position = {5.5f, 72.0f, -8.25f};
    g.player.yaw = 2.0f;
    g.player.health = 0.5f;
    g.clock = 321.5f;
    g.avatar.fallen = game::PlayerFall{
        .cause = {game::FallCause::Beast, 9}, .style = game::FallStyle::Burned, .time = 0.25f};
    g.avatar.fall_pose.resize(130);            // more than a pose keeps
    g.avatar.fall_pose[0].transform[0] = NAN;  // skipped on restore
    // The player's craft and counters of the subsystems kept as records.
    g.hands.finish_counts = {3, 7};
    g.ships.boats = {game::Boat{{1.0f, 62.0f, 2.0f}, 0.5f, 0.0f}};
    g.ships.boats[0].yaw = 1.5f;
    g.ships.boats[0].speed = 2.0f;
    g.ships.boats[0].rise = -0.5f;
    g.spacecraft.rockets = {Vessel{{0.0f, 80.0f, 0.0f}, 0.5f, {0.1f, 0.0f}, {}, 0.75f, 0.5f, false, true},
                            Vessel{}};
    g.spacecraft.rocket = 1;
    Ship ship;
    ship.kind = ShipKind::Cog;
    ship.position = {40.0f, 61.0f, -3.0f};
    ship.flood = {0.25f, 0.0f};
    ship.state = 1.5f;  // burning
    g.ships.ships = {ship, Ship{}};
    g.ships.ship_berth = Berth{1, {0.5f, 2.0f, -1.0f}, true};
    g.ships.fleet_cells_done = {{1, -2}, {-1, 0}, {-1, 3}};
    Craft craft;
    craft.kind = 4;
    craft.id = "skiff";
    craft.position = {5.5f, 71.0f, -8.25f};
    craft.state = Wreck{};  // a craft saved burning comes back a wreck
    craft.built = 10.78f;   // and takes its type's length (kind 4, the falcon)
    g.spacecraft.crafts = {craft};
    g.spacecraft.craft_berth = CraftBerth{0, {0.0f, 1.0f, 0.0f}, true};  // stands the player where it was
    g.spacecraft.craft_cells = {{4, 5, 0}, {-1, 2, 3}};
    Vehicle car;
    car.id = "military_jeep";
    car.parts.list = {Part{PartKind::Engine, 1, {0.0f, 0.5f, 1.0f}, 0.3f, 0.8f}};
    car.life = Wreck{};
    g.vehicles.vehicles = {car};
    g.gadgets.pads = {{10, 64, 10}, {-3, 70, 2}};
    g.gadgets.portals = {PortalEnd{{0, 64, 0}, {1, 0, 0}, 0}, PortalEnd{{8, 65, 1}, {0, 0, -1}, 1}};
    WorldSession session(kSeed);
    update_map_survey(*session.map, 0.0f, 70.0f, 0.0f, 100.0f);
    session.map->markers.push_back({1.0f, 2.0f, "home", "Base"});

    ASSERT_TRUE(save_open_world(store, w, g, session));
    const Saved first = build_saved(w, g, session);
    EXPECT_EQ(first.player.fall_pose.size(), 130u);
    EXPECT_EQ(first.floor, -60);  // the world's lowest block level, as every save writes it
    EXPECT_TRUE(read_world_meta(dir.path(), "4242"));

    auto loaded = load_world_save(store, kSeed);
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "no save" : loaded.error().chain());
    world::World w2 = world::World::create(kSeed, (*loaded)->forest, (*loaded)->terrain, 1, 1);
    game::Game g2 = game::new_game(w2, false);
    WorldSession session2(kSeed);
    apply_saved(**loaded, w2, g2, session2);

    EXPECT_EQ(w2.collect_edits(), w.collect_edits());
    EXPECT_EQ(g2.player.position, g.player.position);
    EXPECT_EQ(g2.clock, g.clock);
    EXPECT_EQ(g2.hands.finish_counts, g.hands.finish_counts);
    EXPECT_EQ(g2.ships.boats.at(0).yaw, 1.5f);
    EXPECT_EQ(g2.spacecraft.rockets, g.spacecraft.rockets);
    EXPECT_EQ(g2.spacecraft.rocket, 1u);
    EXPECT_TRUE(first.player.rockets.at(1).flying);  // the piloted vessel is saved in flight
    EXPECT_EQ(g2.ships.ships, g.ships.ships);
    EXPECT_EQ(g2.ships.ship_berth, g.ships.ship_berth);
    EXPECT_EQ(g2.ships.fleet_cells_done, g.ships.fleet_cells_done);
    EXPECT_EQ(g2.spacecraft.crafts, g.spacecraft.crafts);
    EXPECT_EQ(g2.spacecraft.craft_berth, g.spacecraft.craft_berth);
    EXPECT_EQ(g2.spacecraft.craft_cells, g.spacecraft.craft_cells);
    EXPECT_EQ(g2.vehicles.vehicles, g.vehicles.vehicles);
    EXPECT_EQ(g2.gadgets.pads, g.gadgets.pads);
    EXPECT_EQ(g2.gadgets.portals, g.gadgets.portals);
    // The fleet is written by x, then z.
    EXPECT_EQ(first.player.fleet, (std::vector<std::array<int32_t, 2>>{{-1, 0}, {-1, 3}, {1, -2}}));
    // The player stands at half health: a saved fall is kept only for a player who has fallen.
    EXPECT_FALSE(g2.avatar.fallen);
    // The restored pose drops the broken joint and keeps at most 128.
    EXPECT_EQ(g2.avatar.fall_pose.size(), 128u);
    EXPECT_EQ(map_state_snapshot(*session2.map), map_state_snapshot(*session.map));
    EXPECT_TRUE(session2.environment);

    Saved second = build_saved(w2, g2, session2);
    Saved expected = first;
    expected.player.fall_pose = g2.avatar.fall_pose;
    expected.player.fallen.reset();
    expected.environment = session2.environment;
    // The berth has the helm: taking it again turns the view to the ship's heading, looking down a little.
    expected.player.yaw = g2.ships.ships.at(g2.ships.ship_berth->ship).yaw;
    expected.player.pitch = -0.12f;
    EXPECT_EQ(second, expected);
}

TEST(WorldSession, WorldStateListsComeBackLive) {
    // What the player changed beyond block edits (forms, broken props, saplings, felled trees,
    // worked rocks) is saved from the live world and is live again in the reopened one.
    constexpr uint64_t kSeed = 4343;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g = game::new_game(w, false);
    const world::BlockPos slab{3, 70, 4}, pool{5, 70, 5}, ladder{7, 70, 7};
    ASSERT_TRUE(world::put_block(w, slab, world::Block::Stone, 2));
    ASSERT_TRUE(world::put_block(w, pool, world::Block::Water, 243));
    ASSERT_TRUE(world::put_block(w, ladder, world::Block::Stone, 66));  // not a form the save restores

    const world::BlockPos rock{10, 68, 10}, crystal{11, 40, 11}, fern{12, 69, 12};
    world::place_ground_prop(w, {.kind = 3, .cell = rock});
    world::place_standing_prop(state_of(w).cave_props, {.entry = 1, .cell = crystal});
    // A standing flora prop of tile (1, 1), named by its cell.
    world::FloraProp fern_prop;
    fern_prop.entry = 2;
    fern_prop.cell_x = 1;
    fern_prop.cell_z = 1;
    fern_prop.x = fern.x + 0.5f;
    fern_prop.z = fern.z + 0.5f;
    fern_prop.level = fern.y;
    fern_prop.present = true;
    state_of(w).flora_props.cells[{1, 1}] = {fern_prop};
    ASSERT_TRUE(world::take_ground_prop(w, rock));
    ASSERT_TRUE(world::take_standing_prop(state_of(w).cave_props, crystal));
    ASSERT_TRUE(world::take_standing_prop(state_of(w).flora_props, fern));
    state_of(w).saplings.push_back({{20, 70, 21}, 0.5f, 0.55f});
    state_of(w).felled_trees = {{44, -11}, {-22, 33}};
    game::install_mined_rocks(g.hands.mined_rocks,
                              std::vector<game::MinedRock>{{5, 5, 5, 70000}, {1, 2, 3, 4}, {0, 0, 0, 0}});

    WorldSession session(kSeed);
    Saved saved = build_saved(w, g, session);
    EXPECT_EQ(saved.forms, (std::vector<BlockForm>{{{3, 70, 4}, 2}, {{5, 70, 5}, 243}, {{7, 70, 7}, 66}}));
    EXPECT_EQ(saved.broken_props, (std::vector<Cell>{{10, 68, 10}}));
    EXPECT_EQ(saved.broken_cave_props, (std::vector<Cell>{{11, 40, 11}}));
    EXPECT_EQ(saved.broken_flora, (std::vector<Cell>{{12, 69, 12}}));
    EXPECT_EQ(saved.saplings, (std::vector<Sapling>{{{20, 70, 21}, 0.5f, 0.55f}}));
    EXPECT_EQ(saved.felled_trees, (std::vector<Column>{{-22, 33}, {44, -11}}));
    EXPECT_EQ(saved.player.mined_rocks,
              (std::vector<std::array<int32_t, 4>>{{1, 2, 3, 4}, {5, 5, 5, 65535}}));
    // A form on a cell whose block cannot hold it is passed over on the way back.
    saved.forms.push_back({{9, 200, 9}, 4});

    const auto text = base::json::to_pretty(saved);
    auto reread = base::json::from_text<Saved>(text);
    ASSERT_TRUE(reread) << reread.error().chain();
    world::World w2 =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g2 = game::new_game(w2, false);
    WorldSession session2(kSeed);
    apply_saved(*reread, w2, g2, session2);

    EXPECT_EQ(w2.aux_at(slab), 2);
    EXPECT_EQ(w2.aux_at(pool), 243);
    EXPECT_EQ(w2.aux_at(ladder), 0);
    EXPECT_EQ(w2.aux_at({9, 200, 9}), 0);
    // A broken prop stays taken when the stream places it again.
    world::place_ground_prop(w2, {.kind = 3, .cell = rock});
    state_of(w2).flora_props.cells[{1, 1}] = {fern_prop};
    world::refresh_flora_standing(state_of(w2).flora_props, w2, state_of(w2).flora_props.cells[{1, 1}]);
    EXPECT_FALSE(world::ground_prop_at(w2, rock));
    EXPECT_FALSE(world::standing_prop_at(state_of(w2).flora_props, fern));

    Saved again = build_saved(w2, g2, session2);
    Saved expected = saved;
    expected.forms = {{{3, 70, 4}, 2}, {{5, 70, 5}, 243}};
    for (auto* s : {&again, &expected}) {
        s->player = {};
        s->environment.reset();
    }
    EXPECT_EQ(again.saplings, expected.saplings);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(game::locked_list_snapshot(g2.hands.mined_rocks), saved.player.mined_rocks);
}

TEST(WorldSession, AnOlderSaveMadeInTheHellOpensWithItsPlaces) {
    // Written before the register kept "crafts_by_place": the player in the Hell, the overworld
    // parked with its edits, map, sapling and workbench.
    test::TempFolder dir;
    const auto fixture = std::filesystem::path(MF_TEST_DATA) / "save/wilderness-31337.json";
    std::filesystem::copy_file(fixture, dir.path() / "wilderness-31337.json");
    SaveStore store(dir.path(), std::nullopt);
    auto loaded = load_world_save(store, 31337);
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "no save" : loaded.error().chain());
    const Saved& saved = **loaded;
    ASSERT_TRUE(saved.dimension.parked);
    EXPECT_FALSE(saved.dimension.crafts_by_place);

    world::World w = world::World::create(31337, saved.forest, saved.terrain, 1, 1);
    game::Game g = game::new_game(w, false);
    WorldSession session(31337);
    apply_saved(saved, w, g, session);
    // Being in the Hell unlocks it; the rest of the register is as saved.
    EXPECT_TRUE(session.dimension.hell_unlocked);
    EXPECT_EQ(session.dimension.current, Dimension(HellPlace{}));
    EXPECT_EQ(session.dimension.parked, saved.dimension.parked);
    EXPECT_EQ(session.dimension.visited, std::vector<PlanetId>{PlanetId::Glacia});
    EXPECT_EQ(session.map->markers.at(0).label, "Ascension shrine");
    EXPECT_EQ(w.collect_edits().size(), 1u);

    // Saved again, the register says it keeps crafts by place and the parked world is unchanged.
    const Saved again = build_saved(w, g, session);
    EXPECT_TRUE(again.dimension.crafts_by_place);
    EXPECT_TRUE(again.dimension.hell_unlocked);
    EXPECT_EQ(base::json::to_pretty(*again.dimension.parked), base::json::to_pretty(*saved.dimension.parked));
    EXPECT_EQ(again.dimension.parked->saplings.at(0).light, 1.0f);

    // The parked overworld comes back from its snapshot with its edit and explored tile.
    PlaceWorld home = world_from_snapshot(*again.dimension.parked, 1, 1);
    const auto edits = home.world.collect_edits();
    EXPECT_NE(std::find(edits.begin(), edits.end(), world::BlockEdit{{1, 64, 1}, world::Block::Brick}),
              edits.end());
    EXPECT_TRUE(is_cell_explored(*home.map, 5, 5));
    EXPECT_EQ(home.map->route, (std::array<float, 2>{10.0f, 20.0f}));
}

}  // namespace
}  // namespace mf::save
