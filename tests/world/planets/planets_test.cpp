// Planet worlds: wrapped relief, surface blocks, seas, veins and growths, and that chunks, single
// blocks, columns and arrival points agree.
#include "world/planets/planets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/chunk_gen.h"
#include "world/planets/planet_columns.h"
#include "world/planets/planet_rocks.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeed = 0x91a7'0e55;

TEST(PlanetTerrain, ColumnsWrapAtTheSeam) {
    for (uint8_t kind = 0; kind < 5; ++kind) {
        const int32_t p = planet_period(kind);
        EXPECT_EQ(p % kChunkSize, 0);
        EXPECT_EQ(wrap_planet(kind, p / 2), -p / 2);
        for (int32_t z : {-300, 0, 1234}) {
            const PlanetColumn a = planet_surface_blocks(kind, kSeed, p / 2, z);
            const PlanetColumn b = planet_surface_blocks(kind, kSeed, -p / 2, z);
            EXPECT_EQ(a.ground_height, b.ground_height) << int(kind);
            EXPECT_EQ(a.surface, b.surface) << int(kind);
        }
    }
}

TEST(PlanetTerrain, SurfaceRulesByKind) {
    // Verdance beaches: relief 0 gives sand or gravel over sand with water up to 2; Dunmar's
    // poles are dry ice where high and flat; Cindra's lowlands are magma under a lava sea.
    int beaches = 0, dry_ice = 0, volcano_tops = 0;
    for (int32_t z = -400; z < 400; z += 7)
        for (int32_t x = -400; x < 400; x += 7) {
            const PlanetColumn v = planet_surface_blocks(0, kSeed, x, z);
            if (v.ground_height == 0) {
                ++beaches;
                EXPECT_TRUE(v.surface == Block::Sand || v.surface == Block::Gravel);
                EXPECT_EQ(v.subsurface, Block::Sand);
                EXPECT_EQ(v.fluid, Block::Water);
                EXPECT_EQ(v.fluid_level, 3);
            }
            const PlanetColumn c = planet_surface_blocks(4, kSeed, x, z);
            volcano_tops += c.ground_height >= 40;
            // Cindra's relief never falls below 8: its lava sea (up to 6) stays under the ground.
            EXPECT_GE(c.ground_height, 8);
            EXPECT_EQ(c.fluid, Block::Lava);
        }
    const int32_t pole = int32_t(0.4f * float(planet_period(3)));
    for (int32_t x = -3000; x < 3000; x += 5) {
        const PlanetColumn d = planet_surface_blocks(3, kSeed, x, pole);
        if (d.ground_height >= 27 && !d.flag) {
            ++dry_ice;
            EXPECT_EQ(d.surface, Block::DryIce);
        }
    }
    EXPECT_GT(beaches, 0);
    EXPECT_GT(dry_ice, 0);
    EXPECT_GT(volcano_tops, 0);
}

TEST(PlanetTerrain, ChunksBlocksAndArrivalAgree) {
    for (uint8_t kind : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5)}) {
        const uint64_t seed = kSeed + kind;
        register_world_kind(seed, planet_world_kind(kind));
        const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, 3, -2);
        int solid = 0;
        for (int32_t z = chunk.z0 + 1; z < chunk.z0 + 25; ++z)
            for (int32_t x = chunk.x0 + 1; x < chunk.x0 + 25; ++x) {
                const auto i = size_t((z - chunk.z0) * kChunkSide + (x - chunk.x0));
                if (kind < 5)
                    EXPECT_EQ(chunk.heights[i], planet_surface_blocks(kind, seed, x, z).ground_height);
                for (int32_t y = -40; y < 95; ++y) {
                    const Block b = planet_block_at(kind, seed, {x, y, z});
                    ASSERT_EQ(chunk.block_at({x, y, z}), b) << int(kind) << " " << x << " " << y << " " << z;
                    solid += b != Block::Air;
                }
            }
        EXPECT_GT(solid, 0) << int(kind);
    }
    // A spot that is level, dry and bare is its own arrival point; otherwise a better one near.
    for (uint8_t kind = 0; kind < 5; ++kind) {
        const BlockPos p = planet_arrival_point(kind, kSeed, 200, -100);
        const PlanetColumn c = planet_surface_blocks(kind, kSeed, p.x, p.z);
        EXPECT_EQ(p.y, c.ground_height);
        EXPECT_LE(std::abs(p.x - 200) + std::abs(p.z + 100), 200);
        EXPECT_FALSE(c.fluid && c.fluid_level >= c.ground_height) << int(kind);
    }
}

