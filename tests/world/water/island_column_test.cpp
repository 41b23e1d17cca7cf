// The island column's terms, each where its numbers decide what the column holds: the swamp
// target, the oasis pool, the snow line and the beach surface. The columns are taken as the
// river planner samples them, before the rivers carve (which no term here depends on).
#include "world/water/island_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_height.h"
#include "world/water/island_landmarks.h"

namespace mf::world {
namespace {

bool one_kind(const IslandBlend& b, BiomeKind kind) {
    return b.entries[0].weight > 0.999f && b.entries[0].biome.kind == kind;
}

bool any_entry(const IslandBlend& b, std::initializer_list<BiomeKind> kinds) {
    for (const IslandBlendEntry& e : b.entries)
        if (e.weight > 0.0f && std::find(kinds.begin(), kinds.end(), e.biome.kind) != kinds.end())
            return true;
    return false;
}

// Deep in a swamp lowland (a pure swamp blend well inland, ground well below 12 before the pull)
// the swamp pulls the ground all the way to its target, 3.3 + 2.4 (n − 0.55) + 1.2 (n′ − 0.5).
TEST(IslandColumnTerms, SwampLowlandLiesAtTheSwampTarget) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    int checked = 0;
    for (int32_t z = -4300; z <= -4284; z += 2) {
        for (int32_t x = -1516; x <= -1476; x += 2) {
            const IslandHit hit = island_at(seed, float(x), float(z));
            ASSERT_TRUE(hit.found);
            ASSERT_GE(hit.land, 0.2f) << x << " " << z;
            ASSERT_TRUE(one_kind(island_blend(seed, hit), BiomeKind::Swamp)) << x << " " << z;
            const float n1 = value_noise(seed ^ 0x51a3, x / 14.0f, z / 14.0f);
            const float n2 = value_noise(seed ^ 0x51a4, x / 41.0f, z / 41.0f);
            const float target = 3.3f + 2.4f * (n1 - 0.55f) + 1.2f * (n2 - 0.5f);
            const Column c = island_column(seed, x, z);
            EXPECT_EQ(c.height, round_to_i32(target)) << x << " " << z;
            EXPECT_EQ(c.biome.kind, BiomeKind::Swamp) << x << " " << z;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 9 * 21);
}

// An oasis cell of 480 blocks (its hash k, T(k) ≤ 0.45) on desert or savanna land well inland
// holds a pool at level 1.2 around its centre 480 · (cell + 0.2 + 0.6 · (U(k, 27), U(k, 11))),
// of radius 0.55 Q with Q = 16 + 18 · R(k, 41); beyond 2.4 Q the oasis has no weight.
TEST(IslandColumnTerms, OasisPoolLiesAtTheCentreOfItsCell) {
    struct Case {
        uint64_t seed;
        int32_t ix, iz;
    };
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    for (const Case& c : {Case{1, -9, 6}, Case{7002, 5, -9}, Case{0x1A7E7000, -1, -6}, Case{99, 1, -12}}) {
        const uint64_t k = mix(widen(c.ix) * K1 ^ widen(c.iz) * K2 ^ c.seed ^ 0xa515000ull);
        ASSERT_LE(unit(k, 40), 0.45f);
        const float cx = 480.0f * (static_cast<float>(c.ix) + 0.2f + 0.6f * unit(k, 27));
        const float cz = 480.0f * (static_cast<float>(c.iz) + 0.2f + 0.6f * unit(k, 11));
        const float q = 16.0f + 18.0f * unit(std::rotl(k, 41), 40);
        // The pool at the centre (the edge noise moves the distance by 3 at most).
        const int32_t x = static_cast<int32_t>(std::lround(cx)), z = static_cast<int32_t>(std::lround(cz));
        const IslandHit hit = island_at(c.seed, cx, cz);
        ASSERT_GT(hit.land, 0.6f);
        ASSERT_TRUE(any_entry(island_blend(c.seed, hit),
                              {BiomeKind::Desert, BiomeKind::Savanna, BiomeKind::DuneSea}));
        const Column col = island_column(c.seed, x, z);
        EXPECT_EQ(col.biome.kind, BiomeKind::Oasis) << c.seed << ": " << x << " " << z;
        EXPECT_EQ(col.height, 1) << c.seed << ": " << x << " " << z;
        // Well outside the basin the land is no oasis.
        for (int i = 0; i < 8; ++i) {
            const float a = 0.785398f * static_cast<float>(i);
            const int32_t ox = static_cast<int32_t>(std::lround(cx + (2.4f * q + 4.0f) * std::cos(a)));
            const int32_t oz = static_cast<int32_t>(std::lround(cz + (2.4f * q + 4.0f) * std::sin(a)));
            EXPECT_NE(island_column(c.seed, ox, oz).biome.kind, BiomeKind::Oasis)
                << c.seed << ": " << ox << " " << oz;
        }
    }
}

// The snow line: clamp(61 − 34 (T′ − 0.5), 40, 78) − 10 · R8 · w_land + 240 · S(min(er / 0.6, 1)),
// from the column's temperature T′, relief ruggedness R8, land weight w_land and extreme weight er.
int32_t snow_line(uint64_t seed, int32_t x, int32_t z, const IslandHit& hit) {
    const float xf = static_cast<float>(x), zf = static_cast<float>(z);
    const uint64_t jv = mix(seed ^ 0x5bac0001ull);
    const float jx = static_cast<float>(static_cast<int32_t>(jv % 41) - 20);
    const float jz = static_cast<float>(static_cast<int32_t>((jv >> 16) % 41) - 20);
    const float er = extreme_relief_weight(seed, xf, zf, hit.land, jx, jz);
    const float r8 = relief_height_at(seed, xf, zf, er).slope;
    const float nw = value_noise(seed ^ 0x7a31, hit.wx / 1.6f / 300.0f, hit.wz / 1.6f / 300.0f);
    const float w_land = 0.9f * smooth01(hit.land / (0.35f + 0.6f * nw));
    const float t = climate_at(seed, island_blend(seed, hit), xf, zf).temperature;
    return static_cast<int32_t>(std::clamp(61.0f - 34.0f * (t - 0.5f), 40.0f, 78.0f) - 10.0f * r8 * w_land +
                                240.0f * smooth01(std::min(er / 0.6f, 1.0f)));
}

// High land that is not arid is Peaks exactly from the snow line up.
TEST(IslandColumnTerms, PeaksBeginAtTheSnowLine) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    int near_line = 0, peaks = 0;
    for (int32_t z = -3000; z <= 1000; z += 29) {
        for (int32_t x = -2000; x <= 3000; x += 29) {
            const IslandHit hit = island_at(seed, float(x), float(z));
            if (!hit.found || hit.land < 0.5f) continue;
            if (any_entry(island_blend(seed, hit),
                          {BiomeKind::Badlands, BiomeKind::Desert, BiomeKind::SaltFlats, BiomeKind::DuneSea,
                           BiomeKind::Ext}))
                continue;
            const Column c = island_column(seed, x, z);
            if (c.height < 20) continue;
            const int32_t sl = snow_line(seed, x, z, hit);
            if (std::abs(c.height - sl) > 14) continue;
            ++near_line;
            peaks += c.biome.kind == BiomeKind::Peaks;
            EXPECT_EQ(c.biome.kind == BiomeKind::Peaks, c.height >= sl)
                << x << " " << z << ": height " << c.height << ", snow line " << sl;
        }
    }
    EXPECT_GT(near_line, 400);
    EXPECT_GT(peaks, 100);
}

// A warm beach takes its surface from the patch noise N: Salt above 0.81, Gravel above 0.71,
// Sand below.
TEST(IslandColumnTerms, WarmBeachSurfaceFollowsThePatchNoise) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    int salt = 0, gravel = 0, sand = 0;
    for (int32_t z = -4500; z <= 4500; z += 29) {
        for (int32_t x = -4500; x <= 4500; x += 29) {
            const IslandHit hit = island_at(seed, float(x), float(z));
            if (!hit.found || hit.land < 0.0f || hit.land > 0.17f) continue;
            const Column c = island_column(seed, x, z);
            if (c.biome.kind != BiomeKind::Beach) continue;
            const IslandBlend blend = island_blend(seed, hit);
            if (climate_at(seed, blend, float(x), float(z)).temperature < 0.25f) continue;
            if (any_entry(blend, {BiomeKind::Badlands, BiomeKind::Ext})) continue;
            const float n = value_noise(seed ^ 0x3a56, 0.063f * x, 0.063f * z);
            const Block want = n > 0.81f ? Block::Salt : n > 0.71f ? Block::Gravel : Block::Sand;
            EXPECT_EQ(c.surface, want) << x << " " << z << ": N " << n;
            salt += want == Block::Salt;
            gravel += want == Block::Gravel;
            sand += want == Block::Sand;
        }
    }
    EXPECT_GT(salt, 10);
    EXPECT_GT(gravel, 10);
    EXPECT_GT(sand, 50);
}

