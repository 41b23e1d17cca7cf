// The neighbourhood features of Hell columns: where a cell's arrival platform goes, the level of
// a lava lake, which small pools hold lava, and when a land mass lays its span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"
#include "world/hell/hell_land.h"

namespace mf::world {
namespace {

constexpr uint64_t kColumnsWorld = 0x4E11'5EED;

float columns_distance(float ax, float az, float bx, float bz) {
    return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

// Whether a column stands within 5 of its 44 m cell's lavafall spot, where lakes and pools
// give way to the fall.
bool near_lavafall(uint64_t seed, int32_t x, int32_t z) {
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const auto fall =
        hell_lavafall(seed, base::floor_to<int32_t>(fx / 44.0f), base::floor_to<int32_t>(fz / 44.0f));
    return fall && columns_distance(fx, fz, fall->x, fall->z) < 5.0f + 0.01f;
}

// A 150 m lake cell as drawn from its hash: centre and radius, whatever its verdict.
struct LakeDraw {
    bool drawn = false;
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

LakeDraw lake_draw(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = hash2(seed, i, j, 0x9B57CDDBF7F09067ull);
    if (unit_float(h) >= 0.6f) return {};
    return {true, (static_cast<float>(i) + 0.25f + 0.5f * unit(h, 31)) * 150.0f,
            (static_cast<float>(j) + 0.25f + 0.5f * unit(h, 3)) * 150.0f,
            16.0f + 24.0f * rotated_unit_float(h, 51)};
}

// Whether a lake's wobbled rim (±2.5 around its radius) may reach the column.
bool maybe_in_lake(uint64_t seed, int32_t x, int32_t z) {
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const LakeDraw d =
        lake_draw(seed, base::floor_to<int32_t>(fx / 150.0f), base::floor_to<int32_t>(fz / 150.0f));
    return d.drawn && columns_distance(fx, fz, d.x, d.z) < d.radius + 2.6f;
}

// ---- Arrival platforms ----

TEST(HellCellSearch, TheFirstAcceptableCandidateInTheListedOrderWins) {
    constexpr int32_t kCandidates[9][2] = {{0, 0},   {24, 0},    {0, 24},   {-24, 0}, {0, -24},
                                           {24, 24}, {-24, -24}, {24, -24}, {-24, 24}};
    const uint64_t seed = kColumnsWorld;
    // A candidate needs open, non-solid ground between -9 and 224 with 16 levels of room, and
    // no solid column 8 away along either axis.
    const auto acceptable = [&](int32_t px, int32_t pz) {
        const HellColumnBase b = hell_column_base(seed, px, pz);
        if (b.solid || b.floor < -9 || b.floor > 224 || b.ceiling - b.floor < 16) return false;
        return !hell_column_base(seed, px + 8, pz).solid && !hell_column_base(seed, px - 8, pz).solid &&
               !hell_column_base(seed, px, pz + 8).solid && !hell_column_base(seed, px, pz - 8).solid;
    };
    int found = 0, none = 0, later = 0;
    for (int32_t cz = -12; cz <= 12; ++cz) {
        for (int32_t cx = -12; cx <= 12; ++cx) {
            const uint64_t h = hash2(seed, cx, cz, 0x74E1FDEB79DF825Full);
            const int32_t x0 = 352 * cx + static_cast<int32_t>(256.0f * unit_float(h)) + 48;
            const int32_t z0 = 352 * cz + static_cast<int32_t>(256.0f * unit(h, 21)) + 48;
            int first = -1;
            for (int k = 0; k < 9 && first < 0; ++k)
                if (acceptable(x0 + kCandidates[k][0], z0 + kCandidates[k][1])) first = k;
            const HellCell cell = hell_cell(seed, cx, cz);
            if (first < 0) {
                ++none;
                EXPECT_EQ(cell.found, 0) << cx << " " << cz;
                continue;
            }
            ++found;
            later += first >= 5 ? 1 : 0;
            ASSERT_EQ(cell.found, 1) << cx << " " << cz;
            EXPECT_EQ(cell.x, x0 + kCandidates[first][0]) << cx << " " << cz << " candidate " << first;
            EXPECT_EQ(cell.z, z0 + kCandidates[first][1]) << cx << " " << cz << " candidate " << first;
            EXPECT_EQ(cell.floor, hell_column_base(seed, cell.x, cell.z).floor);
        }
    }
    // The sample holds cells without a platform and cells that fall back to a diagonal.
    EXPECT_GT(found, 300);
    EXPECT_GT(none, 0);
    EXPECT_GT(later, 3);
}

// ---- Lava lakes ----

TEST(HellLakes, LevelIsOneBelowTheLowestOfNineFloorsAndHighGroundStaysDry) {
    const uint64_t seed = kColumnsWorld;
    int valid = 0, flooded = 0, kept_high = 0, shores = 0;
    for (int32_t j = -6; j <= 6; ++j) {
        for (int32_t i = -6; i <= 6; ++i) {
            const LakeDraw lake = lake_draw(seed, i, j);
            if (!lake.drawn) continue;
            // The centre and eight rim points at 0.92 of the radius, every 45 degrees.
            const int32_t ic = static_cast<int32_t>(lake.x);
            const int32_t jc = static_cast<int32_t>(lake.z);
            HellColumnBase b = hell_column_base(seed, ic, jc);
            bool solid = b.solid;
            int32_t lowest = b.floor;
            for (int k = 1; k <= 8; ++k) {
                const float theta = static_cast<float>(k) * base::kQuarterPi;
                b = hell_column_base(seed,
                                     static_cast<int32_t>(lake.x + 0.92f * lake.radius * std::cos(theta)),
                                     static_cast<int32_t>(lake.z + 0.92f * lake.radius * std::sin(theta)));
                solid = solid || b.solid;
                lowest = std::min(lowest, b.floor);
            }
            const HellCell cell = hell_cell(seed, base::floor_div(ic, 352), base::floor_div(jc, 352));
            const bool crowded =
                cell.found == 1 && columns_distance(static_cast<float>(cell.x), static_cast<float>(cell.z),
                                                    lake.x, lake.z) < lake.radius + 14.0f;
            if (solid || lowest < -8 || lowest > 209 || crowded) continue;
            ++valid;
            const int32_t level = lowest - 1;
            const auto r = static_cast<int32_t>(lake.radius);
            for (int32_t z = jc - r; z <= jc + r; ++z) {
                for (int32_t x = ic - r; x <= ic + r; ++x) {
                    const float d =
                        columns_distance(static_cast<float>(x), static_cast<float>(z), lake.x, lake.z);
                    // Keep clear of the rim wobble (±2.5) on both sides of the 0.84 shore line.
                    const bool inner = d < 0.84f * lake.radius - 2.6f;
                    const bool shore = d > 0.84f * lake.radius + 2.6f && d < lake.radius - 2.6f;
                    if (!inner && !shore) continue;
                    const HellColumnBase base = hell_column_base(seed, x, z);
                    const HellColumn c = hell_column(seed, x, z);
                    if (base.solid || c.platform || base.floor < -10 || near_lavafall(seed, x, z)) continue;
                    if (shore) {
                        ++shores;
                        EXPECT_EQ(c.floor, std::max(base.floor, level + 1)) << x << " " << z;
                        EXPECT_EQ(c.lava_level, -12) << x << " " << z;
                    } else if (base.floor <= level + 3) {
                        ++flooded;
                        EXPECT_EQ(c.lava_level, level) << x << " " << z;
                        // Lava stands 1 to 5 levels deep, and never raises the ground.
                        EXPECT_GE(c.floor, std::min(level - 5, base.floor)) << x << " " << z;
                        EXPECT_LE(c.floor, std::min(level - 1, base.floor)) << x << " " << z;
                    } else {
                        ++kept_high;
                        EXPECT_EQ(c.floor, base.floor) << x << " " << z;
                        EXPECT_EQ(c.lava_level, -12) << x << " " << z;
                    }
                }
            }
        }
    }
    EXPECT_GT(valid, 5);
    EXPECT_GT(flooded, 1000);
    EXPECT_GT(kept_high, 0);
    EXPECT_GT(shores, 100);
}

// A lake the cell's arrival platform crowds (its centre within r + 14 of the platform) is no lake:
// where no pool can reach, its columns keep their ground and hold no lava, though some stand low
// enough that the lake would have flooded them or raised its shore over them.
TEST(HellLakes, ALakeThePlatformCrowdsLeavesTheGroundAsItIs) {
    const uint64_t seed = kColumnsWorld;
    // Whether the pool of the column's 26 m cell, held or not, may reach it (wobble ±0.45).
    const auto pool_may_reach = [&](int32_t x, int32_t z) {
        const int32_t pi = base::floor_div(x, 26), pj = base::floor_div(z, 26);
        const uint64_t h = hash2(seed, pi, pj, 0x11BA59DFC2E42182ull);
        if (unit_float(h) >= 0.55f) return false;
        const float px = (static_cast<float>(pi) + 0.2f + 0.6f * unit(h, 31)) * 26.0f;
        const float pz = (static_cast<float>(pj) + 0.2f + 0.6f * unit(h, 3)) * 26.0f;
        const float r = 2.2f + 5.3f * rotated_unit_float(h, 51);
        return columns_distance(static_cast<float>(x), static_cast<float>(z), px, pz) < r + 0.46f;
    };
    int crowded = 0, low = 0, kept = 0;
    for (int32_t j = -12; j <= 12; ++j) {
        for (int32_t i = -12; i <= 12; ++i) {
            const LakeDraw lake = lake_draw(seed, i, j);
            if (!lake.drawn) continue;
            const int32_t ic = static_cast<int32_t>(lake.x);
            const int32_t jc = static_cast<int32_t>(lake.z);
            const HellCell cell = hell_cell(seed, base::floor_div(ic, 352), base::floor_div(jc, 352));
            if (cell.found != 1 || !(columns_distance(static_cast<float>(cell.x), static_cast<float>(cell.z),
                                                      lake.x, lake.z) < lake.radius + 14.0f))
                continue;
            ++crowded;
            const auto r = static_cast<int32_t>(lake.radius);
            for (int32_t z = jc - r; z <= jc + r; ++z) {
                for (int32_t x = ic - r; x <= ic + r; ++x) {
                    const float d =
                        columns_distance(static_cast<float>(x), static_cast<float>(z), lake.x, lake.z);
                    if (d >= lake.radius - 2.6f || base::floor_div(x, 150) != i ||
                        base::floor_div(z, 150) != j)
                        continue;
                    const HellColumnBase b = hell_column_base(seed, x, z);
                    const HellColumn c = hell_column(seed, x, z);
                    if (b.solid || c.platform || b.floor < -10 || near_lavafall(seed, x, z) ||
                        pool_may_reach(x, z))
                        continue;
                    ++kept;
                    low += b.floor <= 3 ? 1 : 0;
                    EXPECT_EQ(c.floor, b.floor) << x << " " << z;
                    EXPECT_EQ(c.lava_level, -12) << x << " " << z;
                }
            }
        }
    }
    EXPECT_GT(crowded, 5);
    EXPECT_GT(kept, 10000);
    EXPECT_GT(low, 1000);
}

// ---- Small lava pools ----

TEST(HellPools, RegionSetsTheShareAndTheFloorWindowHoldsAtItsEdges) {
    const uint64_t seed = kColumnsWorld;
    // Pools by the cell's draw (below 0.38, between 0.38 and 0.55, above) and wet region.
    int pools[3][2] = {}, dry[3][2] = {};
    // Pool columns by their ground against the pool's centre: -2 ... +3.
    int by_step[6][2] = {};
    for (int32_t pj = -20; pj <= 20; ++pj) {
        for (int32_t pi = -20; pi <= 20; ++pi) {
            const uint64_t h = hash2(seed, pi, pj, 0x11BA59DFC2E42182ull);
            const float u = unit_float(h);
            const float px = (static_cast<float>(pi) + 0.2f + 0.6f * unit(h, 31)) * 26.0f;
            const float pz = (static_cast<float>(pj) + 0.2f + 0.6f * unit(h, 3)) * 26.0f;
            const float r = 2.2f + 5.3f * rotated_unit_float(h, 51);
            const HellColumnBase s =
                hell_column_base(seed, static_cast<int32_t>(px), static_cast<int32_t>(pz));
            const int draw = u < 0.38f ? 0 : u < 0.55f ? 1 : 2;
            for (int32_t z = base::floor_to<int32_t>(pz - r); z <= base::floor_to<int32_t>(pz + r) + 1; ++z) {
                for (int32_t x = base::floor_to<int32_t>(px - r); x <= base::floor_to<int32_t>(px + r) + 1;
                     ++x) {
                    // Inside the pool whatever its wobble (±0.45).
                    const float d = columns_distance(static_cast<float>(x), static_cast<float>(z), px, pz);
                    if (d >= r - 0.46f || base::floor_div(x, 26) != pi || base::floor_div(z, 26) != pj)
                        continue;
                    const HellColumnBase b = hell_column_base(seed, x, z);
                    const HellColumn c = hell_column(seed, x, z);
                    if (b.solid || c.platform || b.floor < -10 || near_lavafall(seed, x, z) ||
                        maybe_in_lake(seed, x, z))
                        continue;
                    const int wet =
                        b.region == HellRegion::LavaSea || b.region == HellRegion::BasaltTerraces ? 1 : 0;
                    const bool held = draw == 0 || (draw == 1 && wet == 1);
                    const int32_t step = b.floor - s.floor;
                    const bool in_window = s.floor >= -10 && step >= -1 && step <= 2;
                    if (held && in_window) {
                        ++pools[draw][wet];
                        EXPECT_EQ(c.lava_level, s.floor - 1) << x << " " << z;
                        // One level deeper in the pool's inner part (0.55 of its radius).
                        if (d < 0.55f * r - 0.46f) {
                            EXPECT_EQ(c.floor, s.floor - 3) << x << " " << z;
                        } else if (d > 0.55f * r + 0.46f) {
                            EXPECT_EQ(c.floor, s.floor - 2) << x << " " << z;
                        }
                    } else {
                        ++dry[draw][wet];
                        EXPECT_EQ(c.lava_level, -12) << x << " " << z << " draw " << u;
                        EXPECT_EQ(c.floor, b.floor) << x << " " << z;
                    }
                    if (held && s.floor >= -10 && step >= -2 && step <= 3)
                        ++by_step[step + 2][in_window ? 1 : 0];
                }
            }
        }
    }
    // Dry regions hold pools only below 0.38; lava sea and basalt terraces up to 0.55.
    EXPECT_GT(pools[0][0], 0);
    EXPECT_GT(pools[0][1], 0);
    EXPECT_GT(pools[1][1], 0);
    EXPECT_EQ(pools[1][0], 0);
    EXPECT_GT(dry[1][0], 0);
    EXPECT_EQ(pools[2][0] + pools[2][1], 0);
    EXPECT_GT(dry[2][0] + dry[2][1], 0);
    // The window's edges: one below and two above the centre's ground flood, two below and three
    // above do not.
    EXPECT_GT(by_step[1][1], 0);
    EXPECT_GT(by_step[4][1], 0);
    EXPECT_GT(by_step[0][0], 0);
    EXPECT_GT(by_step[5][0], 0);
}

// ---- Rock spans ----

TEST(HellSpans, ALandMassSpanNeedsTwoLevelsOfClearanceOverTheGround) {
    const uint64_t seed = kColumnsWorld;
    int through = 0, tight = 0;
    for (int32_t cz = -8; cz <= 8; ++cz) {
        for (int32_t cx = -8; cx <= 8; ++cx) {
            const HellLandMass mass = hell_land_mass(seed, cx, cz, 254);
            if (mass.present != 1) continue;
            const int32_t x0 = base::floor_to<int32_t>(mass.centre_x - mass.radius) - 3;
            const int32_t z0 = base::floor_to<int32_t>(mass.centre_z - mass.radius) - 3;
            const int32_t x1 = base::floor_to<int32_t>(mass.centre_x + mass.radius) + 3;
            const int32_t z1 = base::floor_to<int32_t>(mass.centre_z + mass.radius) + 3;
            for (int32_t z = z0; z <= z1; ++z) {
                for (int32_t x = x0; x <= x1; ++x) {
                    const HellColumn c = hell_column(seed, x, z);
                    if (c.solid || c.lava_column || c.platform || c.floor >= c.ceiling) continue;
                    const auto span =
                        hell_land_span(seed, mass, static_cast<float>(x), static_cast<float>(z));
                    const int32_t m = std::max(c.floor, c.lava_level);
                    if (!span || span->first <= m + 2 || span->second >= c.ceiling - 4) continue;
                    // A pillar's band may win here; without one the mass's own span is laid.
                    ++through;
                    tight += span->first == m + 3 ? 1 : 0;
                    EXPECT_EQ(c.has_span, 1u) << x << " " << z;
                    if (c.span_top != span->second) {
                        EXPECT_GT(c.span_bottom, m + 4) << x << " " << z;
                    }
                }
            }
        }
    }
    if (hell_land_enabled()) {
        EXPECT_GT(through, 1000);
        EXPECT_GT(tight, 0);
    }
}

// The world is the same bytes on every machine and every build: columns at the edges of bridges
// (where a half-width wobble decides) and on ledges round pillars keep these spans.
TEST(HellSpans, BridgeAndLedgeColumnsKeepTheirRecordedLevels) {
    struct Case {
        int32_t x, z;
        uint32_t has_span;
        int32_t bottom, top;
    };
    const Case cases[] = {
        // Ledges.
        {-598, -600, 1, 48, 50},
        {-486, -600, 1, 31, 34},
        {-479, -600, 1, 19, 24},
        {-575, -600, 1, 48, 50},
        // Bridge edges, and columns just off a bridge.
        {442, -590, 1, 55, 58},
        {-467, -589, 1, 11, 15},
        {-360, -449, 1, 54, 58},
        {269, -166, 1, 44, 46},
        {-171, 528, 1, 26, 28},
        {-475, -598, 0, 0, 0},
        {366, 349, 0, 0, 0},
    };
    for (const Case& k : cases) {
        const HellColumn c = hell_column(kColumnsWorld, k.x, k.z);
        EXPECT_EQ(c.has_span, k.has_span) << k.x << " " << k.z;
        if (k.has_span == 1) {
            EXPECT_EQ(c.span_bottom, k.bottom) << k.x << " " << k.z;
            EXPECT_EQ(c.span_top, k.top) << k.x << " " << k.z;
        }
    }
}

// Pillar bodies and the skirts that flare them into floor and roof, along two rows that cross
// eighty pillar cells: the solid columns and a digest of every column's floor and roof, as recorded.
TEST(HellPillars, RowsAcrossThePillarCellsKeepTheirRecordedColumns) {
    struct Row {
        int32_t z;
        int32_t solid;
        uint64_t digest;
    };
    const Row rows[] = {{-600, 199, 13327028374189039060ull}, {349, 269, 12706618622426347846ull}};
    for (const Row& row : rows) {
        int32_t solid = 0;
        uint64_t digest = base::kFnvOffset;
        for (int32_t x = -4160; x < 4160; ++x) {
            const HellColumnBase c = hell_column_base(kColumnsWorld, x, row.z);
            solid += c.solid ? 1 : 0;
            for (const int32_t v : {c.floor, c.ceiling, c.solid ? 1 : 0})
                digest = (digest ^ static_cast<uint32_t>(v)) * base::kFnvPrime;
        }
        EXPECT_EQ(solid, row.solid) << row.z;
        EXPECT_EQ(digest, row.digest) << row.z;
    }
}

}  // namespace
}  // namespace mf::world
