#include "world/caves/caves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "base/hash.h"
#include "base/panic.h"
#include "world/biomes/terrain_block.h"
#include "world/caves/cave_context.h"
#include "world/caves/cave_mouths.h"
#include "world/caves/cavern_lattice.h"
#include "world/core/sections.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/column/thread_caches.h"
#include "world/hell/hell_regions.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr uint64_t kCavesSeed = 0xCA7E'5EED;  // never registered: a Biomes world

// ---- Gradient noise and lattices ----

TEST(CaveLattice, GradientNoiseVanishesAtCornersAndStaysBounded) {
    for (int32_t i = -3; i <= 3; ++i) {
        EXPECT_EQ(gradient_noise(kCavesSeed, static_cast<float>(i), static_cast<float>(2 * i), -7.0f), 0.0f);
    }
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = gradient_noise(kCavesSeed, 0.37f * static_cast<float>(i),
                                       0.11f * static_cast<float>(i), -0.23f * static_cast<float>(i));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
    EXPECT_GE(lo, -1.5f);
    EXPECT_LE(hi, 1.5f);
}

TEST(CaveLattice, CellEntriesAreTheFiveNoisesAtTheLatticePoints) {
    for (const auto& [cx, cz] : {std::pair{0, 0}, std::pair{-7, 12}, std::pair{300, -41}}) {
        const CaveCell cell = build_cave_cell(kCavesSeed, cx, cz);
        const auto X = static_cast<float>(4 * cx);
        const auto Z = static_cast<float>(4 * cz);
        const float u1 = 0.8f * X - 0.6f * Z, v1 = 0.6f * X + 0.8f * Z;
        const float v2 = 0.28f * X + 0.96f * Z, u2 = 0.28f * Z - 0.96f * X;
        for (const int c : {-15, -14, 0, 7, 37}) {
            const auto Y = static_cast<float>(4 * c);
            const CaveCellEntry& e = cell.entries[static_cast<std::size_t>(c + 15)];
            EXPECT_EQ(e.tunnel_a, gradient_noise(kCavesSeed ^ 0x7A11, u1 / 38.0f, Y / 24.0f, v1 / 38.0f));
            EXPECT_EQ(e.tunnel_b, gradient_noise(kCavesSeed ^ 0x7A12, v2 / 38.0f, Y / 24.0f, u2 / 38.0f));
            EXPECT_EQ(e.chamber,
                      0.75f * gradient_noise(kCavesSeed ^ 0x7A13, u1 / 44.0f, Y / 22.0f, v1 / 44.0f) +
                          0.25f * gradient_noise(kCavesSeed ^ 0x7A14, v2 / 14.0f, Y / 10.0f, u2 / 14.0f));
            EXPECT_EQ(e.cavern,
                      0.5f + 0.5f * gradient_noise(kCavesSeed ^ 0x7A15, u1 / 21.0f, Y / 14.0f, v1 / 21.0f));
        }
    }
}

TEST(CaveLattice, HellLatticeCoversItsBox) {
    const HellCavernLattice one = hell_cavern_lattice(kCavesSeed, {-1, 5, 8}, {1, 1, 1});
    EXPECT_EQ(one.x_cell, -1) << "arithmetic shift: the lattice starts at block −4";
    EXPECT_EQ(one.y_cell, 1);
    EXPECT_EQ(one.z_cell, 2);
    EXPECT_EQ(one.points.size(), 8u);
    // A chunk's box: 72 levels, 9 points where the corner is 3 past a multiple of 4, else 8.
    const HellCavernLattice chunk = hell_cavern_lattice(kCavesSeed, {-1, -28, 20}, {26, 284, 26});
    EXPECT_EQ(chunk.count_y, 72);
    EXPECT_EQ(chunk.count_x, 9);
    EXPECT_EQ(chunk.count_z, 8);
    EXPECT_EQ(chunk.points.size(), 72u * 9u * 8u);
    const auto& p = chunk.at(2, 3, 4);
    const auto X = static_cast<float>(4 * (chunk.x_cell + 2));
    const auto Y = static_cast<float>(4 * (chunk.y_cell + 3));
    const auto Z = static_cast<float>(4 * (chunk.z_cell + 4));
    EXPECT_EQ(p[0], gradient_noise(kCavesSeed ^ 0x4E11CA5E0001ull, X / 34.0f, Y / 17.0f, Z / 34.0f));
    EXPECT_EQ(p[1], gradient_noise(kCavesSeed ^ 0x4E11CA5E0002ull, (0.8f * X - 0.6f * Z) / 30.0f, Y / 15.0f,
                                   (0.6f * X + 0.8f * Z) / 30.0f));
    EXPECT_EQ(p[2], gradient_noise(kCavesSeed ^ 0x4E11CA5E0003ull, X / 58.0f, Y / 30.0f, Z / 58.0f));
}

