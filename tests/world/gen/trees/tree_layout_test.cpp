// The placed trees: species from the zone or the biome's list, the tile layout with its filler and
// alpine trees, the footing record, and the trunk and cover queries over the layout.
#include "world/gen/trees/tree_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_choice.h"
#include "world/gen/trees/tree_footing.h"
#include "world/seeds/world_kind.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr uint64_t kForestSeed = 0x7ee5'0017;

std::vector<TreeTileLayout> layouts_of(uint64_t seed, int32_t tx0, int32_t tz0, int32_t side) {
    std::vector<TreeTileLayout> out;
    for (int32_t tz = tz0; tz < tz0 + side; ++tz)
        for (int32_t tx = tx0; tx < tx0 + side; ++tx)
            out.push_back(tree_tile_layout(seed, tx, tz));
    return out;
}

TEST(TreeLayout, GatheringKeepsTreesWithinTheRadiusInListOrder) {
    // Trunks around (10, 20): 5 away on a 3-4-5 triangle, just beyond it, high above, at the point.
    const auto tree = [](float x, float y, float z, int32_t key) {
        PlacedTree t;
        t.x = x;
        t.y = y;
        t.z = z;
        t.cell_x = key;
        return t;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<PlacedTree> trees = {tree(13, 0, 24, 1),  tree(10, 0, 25.01f, 2), tree(10, 900, 17, 3),
                                           tree(nan, 0, 20, 4), tree(10, 0, 20, 5),     tree(6, -40, 17, 6)};
    const auto keys = [](const std::vector<PlacedTree>& list) {
        std::vector<int32_t> out;
        for (const PlacedTree& t : list)
            out.push_back(t.cell_x);
        return out;
    };
    EXPECT_EQ(keys(gather_within_radius(trees, 10, 20, 5)), (std::vector<int32_t>{1, 3, 5, 6}));
    EXPECT_EQ(keys(gather_within_radius(trees, 10, 20, 0)), (std::vector<int32_t>{5}));
    EXPECT_TRUE(gather_within_radius(trees, 10, 20, -5).empty()) << "a negative radius holds nothing";
    EXPECT_TRUE(gather_within_radius(trees, 10, 20, nan).empty());
    EXPECT_TRUE(gather_within_radius({}, 10, 20, 5).empty());
}

TEST(TreeLayout, SpeciesComeFromTheZoneOrTheBiomeList) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    struct Case {
        const char* what;
        Biome biome;
        uint8_t zone;
        int32_t height;
        uint8_t surface_class;
        std::set<uint8_t> rows;
    };
    const Case cases[] = {
        // Classic ground: the zone decides, with a few dead trees everywhere.
        {"classic broadleaf dry", {BiomeKind::Classic, 0}, 0, 20, 3, {0, 1, 9, 11}},
        // On wet ground the willow takes the low draws, so no old oak grows there.
        {"classic broadleaf wet", {BiomeKind::Classic, 0}, 0, 5, 3, {8, 1, 9, 11}},
        {"classic conifer", {BiomeKind::Classic, 0}, 1, 20, 3, {5, 7, 4, 6, 11}},
        {"classic birch", {BiomeKind::Classic, 0}, 2, 20, 3, {2, 3, 11}},
        {"classic maple", {BiomeKind::Classic, 0}, 3, 20, 3, {10, 11}},
        // The fallback lists by wet and dry ground.
        {"plains dry", {BiomeKind::Plains, 0}, 0, 20, 3, {0, 1, 9, 2, 11}},
        {"plains river bank", {BiomeKind::Plains, 0}, 0, 20, 2, {8, 1, 2, 11}},
        {"taiga wet", {BiomeKind::Taiga, 0}, 0, 5, 3, {5, 7, 4, 6, 11}},
        {"steppe", {BiomeKind::Steppe, 0}, 0, 20, 3, {4, 1, 11}},
        // Biomes with their own list.
        {"tropical", {BiomeKind::Tropical, 0}, 0, 20, 3, {12}},
        {"crystal forest", Biome::extended(0), 0, 20, 3, {2, 3}},
    };
    for (const Case& c : cases) {
        std::set<uint8_t> seen;
        for (int32_t i = 0; i < 3000; ++i)
            seen.insert(pick_tree_species(kForestSeed, 40'000 + i, -40'000 - 3 * i, c.zone, c.height,
                                          c.surface_class, c.biome));
        EXPECT_EQ(seen, c.rows) << c.what;
    }
}