// Over open sea the search goes on past its first 99 m until it finds dry ground: this Verdance
// world's sea covers everything within 99 m of (40, -30).
TEST(PlanetTerrain, ArrivalOverTheSeaFindsTheShore) {
    constexpr uint64_t kSeaSeed = 14907379119644769301ull;
    const PlanetColumn here = planet_surface_blocks(0, kSeaSeed, 40, -30);
    ASSERT_TRUE(here.fluid && here.fluid_level >= here.ground_height) << "the fixture is sea";
    const BlockPos p = planet_arrival_point(0, kSeaSeed, 40, -30);
    const PlanetColumn c = planet_surface_blocks(0, kSeaSeed, p.x, p.z);
    EXPECT_EQ(p.y, c.ground_height);
    EXPECT_FALSE(c.fluid && c.fluid_level >= c.ground_height);
    EXPECT_GT(std::abs(p.x - 40) + std::abs(p.z + 30), 99);
    EXPECT_LE(std::abs(p.x - 40) + std::abs(p.z + 30), 2 * 990);
}

TEST(PlanetTerrain, GrowthsStandOnDryLevelGround) {
    // Verdance trees, Mycora mushrooms and Glacia spires appear, each rooted on its column's ground.
    for (uint8_t kind = 0; kind < 3; ++kind) {
        int runs = 0;
        for (int32_t z = 0; z < 120; ++z)
            for (int32_t x = 0; x < 120; ++x)
                for (const ColumnFeature& f : planet_column_features(kind, kSeed, x, z)) {
                    ++runs;
                    EXPECT_LT(f.from, f.to);
                    // The run's top block shows unless a later run covers it.
                    Block shown = f.block;
                    for (const ColumnFeature& g : planet_column_features(kind, kSeed, x, z))
                        if (g.from <= f.to - 1 && f.to - 1 < g.to) shown = g.block;
                    EXPECT_EQ(planet_block_at(kind, kSeed, {x, f.to - 1, z}), shown);
                }
        EXPECT_GT(runs, 20) << int(kind);
    }
    EXPECT_TRUE(planet_column_features(3, kSeed, 5, 5).empty());
}

// Seas, their levels and the rock under the ground, by kind: Glacia and Dunmar hold no fluid and
// a level of 0.
TEST(PlanetTerrain, SeasAndRockByKind) {
    struct Case {
        uint8_t kind;
        std::optional<Block> fluid;
        int32_t level;
        Block deep;
    };
    const Case cases[] = {
        {0, Block::Water, 3, Block::Verdstone}, {1, Block::Water, 3, Block::Shalerock},
        {2, std::nullopt, 0, Block::Frostrock}, {3, std::nullopt, 0, Block::RustRock},
        {4, Block::Lava, 6, Block::Blackstone},
    };
    for (const Case& c : cases)
        for (int32_t x : {-2000, 0, 37, 911}) {
            const PlanetColumn col = planet_surface_blocks(c.kind, kSeed, x, 3 * x + 5);
            EXPECT_EQ(col.fluid, c.fluid) << int(c.kind);
            EXPECT_EQ(col.fluid_level, c.level) << int(c.kind);
            EXPECT_EQ(col.deep, c.deep) << int(c.kind);
        }
}