// g at any point: the corner gradients chosen by the corner hash modulo 12, in the listed order,
// mixed along x, then z, then y with the quintic fade.
TEST(CaveLattice, GradientNoiseMixesTheCornerGradients) {
    constexpr int kDirections[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                        {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                        {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
    const auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const auto mix = [](float a, float b, float t) { return a + t * (b - a); };
    for (int n = 0; n < 500; ++n) {
        const float a = -40.0f + 0.173f * n, b = 9.0f - 0.091f * n, c = 0.057f * n - 13.0f;
        const float A = std::floor(a), B = std::floor(b), C = std::floor(c);
        const float u = a - A, v = b - B, w = c - C;
        float level[2];
        for (int j = 0; j < 2; ++j) {
            float k0[2], k1[2];
            for (int i = 0; i < 2; ++i) {
                for (int k = 0; k < 2; ++k) {
                    const int* g =
                        kDirections[hash3(kCavesSeed, static_cast<int32_t>(A) + i,
                                          static_cast<int32_t>(B) + j, static_cast<int32_t>(C) + k, 0) %
                                    12];
                    const float dot = g[0] * (u - i) + g[1] * (v - j) + g[2] * (w - k);
                    (k == 0 ? k0 : k1)[i] = dot;
                }
            }
            level[j] = mix(mix(k0[0], k0[1], fade(u)), mix(k1[0], k1[1], fade(u)), fade(w));
        }
        EXPECT_FLOAT_EQ(gradient_noise(kCavesSeed, a, b, c), mix(level[0], level[1], fade(v)))
            << a << " " << b << " " << c;
    }
}

// The carving test interpolates each field along x, then z, then y, inside the 4-block cell.
TEST(CaveLattice, HellCavernInterpolatesItsEightPoints) {
    const auto mix = [](float a, float b, float t) { return a + t * (b - a); };
    uint64_t h = 0x4E11;
    const auto next = [&h] {
        h = base::splitmix64(h + 0x9E3779B97F4A7C15ull);
        return static_cast<float>(h >> 40) / 16777216.0f;
    };
    int open = 0, shut = 0;
    for (int n = 0; n < 40; ++n) {
        HellCavernLattice l;
        l.x_cell = -2;
        l.y_cell = 3;
        l.z_cell = 5;
        l.count_x = l.count_y = l.count_z = 2;
        for (int p = 0; p < 8; ++p)
            l.points.push_back({0.4f * next() - 0.2f, 0.4f * next() - 0.2f, 0.2f + 0.4f * next()});
        for (int32_t dy = 0; dy < 4; ++dy) {
            for (int32_t dz = 0; dz < 4; ++dz) {
                for (int32_t dx = 0; dx < 4; ++dx) {
                    const float fx = 0.25f * dx, fy = 0.25f * dy, fz = 0.25f * dz;
                    auto field = [&](int f) {
                        auto at = [&](int i, int j, int k) { return l.points[(j * 2 + k) * 2 + i][f]; };
                        auto level = [&](int j) {
                            return mix(mix(at(0, j, 0), at(1, j, 0), fx), mix(at(0, j, 1), at(1, j, 1), fx),
                                       fz);
                        };
                        return mix(level(0), level(1), fy);
                    };
                    const bool want =
                        (std::fabs(field(0)) < 0.085f && std::fabs(field(1)) < 0.085f) || field(2) > 0.4f;
                    ASSERT_EQ(hell_cavern_open(l, -8 + dx, 12 + dy, 20 + dz), want)
                        << n << ": " << dx << dy << dz;
                    (want ? open : shut) += 1;
                }
            }
        }
    }
    EXPECT_GT(open, 100);
    EXPECT_GT(shut, 100);
}

HellCavernLattice small_lattice(int32_t x_cell, std::array<float, 3> low, std::array<float, 3> high_x) {
    HellCavernLattice l;
    l.x_cell = x_cell;
    l.count_x = l.count_y = l.count_z = 2;
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t k = 0; k < 2; ++k)
            for (int32_t i = 0; i < 2; ++i)
                l.points.push_back(i == 0 ? low : high_x);
    return l;
}

TEST(CaveLattice, HellCavernTunnelsAndChambers) {
    struct Case {
        std::array<float, 3> at_point;
        bool open;
    } cases[] = {
        {{0.05f, -0.08f, 0.0f}, true},   // both tunnel fields near zero
        {{0.05f, 0.085f, 0.0f}, false},  // the band is strict
        {{0.05f, 0.085f, 0.41f}, true},  // a chamber
        {{0.3f, 0.0f, 0.4f}, false},     // the chamber level is strict
    };
    for (const Case& c : cases)
        EXPECT_EQ(hell_cavern_open(small_lattice(0, c.at_point, {1, 1, 0}), 0, 0, 0), c.open);
    // x = −1 lies three quarters of the way from the column at x = −4 to the one at x = 0.
    const HellCavernLattice l = small_lattice(-1, {1, 1, 0.0f}, {1, 1, 0.8f});
    EXPECT_TRUE(hell_cavern_open(l, -1, 2, 3));
    EXPECT_FALSE(hell_cavern_open(l, -3, 2, 3));
    EXPECT_THROW(hell_cavern_open(l, 0, 2, 3), Panic) << "outside the lattice's box";
    for (const auto& [x, y, z] : {std::array{-5, 2, 3}, std::array{-1, -1, 3}, std::array{-1, 2, -1},
                                  std::array{-1, 4, 3}, std::array{-1, 2, 4}})
        EXPECT_THROW(hell_cavern_open(l, x, y, z), Panic) << x << ", " << y << ", " << z;
}

TEST(CaveLattice, CellsAreCachedPerThreadAndEmptyingChangesNothing) {
    const SharedCaveCell here = cave_cell_closure(kCavesSeed, 5, 6);
    EXPECT_EQ(cave_cell_closure(kCavesSeed, 5, 6).get(), here.get()) << "a second lookup hits the cache";
    EXPECT_NE(cave_cell_closure(kCavesSeed + 1, 5, 6).get(), here.get());
    SharedCaveCell there;
    std::thread([&] { there = cave_cell_closure(kCavesSeed, 5, 6); }).join();
    ASSERT_TRUE(there);
    EXPECT_NE(there.get(), here.get()) << "each thread builds its own";
    EXPECT_EQ(std::memcmp(there.get(), here.get(), sizeof(CaveCell)), 0);

    // Past its limit the cache starts over; cells handed out stay valid and equal.
    for (int32_t i = 0;
         i <= int32_t(kCaveCellCacheLimit) + 8 && cave_cell_cache_size() <= kCaveCellCacheLimit; ++i)
        cave_cell_closure(kCavesSeed, 1000 + i, -1000);
    cave_cell_closure(kCavesSeed, -99, -99);
    EXPECT_LE(cave_cell_cache_size(), 2u);
    const SharedCaveCell again = cave_cell_closure(kCavesSeed, 5, 6);
    EXPECT_NE(again.get(), here.get());
    EXPECT_EQ(std::memcmp(again.get(), here.get(), sizeof(CaveCell)), 0);
}

// ---- Density and carved flags ----

SharedCaveCell uniform_cell(float a, float b, float chamber, float cavern) {
    auto c = std::make_shared<CaveCell>();
    for (std::size_t i = 0; i < c->entries.size(); ++i)
        c->entries[i] = {a + 0.01f * static_cast<float>(i), b, chamber, cavern};
    return c;
}

TEST(CaveDensity, LatticeEdgesAndTerms) {
    CaveColumn r;
    EXPECT_EQ(cave_density(r, 0), -9.0f) << "no corners";
    const SharedCaveCell cell = uniform_cell(0.0f, 0.0f, -1.0f, 0.0f);
    r.corners = {cell, cell, cell, cell};
    EXPECT_EQ(cave_density(r, 148), -9.0f);
    EXPECT_FLOAT_EQ(cave_density(r, 147), 1.0f - (0.5175f * 0.5175f) / (0.075f * 0.075f));
    // At −57: entries 0 and 1 (levels −60 and −56) with t = 0.75.
    const float a = 0.0f + 0.75f * (0.01f - 0.0f);
    EXPECT_FLOAT_EQ(cave_density(r, -57), 1.0f - a * a / (0.075f * 0.075f));
    EXPECT_FLOAT_EQ(cave_density(r, -60), 1.0f);
    // The chamber term opens where the chamber field passes its threshold.
    const SharedCaveCell chamber = uniform_cell(1.0f, 1.0f, 0.5f, 0.0f);
    r.corners = {chamber, chamber, chamber, chamber};
    EXPECT_LT(cave_density(r, 0), -10.0f);
    r.chamber_weight = 1.0f;
    EXPECT_FLOAT_EQ(cave_density(r, 0), (0.5f - (0.36f - 0.07f)) / 0.03f);
    // The chamber term counts only for a weight above 0.01.
    r.chamber_weight = 0.01f;
    EXPECT_LT(cave_density(r, 0), -10.0f);
    r.chamber_weight = 0.0105f;
    EXPECT_FLOAT_EQ(cave_density(r, 0), (0.5f - (0.36f - 0.07f * 0.0105f)) / 0.03f);
    // The cavern term is largest at the cavern's middle level.
    r.chamber_weight = 0.0f;
    r.corners.fill(uniform_cell(1.0f, 1.0f, 0.0f, 1.0f));
    r.has_cavern = true;
    r.cavern_centre = -6.0f;
    r.cavern_size = 10.0f;
    EXPECT_FLOAT_EQ(cave_density(r, -7), (1.0f - 0.5f / 11.0f) * 5.0f);
    EXPECT_GT(cave_density(r, -7), cave_density(r, -2));
}

// Columns of the seed with caves, their records and surfaces.
struct CaveSite {
    int32_t x, z;
    CaveColumn record;
    int32_t surface;
};
std::vector<CaveSite> cave_sites(uint64_t seed, int want) {
    std::vector<CaveSite> out;
    for (int32_t z = 40; z < 4000 && static_cast<int>(out.size()) < want; z += 37) {
        for (int32_t x = -600; x < 600 && static_cast<int>(out.size()) < want; x += 13) {
            const Column col = sample_column_cached(seed, x, z);
            CaveColumn r = cave_section_context(seed, x, z, col, sample_column_cached);
            if (!r.carved) continue;
            bool any = false;
            for (const uint8_t c : *r.carved)
                any = any || c == 1;
            if (any) out.push_back({x, z, std::move(r), col.height});
        }
    }
    return out;
}

TEST(CaveMask, ThinSlabsBetweenOpenLevelsOpenAndFlagsRespectTheLimits) {
    const std::vector<CaveSite> sites = cave_sites(kCavesSeed, 150);
    ASSERT_GE(sites.size(), 100u);
    int three_level_slabs = 0;
    for (const CaveSite& s : sites) {
        const CaveColumn& r = s.record;
        const std::vector<uint8_t>& c = *r.carved;
        ASSERT_EQ(c.size(), r.densities->size());
        ASSERT_EQ(static_cast<int32_t>(c.size()), std::max(r.top, s.surface - 1) - r.bottom + 1);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const int32_t y = r.bottom + static_cast<int32_t>(i);
            if (c[i] == 1) {
                EXPECT_GT(y, r.floor_limit);
            }
            if (i < 1 || c[i] == 1 || y <= r.floor_limit) continue;
            // No closed slab of one or two levels is left between open levels.
            const bool one = c[i - 1] == 1 && i + 1 < c.size() && c[i + 1] == 1;
            const bool two = c[i - 1] == 1 && i + 2 < c.size() && c[i + 1] == 0 && c[i + 2] == 1;
            EXPECT_FALSE(one || two) << "slab at " << y << " in " << s.x << ", " << s.z;
            three_level_slabs +=
                c[i - 1] == 1 && i + 3 < c.size() && c[i + 1] == 0 && c[i + 2] == 0 && c[i + 3] == 1;
        }
    }
    EXPECT_GT(three_level_slabs, 0) << "three-level slabs stay";
}

// A column over a hand-made lattice: every entry closed (tunnel field 1, chamber 0) but the two
// around level −4 … 0, so that the tunnel term opens where its field crosses zero and the chamber
// term (weight 1: threshold 0.29) where the chamber field passes 0.29. The side neighbours stand at
// −100: when they are consulted they are open air from level 3 up and closed below it.
std::vector<uint8_t> mask_over(CaveCellEntry at_minus4, CaveCellEntry at_0, int32_t top, int32_t surface,
                               int32_t floor_limit) {
    auto cell = std::make_shared<CaveCell>();
    for (CaveCellEntry& e : cell->entries)
        e = {1.0f, 0.0f, 0.0f, 0.0f};
    cell->entries[14] = at_minus4;
    cell->entries[15] = at_0;
    CaveColumn r;
    r.seed = kCavesSeed;
    r.corners = {cell, cell, cell, cell};
    r.chamber_weight = 1.0f;
    r.top = top;
    r.floor_limit = floor_limit;
    build_cave_mask(r, 0, 0, surface, [](uint64_t, int32_t, int32_t) {
        Column c;
        c.height = -100;
        return c;
    });
    return *r.carved;
}

TEST(CaveMask, SlabsAtTheTopOfTheListOpen) {
    struct Case {
        const char* what;
        CaveCellEntry at_minus4, at_0;
        int32_t top, surface, floor_limit;
        std::vector<uint8_t> want;  // the flags from level −6 up to the end of the list
    } cases[] = {
        // Densities open at −4 (tunnel) and −1 (chamber 0.3 > 0.29), closed at −3 and −2: the
        // two-level slab under the list's last level opens.
        {"two-level slab", {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.4f, 0.0f}, -1, 0, -5, {0, 0, 1, 1, 1, 1}},
        // Open at −3 (the tunnel field crosses zero there) and −1: the one level between opens.
        {"one-level slab",
         {-0.1f, 0.0f, 0.0f, 0.0f},
         {0.3f, 0.0f, 0.4f, 0.0f},
         -1,
         0,
         -4,
         {0, 0, 0, 1, 1, 1}},
        // Open at −4 and 0 only (chamber 0.3 at 0, 0.225 at −1): three closed levels stay closed.
        {"three-level slab",
         {0.0f, 0.0f, 0.0f, 0.0f},
         {1.0f, 0.0f, 0.3f, 0.0f},
         0,
         1,
         -5,
         {0, 0, 1, 0, 0, 0, 1}},
        // The same two-level slab with its floor at the floor limit: nothing at or below it opens.
        {"slab on the floor limit",
         {0.0f, 0.0f, 0.0f, 0.0f},
         {1.0f, 0.0f, 0.4f, 0.0f},
         -1,
         0,
         -4,
         {0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> flags = mask_over(c.at_minus4, c.at_0, c.top, c.surface, c.floor_limit);
        ASSERT_EQ(flags.size(), static_cast<std::size_t>(std::max(c.top, c.surface - 1) + 57 + 1)) << c.what;
        const std::vector<uint8_t> tail(flags.end() - static_cast<std::ptrdiff_t>(c.want.size()),
                                        flags.end());
        EXPECT_EQ(tail, c.want) << c.what;
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), std::count(c.want.begin(), c.want.end(), 1))
            << c.what << ": nothing lower opens";
    }
}

// ---- The per-voxel rule ----

CaveColumn carved_record(std::vector<uint8_t> flags, float density, CaveStyle style) {
    CaveColumn r;
    r.seed = kCavesSeed;
    r.top = r.bottom + static_cast<int32_t>(flags.size()) - 1;
    r.densities = std::make_shared<const std::vector<float>>(flags.size(), density);
    r.carved = std::make_shared<const std::vector<uint8_t>>(std::move(flags));
    r.style = style;
    return r;
}

TEST(CaveOverride, BandsWaterLineAndDefaults) {
    CaveColumn none;
    for (const Block b : {Block::Stone, Block::Dirt, Block::Water, Block::Air, Block::IronOre})
        for (const int32_t y : {-60, -20, 0, 50})
            EXPECT_EQ(cave_block_override(none, 3, y, 4, b), b);

    CaveColumn pool;
    pool.water_line = 12;
    EXPECT_EQ(cave_block_override(pool, 0, 12, 0, Block::Stone), Block::Water);
    EXPECT_EQ(cave_block_override(pool, 0, 12, 0, Block::Air), Block::Air);
    EXPECT_EQ(cave_block_override(pool, 0, 11, 0, Block::Stone), Block::Stone);
    EXPECT_EQ(cave_block_override(pool, 0, 13, 0, Block::Stone), Block::Stone);

    CaveColumn ice;
    ice.ice_band = true;
    ice.ice_from = 10;
    ice.ice_to = 20;
    for (int32_t y = 8; y < 22; ++y) {
        const Block want = y < 10 || y >= 20 ? Block::Stone : y < 17 ? Block::PackedIce : Block::Snow;
        EXPECT_EQ(cave_block_override(ice, 1, y, 1, Block::Stone), want) << y;
        EXPECT_EQ(cave_block_override(ice, 1, y, 1, Block::Dirt), Block::Dirt);
    }

    CaveColumn moss;
    moss.seed = kCavesSeed;
    moss.moss_band = true;
    moss.moss_from = 30;
    moss.moss_to = 44;
    std::set<Block> seen;
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 30; y < 44; ++y)
            seen.insert(cave_block_override(moss, x, y, 7, Block::Granite));
    EXPECT_EQ(seen, (std::set<Block>{Block::Moss, Block::MossyStone, Block::Calcite, Block::Granite}));
    EXPECT_EQ(cave_block_override(moss, 0, 45, 0, Block::Granite), Block::Granite);
}