TEST(TreeLayout, GroundTestAndSmallerSpecies) {
    struct Case {
        Biome biome;
        Block surface;
        bool ok;
    };
    const Case cases[] = {
        {{BiomeKind::Classic, 0}, Block::Grass, true}, {{BiomeKind::Classic, 0}, Block::Mud, false},
        {{BiomeKind::Plains, 0}, Block::Podzol, true}, {{BiomeKind::Plains, 0}, Block::Sand, false},
        {{BiomeKind::Oasis, 0}, Block::RedSand, true}, {Biome::extended(3), Block::RedSand, false},
        {Biome::extended(3), Block::Sand, true},       {{BiomeKind::Tundra, 0}, Block::Snow, true},
        {{BiomeKind::Peaks, 0}, Block::Snow, false},   {Biome::extended(9), Block::Ash, true},
        {{BiomeKind::Volcanic, 0}, Block::Ash, false}, {{BiomeKind::Forest, 0}, Block::Stone, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_ground_ok(c.biome, c.surface), c.ok) << biome_debug(c.biome) << " " << int(c.surface);
    EXPECT_EQ(smaller_species(0), 1);
    EXPECT_EQ(smaller_species(16), 13);
    EXPECT_EQ(smaller_species(20), 21);
    EXPECT_EQ(smaller_species(21), 21);
}

TEST(TreeLayout, TheSameOnEveryThreadAndAfterTheCachesEmpty) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    const auto here = layouts_of(kForestSeed, -12, -12, 24);
    std::size_t tiles = 0, fillers = 0;
    for (const TreeTileLayout& l : here) {
        tiles += l.tile ? 1 : 0;
        for (const auto& f : l.filler)
            fillers += f ? 1 : 0;
    }
    ASSERT_GT(tiles, 20u);
    ASSERT_GT(fillers, 0u);
    std::vector<TreeTileLayout> there;
    std::thread([&] { there = layouts_of(kForestSeed, -12, -12, 24); }).join();
    EXPECT_EQ(here, there);
    // Emptied by hand, and by overflowing past 8192 tiles: the same trees come back.
    clear_tree_layout_caches();
    EXPECT_EQ(layouts_of(kForestSeed, -12, -12, 24), here);
    const uint64_t classic = 0x7ee5'0018;
    register_world_kind(classic, WorldKind::Islands);
    for (int32_t i = 0; i < 8200; ++i)
        tree_tile_layout(classic, 5000 + i % 91, i / 91);
    EXPECT_EQ(layouts_of(kForestSeed, -12, -12, 24), here);
}

TEST(TreeLayout, PlacedTreesStandOnTheirFooting) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    for (int32_t tz = -6; tz < 6; ++tz) {
        for (int32_t tx = -6; tx < 6; ++tx) {
            if (const auto site = tile_tree_site(kForestSeed, tx, tz)) {
                EXPECT_GE(site->x - kTreeCellSide * tx, 3);
                EXPECT_LE(site->x - kTreeCellSide * tx, 11);
                EXPECT_GE(site->z - kTreeCellSide * tz, 3);
                EXPECT_LE(site->z - kTreeCellSide * tz, 11);
            }
            for (const PlacedTree& t : tree_tile_layout(kForestSeed, tx, tz)) {
                EXPECT_LT(t.species, kTreeSpeciesCount);
                EXPECT_LT(t.size_class, 15);
                EXPECT_LE(
                    tree_dimensions(t.species).model_radius * t.scale * tree_size_row(t.size_class).width,
                    6.2f);
                // The foot lies within two blocks of the cell centre, 0.06 below the ground.
                EXPECT_LE(std::hypot(t.x - (t.cell_x + 0.5f), t.z - (t.cell_z + 0.5f)), 2.0001f);
                EXPECT_EQ(t.footing[footing_field::kMark], kFootingMark);
                EXPECT_EQ(t.footing[footing_field::kBaseY], t.y);
                // The foot's own column is never below the base, and at most a two-block step above.
                EXPECT_GE(footing_nibble(t.footing, 6, 6), 8);
                EXPECT_LE(footing_nibble(t.footing, 6, 6), 10);
                EXPECT_LE(std::hypot(t.footing[footing_field::kLeanX], t.footing[footing_field::kLeanZ]),
                          0.04501f);
                EXPECT_GE(t.variation, 0.0f);
                EXPECT_LT(t.variation, 6.0f);
            }
        }
    }
}

