// Ground props of a tile: determinism, the rules every placed prop keeps (spacing, level ground,
// floating props, fences on the town ring, thinning), empty tiles, and the covering query.
#include "world/gen/decor/ground_prop_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/num.h"
#include "world/biomes/ground_prop_mix.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr uint64_t kGroundPropPlacementSeed = 12345;

class GroundPropPlacement : public ::testing::Test {
protected:
    void SetUp() override { register_world_kind(kGroundPropPlacementSeed, WorldKind::Biomes); }
};

bool is_ground(Block b) {
    static const std::set<Block> kGround = {
        Block::Grass,      Block::Dirt,     Block::Stone,      Block::Sand,      Block::Moss,
        Block::Gravel,     Block::Snow,     Block::Basalt,     Block::Granite,   Block::Clay,
        Block::Salt,       Block::Andesite, Block::Tuff,       Block::Deepslate, Block::RedSand,
        Block::MossyStone, Block::Mud,      Block::CoarseDirt, Block::Podzol};
    return kGround.contains(b);
}

TEST_F(GroundPropPlacement, SameTileSameListAnotherSeedAnotherList) {
    register_world_kind(kGroundPropPlacementSeed + 1, WorldKind::Biomes);
    int tiles_with_props = 0, differing = 0;
    for (int32_t t = 0; t < 40; ++t) {
        const auto a = place_ground_props(kGroundPropPlacementSeed, t, -t);
        EXPECT_EQ(a, place_ground_props(kGroundPropPlacementSeed, t, -t));
        tiles_with_props += !a.empty();
        differing += a != place_ground_props(kGroundPropPlacementSeed + 1, t, -t);
    }
    EXPECT_GT(tiles_with_props, 10);
    EXPECT_GT(differing, 10);
}

// Every prop of a 30 × 30 tile patch obeys the placement rules.
TEST_F(GroundPropPlacement, PlacedPropsKeepTheRules) {
    std::size_t props = 0, stepped = 0, floating = 0;
    for (int32_t tz = -15; tz < 15; ++tz) {
        for (int32_t tx = -15; tx < 15; ++tx) {
            const auto list = place_ground_props(kGroundPropPlacementSeed, tx, tz);
            int32_t last_index = -1;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const GroundProp& p = list[i];
                SCOPED_TRACE(::testing::Message() << "tile " << tx << "," << tz << " index " << p.index);
                ++props;
                EXPECT_EQ(p.tile_x, tx);
                EXPECT_EQ(p.tile_z, tz);
                EXPECT_GT(p.index, last_index);
                last_index = p.index;
                EXPECT_NE(p.kind, 22) << "fences come from the town ring only";
                EXPECT_EQ(p.standing, 0);
                EXPECT_EQ(p.snowy, 0);
                const float r = ground_prop_radius(p.kind, p.scale);
                EXPECT_LT(r, 6.0f);
                EXPECT_GE(p.x, 12.0f * tx + r - 1e-3f);
                EXPECT_LE(p.x, 12.0f * tx + 12.0f - r + 1e-3f);
                const GroundPropSize& size = ground_prop_sizes()[p.kind];
                EXPECT_EQ(p.height_blocks, std::max(1, static_cast<int32_t>(std::ceil(size.top * p.scale))));
                const float lo = ground_prop_is_rock(p.kind) ? 0.72f : 0.9f;
                const float hi = ground_prop_is_rock(p.kind) ? 1.32f : 1.1f;
                EXPECT_GE(p.scale, lo);
                EXPECT_LE(p.scale, hi);
                for (std::size_t j = 0; j < i; ++j) {
                    const GroundProp& q = list[j];
                    EXPECT_GE(std::hypot(p.x - q.x, p.z - q.z),
                              r + ground_prop_radius(q.kind, q.scale) + 0.4f - 1e-4f);
                }
                ASSERT_FALSE(p.cells.empty());
                const auto spec = surface_prop_spec(p.kind);
                if (spec && spec->on_water) {
                    ++floating;
                    EXPECT_EQ(p.ground_y, 3);
                    EXPECT_FLOAT_EQ(p.y, 3.015f);
                    for (const PropCell& c : p.cells) {
                        EXPECT_EQ(c.block, Block::Water);
                        EXPECT_LE(sample_column_cached(kGroundPropPlacementSeed, c.x, c.z).height, 2);
                    }
                    continue;
                }
                // Land: every recorded cell at the prop's level on a ground block; a stepped kind
                // keeps only its lowest cells.
                const bool step = spec && spec->cover <= 1 && !spec->bulky;
                const float sink = std::clamp(0.02f * size.top * p.scale, 0.01f, 0.03f);
                EXPECT_FLOAT_EQ(p.y, static_cast<float>(p.ground_y) - sink);
                EXPECT_GE(p.ground_y, 4);
                const Column under = sample_column_cached(
                    kGroundPropPlacementSeed, base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.z));
                EXPECT_LE(std::abs(under.height - p.ground_y), step ? 1 : 0);
                stepped += step && under.height != p.ground_y;
                for (const PropCell& c : p.cells) {
                    const Column col = sample_column_cached(kGroundPropPlacementSeed, c.x, c.z);
                    EXPECT_EQ(col.height, p.ground_y);
                    EXPECT_EQ(c.block, col.surface);
                    EXPECT_TRUE(is_ground(c.block));
                }
            }
        }
    }
    EXPECT_GT(props, 500u);
    EXPECT_GT(stepped, 0u) << "some stepped footprint should have dropped its upper cells";
    (void)floating;
}