TEST(CaveOverride, OpenLevelsLakesAndShell) {
    // Levels −57 … −48: open from −54 to −50.
    std::vector<uint8_t> flags(10, 0);
    for (int i = 3; i <= 7; ++i)
        flags[static_cast<std::size_t>(i)] = 1;
    CaveColumn r = carved_record(flags, -0.5f, CaveStyle::Lush);
    EXPECT_EQ(cave_block_override(r, 0, -52, 0, Block::Dirt), Block::Air);
    EXPECT_EQ(cave_block_override(r, 0, -52, 0, Block::IronOre), Block::Air);
    EXPECT_EQ(cave_block_override(r, 0, -52, 0, Block::Water), Block::Water);
    EXPECT_EQ(cave_block_override(r, 0, -52, 0, Block::Lava), Block::Lava);
    r.lake_level = -52;
    EXPECT_EQ(cave_block_override(r, 0, -52, 0, Block::Stone), Block::Water);
    EXPECT_EQ(cave_block_override(r, 0, -54, 0, Block::Stone), Block::Water);
    EXPECT_EQ(cave_block_override(r, 0, -51, 0, Block::Stone), Block::Air);
    r.wet_cap = -53;
    EXPECT_NE(cave_block_override(r, 0, -52, 0, Block::Stone), Block::Air)
        << "above the wet cap stays closed";
    r.lake_level.reset();
    EXPECT_EQ(cave_block_override(r, 0, -53, 0, Block::Stone), Block::Air) << "the wet cap itself is open";

    // Below −15 every shell is basalt or deepslate; dirt is never lined.
    const CaveColumn deep = carved_record(flags, -0.5f, CaveStyle::Lush);
    for (int32_t x = 0; x < 50; ++x) {
        const Block b = cave_block_override(deep, x, -55, 0, Block::Stone);
        EXPECT_TRUE(b == Block::Basalt || b == Block::Deepslate) << block_name(b);
        EXPECT_EQ(cave_block_override(deep, x, -55, 0, Block::Dirt), Block::Dirt);
    }
    // Far from any cave (density below −1.6) rock stays; at −1.6 it is still lined.
    const CaveColumn far = carved_record(flags, -1.7f, CaveStyle::Lush);
    EXPECT_EQ(cave_block_override(far, 0, -55, 0, Block::Stone), Block::Stone);
    std::vector<uint8_t> high(67, 0);
    high[57 + 5] = 1;
    const CaveColumn edge = carved_record(high, -1.6f, CaveStyle::Dripping);
    EXPECT_EQ(cave_block_override(edge, 0, 4, 0, Block::Stone), Block::Dripstone);
    const CaveColumn past = carved_record(high, -1.61f, CaveStyle::Dripping);
    EXPECT_EQ(cave_block_override(past, 0, 4, 0, Block::Stone), Block::Stone);
}