// The far list follows the layout slot for slot without footing: every placed tree has a far tree
// at its key, on the column's surface, of its species or the one it fell back from; where the
// layout kept its first choice (species and scale) the far tree has the near tree's sizes.
TEST(TreeLayout, FarTileTreesAreTheLayoutsPreferredChoices) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    size_t placed = 0, same_sizes = 0, far_total = 0;
    for (int32_t tz = -5; tz < 5; ++tz) {
        for (int32_t tx = -5; tx < 5; ++tx) {
            std::vector<FarTileTree> far;
            far_tile_trees(kForestSeed, tx, tz, far);
            far_total += far.size();
            for (const FarTileTree& f : far) {
                EXPECT_EQ(f.y, sample_column_cached(kForestSeed, f.x, f.z).height);
                const TreeModel& row = tree_model(f.species);
                // Height and trunk share s × hf; the crown takes s × w.
                EXPECT_NEAR(f.height / row.model->height, f.trunk_height / row.trunk_height, 1e-4f);
            }
            for (const PlacedTree& t : tree_tile_layout(kForestSeed, tx, tz)) {
                ++placed;
                const auto f = std::ranges::find_if(
                    far, [&](const FarTileTree& f) { return f.x == t.cell_x && f.z == t.cell_z; });
                ASSERT_NE(f, far.end()) << t.cell_x << " " << t.cell_z;
                EXPECT_TRUE(f->species == t.species || smaller_species(f->species) == t.species);
                if (f->species != t.species || t.scale == 0.85f) continue;
                const TreeModel& row = tree_model(t.species);
                const TreeSizeRow& size = tree_size_row(t.size_class);
                if (f->height != t.scale * size.height * row.model->height) continue;  // the wider class
                ++same_sizes;
                EXPECT_FLOAT_EQ(f->crown_radius, t.scale * size.width * row.crown_radius);
                EXPECT_FLOAT_EQ(f->trunk_height, t.scale * size.height * row.trunk_height);
            }
        }
    }
    EXPECT_GE(far_total, placed);
    EXPECT_GT(placed, 50u);
    EXPECT_GT(same_sizes * 2, placed);
}

TEST(TreeLayout, FarClassesOfTheTileTrees) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    // The class table: models 0, 1 and 22 on draw as class 0.
    const std::pair<uint8_t, uint8_t> table[] = {{0, 0},  {1, 0},  {2, 2},  {4, 1},  {8, 0}, {10, 3},
                                                 {15, 3}, {17, 0}, {18, 1}, {21, 1}, {22, 0}};
    for (const auto& [model, cls] : table)
        EXPECT_EQ(far_tree_class(model), cls) << int(model);
    std::vector<std::array<int32_t, 2>> tiles;
    for (int32_t tz = -4; tz < 4; ++tz)
        for (int32_t tx = -4; tx < 4; ++tx)
            tiles.push_back({tx, tz});
    const auto classes = far_tree_classes(kForestSeed, tiles, nullptr);
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->size(), tiles.size());
    size_t trees = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const auto t = tile_tree(kForestSeed, tiles[i][0], tiles[i][1]);
        EXPECT_EQ((*classes)[i], t ? far_tree_class(t->species) : 255);
        trees += t.has_value();
    }
    EXPECT_GT(trees, 0u);
    EXPECT_LT(trees, tiles.size());
    // A raised cancellation abandons the batch.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(far_tree_classes(kForestSeed, tiles, &cancel));
}

// A horizon sampler that writes its arguments into the sample, so the order shows.
HorizonSample echo_horizon_sample(uint64_t seed, int32_t tx, int32_t tz) {
    HorizonSample s{};
    s[0] = uint8_t(seed);
    s[1] = uint8_t(tx);
    s[2] = uint8_t(tz);
    s[15] = 0xA5;
    return s;
}