// Under a bare column: the top block, three of the sub block, then rock with the kind's veins from
// their depth on (Dunmar's clay strata wherever no vein is), and plain rock below y = -26.
TEST(PlanetTerrain, GroundLayersUnderTheTopBlock) {
    struct Veins {
        uint8_t kind;
        int32_t depth;  // the first depth below the top block where a vein may show
        std::vector<Block> blocks;
    };
    const Veins veins[] = {
        {0, 7, {Block::IronOre}},
        {1, 7, {Block::CoalOre}},
        {2, 7, {Block::RimeCrystal}},
        {3, 6, {Block::Hematite}},
        {4, 5, {Block::Brimstone, Block::Obsidian}},
    };
    for (const Veins& v : veins) {
        int at_first_depth = 0, columns = 0;
        for (int32_t x = -300; x < 300; x += 3) {
            const int32_t z = 7 - x / 2;
            if (!planet_column_features(v.kind, kSeed, x, z).empty()) continue;
            ++columns;
            const PlanetColumn c = planet_surface_blocks(v.kind, kSeed, x, z);
            const int32_t h = c.ground_height;
            for (int32_t y = kMinY - 2; y < h + 2; ++y) {
                const Block b = planet_block_at(v.kind, kSeed, {x, y, z});
                const int32_t d = h - 1 - y;
                const auto where = ::testing::Message() << int(v.kind) << " " << x << " " << y << " " << z;
                if (y < kMinY) {
                    EXPECT_EQ(b, Block::Air) << where;
                } else if (y >= h) {
                    EXPECT_EQ(b, c.fluid && y < c.fluid_level ? *c.fluid : Block::Air) << where;
                } else if (y < -26) {
                    EXPECT_EQ(b, c.deep) << where;
                } else if (d == 0) {
                    EXPECT_EQ(b, c.surface) << where;
                } else if (d < 4) {
                    EXPECT_EQ(b, c.subsurface) << where;
                } else if (std::find(v.blocks.begin(), v.blocks.end(), b) != v.blocks.end()) {
                    EXPECT_GE(d, v.depth) << where;
                    at_first_depth += d == v.depth;
                } else if (v.kind == 3) {
                    EXPECT_EQ(b, base::floor_mod(y + 40, 7) < 2 ? Block::OchreClay : c.deep) << where;
                } else {
                    EXPECT_EQ(b, c.deep) << where;
                }
            }
        }
        EXPECT_GT(columns, 50) << int(v.kind);
        EXPECT_GT(at_first_depth, 0) << "veins reach up to depth " << v.depth << " on kind " << int(v.kind);
    }
}

// Growths stand one to a cell of 11, 15 or 19 blocks, rooted two blocks or more inside it, on the
// ground of a level dry root column: Verdance trunks of 6 to 11 logs, Mycora stems of 7 to 15 with
// four stem columns round the root, Glacia spires of 5 to 15 with shorter shards round them.
TEST(PlanetTerrain, GrowthRootsStandInsideTheirCells) {
    struct Case {
        uint8_t kind;
        int32_t cell;
        Block stem;
        int32_t shortest, tallest;
    };
    const Case cases[] = {
        {0, 11, Block::Log, 6, 11},
        {1, 15, Block::Mushstem, 7, 15},
        {2, 19, Block::RimeCrystal, 5, 15},
    };
    constexpr int32_t kSide = 260, kLow = -130;
    for (const Case& c : cases) {
        // The stem run of every column of the square, one list of growths per column.
        std::vector<std::optional<ColumnFeature>> stems(size_t(kSide * kSide));
        for (int32_t z = kLow; z < kLow + kSide; ++z)
            for (int32_t x = kLow; x < kLow + kSide; ++x)
                for (const ColumnFeature& f : planet_column_features(c.kind, kSeed, x, z))
                    if (f.block == c.stem) stems[size_t((z - kLow) * kSide + (x - kLow))] = f;
        auto stem_run = [&](int32_t x, int32_t z) { return stems[size_t((z - kLow) * kSide + (x - kLow))]; };
        std::map<std::pair<int32_t, int32_t>, int> roots_per_cell;
        int roots = 0;
        for (int32_t z = kLow + 1; z < kLow + kSide - 1; ++z)
            for (int32_t x = kLow + 1; x < kLow + kSide - 1; ++x) {
                const auto run = stem_run(x, z);
                if (!run) continue;
                // The root: the one stem column of a tree, the middle of a mushroom's or spire's cross.
                if (c.kind != 0 &&
                    !(stem_run(x + 1, z) && stem_run(x - 1, z) && stem_run(x, z + 1) && stem_run(x, z - 1)))
                    continue;
                ++roots;
                const auto where = ::testing::Message() << int(c.kind) << " root " << x << ", " << z;
                EXPECT_GE(base::floor_mod(x, c.cell), 2) << where;
                EXPECT_LE(base::floor_mod(x, c.cell), c.cell - 3) << where;
                EXPECT_GE(base::floor_mod(z, c.cell), 2) << where;
                EXPECT_LE(base::floor_mod(z, c.cell), c.cell - 3) << where;
                ++roots_per_cell[{base::floor_div(x, c.cell), base::floor_div(z, c.cell)}];
                const PlanetColumn g = planet_surface_blocks(c.kind, kSeed, x, z);
                EXPECT_FALSE(g.flag) << where;
                if (g.fluid) {
                    EXPECT_GT(g.ground_height, g.fluid_level + 1) << where;
                }
                EXPECT_EQ(run->from, g.ground_height) << where;
                EXPECT_GE(run->to - run->from, c.shortest) << where;
                EXPECT_LE(run->to - run->from, c.tallest) << where;
                if (c.kind == 2) {
                    // The four shards beside the spire's foot are J - J / 3 - 1 high.
                    const int32_t j = run->to - run->from;
                    EXPECT_EQ(stem_run(x + 1, z)->to - run->from, j - j / 3 - 1) << where;
                }
            }
        EXPECT_GT(roots, 15) << int(c.kind);
        for (const auto& [cell, n] : roots_per_cell)
            EXPECT_EQ(n, 1) << int(c.kind) << " cell " << cell.first << ", " << cell.second;
    }
}