// The column walk visits only the levels a record can change; it must leave each level as the
// level-by-level override does, for every kind of record and a top that cuts through them.
TEST(CaveOverride, ColumnWalkGivesEachLevelsBlock) {
    std::vector<uint8_t> flags(10, 0);
    for (int i = 3; i <= 7; ++i)
        flags[static_cast<std::size_t>(i)] = 1;
    CaveColumn pool;
    pool.water_line = 12;
    CaveColumn ice;
    ice.ice_band = true;
    ice.ice_from = 10;
    ice.ice_to = 20;
    CaveColumn moss;
    moss.seed = kCavesSeed;
    moss.moss_band = true;
    moss.moss_from = 30;
    moss.moss_to = 44;
    CaveColumn lake = carved_record(flags, -0.5f, CaveStyle::Lush);
    lake.lake_level = -52;
    // A shell whose densities reach past the carved levels.
    CaveColumn shell = carved_record(flags, -0.5f, CaveStyle::Bare);
    shell.top += 5;
    shell.densities = std::make_shared<const std::vector<float>>(flags.size() + 6, -0.5f);
    // Open levels and a pool far above them.
    CaveColumn mixed = carved_record(flags, -0.5f, CaveStyle::Bare);
    mixed.water_line = 40;
    const struct {
        const char* what;
        CaveColumn record;
    } cases[] = {
        {"none", CaveColumn{}}, {"pool", pool},   {"ice", ice},     {"moss", moss},
        {"lake", lake},         {"shell", shell}, {"mixed", mixed},
    };
    for (const auto& k : cases) {
        for (const int32_t top : {kMinY, -53, 15, 35, 80}) {
            std::vector<Block> column(static_cast<std::size_t>(top - kMinY));
            for (int32_t y = kMinY; y < top; ++y)
                column[static_cast<std::size_t>(y - kMinY)] =
                    y % 11 == 0 ? Block::Dirt : (y % 7 == 0 ? Block::Granite : Block::Stone);
            const std::vector<Block> before = column;
            cave_column_override(k.record, 5, 9, top, column.data());
            for (int32_t y = kMinY; y < top; ++y) {
                const auto i = static_cast<std::size_t>(y - kMinY);
                ASSERT_EQ(column[i], cave_block_override(k.record, 5, y, 9, before[i]))
                    << k.what << " at " << y << " under " << top;
            }
        }
    }
}