// A gap set by hand into the island column at (x, z), under a roof of height `height`.
Column gapped_column(uint64_t seed, int32_t x, int32_t z, int32_t height, int32_t bottom, int32_t top) {
    Column c = island_column(seed, x, z);
    c.height = height;
    c.gap = {true, static_cast<int16_t>(bottom), static_cast<int16_t>(top)};
    return c;
}

bool submerged(const Column& c) {
    return c.has_water && c.height < c.water_level;
}

// A gap under dry land is held by the first column along an axis that has no gap of its own and
// rises above the gap's top; without one its roof goes and the column drops to the gap's bottom.
// Water standing in a direct neighbour above the gap's bottom fills the gap instead.
TEST(IslandColumnTerms, GapsSettleByTheirNeighbours) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    constexpr int32_t kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int held = 0, flooded = 0, stepped = 0;
    // The columns of a stretch of high land with overhangs, and of a shore by the open sea.
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int32_t z = -5325; z <= -5295; z += 3)
        for (int32_t x = 501; x <= 621; x += 3)
            places.push_back({x, z});
    for (int32_t x = -3100; x <= -3080; ++x)
        places.push_back({x, 0});
    for (const auto& [x, z] : places) {
        {
            SCOPED_TRACE(::testing::Message() << "column " << x << ", " << z);
            // The direct neighbours, and the ones two steps out where a direct one has a gap.
            Column next[4][2];
            for (int d = 0; d < 4; ++d) {
                next[d][0] = island_column(seed, x + kDirs[d][0], z + kDirs[d][1]);
                if (next[d][0].gap.present)
                    next[d][1] = island_column(seed, x + 2 * kDirs[d][0], z + 2 * kDirs[d][1]);
            }
            bool wet = false, plain = true;
            int32_t top = std::numeric_limits<int32_t>::min();
            for (int d = 0; d < 4; ++d) {
                wet = wet || submerged(next[d][0]);
                plain = plain && !next[d][0].gap.present;
                top = std::max(top, next[d][0].height);
            }
            if (plain && !wet) {
                // The direct neighbours alone decide: the highest of them holds a gap up to one
                // level under its height.
                ++held;
                const Column kept = gapped_column(seed, x, z, top + 6, top - 8, top - 1);
                EXPECT_EQ(settle_column_gap(seed, x, z, kept), kept);
                Column unroofed = gapped_column(seed, x, z, top + 6, top - 8, top);
                const Column got = settle_column_gap(seed, x, z, unroofed);
                unroofed.height = top - 8;
                unroofed.gap = {};
                EXPECT_EQ(got, unroofed);
            }
            int32_t w = std::numeric_limits<int32_t>::min();
            for (int d = 0; d < 4; ++d)
                if (submerged(next[d][0])) w = std::max<int32_t>(w, next[d][0].water_level);
            if (wet && plain) {
                // Water at level w fills a gap from w - 1 down and leaves one from w up to its
                // support, the highest dry neighbour.
                ++flooded;
                const int32_t roof = std::max(top, w + 4);
                const Column low = gapped_column(seed, x, z, roof + 6, w - 1, w + 1);
                Column filled = low;
                filled.gap = {};
                EXPECT_EQ(settle_column_gap(seed, x, z, low), filled);
                const Column level = gapped_column(seed, x, z, roof + 6, w, w + 1);
                Column unroofed = level;
                unroofed.height = w;
                unroofed.gap = {};
                EXPECT_EQ(settle_column_gap(seed, x, z, level), top > w + 1 ? level : unroofed);
            }
            // Stepping over a gapped neighbour towards a support two columns out: only while the
            // column stands above that neighbour's gap top and the neighbour above this gap's top.
            for (int d = 0; d < 4; ++d) {
                const Column& g = next[d][0];
                const Column& far = next[d][1];
                if (!g.gap.present || far.gap.present || wet) continue;
                // This gap's top at that gap's top, the other directions no higher.
                const int32_t gt = g.gap.gap_top;
                bool others_low = true;
                for (int e = 0; e < 4; ++e)
                    if (e != d) others_low = others_low && !next[e][0].gap.present && next[e][0].height <= gt;
                if (!others_low || !(far.height > gt)) continue;
                ++stepped;
                const int32_t bottom = gt - 4;
                const Column over = gapped_column(seed, x, z, g.gap.gap_top + 1, bottom, gt);
                EXPECT_EQ(settle_column_gap(seed, x, z, over), over);
                Column at = gapped_column(seed, x, z, g.gap.gap_top, bottom, gt);
                const Column got = settle_column_gap(seed, x, z, at);
                at.height = bottom;
                at.gap = {};
                EXPECT_EQ(got, at);
                break;
            }
        }
    }
    EXPECT_GT(held, 10);
    EXPECT_GT(flooded, 0);
    EXPECT_GT(stepped, 0);
}

