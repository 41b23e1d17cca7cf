// The relief surveys: tile variety over the land cells, the sea gaps of a survey line, the width
// percentiles and the atlas weight of the island ground.
#include "world/gen/surveys/relief_survey.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

TEST(ReliefSurvey, TileVarietyCountsPairsOnceAndDiagonalsOnlyForSharing) {
    const std::vector<uint8_t> archetypes{0, 0, 5, 7, 7};
    struct Case {
        const char* what;
        ReliefTileMap land;
        uint64_t cells, tiles, kinds, most;
        double mean, pairs_same, sharing;
    };
    const Case cases[] = {
        {"no land", {}, 0, 0, 0, 0, 0.0, 0.0, 0.0},
        {"side by side, one tile", {{{0, 0}, 2}, {{1, 0}, 2}}, 2, 1, 1, 2, 2.0, 100.0, 100.0},
        {"diagonal, one tile", {{{0, 0}, 2}, {{1, 1}, 2}}, 2, 1, 1, 2, 2.0, 0.0, 100.0},
        {"above and below, two tiles", {{{0, 0}, 1}, {{0, 1}, 2}}, 2, 2, 2, 1, 1.0, 0.0, 0.0},
        // Two pairs, one of them alike; two of the four cells see their own tile around them.
        {"a square", {{{0, 0}, 3}, {{1, 0}, 3}, {{0, 1}, 4}, {{3, 3}, 0}}, 4, 3, 2, 2, 1.33, 50.0, 50.0},
    };
    for (const Case& c : cases) {
        const Value v = relief_tile_variety(c.land, archetypes);
        EXPECT_EQ(*v.find("land_cells"), Value(c.cells)) << c.what;
        EXPECT_EQ(*v.find("distinct_tiles"), Value(c.tiles)) << c.what;
        EXPECT_EQ(*v.find("distinct_archetypes"), Value(c.kinds)) << c.what;
        EXPECT_EQ(*v.find("archetypes_total"), Value(34)) << c.what;
        EXPECT_EQ(*v.find("max_uses_of_a_tile"), Value(c.most)) << c.what;
        EXPECT_EQ(*v.find("mean_uses_per_tile"), Value(c.mean)) << c.what;
        EXPECT_EQ(*v.find("neighbour_pairs_same_tile_percent"), Value(c.pairs_same)) << c.what;
        EXPECT_EQ(*v.find("cells_sharing_tile_with_a_neighbour_percent"), Value(c.sharing)) << c.what;
    }
}

TEST(ReliefSurvey, TheSquareOfCellsFollowsTheRadius) {
    const uint64_t seed = 0x5e1e'f001;
    register_world_kind(seed, WorldKind::Biomes);
    EXPECT_TRUE(relief_land_cells(seed, 0.0f).empty());
    EXPECT_TRUE(relief_land_cells(seed, -100.0f).empty());
    // A radius of 400 m is two cells: −2 .. 1 on each axis.
    const ReliefTileMap land = relief_land_cells(seed, 400.0f);
    EXPECT_LE(land.size(), 16u);
    EXPECT_FALSE(land.empty());
    for (const auto& [cell, tile] : land) {
        EXPECT_GE(cell.first, -2);
        EXPECT_LE(cell.first, 1);
        EXPECT_GE(cell.second, -2);
        EXPECT_LE(cell.second, 1);
    }
    EXPECT_EQ(*survey_relief_tiles(seed, 400.0f).find("land_cells"), Value(land.size()));
    const Value none = survey_relief_tiles(seed, 0.0f);
    EXPECT_EQ(*none.find("land_cells"), Value(0));
    EXPECT_EQ(*none.find("neighbour_pairs_same_tile_percent"), Value(0.0));
}

TEST(ReliefSurvey, SeaGapsNeedLandOnBothSides) {
    struct Case {
        const char* what;
        std::vector<uint8_t> line;
        std::vector<int32_t> widths;
    };
    const Case cases[] = {
        {"all sea", {0, 0, 0, 0}, {}},
        {"all land", {1, 1, 1}, {}},
        {"land, sea, land", {1, 0, 0, 0, 1}, {12}},
        {"open at both ends", {0, 0, 1, 0, 1, 0, 0}, {4}},
        {"two stretches", {1, 0, 1, 1, 0, 0, 1}, {4, 8}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> got;
        sea_gaps_of_line(c.line, got);
        EXPECT_EQ(got, c.widths) << c.what;
    }
}

TEST(ReliefSurvey, PercentilesRoundTheirIndex) {
    const std::vector<int32_t> none, one{40}, four{4, 8, 12, 16};
    EXPECT_EQ(width_percentile(none, 0.5f), 0);
    for (const float q : {0.1f, 0.5f, 0.9f})
        EXPECT_EQ(width_percentile(one, q), 40);
    // Indices round(3 q): 0.3 → 0, 1.5 → 2 (halves away from zero), 2.7 → 3.
    EXPECT_EQ(width_percentile(four, 0.1f), 4);
    EXPECT_EQ(width_percentile(four, 0.5f), 12);
    EXPECT_EQ(width_percentile(four, 0.9f), 16);
    EXPECT_EQ(width_percentile(four, 0.25f), 8);
}

TEST(ReliefSurvey, AtlasWeightOnlyOnBiomesWorlds) {
    const uint64_t islands = 0x5e1e'f002, biomes = 0x5e1e'f003;
    register_world_kind(islands, WorldKind::Islands);
    register_world_kind(biomes, WorldKind::Biomes);
    bool some = false;
    for (int32_t x = -1200; x <= 1200; x += 100) {
        EXPECT_EQ(island_relief_weight(islands, x, 37), 0.0f);
        const float w = island_relief_weight(biomes, x, 37);
        EXPECT_GE(w, 0.0f);
        EXPECT_LE(w, 0.9f);
        some |= w > 0.5f;
    }
    EXPECT_TRUE(some);
}

}  // namespace
}  // namespace mf::world