TEST(TreeLayout, HorizonSamplesComeInBatchOrderOrNotAtAll) {
    const std::vector<std::array<int32_t, 2>> tiles = {{3, -2}, {-7, 5}, {0, 0}, {3, -2}};
    const auto samples = far_horizon_samples(0x1234, tiles, nullptr, echo_horizon_sample);
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ((*samples)[i], echo_horizon_sample(0x1234, tiles[i][0], tiles[i][1])) << i;
    }
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(far_horizon_samples(0x1234, tiles, &cancel, echo_horizon_sample));
    const std::atomic<bool> quiet{false};
    EXPECT_TRUE(far_horizon_samples(0x1234, tiles, &quiet, echo_horizon_sample));
}

TEST(TreeLayout, FillerSpotsKeepClearOfTileSitesAndEachOther) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    std::size_t spots = 0;
    for (int32_t tz = -12; tz < 12; ++tz) {
        for (int32_t tx = -12; tx < 12; ++tx) {
            std::vector<std::pair<float, float>> taken;
            for (int32_t dz = -1; dz <= 1; ++dz)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (const auto site = tile_tree_site(kForestSeed, tx + dx, tz + dz))
                        taken.push_back({float(site->x), float(site->z)});
            for (const auto& spot : tree_spots_in_tile(kForestSeed, tx, tz)) {
                if (!spot) continue;
                ++spots;
                for (const auto& [x, z] : taken)
                    EXPECT_GE(std::hypot(x - float(spot->x), z - float(spot->z)), 3.3f) << tx << ", " << tz;
                taken.push_back({float(spot->x), float(spot->z)});
            }
        }
    }
    EXPECT_GT(spots, 10u);
}

TEST(TreeLayout, OtherWorldKindsHaveOnlyTileTrees) {
    const uint64_t seed = 0x7ee5'0019;
    register_world_kind(seed, WorldKind::Islands);
    std::size_t trees = 0;
    for (const TreeTileLayout& l : layouts_of(seed, 0, 0, 16)) {
        trees += l.tile ? 1 : 0;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(l.filler[i]);
            EXPECT_FALSE(l.alpine[i]);
        }
    }
    EXPECT_GT(trees, 0u);
    EXPECT_TRUE(tree_spots_in_tile(seed, 3, 3) == TreeSpots{});
}

TEST(TreeLayout, NoFillerTreesWithTheDeepForestOff) {
    // Run by ctest with MORROWFEN_DEEP_FOREST=0 (the switch is read once).
    const char* value = std::getenv("MORROWFEN_DEEP_FOREST");
    if (value == nullptr || std::string_view(value) != "0") GTEST_SKIP() << "needs MORROWFEN_DEEP_FOREST=0";
    register_world_kind(kForestSeed, WorldKind::Biomes);
    std::size_t tiles = 0;
    for (const TreeTileLayout& l : layouts_of(kForestSeed, -12, -12, 24)) {
        tiles += l.tile ? 1 : 0;
        for (const auto& f : l.filler)
            EXPECT_FALSE(f);
    }
    EXPECT_GT(tiles, 20u);
}

TEST(TreeSlots, FillerAndAlpineSlotsResolveToTheLayoutsTrees) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    EXPECT_FALSE(resolve_tile_slot(kForestSeed, std::nullopt));
    EXPECT_FALSE(resolve_layout_slot(kForestSeed, std::nullopt));
    std::size_t fillers = 0;
    for (int32_t tz = -6; tz < 6; ++tz)
        for (int32_t tx = -6; tx < 6; ++tx) {
            const TreeTileLayout layout = tree_tile_layout(kForestSeed, tx, tz);
            const TreeSpots filler = tree_spots_in_tile(kForestSeed, tx, tz);
            const TreeSpots alpine = alpine_tree_spots(kForestSeed, tx, tz);
            for (std::size_t i = 0; i < 3; ++i) {
                const auto t = resolve_tile_slot(kForestSeed, filler[i]);
                EXPECT_EQ(t, layout.filler[i]) << tx << ", " << tz;
                EXPECT_EQ(resolve_layout_slot(kForestSeed, alpine[i]), layout.alpine[i]) << tx << ", " << tz;
                if (!t) continue;
                ++fillers;
                // The filler's scale, or the smaller fallback of 0.85.
                EXPECT_TRUE((t->scale >= 0.7f && t->scale <= 1.25f) || t->scale == 0.85f) << t->scale;
            }
        }
    EXPECT_GT(fillers, 0u);
}