// A sea-floor rock arch over a column of floor level H ≤ −2, as the first of the nine 48-block
// cells around it (dz outer, dx inner) that raises the column gives it; none when no cell does.
struct SeaArch {
    int32_t height;
    bool gap;
    int32_t gap_top;
};
std::optional<SeaArch> sea_arch_over(uint64_t seed, int32_t x, int32_t z, int32_t h) {
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    const float g = (value_noise(seed ^ 0x5EABED02, px / 3.0f, pz / 3.0f) - 0.5f) * 0.6f;
    const int32_t cx = static_cast<int32_t>(std::floor(px / 48.0f)),
                  cz = static_cast<int32_t>(std::floor(pz / 48.0f));
    const uint64_t salt = seed ^ 0x5EABED01ull;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const uint64_t v = widen(cz + dz) * K2 ^ salt ^ widen(cx + dx) * K1;
            uint64_t t = v ^ (v >> 30);
            t *= 0xBF58476D1CE4E5B9ull;
            t ^= t >> 27;
            uint64_t q = t * 0x94D049BB133111EBull;
            q ^= q >> 31;
            if (q % 3 != 0) continue;
            const float ax =
                (static_cast<float>(cx + dx) + 0.25f + 0.5f * unit(t * 0x6824DD899888F580ull, 40)) * 48.0f;
            const float az = (static_cast<float>(cz + dz) + 0.25f + 0.5f * unit(q, 21)) * 48.0f;
            const float heading = unit(q, 11) * 3.14159265f;
            const float half_length = 5.5f + 4.5f * unit(q, 3);
            const float wall = 2.0f + 1.2f * unit(std::rotl(q, 51), 40);
            const float rise = 6.0f + 5.0f * unit(std::rotl(q, 59), 40);
            const float w = unit(std::rotl(q, 43), 40);
            const float half_thickness = q % 9 == 0 ? 4.0f + 3.0f * w : 1.1f + 1.2f * w;
            const float ex = px - ax, ez = pz - az;
            const float along = ex * std::cos(heading) + ez * std::sin(heading);
            const float across = std::fabs(ez * std::cos(heading) - ex * std::sin(heading));
            const float top = std::min(rise, 1.0f - static_cast<float>(h));
            if (std::fabs(along) > g + half_length || across > half_thickness + g || top < 4.0f) continue;
            int32_t opening = 0;
            if (half_length - wall > std::fabs(along)) {
                const float r = along / (half_length - wall);
                opening = round_to_i32((top - wall) * std::sqrt(1.0f - r * r));
            }
            const float r = std::clamp(along / std::max(g + half_length, 0.5f), -1.0f, 1.0f);
            const int32_t fresh = round_to_i32(top * std::sqrt(1.0f - r * r) + static_cast<float>(h));
            if (fresh <= h) continue;
            return SeaArch{fresh, opening >= 2 && fresh > h + opening, h + opening};
        }
    }
    return std::nullopt;
}