// Cindra's volcanoes, placed by the hash of their 260-block cell: a summit crater 9 blocks deep at
// the centre, flanks falling as (1 - d)^1.3 and nothing past the radius.
struct CindraVolcano {
    float x, z, radius, peak;
};

std::optional<CindraVolcano> cindra_volcano_of(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = (widen(i) * K1) ^ (seed ^ widen(j) * K2);
    uint64_t v = h ^ (h >> 30) ^ 0x53ull;
    v *= 0xbf58476d1ce4e5b9ull;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebull;
    if (unit(v, 40) > 0.45f) return std::nullopt;
    const uint64_t g = v ^ (v >> 31);
    return CindraVolcano{260.0f * (float(i) + 0.3f + 0.4f * unit(g >> 31, 0)),
                         260.0f * (float(j) + 0.3f + 0.4f * unit(g >> 19, 0)), 60.0f + 50.0f * unit(g >> 7, 0),
                         26.0f + 20.0f * unit(std::rotl(g, 45), 40)};
}

TEST(PlanetTerrain, CindraVolcanoProfiles) {
    auto lift = [](float x, float z) {
        return planet_height(4, kSeed, x, z) - 8.0f - 16.0f * value_noise(kSeed ^ 0x51, x / 380.0f, z / 380.0f) -
               4.0f * value_noise(kSeed ^ 0x52, x / 60.0f, z / 60.0f);
    };
    int checked = 0;
    for (int32_t j = -6; j <= 6; ++j)
        for (int32_t i = -6; i <= 6; ++i) {
            const auto v = cindra_volcano_of(kSeed, i, j);
            if (!v) continue;
            // Only volcanoes no other one reaches within 1.2 of their radius.
            bool alone = true;
            for (int32_t b = j - 2; b <= j + 2; ++b)
                for (int32_t a = i - 2; a <= i + 2; ++a) {
                    const auto o = cindra_volcano_of(kSeed, a, b);
                    if ((a != i || b != j) && o && std::hypot(o->x - v->x, o->z - v->z) < o->radius + 1.2f * v->radius)
                        alone = false;
                }
            if (!alone) continue;
            ++checked;
            const auto where = ::testing::Message() << "volcano of cell " << i << ", " << j;
            EXPECT_NEAR(lift(v->x, v->z), v->peak * 0.7726059f - 9.0f, 1e-3f) << where;
            EXPECT_NEAR(lift(v->x + 0.09f * v->radius, v->z), v->peak * 0.7726059f - 4.5f, 1e-3f) << where;
            EXPECT_NEAR(lift(v->x, v->z - 0.5f * v->radius), v->peak * std::pow(0.5f, 1.3f), 1e-3f) << where;
            EXPECT_NEAR(lift(v->x - 0.9f * v->radius, v->z), v->peak * std::pow(0.1f, 1.3f), 1e-3f) << where;
            EXPECT_NEAR(lift(v->x, v->z + 1.1f * v->radius), 0.0f, 1e-4f) << where;
        }
    EXPECT_GT(checked, 5);
}