TEST(TreeSlots, TheTreeLineCellsEmptyPastTheirLimit) {
    std::thread([] {
        const uint64_t seed = 0x5107;
        for (int32_t i = 0; i < 16384; ++i)
            alpine_cache_put(seed, i, -1, TreeLine{i, 0.5f});
        EXPECT_EQ(alpine_cache_size(), 16384u);
        // A put into exactly 16,384 cells adds one; the next new cell empties them first.
        alpine_cache_put(seed, 20000, 7, TreeLine{70, 0.25f});
        EXPECT_EQ(alpine_cache_size(), 16385u);
        alpine_cache_put(seed, 20001, 7, TreeLine{71, 0.75f});
        EXPECT_EQ(alpine_cache_size(), 1u);
        EXPECT_FALSE(alpine_cache_get(seed, 20000, 7));
        const auto got = alpine_cache_get(seed, 20001, 7);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->above, 71);
        EXPECT_FLOAT_EQ(got->climate, 0.75f);
        // Another seed is another cell; a put replaces the earlier value.
        EXPECT_FALSE(alpine_cache_get(seed + 1, 20001, 7));
        alpine_cache_put(seed, 20001, 7, TreeLine{72, 0.5f});
        EXPECT_EQ(alpine_cache_get(seed, 20001, 7)->above, 72);
        EXPECT_EQ(alpine_cache_size(), 1u);
    }).join();
}

TEST(TreeFooting, GroundReadsTheHigherNeighbourWithinItsEdge) {
    // Level ground (nibble 8) with one column two blocks higher at grid cell (7, 6).
    FootingData d{};
    auto set = [&](int32_t i, int32_t j, uint32_t nib) {
        const int32_t k = j * 13 + i;
        auto packed = static_cast<uint32_t>(d[static_cast<std::size_t>(k / 5)]);
        packed &= ~(0xFu << (4 * (k % 5)));
        packed |= nib << (4 * (k % 5));
        d[static_cast<std::size_t>(k / 5)] = static_cast<float>(packed);
    };
    for (int32_t j = 0; j < 13; ++j)
        for (int32_t i = 0; i < 13; ++i)
            set(i, j, 8);
    set(7, 6, 10);
    d[footing_field::kOriginX] = 100.0f;
    d[footing_field::kOriginZ] = -50.0f;
    d[footing_field::kMark] = kFootingMark;
    struct Case {
        float x, z, ground;
    };
    const Case cases[] = {
        {105.5f, -43.5f, 0.0f},   // a level cell with level neighbours
        {107.5f, -43.5f, 2.0f},   // on the high column
        {106.8f, -43.5f, 2.0f},   // 0.2 from its edge: its full height
        {106.55f, -43.5f, 1.0f},  // 0.45 from it: one block less
        {106.5f, -43.5f, 0.8f},   // the middle of the next cell, 0.5 from it
        {106.0f, -43.5f, 0.0f},   // beyond the fall-off
        {-900.0f, 900.0f, 0.0f},  // far outside: the clamped border cells
    };
    for (const Case& c : cases)
        EXPECT_NEAR(footing_ground_at(d, c.x, c.z), c.ground, 1e-4f) << c.x << ", " << c.z;
}

