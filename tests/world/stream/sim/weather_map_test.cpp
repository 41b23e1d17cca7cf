// The weather map: roofs, undersides, floors, canopies, puddles and the map's upkeep.
#include "world/stream/sim/weather_map.h"

#include <gtest/gtest.h>

#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/changed_chunks.h"
#include "world/stream/empty_spot.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

World empty_world(uint64_t seed = 7003) {
    World w = World::create(seed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    const ChunkKey lo = chunk_key_of(kX - 48, kZ - 48);  // the map's corner stays unloaded
    const ChunkKey hi = chunk_key_of(kX + 96, kZ + 96);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    return w;
}

void fill(World& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1, Block b) {
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z)
                put_block(w, {x, y, z}, b, 0);
}

// Surveys until every loaded chunk of the map is in (six a call).
void settle(WeatherMap& map, const World& w, float x, float z) {
    for (int i = 0; i < 12; ++i)
        update_weather_map(map, w, x, 0.0f, z);
}

TEST(WeatherMap, ColumnSurveys) {
    World w = empty_world();
    take_changed_chunks();
    // A room: stone floor at 60, open 61..63, a one-block roof at 64.
    put_block(w, {kX, 60, kZ}, Block::Stone, 0);
    put_block(w, {kX, 64, kZ}, Block::Stone, 0);
    ColumnSurvey s = survey_column(w, kX, kZ, 100);
    EXPECT_EQ(s.roof, 65);
    EXPECT_EQ(s.underside, 64);
    EXPECT_EQ(s.floor, 61);
    EXPECT_EQ(s.surface_class, 2);

    // Nothing but leaves: no roof, the canopy at the leaves' top.
    put_block(w, {kX + 1, 70, kZ}, Block::Leaves, 0);
    s = survey_column(w, kX + 1, kZ, 100);
    EXPECT_EQ(s.roof, -60);
    EXPECT_EQ(s.underside, -60);
    EXPECT_EQ(s.floor, -60);
    EXPECT_EQ(s.canopy, 71);

    // A run of 26 blocks: the underside stops 25 below the roof and the floor is the roof.
    fill(w, kX + 2, kX + 2, 40, 65, kZ, kZ, Block::Stone);
    s = survey_column(w, kX + 2, kZ, 100);
    EXPECT_EQ(s.roof, 66);
    EXPECT_EQ(s.underside, 41);
    EXPECT_EQ(s.floor, 66);
    // Exactly 25 over a gap: the same underside, and the floor below the gap.
    fill(w, kX + 3, kX + 3, 41, 65, kZ, kZ, Block::Stone);
    put_block(w, {kX + 3, 30, kZ}, Block::Dirt, 0);
    s = survey_column(w, kX + 3, kZ, 100);
    EXPECT_EQ(s.underside, 41);
    EXPECT_EQ(s.floor, 31);
}