TEST(CaveOverride, LiningsByStyle) {
    // Levels 0 … 9 after a long closed stretch: the block at 4 is a floor (5 open above), the
    // block at 8 a ceiling (7 open below), the block at 2 a wall.
    std::vector<uint8_t> flags(67, 0);
    flags[57 + 5] = flags[57 + 6] = flags[57 + 7] = 1;
    struct Case {
        CaveStyle style;
        float density;
        std::set<Block> floor, ceiling, wall;
    } cases[] = {
        {CaveStyle::Bare, -0.5f, {Block::Gravel, Block::Stone}, {Block::Stone}, {Block::Stone}},
        {CaveStyle::Dripping,
         -0.5f,
         {Block::Dripstone},
         {Block::Dripstone},
         {Block::Dripstone, Block::Calcite, Block::Stone}},
        {CaveStyle::Lush,
         -0.5f,
         {Block::Clay, Block::Moss},
         {Block::MossyStone, Block::Stone},
         {Block::MossyStone, Block::Stone}},
        {CaveStyle::Marbled, -0.5f, {Block::Calcite}, {Block::Calcite}, {Block::Calcite}},
        {CaveStyle::Marbled,
         -1.0f,
         {Block::Marble, Block::Tuff},
         {Block::Marble, Block::Tuff},
         {Block::Marble, Block::Tuff}},
        {CaveStyle::Muddy,
         -0.5f,
         {Block::Podzol, Block::Mud},
         {Block::Tuff, Block::Stone},
         {Block::Tuff, Block::Stone}},
        {CaveStyle::Frozen,
         -0.5f,
         {Block::Snow, Block::PackedIce},
         {Block::PackedIce, Block::Stone},
         {Block::PackedIce, Block::Stone}},
    };
    for (const Case& c : cases) {
        const CaveColumn r = carved_record(flags, c.density, c.style);
        std::set<Block> floor, ceiling, wall;
        for (int32_t x = 0; x < 200; ++x) {
            floor.insert(cave_block_override(r, x, 4, 0, Block::Stone));
            ceiling.insert(cave_block_override(r, x, 8, 0, Block::Stone));
            wall.insert(cave_block_override(r, x, 2, 0, Block::Stone));
        }
        EXPECT_EQ(floor, c.floor) << static_cast<int>(c.style);
        EXPECT_EQ(ceiling, c.ceiling) << static_cast<int>(c.style);
        EXPECT_EQ(wall, c.wall) << static_cast<int>(c.style);
    }
}

