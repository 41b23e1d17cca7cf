#include "app/worlds/trips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/worlds/dimension_trip.h"
#include "game/actions/mining/mined_rocks.h"
#include "game/game.h"
#include "game/items/items_save.h"
#include "game/new_game.h"
#include "game/snapshot.h"
#include "gpu/screen/ui_painter.h"
#include "save/session.h"
#include "save/world_save.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/game_edits.h"

namespace mf::app {
namespace {

save::Craft craft(std::string id) {
    save::Craft c;
    c.id = std::move(id);
    return c;
}

std::vector<std::string> ids(const std::vector<save::Craft>& crafts) {
    std::vector<std::string> out;
    for (const save::Craft& c : crafts)
        out.push_back(c.id);
    return out;
}

using Ids = std::vector<std::string>;

TEST(Trips, LeavingAPlaceStashesWhatBelongsToIt) {
    save::GameSave player;
    player.loose_blocks.resize(2);
    player.furnaces.resize(1);
    player.boats.resize(3);
    player.riding = 1;
    player.workbenches.resize(1);
    player.ships.resize(1);
    player.ship_berth = save::Berth{};
    player.remains.bodies.resize(2);
    save::Vessel parked, flying;
    parked.fuel = 0.25f;
    flying.flying = true;
    player.rockets = {parked, flying};
    const save::GameSave before = player;

    save::Placed stash = stash_place_objects(player);
    EXPECT_EQ(stash.loose_blocks, before.loose_blocks);
    EXPECT_EQ(stash.furnaces, before.furnaces);
    EXPECT_EQ(stash.boats, before.boats);
    EXPECT_EQ(stash.workbenches, before.workbenches);
    EXPECT_EQ(stash.ships, before.ships);
    EXPECT_EQ(stash.remains, before.remains);
    EXPECT_TRUE(player.loose_blocks.empty() && player.furnaces.empty() && player.boats.empty() &&
                player.workbenches.empty() && player.ships.empty() && player.remains.empty());
    EXPECT_FALSE(player.riding);
    EXPECT_FALSE(player.ship_berth);
    // The flying rocket carries the player; the parked one stays.
    EXPECT_EQ(player.rockets, std::vector<save::Vessel>{flying});
    EXPECT_EQ(stash.rockets, std::vector<save::Vessel>{parked});

    // Arriving back replaces what the record held and puts the parked rocket after the flying one.
    player.loose_blocks.resize(5);
    restore_place_objects(player, std::move(stash));
    EXPECT_EQ(player.loose_blocks, before.loose_blocks);
    EXPECT_EQ(player.boats, before.boats);
    EXPECT_EQ(player.remains, before.remains);
    EXPECT_EQ(player.rockets, (std::vector<save::Vessel>{flying, parked}));
}

TEST(Trips, TheBerthCraftTravelsAndKeepsItsBerth) {
    struct Case {
        const char* what;
        std::optional<uint64_t> berth;
        Ids kept, stashed;
        bool berth_after;
    };
    const Case cases[] = {
        {"berth on the last craft", 2, {"c"}, {"a", "b"}, true},
        {"berth on the first craft", 0, {"a"}, {"b", "c"}, true},
        {"berth past the list", 5, {}, {"a", "b", "c"}, false},
        {"no berth", std::nullopt, {}, {"a", "b", "c"}, false},
    };
    for (const Case& c : cases) {
        save::GameSave player;
        player.crafts = {craft("a"), craft("b"), craft("c")};
        if (c.berth) player.craft_berth = save::CraftBerth{*c.berth, {0.5f, 1.0f, 0.0f}, true};
        const save::Placed stash = stash_place_objects(player);
        EXPECT_EQ(ids(player.crafts), c.kept) << c.what;
        EXPECT_EQ(ids(stash.crafts), c.stashed) << c.what;
        ASSERT_EQ(player.craft_berth.has_value(), c.berth_after) << c.what;
        if (c.berth_after) {
            EXPECT_EQ(player.craft_berth->craft, 0u) << c.what;
            EXPECT_TRUE(player.craft_berth->seated) << c.what;
        }
    }
    // A stash of two crafts joins after the craft the player arrived in.
    save::GameSave player;
    player.crafts = {craft("ship")};
    player.craft_berth = save::CraftBerth{0, {}, true};
    save::Placed stash;
    stash.crafts = {craft("x"), craft("y")};
    restore_place_objects(player, std::move(stash));
    EXPECT_EQ(ids(player.crafts), (Ids{"ship", "x", "y"}));
    EXPECT_EQ(player.craft_berth->craft, 0u);
}

save::WorldSnapshot snapshot(world::WorldKind kind, Ids crafts) {
    save::WorldSnapshot s;
    s.terrain = kind;
    for (std::string& id : crafts)
        s.placed.crafts.push_back(craft(std::move(id)));
    return s;
}

TEST(Trips, ASaveMadeOnABodyGivesItsCraftsHomeOnce) {
    save::Saved moon;
    moon.terrain = world::WorldKind::Moon;
    moon.player.crafts = {craft("a"), craft("berth"), craft("b")};
    moon.player.craft_berth = save::CraftBerth{1, {}, true};
    moon.dimension.others = {snapshot(world::WorldKind::Hell, {}),
                             snapshot(world::WorldKind::Biomes, {"old"})};
    bool done = false;
    EXPECT_TRUE(return_crafts_to_overworld(moon, done));
    EXPECT_EQ(ids(moon.player.crafts), Ids{"berth"});
    EXPECT_EQ(moon.player.craft_berth->craft, 0u);
    EXPECT_EQ(ids(moon.dimension.others[1].placed.crafts), (Ids{"old", "a", "b"}));
    EXPECT_TRUE(moon.dimension.others[0].placed.crafts.empty());
    // Opening it again in the same run changes nothing.
    const save::Saved after = moon;
    moon.player.crafts.push_back(craft("late"));
    EXPECT_FALSE(return_crafts_to_overworld(moon, done));
    EXPECT_EQ(moon.dimension, after.dimension);

    struct Case {
        const char* what;
        world::WorldKind kind;
        std::optional<save::WorldSnapshot> parked;
        std::vector<save::WorldSnapshot> others;
        bool moved;
        int home;  // -1 the parked world, else the index in `others`
    };
    const Case cases[] = {
        {"a home world keeps its crafts",
         world::WorldKind::Islands,
         std::nullopt,
         {snapshot(world::WorldKind::Biomes, {})},
         false,
         0},
        {"the parked home world comes first",
         world::WorldKind::Hell,
         snapshot(world::WorldKind::Islands, {}),
         {snapshot(world::WorldKind::Biomes, {})},
         true,
         -1},
        {"a parked world away from home is passed over",
         world::WorldKind::Hell,
         snapshot(world::WorldKind::Moon, {}),
         {snapshot(world::WorldKind::Islands, {})},
         true,
         0},
        {"no home world stored",
         world::WorldKind::Moon,
         std::nullopt,
         {snapshot(world::WorldKind::Hell, {})},
         false,
         0},
    };
    for (const Case& c : cases) {
        save::Saved s;
        s.terrain = c.kind;
        s.player.crafts = {craft("a")};
        s.dimension.parked = c.parked;
        s.dimension.others = c.others;
        bool once = false;
        EXPECT_EQ(return_crafts_to_overworld(s, once), c.moved) << c.what;
        EXPECT_EQ(s.player.crafts.empty(), c.moved) << c.what;
        if (!c.moved) continue;
        const save::WorldSnapshot& home = c.home < 0 ? *s.dimension.parked : s.dimension.others[c.home];
        EXPECT_EQ(ids(home.placed.crafts), Ids{"a"}) << c.what;
    }
}

TEST(Trips, ABeltSaveMovesToTheOrbitBandAboveTheOverworld) {
    const auto belt = world::planet_world_kind(5);
    struct Case {
        const char* what;
        glm::vec3 from;
        glm::vec3 to;
    };
    const Case cases[] = {
        {"twice as far from the axis", {3000.0f, 40.0f, 4000.0f}, {6000.0f, 12590.0f, 8000.0f}},
        {"no nearer than 7300", {100.0f, 40.0f, 0.0f}, {7300.0f, 12590.0f, 0.0f}},
        {"no farther than 11200", {0.0f, 40.0f, -9000.0f}, {0.0f, 12590.0f, -11200.0f}},
        {"on the axis", {0.2f, 40.0f, 0.1f}, {7300.0f, 12590.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        save::Saved s;
        s.seed = 77;
        s.terrain = belt;
        s.dimension.current = save::PlanetId::Belt;
        s.player.position = c.from;
        s.edits = {{{1, 2, 3}, world::Block::Stone}};
        EXPECT_TRUE(migrate_belt_save(s)) << c.what;
        EXPECT_NEAR(s.player.position.x, c.to.x, 0.01f) << c.what;
        EXPECT_EQ(s.player.position.y, c.to.y) << c.what;
        EXPECT_NEAR(s.player.position.z, c.to.z, 0.01f) << c.what;
        // No overworld record: it starts fresh from the save's seed.
        EXPECT_EQ(s.terrain, world::WorldKind::Biomes) << c.what;
        EXPECT_EQ(s.seed, 77u) << c.what;
        EXPECT_TRUE(s.edits.empty()) << c.what;
        EXPECT_TRUE(std::holds_alternative<save::Overworld>(s.dimension.current)) << c.what;
    }

    // With the overworld parked: it becomes the save's world, with its edits and objects; the belt
    // leaves the visited planets, the other records stay.
    save::Saved s;
    s.seed = 991;
    s.terrain = belt;
    s.dimension.current = save::PlanetId::Belt;
    s.dimension.visited = {save::PlanetId::Verdance, save::PlanetId::Belt, save::PlanetId::Glacia};
    save::WorldSnapshot home = snapshot(world::WorldKind::Islands, {"left"});
    home.seed = 12345;
    home.edits = {{{4, 5, 6}, world::Block::Planks}};
    s.dimension.parked = home;
    s.dimension.others = {snapshot(world::WorldKind::Hell, {})};
    EXPECT_TRUE(migrate_belt_save(s));
    EXPECT_EQ(s.seed, 12345u);
    EXPECT_EQ(s.terrain, world::WorldKind::Islands);
    EXPECT_EQ(s.edits, home.edits);
    EXPECT_FALSE(s.dimension.parked);
    ASSERT_EQ(s.dimension.others.size(), 1u);
    EXPECT_EQ(s.dimension.others[0].terrain, world::WorldKind::Hell);
    EXPECT_EQ(s.dimension.visited, (std::vector{save::PlanetId::Verdance, save::PlanetId::Glacia}));
    const std::vector<std::string> crafts = ids(s.player.crafts);
    EXPECT_NE(std::ranges::find(crafts, "left"), crafts.end()) << "the overworld's objects come back";

    // A save elsewhere only loses the belt from its lists.
    save::Saved moon;
    moon.terrain = world::WorldKind::Moon;
    moon.dimension.current = save::MoonPlace{};
    moon.dimension.visited = {save::PlanetId::Belt};
    save::WorldSnapshot parked_belt;
    parked_belt.terrain = belt;
    moon.dimension.parked = parked_belt;
    moon.player.position = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(migrate_belt_save(moon));
    EXPECT_TRUE(moon.dimension.visited.empty());
    EXPECT_FALSE(moon.dimension.parked);
    EXPECT_EQ(moon.player.position, glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST(Trips, ResettingTheCrossfadeSlotsSwapsThePictureAndReleasesTheTexture) {
    auto texture = std::make_shared<gpu::UiTexture>();
    const std::weak_ptr<gpu::UiTexture> watch = texture;
    CrossfadeSlots slots;
    hold_crossfade_texture(slots, std::move(texture));
    reset_crossfade_slots(slots, CrossfadePicture{{0xff0000ffu, 0xff00ff00u}, 2, 1});
    EXPECT_TRUE(watch.expired());
    const auto picture = take_crossfade_picture(slots);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->pixels.size(), 2u);
    EXPECT_FALSE(take_crossfade_picture(slots));  // taken
    // None clears a stored picture.
    reset_crossfade_slots(slots, CrossfadePicture{{1u}, 1, 1});
    reset_crossfade_slots(slots, std::nullopt);
    EXPECT_FALSE(take_crossfade_picture(slots));
}

TEST(Trips, ADrawnFrameBecomesTheHalvedCrossfadePicture) {
    // A 3 x 2 frame in blue-green-red order: the picture is 2 x 1, red-green-blue, opaque; the last
    // column pairs with itself.
    std::vector<uint8_t> frame;
    for (uint8_t i = 0; i < 6; ++i) {
        const uint8_t v = uint8_t(40 * i);
        frame.insert(frame.end(), {v, uint8_t(v + 1), 200, 7});
    }
    CrossfadeSlots slots;
    keep_crossfade_capture(slots, frame, 3, 2, true);
    const auto picture = take_crossfade_picture(slots);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 1u);
    ASSERT_EQ(picture->pixels.size(), 2u);
    std::array<uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), picture->pixels.data(), 8);
    // (0 + 40 + 120 + 160) / 4 = 80 and (80 + 80 + 200 + 200) / 4 = 140 in the blue byte, now third.
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{200, 81, 80, 255, 200, 141, 140, 255}));
}