TEST(WeatherMap, CellsWordsPuddlesAndUpkeep) {
    World w = empty_world();
    // A flat stone yard at 60, a pit two deep in it, a leaf roof over grass.
    fill(w, kX - 8, kX + 8, 60, 60, kZ - 8, kZ + 8, Block::Stone);
    put_block(w, {kX + 4, 60, kZ + 4}, Block::Air, 0);
    put_block(w, {kX + 4, 59, kZ + 4}, Block::Stone, 0);
    put_block(w, {kX - 4, 61, kZ - 4}, Block::Grass, 0);
    put_block(w, {kX - 4, 66, kZ - 4}, Block::Leaves, 0);
    WeatherMap map;
    settle(map, w, kX, kZ);
    EXPECT_EQ(map.origin_x, kX - 64);
    EXPECT_EQ(map.origin_z, kZ - 64);
    const WeatherCell* yard = weather_cell_at(map, kX + 0.5f, kZ + 0.5f);
    ASSERT_TRUE(yard && yard->valid);
    EXPECT_FLOAT_EQ(yard->puddle, 0.55f);
    const auto word = [&](int32_t x, int32_t z) {
        return map.words[size_t((z - map.origin_z) * 128 + (x - map.origin_x))];
    };
    EXPECT_EQ(word(kX, kZ) >> 28, 8u);
    EXPECT_EQ(word(kX, kZ) & 4095, 61u + 64u);
    EXPECT_FLOAT_EQ(weather_cell_at(map, kX + 4.5f, kZ + 4.5f)->puddle, 1.0f);
    EXPECT_EQ(word(kX + 4, kZ + 4) >> 28, 15u);
    // Beside the pit the ground falls away: no puddle.
    EXPECT_FLOAT_EQ(weather_cell_at(map, kX + 3.5f, kZ + 4.5f)->puddle, 0.0f);
    const WeatherCell* leafy = weather_cell_at(map, kX - 3.5f, kZ - 3.5f);
    EXPECT_FLOAT_EQ(leafy->roof, 62.0f);
    EXPECT_FLOAT_EQ(leafy->canopy, 67.0f);
    EXPECT_FLOAT_EQ(leafy->density, 0.8f);
    EXPECT_EQ((word(kX - 4, kZ - 4) >> 24) & 15, 12u);
    // A column whose chunk is not loaded has no data.
    EXPECT_EQ(weather_cell_at(map, float(map.origin_x) + 0.5f, float(map.origin_z) + 0.5f)->valid, 0);
    EXPECT_EQ(word(map.origin_x, map.origin_z), 0u);

    // A move within the same 8-block step rebuilds nothing; a block write does.
    const uint64_t revision = map.revision;
    update_weather_map(map, w, kX + 5.0f, 0.0f, kZ + 3.0f);
    EXPECT_EQ(map.revision, revision);
    put_block(w, {kX, 63, kZ}, Block::Planks, 0);
    settle(map, w, kX + 5.0f, kZ + 3.0f);
    EXPECT_GT(map.revision, revision);
    EXPECT_FLOAT_EQ(weather_cell_at(map, kX + 0.5f, kZ + 0.5f)->roof, 64.0f);

    // Another world's seed drops every survey.
    World other = empty_world(7004);
    update_weather_map(map, other, kX, 0.0f, kZ);
    EXPECT_EQ(map.seed, 7004u);
    EXPECT_LE(map.surveys.size(), 6u);
}

TEST(WeatherMap, ModelTreeCrownsShelterTheColumnsUnderThem) {
    World w = empty_world();
    fill(w, kX - 16, kX + 16, 60, 60, kZ - 16, kZ + 16, Block::Stone);
    // A stone pillar under the crown that rises past the crown's top (74).
    fill(w, kX + 3, kX + 3, 61, 80, kZ, kZ, Block::Stone);
    // An old oak of size class 6: crown radius 9.141 × 0.92 = 8.41, top 61 + 13.
    PlacedTree oak;
    oak.species = 0;
    oak.size_class = 6;
    oak.cell_x = kX;
    oak.cell_z = kZ;
    oak.x = kX + 0.5f;
    oak.y = 61.0f;
    oak.z = kZ + 0.5f;
    state_of(w).trees.standing.push_back(oak);
    WeatherMap map;
    settle(map, w, kX, kZ);
    struct Case {
        const char* what;
        int32_t dx, dz;
        float canopy, density;
    };
    const float r = 9.141f * 0.92f;
    const Case cases[] = {
        {"at the trunk", 0, 0, 74.0f, 0.85f},
        {"four out", 0, 4, 74.0f, (1.0f - 0.55f * 16.0f / (r * r)) * 0.85f},
        {"eight out", -8, 0, 74.0f, (1.0f - 0.55f * 64.0f / (r * r)) * 0.85f},
        {"past the crown", 9, 0, 61.0f, 0.0f},
        {"the pillar", 3, 0, 81.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const WeatherCell* cell = weather_cell_at(map, float(kX + c.dx) + 0.5f, float(kZ + c.dz) + 0.5f);
        ASSERT_TRUE(cell && cell->valid) << c.what;
        EXPECT_FLOAT_EQ(cell->canopy, c.canopy) << c.what;
        EXPECT_NEAR(cell->density, c.density, 1e-5f) << c.what;
    }
}

}  // namespace
}  // namespace mf::world