// A frozen floor is snow only strictly under 0.6: at a block whose roll is 0.6 itself it is ice.
TEST(CaveOverride, FrozenFloorAtItsThreshold) {
    std::vector<uint8_t> flags(67, 0);
    flags[57 + 5] = 1;  // level 5 open: the block at 4 is a floor
    const CaveColumn r = carved_record(flags, -0.5f, CaveStyle::Frozen);
    const auto roll = [](int32_t x) { return unit_float(hash3(kCavesSeed, x, 4, 0, 0x5E11)); };
    ASSERT_EQ(roll(-36315709), 0.6f);
    ASSERT_EQ(roll(-2113793), std::nextafter(0.6f, 0.0f));
    EXPECT_EQ(cave_block_override(r, -36315709, 4, 0, Block::Stone), Block::PackedIce);
    EXPECT_EQ(cave_block_override(r, -2113793, 4, 0, Block::Stone), Block::Snow);
}

// ---- One carving path ----

TEST(CaveFrame, WrapAndSeamBand) {
    struct Case {
        bool repeats;
        int32_t x, z;
        CaveFrame want;
    } cases[] = {
        {true, 8192, 0, {-8192, 0, true}},          {true, -8192, 0, {-8192, 0, true}},
        {true, 16484, -3, {100, -3, false}},        {true, 7832, -7832, {7832, -7832, false}},
        {true, 7833, 0, {7833, 0, true}},           {true, 0, -7833, {0, -7833, true}},
        {false, 16484, 7833, {16484, 7833, false}},
    };
    for (const Case& c : cases) {
        const CaveFrame f = cave_frame(c.repeats, c.x, c.z);
        EXPECT_EQ(f.x, c.want.x);
        EXPECT_EQ(f.z, c.want.z);
        EXPECT_EQ(f.seam, c.want.seam) << c.x << ", " << c.z;
    }
}

int cave_air(const Chunk& c) {
    int n = 0;
    for (int32_t z = c.z0; z < c.z0 + kChunkSide; ++z)
        for (int32_t x = c.x0; x < c.x0 + kChunkSide; ++x)
            for (int32_t y = kMinY; y < *c.height_at(x, z) - 8; ++y)
                n += c.block_at({x, y, z}) == Block::Air;
    return n;
}

// Every level of every third column of the chunk, as World::block_at reads it unloaded.
void expect_single_blocks_agree(uint64_t seed, const Chunk& c, int& checked) {
    World world = World::create(seed, ForestGenerator::Grovemark, world_kind_of_seed(seed), 2, 1);
    for (int32_t z = c.z0 + 1; z < c.z0 + kChunkSide; z += 3)
        for (int32_t x = c.x0; x < c.x0 + kChunkSide; x += 3) {
            const int32_t h = *c.height_at(x, z);
            for (int32_t y = kMinY + 1; y < h; ++y) {
                const BlockPos p{x, y, z};
                ASSERT_EQ(block_name(c.block_at(p)), block_name(block_at(world, p)))
                    << "at " << x << ", " << y << ", " << z << " (surface " << h << ")";
                ++checked;
            }
        }
}

// A pre-generation worker empties its terrain caches when it falls idle: what the thread then
// generates is what it generated with them full.
TEST(CaveCarving, ChunksAreTheSameAfterTheThreadsTerrainCachesEmpty) {
    const auto blocks = [](const Chunk& c) {
        std::vector<Block> out;
        for (int32_t z = c.z0; z < c.z0 + kChunkSide; ++z)
            for (int32_t x = c.x0; x < c.x0 + kChunkSide; ++x)
                for (int32_t y = kMinY; y < *c.height_at(x, z) + 2; ++y)
                    out.push_back(c.block_at({x, y, z}));
        return out;
    };
    std::vector<std::vector<Block>> first;
    for (int32_t cx = 0; cx < 3; ++cx)
        first.push_back(blocks(generate_chunk(kCavesSeed, ForestGenerator::Grovemark, cx, 3)));
    EXPECT_GT(cave_cell_cache_size(), 0u);
    release_thread_terrain_caches();
    EXPECT_EQ(cave_cell_cache_size(), 0u);
    for (int32_t cx = 2; cx >= 0; --cx)
        EXPECT_EQ(blocks(generate_chunk(kCavesSeed, ForestGenerator::Grovemark, cx, 3)), first[size_t(cx)])
            << "chunk " << cx;
}