// Inside an asteroid, away from its shell, the block comes from the hash of its 2-block cell: iron
// rocks hold nickel-iron, ice rocks comet ice, crystal rocks star crystal and olivine, carbon rocks
// olivine, each in its share of the eleven.
TEST(PlanetTerrain, AsteroidCoresByType) {
    const uint64_t seed = kSeed + 5;
    std::map<std::pair<uint8_t, Block>, int> seen;
    for (int32_t cz = -6; cz < 6; ++cz)
        for (int32_t cx = -6; cx < 6; ++cx) {
            const int32_t x0 = cx * 40 + 20, z0 = cz * 40 + 20;
            for (const PlanetRock& r : planet_cell_features(seed, x0, z0)) {
                if (base::floor_div(base::floor_to<int32_t>(r.x), 40) != cx ||
                    base::floor_div(base::floor_to<int32_t>(r.z), 40) != cz)
                    continue;  // each rock once, from its own cell
                const int32_t rx = base::floor_to<int32_t>(r.x), ry = base::floor_to<int32_t>(r.y),
                              rz = base::floor_to<int32_t>(r.z);
                const int32_t reach = int32_t(0.6f * r.radius);
                for (int32_t z = rz - reach; z <= rz + reach; ++z)
                    for (int32_t x = rx - reach; x <= rx + reach; ++x)
                        for (int32_t y = ry - reach; y <= ry + reach; ++y) {
                            auto rel = [&](const PlanetRock& o) {
                                const float dx = float(x) + 0.5f - o.x, dz = float(z) + 0.5f - o.z,
                                            dy = 1.35f * (float(y) + 0.5f - o.y);
                                return std::sqrt(dx * dx + dy * dy + dz * dz) / o.radius;
                            };
                            if (!(rel(r) < 0.6f)) continue;
                            // The first rock of the column's list that may hold the point decides.
                            bool first = false;
                            for (const PlanetRock& o : planet_cell_features(seed, x, z)) {
                                if (o.hash == r.hash) {
                                    first = true;
                                    break;
                                }
                                if (rel(o) < 1.15f) break;
                            }
                            if (!first) continue;
                            const uint64_t b =
                                mix(r.hash ^ widen(base::floor_div(x, 2)) * K1 ^ widen(base::floor_div(z, 2)) * K2 ^
                                    seed ^ widen(base::floor_div(y, 2)) * K3);
                            const uint64_t c = b % 11;
                            Block want = Block::Chondrite;
                            if (r.kind == 0 && c <= 3) want = Block::NickelIron;
                            if (r.kind == 1 && c <= 5) want = Block::CometIce;
                            if (r.kind == 2) want = c < 2 ? Block::StarCrystal : c <= 3 ? Block::Olivine : want;
                            if (r.kind == 3 && c == 0) want = Block::Olivine;
                            const Block got = planet_block_at(5, seed, {x, y, z});
                            ASSERT_EQ(got, want) << int(r.kind) << " at " << x << " " << y << " " << z;
                            ++seen[{r.kind, got}];
                        }
            }
        }
    for (const auto& kinds : {std::pair{uint8_t(0), Block::NickelIron}, std::pair{uint8_t(1), Block::CometIce},
                              std::pair{uint8_t(2), Block::StarCrystal}, std::pair{uint8_t(2), Block::Olivine},
                              std::pair{uint8_t(3), Block::Olivine}, std::pair{uint8_t(3), Block::Chondrite}})
        EXPECT_GT(seen[kinds], 0) << int(kinds.first);
}