// Rock arches on the sea floor of a stretch of open sea: each rises over the settled floor as its
// cell's arch gives it, of rock without soil, and spans an opening where it is thick enough.
TEST(IslandColumnTerms, SeaFloorArchesRiseAsTheirCellsGiveThem) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    int arches = 0, openings = 0;
    for (int32_t z = -2400; z < -2200; z += 2) {
        for (int32_t x = -5600; x < -5400; x += 2) {
            const Column before = settled_island_column(seed, x, z);
            if (before.biome.kind != BiomeKind::Ocean || before.height > -2) continue;
            const std::optional<SeaArch> arch = sea_arch_over(seed, x, z, before.height);
            if (!arch) continue;
            const Column c = finish_island_column(seed, x, z);
            ++arches;
            EXPECT_EQ(c.height, arch->height) << x << " " << z;
            EXPECT_EQ(c.soil_depth, 0) << x << " " << z;
            EXPECT_TRUE(c.surface == Block::Stone || c.surface == Block::MossyStone) << x << " " << z;
            EXPECT_EQ(c.gap.present, arch->gap) << x << " " << z;
            if (arch->gap && c.gap.present) {
                ++openings;
                EXPECT_EQ(c.gap.gap_bottom, before.height) << x << " " << z;
                EXPECT_EQ(c.gap.gap_top, arch->gap_top) << x << " " << z;
            }
        }
    }
    EXPECT_GT(arches, 200);
    EXPECT_GT(openings, 100);
}