TEST(CaveCarving, SingleBlocksAgreeWithTheChunkFill) {
    // A chunk with caves near the origin, its twin one repeat further east, and a chunk astride
    // the seam band.
    std::optional<Chunk> caves;
    for (int32_t cx = 0; cx < 40 && !caves; ++cx) {
        Chunk c = generate_chunk(kCavesSeed, ForestGenerator::Grovemark, cx, 3);
        if (cave_air(c) > 300) caves.emplace(std::move(c));
    }
    ASSERT_TRUE(caves) << "no caves found";
    int checked = 0;
    expect_single_blocks_agree(kCavesSeed, *caves, checked);

    const int32_t cx = caves->key().cx + 16384 / 24;
    const Chunk twin = generate_chunk(kCavesSeed, ForestGenerator::Grovemark, cx, 3);
    expect_single_blocks_agree(kCavesSeed, twin, checked);
    EXPECT_GT(cave_air(twin), 0);

    const Chunk seam = generate_chunk(kCavesSeed, ForestGenerator::Grovemark, 7833 / 24, 3);
    expect_single_blocks_agree(kCavesSeed, seam, checked);
    for (int32_t z = seam.z0; z < seam.z0 + kChunkSide; ++z)
        for (int32_t x = 7833; x < seam.x0 + kChunkSide; ++x) {
            const Column col = sample_column_cached(kCavesSeed, x, z);
            for (int32_t y = kMinY; y < col.height; ++y)
                ASSERT_EQ(world_block_at(kCavesSeed, col, x, y, z),
                          terrain_block_at(col, kCavesSeed, x, y, z));
        }
    EXPECT_GT(checked, 3000);
}

// ---- Cave mouths ----

std::vector<SharedCaveMouth> mouths_near_origin(uint64_t seed, bool pits) {
    std::vector<SharedCaveMouth> out;
    for (int32_t cz = -30; cz < 30 && out.size() < 3; ++cz)
        for (int32_t cx = -30; cx < 30 && out.size() < 3; ++cx)
            if (SharedCaveMouth m = cave_mouth_of_cell(seed, cx, cz); m && m->pit.has_value() == pits)
                out.push_back(std::move(m));
    return out;
}

bool is_mouth_floor(Block b) {
    return b == Block::Gravel || b == Block::Stone || b == Block::MossyStone || b == Block::Andesite;
}

TEST(CaveMouths, PitsLowerTheSurface) {
    const auto pits = mouths_near_origin(kCavesSeed, true);
    ASSERT_FALSE(pits.empty()) << "no pit found";
    for (const SharedCaveMouth& m : pits) {
        const MouthPit& pit = *m->pit;
        EXPECT_GE(pit.radius, pit.flat_radius);
        const auto x = static_cast<int32_t>(std::floor(pit.centre[0]));
        const auto z = static_cast<int32_t>(std::floor(pit.centre[1]));
        const Column before = mouth_ground_column(kCavesSeed, x, z);
        const Column after = generate_column(kCavesSeed, x, z);
        EXPECT_GE(before.height - after.height, 8);
        EXPECT_LE(after.height, static_cast<int32_t>(pit.floor) + 1);
        EXPECT_EQ(after.soil_depth, 0);
        EXPECT_TRUE(is_mouth_floor(after.surface)) << block_name(after.surface);
        // Halfway up the funnel wall, on the side away from the tunnel, the ground follows the
        // wall's slope.
        float dx = 1.0f, dz = 0.0f;
        if (!m->tunnels.empty()) {
            const MouthTunnel& t = m->tunnels.front();
            const float len = std::hypot(t.end[0] - t.start[0], t.end[2] - t.start[2]);
            dx = -(t.end[0] - t.start[0]) / len;
            dz = -(t.end[2] - t.start[2]) / len;
        }
        const float reach = 0.5f * (pit.flat_radius + pit.radius);
        const auto wx = static_cast<int32_t>(std::floor(pit.centre[0] + reach * dx));
        const auto wz = static_cast<int32_t>(std::floor(pit.centre[1] + reach * dz));
        const float dist = std::hypot(wx + 0.5f - pit.centre[0], wz + 0.5f - pit.centre[1]);
        const float wall = pit.floor + std::max(dist - pit.flat_radius, 0.0f) * pit.slope;
        const int32_t wall_height = generate_column(kCavesSeed, wx, wz).height;
        EXPECT_LE(wall_height, mouth_ground_column(kCavesSeed, wx, wz).height);
        EXPECT_NEAR(wall_height, wall, 1.5f) << "wall at distance " << dist;
        // Outside the funnel the ground is as it was.
        const auto ox = static_cast<int32_t>(std::floor(pit.centre[0] + pit.radius + 1.0f));
        bool in_other = false;
        for (const SharedCaveMouth& other :
             *cave_mouths_touching(kCavesSeed, base::floor_div(ox, 80), base::floor_div(z, 80)))
            in_other =
                in_other || (other != m && ox + 0.5f >= other->bounds[0] && ox + 0.5f <= other->bounds[2]);
        if (!in_other) {
            EXPECT_EQ(generate_column(kCavesSeed, ox, z), mouth_ground_column(kCavesSeed, ox, z));
        }
    }
}