TEST(TreeQueries, ClearOfTreesAndCoverAroundATrunk) {
    register_world_kind(kForestSeed, WorldKind::Biomes);
    const auto trees = trees_around(kForestSeed, 0.0f, 0.0f, 120.0f);
    ASSERT_FALSE(trees.empty());
    // A lone tree: no other trunk within 12 blocks.
    const PlacedTree* lone = nullptr;
    for (const PlacedTree& t : trees) {
        if (trees_around(kForestSeed, t.x, t.z, 12.0f).size() == 1) {
            lone = &t;
            break;
        }
    }
    ASSERT_NE(lone, nullptr);
    const float trunk =
        lone->scale * tree_size_row(lone->size_class).width * tree_dimensions(lone->species).trunk_half;
    const float reach = 0.5f;
    const float edge = trunk + reach + 0.35f;
    EXPECT_FALSE(clear_of_trees(kForestSeed, lone->x + edge - 0.01f, lone->z, reach));
    EXPECT_TRUE(clear_of_trees(kForestSeed, lone->x + edge + 0.01f, lone->z, reach));
    // The column under the trunk (the footing may move it off its cell).
    const TreeCover at =
        tree_cover_at(kForestSeed, int32_t(std::floor(lone->x)), int32_t(std::floor(lone->z)));
    EXPECT_TRUE(at.blocked);
    EXPECT_EQ(at.shaded, tree_dimensions(lone->species).crown_radius > 0.0f);
    const TreeCover away = tree_cover_at(kForestSeed, lone->cell_x + 12, lone->cell_z);
    EXPECT_FALSE(away.blocked);
}

// Alpine spots draw their chance from the height above the local tree line: 0.6 rising to 2.5
// from 20 below it to 6 below, 0.35 from 5 below to 3 above, none elsewhere. The test sets the
// line of every 8 × 8 cell, so that the spots' columns cover the whole band and its borders.
TEST(TreeSlots, AlpineSpotsGrowOnlyFromTwentyBelowTheLineToThreeAbove) {
    std::thread([] {
        register_world_kind(kForestSeed, WorldKind::Biomes);
        const int32_t t0 = 200, side = 40;
        for (int32_t cz = (kTreeCellSide * t0 - 16) >> 3; cz <= (kTreeCellSide * (t0 + side) + 16) >> 3; ++cz)
            for (int32_t cx = (kTreeCellSide * t0 - 16) >> 3; cx <= (kTreeCellSide * (t0 + side) + 16) >> 3; ++cx) {
                const int32_t h = sample_column_cached(kForestSeed, 8 * cx + 4, 8 * cz + 4).height;
                const int32_t above = (cx * 7 + cz * 13) % 31 - 24;  // −24 to 6
                alpine_cache_put(kForestSeed, cx, cz, TreeLine{h - (above < -24 ? above + 31 : above), 0.5f});
            }
        std::set<int32_t> grown;
        std::size_t spots = 0;
        for (int32_t tz = t0; tz < t0 + side; ++tz)
            for (int32_t tx = t0; tx < t0 + side; ++tx)
                for (const auto& spot : alpine_tree_spots(kForestSeed, tx, tz)) {
                    if (!spot) continue;
                    const Column c = sample_column_cached(kForestSeed, spot->x, spot->z);
                    const auto line = tree_line_at(kForestSeed, spot->x, spot->z, c.height, c.biome);
                    ASSERT_TRUE(line);
                    grown.insert(line->above);
                    ++spots;
                }
        ASSERT_FALSE(grown.empty());
        EXPECT_EQ(*grown.begin(), -20) << spots << " spots";
        EXPECT_EQ(*grown.rbegin(), 3) << spots << " spots";
        for (const int32_t d : {-6, -5})
            EXPECT_TRUE(grown.contains(d)) << d;
    }).join();
}

// A planet's jungle weighs as much tree cover as any forest, but filler trees belong to Biomes
// worlds only.
TEST(TreeLayout, APlanetsJungleHasNoFillerTrees) {
    const uint64_t seed = 0x7ee5'001a;
    register_world_kind(seed, planet_world_kind(0));
    std::size_t wooded = 0;
    for (int32_t tz = -8; tz < 8; ++tz)
        for (int32_t tx = -8; tx < 8; ++tx) {
            const int32_t x = kTreeCellSide * tx + 5, z = kTreeCellSide * tz + 5;
            const Column c = sample_column_cached(seed, x, z);
            wooded += tree_spot_weight(seed, float(x) + 0.5f, float(z) + 0.5f, uint8_t(c.biome.kind),
                                       c.biome.ext) >= 0.02f;
            EXPECT_TRUE(tree_spots_in_tile(seed, tx, tz) == TreeSpots{}) << tx << ", " << tz;
            EXPECT_TRUE(alpine_tree_spots(seed, tx, tz) == TreeSpots{}) << tx << ", " << tz;
        }
    EXPECT_GT(wooded, 20u) << "tiles whose centre weighs as forest";
}

}  // namespace
}  // namespace mf::world