// A spot that is level over three blocks each way, dry and bare costs nothing and is its own
// arrival point.
TEST(PlanetTerrain, ALevelDryBareSpotIsItsOwnArrival) {
    for (uint8_t kind : {uint8_t(1), uint8_t(3), uint8_t(4)}) {
        int spots = 0;
        for (int32_t z = -400; z < 400 && spots < 40; z += 13)
            for (int32_t x = -400; x < 400 && spots < 40; x += 11) {
                const PlanetColumn c = planet_surface_blocks(kind, kSeed, x, z);
                const int32_t h = c.ground_height;
                auto height = [&](int32_t a, int32_t b) { return planet_surface_blocks(kind, kSeed, a, b).ground_height; };
                if (height(x + 3, z) != h || height(x - 3, z) != h || height(x, z + 3) != h || height(x, z - 3) != h)
                    continue;
                if (c.fluid && c.fluid_level >= h) continue;
                bool bare = true;
                for (const ColumnFeature& f : planet_column_features(kind, kSeed, x, z))
                    bare = bare && !(f.to > h);
                if (!bare) continue;
                ++spots;
                const BlockPos p = planet_arrival_point(kind, kSeed, x, z);
                EXPECT_EQ(p.x, x) << int(kind);
                EXPECT_EQ(p.y, h) << int(kind);
                EXPECT_EQ(p.z, z) << int(kind);
            }
        EXPECT_GT(spots, 10) << int(kind);
    }
}

// On The Belt a traveller is set on the top of the asteroid wider than 8 blocks that scores best
// of the 9 x 9 rock cells around the spot, by its radius less a twentieth of its distance.
TEST(PlanetTerrain, BeltArrivalStandsOnTheBestNearAsteroid) {
    const uint64_t seed = kSeed + 5;
    const std::pair<int32_t, int32_t> spots[] = {{0, 0},         {500, 1000},     {-1234, 77},      {3000, -2999},
                                                 {-41, -39},     {12000, -8000},  {-20000, 15000},  {31337, 4242}};
    for (const auto& [x, z] : spots) {
        std::optional<PlanetRock> best;
        float best_score = -1e9f;
        for (int32_t j = base::floor_div(z, 40) - 4; j <= base::floor_div(z, 40) + 4; ++j)
            for (int32_t i = base::floor_div(x, 40) - 4; i <= base::floor_div(x, 40) + 4; ++i) {
                const auto r = planet_cell_rock(seed, i, j);
                if (!r || r->radius <= 8.0f) continue;
                const float score = r->radius - 0.05f * std::hypot(r->x - float(x), r->z - float(z));
                if (score > best_score) best = r, best_score = score;
            }
        ASSERT_TRUE(best) << x << ", " << z;
        const BlockPos p = planet_arrival_point(5, seed, x, z);
        const auto where = ::testing::Message() << "from " << x << ", " << z;
        EXPECT_EQ(p.x, base::floor_to<int32_t>(best->x)) << where;
        EXPECT_EQ(p.z, base::floor_to<int32_t>(best->z)) << where;
        EXPECT_EQ(p.y, planet_tile_features(seed, p.x, p.z).top) << where;
        // Standing on rock, in the open.
        EXPECT_NE(planet_block_at(5, seed, {p.x, p.y - 1, p.z}), Block::Air) << where;
        EXPECT_EQ(planet_block_at(5, seed, {p.x, p.y, p.z}), Block::Air) << where;
    }
    // Rock cells hold a rock about three times in five, of radius 5 to 28.
    int rocks = 0;
    for (int32_t j = 0; j < 40; ++j)
        for (int32_t i = 0; i < 40; ++i)
            if (const auto r = planet_cell_rock(seed, i, j)) {
                ++rocks;
                EXPECT_GE(r->radius, 5.0f);
                EXPECT_LE(r->radius, 28.0f);
                EXPECT_GE(r->x, 40.0f * (float(i) + 0.15f));
                EXPECT_LE(r->x, 40.0f * (float(i) + 0.85f));
            }
    EXPECT_GT(rocks, 1600 * 55 / 100);
    EXPECT_LT(rocks, 1600 * 69 / 100);
}

}  // namespace
}  // namespace mf::world