TEST(CaveMouths, TunnelsOpenSpansUnderTheGround) {
    const auto hills = mouths_near_origin(kCavesSeed, false);
    ASSERT_FALSE(hills.empty()) << "no hillside mouth found";
    int spans = 0, opened = 0;
    for (const SharedCaveMouth& m : hills) {
        ASSERT_FALSE(m->tunnels.empty());
        const MouthTunnel& t = m->tunnels.front();
        for (int k = 0; k <= 20; ++k) {
            const float u = static_cast<float>(k) / 20.0f;
            const auto x = static_cast<int32_t>(std::floor(t.start[0] + u * (t.end[0] - t.start[0])));
            const auto z = static_cast<int32_t>(std::floor(t.start[2] + u * (t.end[2] - t.start[2])));
            const float yc = t.start[1] + u * (t.end[1] - t.start[1]);
            const Column before = mouth_ground_column(kCavesSeed, x, z);
            const Column after = generate_column(kCavesSeed, x, z);
            if (after.gap.present && !before.gap.present) {
                ++spans;
                EXPECT_LE(after.gap.gap_bottom, yc);
                EXPECT_GE(after.gap.gap_top, yc);
                EXPECT_GE(after.gap.gap_bottom, 5);
                EXPECT_LT(after.gap.gap_top, after.height - 3);
            }
            if (after.height < before.height) {
                ++opened;
                EXPECT_EQ(after.soil_depth, 0);
                EXPECT_TRUE(is_mouth_floor(after.surface));
            }
        }
    }
    EXPECT_GT(spans, 0);
    EXPECT_GT(opened, 0) << "the mouth itself opens the hillside";
}

TEST(CaveMouths, OnlyBiomesLandChangesAndCachesChangeNothing) {
    const auto pits = mouths_near_origin(kCavesSeed, true);
    ASSERT_FALSE(pits.empty());
    const auto x = static_cast<int32_t>(std::floor(pits[0]->pit->centre[0]));
    const auto z = static_cast<int32_t>(std::floor(pits[0]->pit->centre[1]));
    const Column land = mouth_ground_column(kCavesSeed, x, z);
    for (const BiomeKind k : {BiomeKind::Classic, BiomeKind::Ocean, BiomeKind::Beach, BiomeKind::River}) {
        Column c = land;
        c.biome.kind = k;
        apply_cave_mouths(kCavesSeed, x, z, c);
        EXPECT_EQ(c.height, land.height);
    }
    Column low = land;
    low.height = 5;
    apply_cave_mouths(kCavesSeed, x, z, low);
    EXPECT_EQ(low.height, 5);
    Column islands = land;
    const uint64_t islands_seed = kCavesSeed + 77;
    register_world_kind(islands_seed, WorldKind::Islands);
    apply_cave_mouths(islands_seed, x, z, islands);
    EXPECT_EQ(islands, land);
    GeneratorOptions no_caves;
    no_caves.caves = false;
    const uint64_t dry_seed = kCavesSeed + 78;
    register_world_settings(dry_seed, no_caves);
    EXPECT_EQ(generate_column(dry_seed, x, z), mouth_ground_column(dry_seed, x, z));

    std::vector<Column> first;
    for (int32_t dz = -20; dz <= 20; dz += 4)
        for (int32_t dx = -20; dx <= 20; dx += 4)
            first.push_back(generate_column(kCavesSeed, x + dx, z + dz));
    clear_cave_mouth_caches();
    std::size_t i = 0;
    for (int32_t dz = -20; dz <= 20; dz += 4)
        for (int32_t dx = -20; dx <= 20; dx += 4)
            EXPECT_EQ(generate_column(kCavesSeed, x + dx, z + dz), first[i++]);
    // The same layout on another thread.
    std::vector<Column> other;
    std::thread([&] {
        for (int32_t dz = -20; dz <= 20; dz += 4)
            for (int32_t dx = -20; dx <= 20; dx += 4)
                other.push_back(generate_column(kCavesSeed, x + dx, z + dz));
    }).join();
    EXPECT_EQ(other, first);
}

TEST(CaveMouths, SingleBlocksAgreeWithTheChunkFillAtAPit) {
    const auto pits = mouths_near_origin(kCavesSeed, true);
    ASSERT_FALSE(pits.empty());
    const ChunkKey key = chunk_key_of(static_cast<int32_t>(std::floor(pits[0]->pit->centre[0])),
                                      static_cast<int32_t>(std::floor(pits[0]->pit->centre[1])));
    const Chunk c = generate_chunk(kCavesSeed, ForestGenerator::Grovemark, key.cx, key.cz);
    int checked = 0;
    expect_single_blocks_agree(kCavesSeed, c, checked);
    EXPECT_GT(checked, 1000);
}

// ---- Hell regions ----

TEST(HellRegions, SharesAndBlendedHeights) {
    int counts[5] = {};
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>((i * 7919) % 400000) - 200000.0f;
        const float z = static_cast<float>((i * 104729) % 400000) - 200000.0f;
        const auto [region, height] = hell_relief_height(kCavesSeed, x, z);
        ++counts[static_cast<int>(region)];
        EXPECT_GE(height, -14.0f);
        EXPECT_LE(height, 6.0f);
    }
    const int shares[5] = {24, 21, 21, 17, 17};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(100.0 * counts[k] / n, shares[k], 5.0)
            << hell_region_display_name(static_cast<HellRegion>(k));
    EXPECT_EQ(hell_region_display_name(HellRegion::CrimsonAshForest), "Crimson Ash Forest");
}

}  // namespace
}  // namespace mf::world
