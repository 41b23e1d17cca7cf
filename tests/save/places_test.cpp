// The register of places on a trip, taken into play from a save and written back; the world left
// as a snapshot and brought back from it.
#include "save/places.h"

#include <gtest/gtest.h>

#include <bit>

#include "base/json.h"
#include "game/game.h"
#include "game/new_game.h"
#include "save/session.h"
#include "world/hell/hell.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::save {
namespace {

constexpr uint64_t kHome = 9100;

WorldSnapshot snapshot_of(uint64_t seed, world::WorldKind kind) {
    WorldSnapshot s;
    s.seed = seed;
    s.terrain = kind;
    s.edits = {{{1, 2, 3}, world::Block::Brick}};
    return s;
}

// A place never visited gets a seed derived from the overworld's, and never the overworld's own
// nor (for the Moon) Hell's: the rare overworld seeds whose first derivation would repeat them take
// the second one.
TEST(PlaceRegister, FreshPlacesDeriveTheirSeedsFromTheOverworlds) {
    struct Case {
        const char* what;
        Dimension place;
        uint64_t home;
        uint64_t seed;
        world::WorldKind kind;
    };
    const Case cases[] = {
        {"overworld", Overworld{}, kHome, kHome, world::WorldKind::Biomes},
        {"hell", HellPlace{}, kHome, std::rotl(kHome, 23) ^ 0x48454c4c68656c6cull, world::WorldKind::Hell},
        {"hell of a seed it would repeat", HellPlace{}, 0x62bea655f7d4333full,
         std::rotl(0x62bea655f7d4333full, 23) ^ 0x48454c4c68656c6dull, world::WorldKind::Hell},
        {"moon", MoonPlace{}, kHome, std::rotl(kHome, 41) ^ 0x4d4f4f4e6c756e61ull, world::WorldKind::Moon},
        {"dunmar", PlanetId::Dunmar, kHome,
         std::rotl(kHome, 26) ^ (4 * 0x9e3779b97f4a7c15ull) ^ 0x504c414e45540000ull, world::WorldKind(3)},
        {"nereon of a seed it would repeat", PlanetId::Nereon, 0x19b79b83d2e1005cull,
         std::rotl(0x19b79b83d2e1005cull, 38) ^ (8 * 0x9e3779b97f4a7c15ull) ^ 0x504c414e45540005ull,
         world::WorldKind(7)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_seed(c.place, c.home), c.seed) << c.what;
        EXPECT_EQ(place_world_kind(c.place, world::WorldKind::Biomes), c.kind) << c.what;
        if (!std::holds_alternative<Overworld>(c.place)) EXPECT_NE(c.seed, c.home) << c.what;
    }
}

TEST(PlaceRegister, TripsSwapTheSnapshotsOfThePlaces) {
    DimensionSave places;
    // Into the Hell for the first time: a fresh Hell world of its own seed, the overworld parked.
    const WorldSnapshot home = snapshot_of(kHome, world::WorldKind::Biomes);
    WorldSnapshot hell = swap_place_snapshots(places, home, HellPlace{}, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(hell.seed, world::hell_seed(kHome));
    EXPECT_EQ(hell.terrain, world::WorldKind::Hell);
    EXPECT_EQ(hell.forest, world::ForestGenerator::Models);
    EXPECT_TRUE(hell.edits.empty());
    EXPECT_EQ(places.parked, home);
    EXPECT_TRUE(places.others.empty());
    EXPECT_EQ(places.current, Dimension(HellPlace{}));
    EXPECT_TRUE(places.hell_unlocked);

    // Back to the surface: the parked world comes back, the Hell waits among the others.
    hell.edits = {{{5, 6, 7}, world::Block::Stone}};
    WorldSnapshot back = swap_place_snapshots(places, hell, Overworld{}, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(back, home);
    EXPECT_FALSE(places.parked);
    ASSERT_EQ(places.others.size(), 1u);
    EXPECT_EQ(places.others[0], hell);

    // To the Moon and to a planet: each is unlocked or visited once; the Hell is found again.
    WorldSnapshot moon = swap_place_snapshots(places, back, MoonPlace{}, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(moon.seed, world::moon_seed(kHome));
    EXPECT_TRUE(places.moon_unlocked);
    WorldSnapshot glacia =
        swap_place_snapshots(places, moon, PlanetId::Glacia, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(glacia.terrain, world::planet_world_kind(2));
    EXPECT_EQ(glacia.seed, world::planet_seed(kHome, 2));
    WorldSnapshot hell_again =
        swap_place_snapshots(places, glacia, HellPlace{}, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(hell_again, hell);
    WorldSnapshot glacia_again =
        swap_place_snapshots(places, hell_again, PlanetId::Glacia, kHome, world::WorldKind::Biomes);
    EXPECT_EQ(glacia_again.seed, world::planet_seed(kHome, 2));
    EXPECT_EQ(places.visited, std::vector<PlanetId>{PlanetId::Glacia});
    // The Moon and the Hell wait among the others; the overworld stays parked.
    EXPECT_EQ(places.others.size(), 2u);
    ASSERT_TRUE(places.parked);
    EXPECT_EQ(places.parked->seed, kHome);
}

TEST(PlaceRegister, ArrivingInHellMarksTheNearestShrineOnce) {
    const uint64_t seed = world::hell_seed(kHome);
    // Find an arrival near some shrine: walk cells until one has a platform.
    std::optional<world::HellCell> shrine;
    for (int32_t c = 0; c < 40 && !shrine; ++c)
        if (const world::HellCell cell = world::hell_cell(seed, c, 0); cell.found) shrine = cell;
    ASSERT_TRUE(shrine);
    std::vector<Marker> markers;
    const float x = float(shrine->x) + 3.0f, z = float(shrine->z) - 2.0f;
    const auto first = mark_hell_exit(seed, markers, x, z);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ((*first)[0], float(shrine->x) + 0.5f);
    EXPECT_FLOAT_EQ((*first)[1], float(shrine->z) + 0.5f);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].icon, "star");
    EXPECT_EQ(markers[0].label, "Ascension shrine");
    // A second arrival there adds nothing; a marker 4 blocks off counts as the shrine's.
    EXPECT_EQ(mark_hell_exit(seed, markers, x + 1.0f, z), first);
    EXPECT_EQ(markers.size(), 1u);
    markers[0].x += 4.0f;
    mark_hell_exit(seed, markers, x, z);
    EXPECT_EQ(markers.size(), 1u);
    markers[0].x += 0.5f;
    mark_hell_exit(seed, markers, x, z);
    EXPECT_EQ(markers.size(), 2u);
}

TEST(PlaceRegister, TakenIntoPlayAndWrittenBack) {
    struct Case {
        Dimension current;
        bool hell, moon;
        std::vector<PlanetId> visited;
    };
    const Case cases[] = {
        {Overworld{}, false, false, {}},
        {HellPlace{}, true, false, {}},
        {MoonPlace{}, false, true, {}},
        {PlanetId::Cindra, false, false, {PlanetId::Cindra}},
    };
    for (const Case& c : cases) {
        DimensionSave saved;
        saved.current = c.current;
        const DimensionSave live = place_register_from_save(saved);
        EXPECT_EQ(live.hell_unlocked, c.hell);
        EXPECT_EQ(live.moon_unlocked, c.moon);
        EXPECT_EQ(live.visited, c.visited);
        EXPECT_TRUE(build_dimension_save(live).crafts_by_place);
    }
    // A planet already visited is not added twice.
    DimensionSave saved;
    saved.current = PlanetId::Belt;
    saved.visited = {PlanetId::Belt, PlanetId::Glacia};
    EXPECT_EQ(place_register_from_save(saved).visited, saved.visited);
}

TEST(WorldSnapshots, AWorldLeftComesBackFromItsSnapshot) {
    constexpr uint64_t kSeed = 9201;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Grovemark, world::WorldKind::Islands, 1, 1);
    MapState fresh_map(kSeed);
    const WorldSnapshot empty = snapshot_world(w, fresh_map, {});
    EXPECT_EQ(empty.seed, kSeed);
    EXPECT_EQ(empty.forest, world::ForestGenerator::Grovemark);
    EXPECT_EQ(empty.terrain, world::WorldKind::Islands);
    EXPECT_TRUE(empty.edits.empty() && empty.forms.empty() && empty.plants.empty() && empty.saplings.empty());
    EXPECT_EQ(base::json::to_compact(empty),
              R"({"seed":9201,"forest":"Grovemark","terrain":"Islands","placed":{}})");

    const world::BlockPos slab{3, 70, 4}, pool{5, 70, 5};
    ASSERT_TRUE(world::put_block(w, slab, world::Block::Stone, 2));
    ASSERT_TRUE(world::put_block(w, pool, world::Block::Water, 243));
    w.replace_plant_cells({{9, 70, 9}});
    state_of(w).felled_trees = {{44, -11}, {-22, 33}};
    state_of(w).saplings.push_back({{20, 70, 21}, 0.5f, 0.55f});
    for (const world::BlockPos& rock : {world::BlockPos{30, 68, 10}, world::BlockPos{10, 68, 10}}) {
        world::place_ground_prop(w, {.kind = 3, .cell = rock});
        ASSERT_TRUE(world::take_ground_prop(w, rock));
    }
    MapState map(kSeed);
    update_map_survey(map, 0.0f, 70.0f, 0.0f, 60.0f);
    map.markers.push_back({1.0f, 2.0f, "home", "Base"});
    Placed placed;
    placed.workbenches = {{{1, 70, 1}, 0.5f}};

    const WorldSnapshot taken = snapshot_world(w, map, placed);
    EXPECT_EQ(taken.placed, placed);
    EXPECT_EQ(taken.broken_props, (std::vector<Cell>{{10, 68, 10}, {30, 68, 10}}));  // sorted
    EXPECT_EQ(taken.felled_trees, (std::vector<Column>{{-22, 33}, {44, -11}}));
    EXPECT_EQ(taken.map, map_state_snapshot(map));

    // Through its text form and back into a fresh world.
    auto reread = base::json::from_text<WorldSnapshot>(base::json::to_pretty(taken));
    ASSERT_TRUE(reread) << reread.error().chain();
    ASSERT_EQ(*reread, taken);
    PlaceWorld back = world_from_snapshot(*reread, 1, 1);
    EXPECT_EQ(back.world.seed(), kSeed);
    EXPECT_EQ(back.world.forest(), world::ForestGenerator::Grovemark);
    EXPECT_EQ(back.world.kind(), world::WorldKind::Islands);
    EXPECT_EQ(back.world.aux_at(slab), 2);
    EXPECT_EQ(back.world.aux_at(pool), 243);
    EXPECT_EQ(map_state_snapshot(*back.map), taken.map);
    EXPECT_EQ(back.map->seed, kSeed);
    WorldSnapshot again = snapshot_world(back.world, *back.map, placed);
    EXPECT_EQ(again, taken);
}

}  // namespace
}  // namespace mf::save