// The fallback palettes by surface class 1..6 (mean count, kind:weight rows in pick order).
struct ClassRows {
    float mean;
    std::vector<GroundPropWeight> rows;
};
const ClassRows kClassRows[6] = {
    {1.9f,
     {{0, 7},
      {1, 3},
      {2, 1},
      {5, 1},
      {26, 3},
      {27, 5},
      {23, 1},
      {36, 3},
      {29, 2},
      {32, 2},
      {40, 1},
      {34, 1}}},
    {1.9f, {{0, 5}, {1, 3}, {4, 1}, {25, 8}, {15, 1}, {10, 1}, {36, 6}, {29, 3}, {30, 2}, {31, 2}}},
    {2.2f,
     {{1, 6},
      {2, 3},
      {0, 2},
      {4, 1},
      {7, 1},
      {11, 8},
      {9, 3},
      {16, 2},
      {20, 1},
      {21, 1},
      {22, 2},
      {18, 1},
      {29, 3},
      {30, 2},
      {35, 2},
      {37, 2},
      {32, 2},
      {38, 1},
      {31, 1}}},
    {5.0f, {{5, 4},  {6, 3},  {7, 4},  {8, 5},  {4, 4},  {1, 2},  {3, 1},  {9, 5},  {10, 6}, {12, 3}, {13, 1},
            {14, 4}, {15, 2}, {18, 1}, {19, 1}, {24, 1}, {31, 3}, {29, 1}, {37, 1}, {33, 1}, {38, 1}}},
    {3.2f,
     {{2, 6},
      {3, 4},
      {1, 4},
      {4, 2},
      {7, 1},
      {5, 1},
      {16, 3},
      {17, 2},
      {23, 1},
      {20, 1},
      {10, 2},
      {9, 1},
      {35, 3},
      {39, 3},
      {33, 2},
      {37, 2},
      {40, 2},
      {32, 1},
      {34, 2}}},
    {2.4f, {{3, 5}, {2, 5}, {1, 3}, {28, 6}, {17, 2}, {23, 1}, {39, 4}, {35, 2}, {33, 2}, {40, 2}}},
};

constexpr uint64_t kK1 = 0x517cc1b727220a95ull, kK2 = 0x9e3779b97f4a7c15ull;