// The pit of "the-abyss": a column of the pit without a floating island over it lies at −60 on
// Blackstone, dry; one under a floating island (within 1.15 of its radius and inside its noisy
// edge) carries the island over a gap down to −60.
TEST(IslandColumnTerms, TheAbyssPitIsEmptyBetweenItsFloatingIslands) {
    const ScopedThreadMode before_rivers(ThreadMode::RiverSampling);
    const uint64_t seed = 12345;
    const ExtremeFeature* f = landmark_at(seed, 4130.0f, 1198.0f);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->kind, ExtremeKind::TheAbyss);
    const uint64_t fs = f->hash ^ seed;
    const float pit_radius = 0.36f * f->radius;
    int empty = 0, under_islands = 0;
    for (int32_t z = static_cast<int32_t>(f->centre_z - pit_radius) - 6; z <= f->centre_z + pit_radius + 6;
         z += 3) {
        for (int32_t x = static_cast<int32_t>(f->centre_x - pit_radius) - 6;
             x <= f->centre_x + pit_radius + 6; x += 3) {
            const float px = static_cast<float>(x), pz = static_cast<float>(z);
            const float d = std::hypot(px - f->centre_x, pz - f->centre_z);
            const float edge =
                pit_radius * (1.0f + 0.22f * (value_noise(fs ^ 0xAB01, px / 38.0f, pz / 38.0f) - 0.5f)) +
                5.0f * (value_noise(fs ^ 0xAB02, px / 9.0f, pz / 9.0f) - 0.5f);
            if (!(d < 1.12f * pit_radius + 4.0f && d < edge)) continue;
            bool island = false;
            for (const FloatingIsland& p : f->floating_islands) {
                const float e = std::hypot(px - p.x, pz - p.z);
                const float w =
                    p.radius *
                    (1.0f + 0.26f * (value_noise(p.hash ^ fs ^ 0x11, px / 11.0f, pz / 11.0f) - 0.5f));
                if (e <= 1.15f * p.radius && e < w) {
                    island = true;
                    break;
                }
            }
            const Column c = finish_island_column(seed, x, z);
            EXPECT_EQ(c.water_level, -60) << x << " " << z;
            EXPECT_FALSE(c.has_water) << x << " " << z;
            EXPECT_EQ(c.terrain_class, 5) << x << " " << z;
            if (island) {
                ++under_islands;
                EXPECT_TRUE(c.gap.present) << x << " " << z;
                EXPECT_EQ(c.gap.gap_bottom, -60) << x << " " << z;
                EXPECT_GT(c.height, c.gap.gap_top) << x << " " << z;
            } else {
                ++empty;
                EXPECT_EQ(c.height, -60) << x << " " << z;
                EXPECT_FALSE(c.gap.present) << x << " " << z;
                EXPECT_EQ(c.surface, Block::Blackstone) << x << " " << z;
            }
        }
    }
    EXPECT_GT(empty, 300);
    EXPECT_GT(under_islands, 200);
}

}  // namespace
}  // namespace mf::world
