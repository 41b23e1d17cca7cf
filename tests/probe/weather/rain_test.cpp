// The rain and shelter scene: its fixture under the real weather update, the reach of rain over
// a cell, and the checks of the map and the sound.
#include "probe/weather/rain.h"

#include <gtest/gtest.h>

#include <string>

#include "sky/weather.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::probe {
namespace {

using base::json::Value;

// The probe world's kind, with the chunks around the house loaded empty: the only blocks are the
// fixture's.
world::World fixture_world(RainFixture& f) {
    world::World w =
        world::World::create(20260, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    f = rain_fixture_at(w);
    const world::ChunkKey lo = world::chunk_key_of(f.hx - 72, f.hz - 72);
    const world::ChunkKey hi = world::chunk_key_of(f.hx + 72, f.hz + 72);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            world::state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    build_rain_fixture(w, f);
    return w;
}

double at(const Value::Object& o, std::initializer_list<std::string_view> path) {
    const Value* v = nullptr;
    const Value::Object* cur = &o;
    for (std::string_view key : path) {
        v = cur->find(key) == cur->end() ? nullptr : &cur->find(key)->second;
        if (!v) return -1.0;
        if (const Value::Object* next = v->as_object()) cur = next;
    }
    if (auto* d = std::get_if<double>(&v->data)) return *d;
    if (auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    return -1.0;
}

// Built by the spawn, the house keeps its floor dry, the yard gets the whole rain, the pit holds a
// puddle, the eaves drip and the house sounds sheltered, under the weather update itself.
TEST(RainShelter, TheHouseShedsTheRainTheYardAndPitTakeIt) {
    RainFixture f;
    world::World w = fixture_world(f);
    const std::array<float, 3> spawn = w.spawn_point();
    EXPECT_EQ(f.hx, int32_t(std::floor(spawn[0])) + 14);
    EXPECT_EQ(f.hz, int32_t(std::floor(spawn[2])));
    EXPECT_GE(f.floor, 5);
    EXPECT_EQ(world::block_at(w, {f.hx + 3, f.floor + 1, f.hz}), world::Block::Air);     // the doorway
    EXPECT_EQ(world::block_at(w, {f.hx + 3, f.floor + 3, f.hz}), world::Block::Planks);  // its lintel
    EXPECT_EQ(world::block_at(w, {f.hx - 4, f.floor + 4, f.hz + 4}), world::Block::Planks);
    EXPECT_EQ(world::block_at(w, {f.hx + 5, f.floor - 1, f.hz + 5}), world::Block::Air);
    EXPECT_EQ(world::block_at(w, {f.hx + 7, f.floor - 1, f.hz + 5}), world::Block::Stone);

    sky::Stored sky = rain_sky();
    EXPECT_EQ(sky.weather, sky::WeatherKind::Rain);
    EXPECT_TRUE(sky.paused);
    EXPECT_TRUE(sky.meteo.held);
    EXPECT_EQ(sky.meteo.left, 360.0f);
    EXPECT_EQ(sky.fade, 4.0f);

    sky::WeatherState state;
    const Value::Object summary = survey_rain_shelter(state, sky, w, f);
    EXPECT_EQ(at(summary, {"rain_map", "reach_inside"}), 0.0);
    EXPECT_EQ(at(summary, {"rain_map", "reach_yard"}), 1.0);
    EXPECT_EQ(at(summary, {"rain_map", "reach_under_eave"}), 0.0);
    EXPECT_EQ(at(summary, {"rain_map", "puddle_capacity_pit"}), 1.0);
    // The yard's platform ends two blocks east of the column, over the empty chunks: a lower edge.
    EXPECT_EQ(at(summary, {"rain_map", "puddle_capacity_flat_yard"}), 0.0);
    EXPECT_GE(at(summary, {"rain_map", "eaves_near_house"}), 8.0);
    EXPECT_GE(at(summary, {"rain_map", "build_ms"}), 0.0);
    EXPECT_GE(at(summary, {"update_ms"}), 0.0);
    for (std::string_view spot : {"inside", "doorway", "yard"}) {
        SCOPED_TRACE(std::string(spot));
        const Value::Object* beds =
            summary.at("sound").as_object()->at(std::string(spot)).as_object()->at("beds").as_object();
        ASSERT_EQ(beds->size(), 7u);
        EXPECT_TRUE(beds->contains("wind_storm"));
    }
    EXPECT_EQ(at(summary, {"sound", "yard", "exposure", "sky"}), 1.0);
    EXPECT_GT(at(summary, {"sound", "inside", "exposure", "roof"}), 0.5);
    EXPECT_GT(at(summary, {"sound", "inside", "beds", "rain_roof"}), 0.4);
    EXPECT_EQ(rain_shelter_failure(summary), std::nullopt);
}

// The site's clearance fells a model tree standing in the yard and keeps one far off; the tree
// would otherwise shelter the yard from the rain.
TEST(RainShelter, TheClearanceFellsTheTreesOverTheSite) {
    RainFixture f;
    world::World w = fixture_world(f);
    world::PlacedTree yard_tree;
    yard_tree.cell_x = f.hx + 9;
    yard_tree.cell_z = f.hz - 5;
    yard_tree.x = float(f.hx) + 9.5f;
    yard_tree.z = float(f.hz) - 4.5f;
    yard_tree.y = float(f.floor);
    world::PlacedTree far_tree = yard_tree;
    far_tree.cell_x = f.hx + 60;
    far_tree.x = float(f.hx) + 60.5f;
    world::state_of(w).trees.standing = {yard_tree, far_tree};
    EXPECT_EQ(clear_rain_site(w, f), 1u);
    EXPECT_TRUE(world::tree_felled(w, yard_tree.cell_x, yard_tree.cell_z));
    EXPECT_FALSE(world::tree_felled(w, far_tree.cell_x, far_tree.cell_z));
}

// Reach: off the map and on an unbuilt cell the rain falls whole; a roof 0.02 above the height
// stops it; leaves above thin it by their density.
TEST(RainShelter, RainReachOverACell) {
    sky::WeatherState state;
    state.map.origin_x = 100;
    state.map.origin_z = -50;
    world::WeatherCell& c = state.map.cells[3 + 128 * 4];
    c.valid = 1;
    c.roof = 10.0f;
    c.canopy = 14.0f;
    c.density = 0.8f;
    struct Case {
        int32_t ix, iz;
        float y;
        float reach;
    } cases[] = {
        {99, -46, 0.0f, 1.0f},    // west of the map
        {103, 78, 0.0f, 1.0f},    // south of it
        {104, -46, 0.0f, 1.0f},   // a cell not built
        {103, -46, 9.0f, 0.0f},   // under the roof
        {103, -46, 9.97f, 0.0f},  // just under
        {103, -46, 9.99f, 0.2f},  // within 0.02 of it: under the leaves
        {103, -46, 13.5f, 0.2f},  // among the leaves
        {103, -46, 14.0f, 1.0f},  // above them
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.ix) + "," + std::to_string(k.iz) + " y " + std::to_string(k.y));
        EXPECT_NEAR(rain_reach(state, k.ix, k.iz, k.y), k.reach, 1e-6f);
    }
}

Value::Object passing_summary() {
    auto beds = [](double light, double heavy, double roof) {
        Value::Object b;
        b.emplace("rain_light", Value(light));
        b.emplace("rain_heavy", Value(heavy));
        b.emplace("rain_roof", Value(roof));
        Value::Object spot;
        spot.emplace("beds", Value(std::move(b)));
        return Value(std::move(spot));
    };
    Value::Object map;
    map.emplace("reach_inside", Value(0.0));
    map.emplace("reach_yard", Value(1.0));
    map.emplace("puddle_capacity_pit", Value(1.0));
    map.emplace("eaves_near_house", Value(uint64_t(8)));
    Value::Object sound;
    sound.emplace("yard", beds(0.4, 0.4, 0.0));
    sound.emplace("inside", beds(0.1, 0.099, 0.41));
    Value::Object s;
    s.emplace("rain_map", Value(std::move(map)));
    s.emplace("sound", Value(std::move(sound)));
    return s;
}

// Each check fails on its own edge with its message, followed by the compact summary.
TEST(RainShelter, ChecksOfTheMapAndTheSound) {
    EXPECT_EQ(rain_shelter_failure(passing_summary()), std::nullopt);
    struct Case {
        std::vector<std::string_view> path;
        Value value;
        std::string_view message;
    } cases[] = {
        {{"rain_map", "reach_inside"}, Value(0.001), "rain reaches the floor inside the house: "},
        {{"rain_map", "reach_inside"}, Value(nullptr), "rain reaches the floor inside the house: "},
        {{"rain_map", "reach_yard"}, Value(0.999), "the open yard gets no rain: "},
        {{"rain_map", "puddle_capacity_pit"}, Value(0.9), "the pit holds no puddle: "},
        {{"rain_map", "eaves_near_house"}, Value(uint64_t(7)), "no water pours off the eaves: "},
        {{"sound", "inside", "beds", "rain_light"}, Value(0.101), "indoors still sounds like outdoors: "},
        {{"sound", "inside", "beds", "rain_roof"}, Value(0.4), "indoors still sounds like outdoors: "},
        {{"sound", "yard", "beds", "rain_heavy"}, Value(nullptr), "indoors still sounds like outdoors: "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.path.back()));
        Value::Object s = passing_summary();
        Value::Object* o = &s;
        for (size_t i = 0; i + 1 < k.path.size(); ++i)
            o = o->at(std::string(k.path[i])).as_object();
        o->at(std::string(k.path.back())) = k.value;
        const auto failed = rain_shelter_failure(s);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(*failed, std::string(k.message) + base::json::to_compact(Value(s)));
    }
}

}  // namespace
}  // namespace mf::probe