uint64_t wide(int32_t v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// What one non-fence attempt draws: the weighted pick, the scale and the spot.
struct Draw {
    uint16_t kind;
    float scale, x, z, yaw;
};
Draw draw_attempt(uint64_t h, int32_t i, int32_t x0, int32_t z0, std::span<const GroundPropWeight> rows,
                  uint64_t total) {
    const uint64_t hi = base::splitmix64(wide(i) * kK1 ^ h ^ 0x61a715f2b9a97645ull);
    uint64_t r = hi % total;
    Draw d{};
    for (const GroundPropWeight& row : rows) {
        if (row.weight > r) {
            d.kind = row.kind;
            break;
        }
        r -= row.weight;
    }
    const float u = base::rotated_unit_float(hi, 41);
    d.scale = ground_prop_is_rock(d.kind) ? 0.72f + 0.6f * u : 0.9f + 0.2f * u;
    const float radius = ground_prop_radius(d.kind, d.scale);
    const float span = 12.0f - 2.0f * radius;
    d.x = static_cast<float>(x0) + radius + base::rotated_unit_float(hi, 11) * span;
    d.z = static_cast<float>(z0) + radius + base::rotated_unit_float(hi, 29) * span;
    d.yaw = base::rotated_unit_float(hi, 53) * base::kTwoPi;
    return d;
}

// Away from towns every kept prop is one of the tile's own attempts: the palette of its centre
// (the biome's, else its surface class's), the drawn count, and the attempt's hashes.
// `only_class` (1..6) keeps the tiles whose centre has that surface class; `fallback_rows` gets
// the (class, kind) of every prop drawn from a fallback palette.
void expect_props_from_their_attempts(uint64_t seed, int32_t from, int32_t to, int& tiles,
                                      int& fallback_tiles, std::set<uint16_t>& fallback_kinds,
                                      std::set<std::pair<int, uint16_t>>& fallback_rows, int only_class = 0) {
    for (int32_t tz = from; tz < to; ++tz) {
        for (int32_t tx = from; tx < to; ++tx) {
            const int32_t x0 = 12 * tx, z0 = 12 * tz;
            if (settlement_site_in_cell(seed, base::floor_div(x0 + 6, 128), base::floor_div(z0 + 6, 128)))
                continue;
            const Column centre = sample_column_cached(seed, x0 + 6, z0 + 6);
            if (only_class != 0 && centre.terrain_class != only_class) continue;
            const float w = deep_forest_enabled()
                                ? tree_spot_weight(seed, x0 + 6.5f, z0 + 6.5f,
                                                   static_cast<uint8_t>(centre.biome.kind), centre.biome.ext)
                                : 0.0f;
            const uint64_t h =
                base::splitmix64(wide(tx) * kK1 ^ wide(tz) * kK2 ^ seed ^ 0x67726f756e647072ull);
            float mean = 0.0f;
            std::span<const GroundPropWeight> rows;
            const auto mix = ground_prop_mix(centre.biome, w, base::rotated_unit_float(h, 17));
            if (mix) {
                mean = mix->amount;
                rows = mix->mix;
            } else if (centre.terrain_class >= 1 && centre.terrain_class <= 6) {
                mean = kClassRows[centre.terrain_class - 1].mean;
                rows = kClassRows[centre.terrain_class - 1].rows;
            }
            const auto list = place_ground_props(seed, tx, tz);
            uint64_t total = 0;
            for (const GroundPropWeight& r : rows)
                total += r.weight;
            if (total == 0) {
                EXPECT_TRUE(list.empty());
                continue;
            }
            const int32_t count = static_cast<int32_t>(std::floor(mean)) +
                                  (base::rotated_unit_float(h, 0) < mean - std::floor(mean) ? 1 : 0);
            const int32_t attempts = count < 7 ? 2 * count : 5 * count;
            ++tiles;
            fallback_tiles += !mix;
            int32_t last = -1;
            for (const GroundProp& p : list) {
                SCOPED_TRACE(::testing::Message() << "tile " << tx << "," << tz << " index " << p.index);
                EXPECT_LT(p.index, count);
                int32_t found = -1;
                for (int32_t i = last + 1; i < attempts && found < 0; ++i) {
                    const Draw d = draw_attempt(h, i, x0, z0, rows, total);
                    if (d.kind == p.kind && d.x == p.x && d.z == p.z) {
                        found = i;
                        EXPECT_FLOAT_EQ(d.scale, p.scale);
                        EXPECT_FLOAT_EQ(d.yaw, p.yaw);
                    }
                }
                EXPECT_GE(found, 0) << "no attempt of the tile draws kind " << p.kind << " at " << p.x << ","
                                    << p.z;
                last = std::max(last, found);
                if (!mix) {
                    fallback_kinds.insert(p.kind);
                    fallback_rows.insert({centre.terrain_class, p.kind});
                }
            }
        }
    }
}

TEST_F(GroundPropPlacement, PropsComeFromTheTilesAttempts) {
    int tiles = 0, fallback_tiles = 0;
    std::set<uint16_t> fallback_kinds;
    std::set<std::pair<int, uint16_t>> fallback_rows;
    expect_props_from_their_attempts(kGroundPropPlacementSeed, -12, 12, tiles, fallback_tiles, fallback_kinds,
                                     fallback_rows);
    EXPECT_GT(tiles, 200);
    // An islands world has no biome palettes: every tile draws from its surface class.
    constexpr uint64_t kIslands = 777;
    register_world_kind(kIslands, WorldKind::Islands);
    tiles = 0;
    fallback_tiles = 0;
    expect_props_from_their_attempts(kIslands, -20, 20, tiles, fallback_tiles, fallback_kinds, fallback_rows);
    EXPECT_GT(fallback_tiles, 200);
    EXPECT_GT(fallback_kinds.size(), 15u);
}

// The rare rows of a fallback palette are drawn too: the class-2 tiles of a wider islands patch
// keep Mossy rocks (kind 4, weight 1 of 32) and most other kinds of their palette.
TEST_F(GroundPropPlacement, FallbackTilesKeepTheRareRowsOfTheirPalette) {
    constexpr uint64_t kIslands = 777;
    register_world_kind(kIslands, WorldKind::Islands);
    int tiles = 0, fallback_tiles = 0;
    std::set<uint16_t> fallback_kinds;
    std::set<std::pair<int, uint16_t>> fallback_rows;
    expect_props_from_their_attempts(kIslands, -70, 70, tiles, fallback_tiles, fallback_kinds, fallback_rows,
                                     2);
    EXPECT_GT(fallback_tiles, 200);
    EXPECT_TRUE(fallback_rows.contains({2, uint16_t{4}}));
    size_t seen = 0;
    for (const GroundPropWeight& row : kClassRows[1].rows)
        seen += fallback_rows.contains({2, row.kind});
    EXPECT_GE(seen, 7u);
}

// A land prop stands on a centre column of height 4 or more (height 4 occurs), a floating one on
// water of height 2 or less.
TEST_F(GroundPropPlacement, LandFromHeightFourFloatingUpToTwo) {
    int at_four = 0, floating = 0;
    for (int32_t tz = -40; tz < 40; ++tz) {
        for (int32_t tx = -40; tx < 40; ++tx) {
            for (const GroundProp& p : place_ground_props(kGroundPropPlacementSeed, tx, tz)) {
                const int32_t h0 =
                    sample_column_cached(kGroundPropPlacementSeed, base::floor_to<int32_t>(p.x),
                                         base::floor_to<int32_t>(p.z))
                        .height;
                const auto spec = surface_prop_spec(p.kind);
                if (spec && spec->on_water) {
                    ++floating;
                    EXPECT_LE(h0, 2);
                } else {
                    EXPECT_GE(h0, 4);
                    at_four += h0 == 4;
                }
            }
        }
    }
    EXPECT_GT(at_four, 0);
    EXPECT_GT(floating, 0);
}

// A tile whose centre has no palette (sea floor, surface class 0) has no props, not even fences
// of a town ring that crosses it.
TEST_F(GroundPropPlacement, SeaTilesOnATownRingHaveNoFences) {
    int checked = 0;
    for (int32_t cz = -60; cz <= 60; ++cz) {
        for (int32_t cx = -60; cx <= 60; ++cx) {
            const auto site = settlement_site_in_cell(kGroundPropPlacementSeed, cx, cz);
            if (!site) continue;
            for (int32_t tz = base::floor_div(site->second - 25, 12);
                 tz <= base::floor_div(site->second + 25, 12); ++tz) {
                for (int32_t tx = base::floor_div(site->first - 25, 12);
                     tx <= base::floor_div(site->first + 25, 12); ++tx) {
                    const Column c = sample_column_cached(kGroundPropPlacementSeed, 12 * tx + 6, 12 * tz + 6);
                    if (c.terrain_class != 0) continue;
                    const float w =
                        deep_forest_enabled()
                            ? tree_spot_weight(kGroundPropPlacementSeed, 12 * tx + 6.5f, 12 * tz + 6.5f,
                                               static_cast<uint8_t>(c.biome.kind), c.biome.ext)
                            : 0.0f;
                    if (ground_prop_mix(c.biome, w, 0.0f) || ground_prop_mix(c.biome, w, 0.999f)) continue;
                    EXPECT_TRUE(place_ground_props(kGroundPropPlacementSeed, tx, tz).empty())
                        << "tile " << tx << "," << tz;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "no town ring over the sea";
}

// Thinning drops props by a hash of their identity, so surviving indices leave gaps.
TEST_F(GroundPropPlacement, ThinningLeavesGapsInTheIndices) {
    int gaps = 0, tiles = 0;
    std::size_t mask1 = 0, mask3 = 0;
    for (int32_t tz = -10; tz < 10; ++tz) {
        for (int32_t tx = -10; tx < 10; ++tx) {
            const auto list = place_ground_props(kGroundPropPlacementSeed, tx, tz);
            tiles += !list.empty();
            int32_t expect = 0;
            for (const GroundProp& p : list) {
                gaps += p.index != expect;
                expect = p.index + 1;
                (ground_prop_thinning_mask(p.kind) == 1 ? mask1 : mask3) += 1;
            }
        }
    }
    EXPECT_GT(tiles, 50);
    EXPECT_GT(gaps, 20);
    EXPECT_GT(mask1 + mask3, 0u);
}

TEST_F(GroundPropPlacement, TilesWithoutAPaletteHaveNoProps) {
    // Deep sea: an Ocean or Classic centre without forest has no palette, and its sea floor is
    // surface class 0.
    int checked = 0;
    for (int32_t t = -400; t <= 400 && checked < 5; t += 4) {
        const Column c = sample_column_cached(kGroundPropPlacementSeed, 12 * t + 6, 12 * -t + 6);
        if (c.terrain_class != 0 || (c.biome.kind != BiomeKind::Ocean && c.biome.kind != BiomeKind::Classic))
            continue;
        if (ground_prop_mix(c.biome, 0.0f, 0.5f)) continue;
        EXPECT_TRUE(place_ground_props(kGroundPropPlacementSeed, t, -t).empty()) << "tile " << t;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no sea tile found";
}

// Broken fences: at most two per tile, only on the ring 19.5..24.5 around a town site, never in
// its corners, turned along the ring.
TEST_F(GroundPropPlacement, FencesLineTownRings) {
    int fences = 0, sites = 0;
    for (int32_t cz = -3; cz <= 3 && sites < 6; ++cz) {
        for (int32_t cx = -3; cx <= 3 && sites < 6; ++cx) {
            const auto site = settlement_site_in_cell(kGroundPropPlacementSeed, cx, cz);
            if (!site) continue;
            ++sites;
            const float sx = site->first + 0.5f, sz = site->second + 0.5f;
            for (int32_t tz = base::floor_div(site->second - 30, 12);
                 tz <= base::floor_div(site->second + 30, 12); ++tz) {
                for (int32_t tx = base::floor_div(site->first - 30, 12);
                     tx <= base::floor_div(site->first + 30, 12); ++tx) {
                    int in_tile = 0;
                    for (const GroundProp& p : place_ground_props(kGroundPropPlacementSeed, tx, tz)) {
                        if (p.kind != 22) continue;
                        ++in_tile;
                        ++fences;
                        const float dx = std::fabs(p.x - sx), dz = std::fabs(p.z - sz);
                        // The ring of the site of the tile's own 128-cell.
                        if (base::floor_div(12 * tx + 6, 128) != cx ||
                            base::floor_div(12 * tz + 6, 128) != cz)
                            continue;
                        EXPECT_GE(std::max(dx, dz), 19.5f);
                        EXPECT_LE(std::max(dx, dz), 24.5f);
                        EXPECT_LE(std::min(dx, dz), 18.0f);
                        const float along = dx >= dz ? base::kHalfPi : 0.0f;
                        EXPECT_LE(std::fabs(p.yaw - along), 0.15f + 1e-5f);
                    }
                    EXPECT_LE(in_tile, 2);
                }
            }
        }
    }
    ASSERT_GT(sites, 0);
    EXPECT_GT(fences, 0);
}

TEST(PropBoxCover, SeparatingAxes) {
    // A 1 × 1 box (half widths 0.5) centred at (10.5, 10.5), square cell (x, z) → covered?
    const PropBox plain{10.5f, 10.5f, 1.0f, 0.0f, 0.5f, 0.5f};
    const float c45 = std::cos(base::kQuarterPi);
    const PropBox turned{10.5f, 10.5f, c45, -c45, 0.5f, 0.5f};
    struct Case {
        const char* name;
        PropBox box;
        int32_t x, z;
        bool covered;
    } const cases[] = {
        {"own cell", plain, 10, 10, true},
        {"touching the east side", plain, 11, 10, true},
        {"touching a corner", plain, 11, 11, true},
        {"a cell away", plain, 12, 10, false},
        {"turned box reaches past the side", turned, 11, 10, true},
        // The diagonal cell's corner is 0.707 from the turned box's centre along its axis sum;
        // the turned box's corner reaches 0.707 toward the side cells, not the diagonal one.
        {"turned box misses the diagonal cell", PropBox{10.5f, 10.5f, c45, -c45, 0.3f, 0.3f}, 11, 11, false},
        {"a box just short of touching", PropBox{10.5f, 10.5f, 1.0f, 0.0f, 0.49f, 0.5f}, 11, 10, false},
        // A long thin box along (1, −1): only its own short axis separates it from cell (11, 11).
        {"separated on the box's own axis", PropBox{10.5f, 10.5f, c45, -c45, 1.5f, 0.1f}, 11, 11, false},
        {"reached along the box's long axis", PropBox{10.5f, 10.5f, c45, -c45, 1.5f, 0.1f}, 11, 9, true},
        // On the box's own axes the square reaches 0.5 (cos + sin) = 0.707; the diagonal cell's
        // centre lies 1.414 away along the box's z axis.
        {"own axis: just short of the diagonal cell", PropBox{10.5f, 10.5f, c45, -c45, 0.1f, 0.70f}, 11, 11,
         false},
        {"own axis: just over into the diagonal cell", PropBox{10.5f, 10.5f, c45, -c45, 0.1f, 0.72f}, 11, 11,
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prop_box_covers(c.box, c.x, c.z), c.covered) << c.name;
}

// The covering query finds props clear of trees, across tile borders within two blocks.
TEST_F(GroundPropPlacement, CoveringQueryFindsPropsClearOfTrees) {
    int centres = 0, across = 0;
    for (int32_t tz = -6; tz < 6; ++tz) {
        for (int32_t tx = -6; tx < 6; ++tx) {
            for (const GroundProp& p : place_ground_props(kGroundPropPlacementSeed, tx, tz)) {
                const GroundPropSize& s = ground_prop_sizes()[p.kind];
                const bool clear = clear_of_trees(kGroundPropPlacementSeed, p.x, p.z,
                                                  std::hypot(s.half_x * p.scale, s.half_z * p.scale));
                const int32_t cx = base::floor_to<int32_t>(p.x), cz = base::floor_to<int32_t>(p.z);
                if (clear) {
                    EXPECT_TRUE(ground_props_near(kGroundPropPlacementSeed, cx, cz));
                    ++centres;
                }
                // Cells the box touches in the next tiles: seen from there only within 2 blocks of
                // the border (where the box lies).
                const PropBox box = prop_box(p);
                for (int32_t z = cz - 4; z <= cz + 4; ++z) {
                    for (int32_t x = cx - 4; x <= cx + 4; ++x) {
                        if (!clear || !prop_box_covers(box, x, z)) continue;
                        if (base::floor_div(x, 12) == tx && base::floor_div(z, 12) == tz) continue;
                        EXPECT_TRUE(ground_props_near(kGroundPropPlacementSeed, x, z)) << x << "," << z;
                        ++across;
                    }
                }
            }
        }
    }
    EXPECT_GT(centres, 30);
    EXPECT_GT(across, 0);
}

}  // namespace
}  // namespace mf::world