TEST(Trips, ATripToTheHellAndBackKeepsEachPlace) {
    constexpr uint64_t kSeed = 9301;
    world::World home =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g = game::new_game(home, false);
    const world::BlockPos brick{2, 90, 3};
    ASSERT_TRUE(world::put_block(home, brick, world::Block::Brick, 0));
    g.items.workbenches = {{{1, 70, 1}, 0.5f}};
    g.clock = 55.0f;
    game::install_mined_rocks(g.hands.mined_rocks, std::vector<game::MinedRock>{{1, 2, 3, 4}});
    save::WorldSession session(kSeed);
    save::update_map_survey(*session.map, 0.0f, 70.0f, 0.0f, 100.0f);
    const save::MapSave home_map = save::map_state_snapshot(*session.map);
    const auto pack = game::pack_totals(g.items.pocket_sets).counts;

    const glm::vec3 arrival{0.5f, 200.0f, 0.5f};
    Arrival hell = travel_to_world(home, g, session, save::HellPlace{}, arrival, 1, 1);
    EXPECT_EQ(hell.world.seed(), world::hell_seed(kSeed));
    EXPECT_EQ(hell.world.kind(), world::WorldKind::Hell);
    EXPECT_EQ(hell.game->player.position, arrival);
    // The workbench stays behind; the pack, the worked rocks and the clock go along.
    EXPECT_TRUE(hell.game->items.workbenches.empty());
    EXPECT_EQ(game::pack_totals(hell.game->items.pocket_sets).counts, pack);
    EXPECT_EQ(game::locked_list_snapshot(hell.game->hands.mined_rocks),
              (std::vector<game::MinedRock>{{1, 2, 3, 4}}));
    EXPECT_EQ(hell.game->clock, 55.0f);
    // The overworld is parked with its edit, map and workbench; the Hell's map starts empty.
    EXPECT_EQ(session.dimension.current, save::Dimension(save::HellPlace{}));
    ASSERT_TRUE(session.dimension.parked);
    EXPECT_EQ(session.dimension.parked->placed.workbenches,
              (std::vector<save::Workbench>{{{1, 70, 1}, 0.5f}}));
    EXPECT_EQ(session.dimension.parked->map, home_map);
    EXPECT_TRUE(session.map->tiles.empty());
    EXPECT_EQ(session.map->seed, world::hell_seed(kSeed));

    // Back home: the world, its map and its workbench come back; the Hell waits in the register.
    ASSERT_TRUE(world::put_block(hell.world, {4, 40, 4}, world::Block::Stone, 0));
    Arrival back = travel_to_world(hell.world, *hell.game, session, save::Overworld{}, arrival, 1, 1);
    EXPECT_EQ(back.world.seed(), kSeed);
    EXPECT_EQ(back.world.kind(), world::WorldKind::Islands);
    const auto edits = back.world.collect_edits();
    EXPECT_NE(std::find(edits.begin(), edits.end(), world::BlockEdit{brick, world::Block::Brick}),
              edits.end());
    EXPECT_EQ(back.game->items.workbenches.size(), 1u);
    EXPECT_EQ(save::map_state_snapshot(*session.map), home_map);
    EXPECT_FALSE(session.dimension.parked);
    ASSERT_EQ(session.dimension.others.size(), 1u);
    EXPECT_EQ(session.dimension.others[0].terrain, world::WorldKind::Hell);
    EXPECT_FALSE(session.dimension.others[0].edits.empty());
}

}  // namespace
}  // namespace mf::app
