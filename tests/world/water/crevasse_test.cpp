#include "world/water/crevasse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr uint64_t kCrevasseSeed = 0xC7E'0001;  // never registered: a Biomes world
constexpr int32_t kSpan = 6;            // tiles -6..5 on each axis

struct Found {
    int32_t tx, tz;
    CrevasseTile tile;
};

std::vector<Found> surviving_tiles(uint64_t seed) {
    std::vector<Found> out;
    for (int32_t tz = -kSpan; tz < kSpan; ++tz)
        for (int32_t tx = -kSpan; tx < kSpan; ++tx)
            if (const auto t = crevasse_tile(seed, tx, tz)) out.push_back({tx, tz, *t});
    return out;
}

float reach(const Crevasse& c) {
    return 1.2f * c.half_width + c.meander_amp + 1.5f;
}

std::vector<Crevasse> parts(const CrevasseTile& t) {
    std::vector<Crevasse> p{t.main};
    for (const auto& c : t.cracks)
        if (c) p.push_back(*c);
    return p;
}

TEST(Crevasses, TilesHoldThinnedSystemsInTheirMiddle) {
    const std::vector<Found> tiles = surviving_tiles(kCrevasseSeed);
    ASSERT_GT(tiles.size(), 4u);
    int thinned = 0;
    for (int32_t tz = -kSpan; tz < kSpan; ++tz)
        for (int32_t tx = -kSpan; tx < kSpan; ++tx)
            thinned += crevasse_candidate(kCrevasseSeed, tx, tz).has_value() &&
                       !crevasse_tile(kCrevasseSeed, tx, tz).has_value();
    EXPECT_GT(thinned, 0);
    for (const Found& f : tiles) {
        const Crevasse& m = f.tile.main;
        EXPECT_EQ(m.tile_x, f.tx);
        EXPECT_EQ(m.crack, 0);
        EXPECT_GE(m.centre_x, 448.0f * static_cast<float>(f.tx) + 0.15f * 448.0f - 0.01f);
        EXPECT_LE(m.centre_x, 448.0f * static_cast<float>(f.tx) + 0.85f * 448.0f + 0.01f);
        if (m.great) {
            EXPECT_GE(m.length, 300.0f);
            EXPECT_LE(m.length, 1200.0f);
        } else {
            EXPECT_FALSE(f.tile.cracks[0] || f.tile.cracks[1]);
            EXPECT_EQ(m.stream_depth, 0.0f);
        }
        // Surviving systems never reach each other.
        for (const Found& g : tiles) {
            if (&g == &f || std::abs(g.tx - f.tx) > 4 || std::abs(g.tz - f.tz) > 4) continue;
            for (const Crevasse& a : parts(f.tile))
                for (const Crevasse& b : parts(g.tile)) {
                    EXPECT_GE(segment_distance_2d(a.centre_x, a.centre_z, a.dir_x, a.dir_z, a.length,
                                                  b.centre_x, b.centre_z, b.dir_x, b.dir_z, b.length),
                              reach(a) + reach(b) + 6.0f);
                }
        }
        // Floors: great mains at −56 or above, small ones at 5 or above, cracks 8 above their main.
        const auto [floor, rim] = crevasse_floor(m, kCrevasseSeed, m);
        EXPECT_GE(floor, m.great ? -56 : 5);
        EXPECT_LE(floor, std::max(rim, m.great ? -56 : 5));
        for (const auto& c : f.tile.cracks)
            if (c) {
                EXPECT_GE(crevasse_floor(*c, kCrevasseSeed, m).first, floor + 8);
            }
    }
}

TEST(Crevasses, SamplesAlongTheAxisKeepTheirRules) {
    const std::vector<Found> tiles = surviving_tiles(kCrevasseSeed);
    int opening = 0, bridges = 0, boulders = 0;
    for (const Found& f : tiles) {
        for (const Crevasse& c : parts(f.tile)) {
            for (float t = -0.55f * c.length; t <= 0.55f * c.length; t += 3.0f) {
                const auto [px, pz] = crevasse_axis_point(c, t);
                const auto x = static_cast<int32_t>(std::floor(px)), z = static_cast<int32_t>(std::floor(pz));
                for (const BiomeKind none :
                     {BiomeKind::Classic, BiomeKind::Ocean, BiomeKind::Beach, BiomeKind::Swamp})
                    EXPECT_FALSE(crevasse_at(kCrevasseSeed, x, z, Biome{none, 0}));
                const auto s = crevasse_at(kCrevasseSeed, x, z, Biome{BiomeKind::River, 0});
                if (!s) continue;
                opening += s->rel_offset < 1.0f;
                EXPECT_EQ(s->edge_offset < 0.0f, s->rel_offset < 1.0f);
                const Crevasse& F = s->crevasse;
                if (s->wet) {
                    EXPECT_EQ(F.crack, 0);
                    EXPECT_TRUE(F.great);
                    EXPECT_LE(s->water_top, 3);
                    EXPECT_LE(s->floor, 2);
                }
                const float u = 2.0f *
                                ((static_cast<float>(x) + 0.5f - F.centre_x) * F.dir_x +
                                 (static_cast<float>(z) + 0.5f - F.centre_z) * F.dir_z) /
                                F.length;
                if (s->ice_bridge) {
                    ++bridges;
                    EXPECT_LT(std::fabs(u), 0.8f);
                    EXPECT_TRUE(crevasse_is_icy(F, kCrevasseSeed));
                    EXPECT_FALSE(s->boulder_bridge);
                }
                if (s->boulder_bridge) {
                    ++boulders;
                    EXPECT_LT(std::fabs(u), 0.75f);
                    EXPECT_EQ(F.crack, 0);
                    EXPECT_TRUE(F.great);
                    EXPECT_FALSE(crevasse_is_icy(F, kCrevasseSeed));
                    EXPECT_GE(s->boulder_top, s->floor);
                }
                if (std::fabs(u) <= 0.65f) {
                    EXPECT_GE(s->cut_depth, 0.85f * F.depth * 0.999f);
                    EXPECT_LE(s->cut_depth, 1.15f * F.depth * 1.001f);
                }
                EXPECT_EQ(s->core_fraction, F.great ? 0.5f : 0.62f);
            }
        }
    }
    EXPECT_GT(opening, 100);
    EXPECT_GT(boulders + bridges, 0);
}

// Every crevasse's floor by its kind, from its lowest rim sample: a great main crevasse 0.8 of its
// depth below it (never below −56), a side crack as much but at least 8 above its main's floor, a
// small crevasse 0.75 of its depth below it (never below 5).
TEST(Crevasses, FloorsLieTheirShareOfTheDepthBelowTheLowestRim) {
    int cracks = 0;
    for (const Found& f : surviving_tiles(kCrevasseSeed)) {
        const Crevasse& m = f.tile.main;
        const auto [main_floor, main_rim] = crevasse_floor(m, kCrevasseSeed, m);
        if (m.great) {
            EXPECT_EQ(main_floor, std::max(main_rim - static_cast<int32_t>(std::floor(0.8f * m.depth)), -56));
        } else {
            EXPECT_EQ(main_floor, std::max(main_rim - static_cast<int32_t>(std::floor(0.75f * m.depth)), 5));
        }
        for (const auto& c : f.tile.cracks) {
            if (!c) continue;
            ++cracks;
            const auto [floor, rim] = crevasse_floor(*c, kCrevasseSeed, m);
            EXPECT_EQ(floor,
                      std::max(main_floor + 8, rim - static_cast<int32_t>(std::floor(0.8f * c->depth))));
        }
    }
    EXPECT_GT(cracks, 2);
}

// What a column reads of the crevasse it lies in, by the crevasse's own numbers: the chosen entry
// of the 25 tiles around (the opening before the rim, then the lower crack number, then the
// smaller distance), its offsets from the meandering axis over the noisy local half-width, the
// cut depth along its length, and the ledges and ramps of its walls.
struct Chosen {
    Crevasse f;
    Crevasse main;
    float along = 0.0f, u = 0.0f, lat = 0.0f, r = 0.0f, e = 0.0f;
};

std::optional<Chosen> choose_crevasse(uint64_t seed, int32_t x, int32_t z) {
    const int32_t tx = static_cast<int32_t>(std::floor(x / 448.0f)),
                  tz = static_cast<int32_t>(std::floor(z / 448.0f));
    std::optional<Chosen> best;
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const auto tile = crevasse_tile(seed, tx + dx, tz + dz);
            if (!tile) continue;
            std::vector<Crevasse> entries{tile->main};
            for (const auto& c : tile->cracks)
                if (c) entries.push_back(*c);
            for (const Crevasse& f : entries) {
                const float qx = x + 0.5f - f.centre_x, qz = z + 0.5f - f.centre_z;
                if (std::hypot(qx, qz) > 0.5f * f.length + 1.2f * f.half_width + f.meander_amp + 1.5f + 50.0f)
                    continue;
                const float along = qx * f.dir_x + qz * f.dir_z;
                const float u = 2.0f * along / f.length;
                if (std::fabs(u) >= 1.0f) continue;
                const float lat = qx * -f.dir_z + qz * f.dir_x - crevasse_meander(f, along);
                const float w = std::max(std::sqrt(1.0f - u * u) * f.half_width *
                                             (0.82f + 0.36f * value_noise(f.hash ^ 3, x / 3.3f, z / 3.3f)),
                                         0.8f);
                const float r = std::fabs(lat) / w, e = std::fabs(lat) - w;
                if (r >= 2.2f && e >= 4.0f) continue;
                const Chosen c{f, tile->main, along, u, lat, r, e};
                if (!best) {
                    best = c;
                    continue;
                }
                const bool in = r < 1.0f, best_in = best->r < 1.0f;
                if ((in && !best_in) || (in == best_in && f.crack < best->f.crack) ||
                    (in == best_in && f.crack == best->f.crack && r < best->r))
                    best = c;
            }
        }
    }
    return best;
}

TEST(Crevasses, ColumnSamplesFollowTheirCrevasse) {
    int ramps = 0, ledges = 0, samples = 0;
    for (const Found& found : surviving_tiles(kCrevasseSeed)) {
        for (const Crevasse& c : parts(found.tile)) {
            for (float t = -0.5f * c.length; t <= 0.5f * c.length; t += 9.0f) {
                const auto [px, pz] = crevasse_axis_point(c, t);
                for (int32_t side = -12; side <= 12; side += 3) {
                    const auto x = static_cast<int32_t>(std::floor(px - c.dir_z * static_cast<float>(side)));
                    const auto z = static_cast<int32_t>(std::floor(pz + c.dir_x * static_cast<float>(side)));
                    const auto s = crevasse_at(kCrevasseSeed, x, z, Biome{BiomeKind::River, 0});
                    const auto want = choose_crevasse(kCrevasseSeed, x, z);
                    ASSERT_EQ(s.has_value(), want.has_value()) << x << " " << z;
                    if (!s) continue;
                    ++samples;
                    const Crevasse& f = want->f;
                    ASSERT_EQ(s->crevasse.hash, f.hash) << x << " " << z;
                    EXPECT_NEAR(s->rel_offset, want->r, 1e-4f) << x << " " << z;
                    EXPECT_NEAR(s->edge_offset, want->e, 1e-3f) << x << " " << z;
                    const float ends = std::clamp((1.0f - std::fabs(want->u)) / 0.35f, 0.0f, 1.0f);
                    EXPECT_NEAR(s->cut_depth,
                                f.depth *
                                    (0.85f + 0.3f * value_noise(f.hash ^ 4, want->along / 40.0f, 0.5f)) *
                                    (ends * ends * (3.0f - 2.0f * ends)),
                                1e-3f);
                    float ledge = 1.0f, ramp = 1.0f;
                    if (f.great) {
                        const float sigma = want->lat >= 0.0f ? 1.0f : -1.0f;
                        const uint64_t hs = f.hash ^ static_cast<uint64_t>(static_cast<int64_t>(sigma));
                        if (value_noise(hs ^ 5, want->along / 90.0f, 0.5f) > 0.42f)
                            ledge = 0.35f + 0.35f * value_noise(f.hash ^ 6, want->along / 60.0f, sigma);
                        ramp = ledge;
                        if (value_noise(hs ^ 7, want->along / 90.0f, 0.5f) > 0.3f && f.half_width >= 7.0f) {
                            const float g =
                                0.37f * sigma + want->along * sigma / (2.6f * std::min(f.depth, 90.0f));
                            ramp = 0.08f + 0.88f * (g - std::floor(g));
                            ledge = std::max(ledge, ramp);
                            ++ramps;
                        }
                    } else if (value_noise(f.hash ^ 5, want->along / 45.0f, 0.5f) > 0.55f) {
                        ledge = ramp = 0.3f + 0.3f * value_noise(f.hash ^ 6, want->along / 30.0f, 0.5f);
                    }
                    ledges += ledge < 1.0f;
                    EXPECT_NEAR(s->ledge_factor, ledge, 1e-4f) << x << " " << z;
                    EXPECT_NEAR(s->ramp_factor, ramp, 1e-4f) << x << " " << z;
                    EXPECT_EQ(s->floor, crevasse_floor(f, kCrevasseSeed, want->main).first);
                }
            }
        }
    }
    EXPECT_GT(samples, 1000);
    EXPECT_GT(ramps, 100);
    EXPECT_GT(ledges, 100);
}

TEST(Crevasses, OptionsThreadsAndBadPositions) {
    const Found first = surviving_tiles(kCrevasseSeed).front();
    const Crevasse& m = first.tile.main;
    const int32_t x = static_cast<int32_t>(std::floor(m.centre_x)),
                  z = static_cast<int32_t>(std::floor(m.centre_z));
    const auto here = crevasse_at(kCrevasseSeed, x, z, Biome{BiomeKind::Plains, 0});
    ASSERT_TRUE(here);
    EXPECT_TRUE(crevasse_at(kCrevasseSeed, x, z, Biome{BiomeKind::Peaks, 0})->icy_ground);

    // Another thread, with cold caches, gives the same answer.
    std::optional<CrevasseSample> there;
    std::thread([&] { there = crevasse_at(kCrevasseSeed, x, z, Biome{BiomeKind::Plains, 0}); }).join();
    ASSERT_TRUE(there);
    EXPECT_EQ(there->rel_offset, here->rel_offset);
    EXPECT_EQ(there->floor, here->floor);
    EXPECT_EQ(there->crevasse.hash, here->crevasse.hash);

    GeneratorOptions no_caves, flat;
    no_caves.caves = false;
    flat.world_type = WorldType::Flat;
    const uint64_t a = kCrevasseSeed + 1, b = kCrevasseSeed + 2;
    register_world_settings(a, no_caves);
    register_world_settings(b, flat);
    for (const uint64_t seed : {a, b})
        for (int32_t tz = -3; tz < 3; ++tz)
            for (int32_t tx = -3; tx < 3; ++tx)
                if (const auto t = crevasse_tile(seed, tx, tz)) {
                    EXPECT_FALSE(crevasse_at(seed, static_cast<int32_t>(t->main.centre_x),
                                             static_cast<int32_t>(t->main.centre_z),
                                             Biome{BiomeKind::Plains, 0}));
                }

    for (const auto& [px, pz] :
         {std::pair{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX}})
        (void)crevasse_at(kCrevasseSeed, px, pz, Biome{BiomeKind::Plains, 0});
}

TEST(CrevasseQueries, SpillingEdgesMakeWaterfallRuns) {
    const auto wall = [](int n, int skip, int32_t dx, int32_t dz) {
        std::vector<CrevasseSpill> s;
        for (int i = 0; i < n; ++i)
            if (i != skip)
                s.push_back(
                    {dx, dz, 9, 2,
                     10.5f + 0.5f * static_cast<float>(dx) + (dz != 0 ? static_cast<float>(i) : 0.0f),
                     20.5f + 0.5f * static_cast<float>(dz) + (dx != 0 ? static_cast<float>(i) : 0.0f)});
        return s;
    };
    const auto ten = crevasse_spill_waterfalls(wall(10, -1, 1, 0));
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_EQ(ten[0].half_width, 4.0f);
    EXPECT_EQ(ten[1].half_width, 1.0f);
    EXPECT_EQ(ten[0].top_level, 9);
    EXPECT_EQ(ten[0].bottom_level, 2);
    EXPECT_EQ(ten[0].pool_radius, 2.0f);
    EXPECT_EQ(ten[0].foot_x, ten[0].top_x + 2.0f);
    EXPECT_EQ(ten[0].into, WaterfallInto::Lake);

    const auto gap = crevasse_spill_waterfalls(wall(6, 3, 0, -1));
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[0].half_width, 1.5f);
    EXPECT_EQ(gap[1].half_width, 1.0f);

    auto two_sides = wall(3, -1, 1, 0);
    for (const auto& s : wall(3, -1, 0, 1))
        two_sides.push_back(s);
    const auto sides = crevasse_spill_waterfalls(two_sides);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NE(sides[0].dir_x, sides[1].dir_x);
    EXPECT_TRUE(crevasse_spill_waterfalls({}).empty());
}

TEST(CrevasseQueries, WobbleOfTheCentreline) {
    int checked = 0;
    for (const Found& f : surviving_tiles(kCrevasseSeed)) {
        const Crevasse& c = f.tile.main;
        for (const float s : {-0.4f * c.length, -37.0f, 0.0f, 12.5f, 0.3f * c.length}) {
            // A long wave of the crevasse's own wavelength and amplitude, and a short one of 17
            // blocks and ±1.5.
            const float o =
                (value_noise(c.hash ^ 1, s / c.meander_wavelength, 0.5f) - 0.5f) * 2.0f * c.meander_amp +
                (value_noise(c.hash ^ 2, s / 17.0f, 0.5f) - 0.5f) * 3.0f;
            EXPECT_FLOAT_EQ(crevasse_meander(c, s), o);
            EXPECT_LE(std::fabs(o), c.meander_amp + 1.5f);
            const auto [x, z] = crevasse_axis_point(c, s);
            EXPECT_FLOAT_EQ(x, c.centre_x + s * c.dir_x - o * c.dir_z);
            EXPECT_FLOAT_EQ(z, c.centre_z + s * c.dir_z + o * c.dir_x);
        }
        if (++checked == 6) break;
    }
    EXPECT_EQ(checked, 6);
}

TEST(CrevasseQueries, TileNearRectReachesHalfWidthWobbleAndDiagonal) {
    int wet = 0;
    for (const Found& f : surviving_tiles(kCrevasseSeed)) {
        const Crevasse& c = f.tile.main;
        if (!(c.stream_depth > 0.0f)) continue;
        ++wet;
        // Points straight out from the middle of the axis, for a point rectangle and a 24-block one.
        for (const float side : {0.0f, 24.0f}) {
            const float diagonal = std::sqrt(2.0f) * side;
            const float limit = 1.2f * c.half_width + c.meander_amp + 1.5f + 0.5f * diagonal + 4.0f;
            for (const float d : {limit - 0.1f, limit + 0.1f}) {
                const float mx = c.centre_x - d * c.dir_z, mz = c.centre_z + d * c.dir_x;
                const int32_t mtx = static_cast<int32_t>(std::floor(mx / 448.0f));
                const int32_t mtz = static_cast<int32_t>(std::floor(mz / 448.0f));
                const bool near =
                    crevasse_tile_near_rect(kCrevasseSeed, mtx, mtz, f.tx - mtx, f.tz - mtz, mx, mz,
                                            mx - side / 2, mz - side / 2, mx + side / 2, mz + side / 2);
                EXPECT_EQ(near, d < limit) << f.tx << "," << f.tz << " side " << side;
            }
        }
        if (wet == 4) break;
    }
    EXPECT_GT(wet, 0);
    // A tile without a crevasse (or a dry one) is never near, nor is a NaN midpoint.
    for (const Found& f : surviving_tiles(kCrevasseSeed)) {
        if (f.tile.main.stream_depth > 0.0f) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            EXPECT_FALSE(
                crevasse_tile_near_rect(kCrevasseSeed, f.tx, f.tz, 0, 0, nan, nan, nan, nan, nan, nan));
        } else {
            EXPECT_FALSE(crevasse_tile_near_rect(kCrevasseSeed, f.tx, f.tz, 0, 0, f.tile.main.centre_x,
                                                 f.tile.main.centre_z, 0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
}

TEST(CrevasseQueries, CrossingsAndWaterfallsOfSquares) {
    for (const int32_t half : {0, 600, 2600}) {
        const auto crossings = crevasse_river_crossings(kCrevasseSeed, 100, -300, half);
        int64_t last = -1;
        for (const auto& [x, z] : crossings) {
            EXPECT_LE(std::abs(x - 100), half);
            EXPECT_LE(std::abs(z + 300), half);
            const int64_t d = int64_t{x - 100} * (x - 100) + int64_t{z + 300} * (z + 300);
            EXPECT_GE(d, last);
            last = d;
        }
    }
    EXPECT_TRUE(crevasse_river_crossings(kCrevasseSeed, 0, 0, -5).empty());
    EXPECT_TRUE(crevasse_river_crossings(kCrevasseSeed, 0, 0, INT32_MIN).empty());

    // Chunk squares around every wet crevasse: each fall lies in its square and drops at least 2.
    int squares = 0;
    for (const Found& f : surviving_tiles(kCrevasseSeed)) {
        if (!(f.tile.main.stream_depth > 0.0f)) continue;
        const int32_t cx = static_cast<int32_t>(std::floor(f.tile.main.centre_x / 24.0f));
        const int32_t cz = static_cast<int32_t>(std::floor(f.tile.main.centre_z / 24.0f));
        const float x0 = static_cast<float>(cx * 24), z0 = static_cast<float>(cz * 24);
        for (const Waterfall& w :
             crevasse_waterfalls_in_rect(kCrevasseSeed, x0, z0, x0 + 24.0f, z0 + 24.0f)) {
            EXPECT_GE(w.top_level - w.bottom_level, 2);
            EXPECT_GE(w.top_x, x0 - 0.5f);
            EXPECT_LE(w.top_x, x0 + 24.5f);
        }
        if (++squares == 4) break;
    }
    EXPECT_GT(squares, 0);

    // Where a crevasse meets raised water, the chunks around the crossing hold its waterfalls.
    int falls = 0;
    const auto crossings = crevasse_river_crossings(kCrevasseSeed, 0, 0, 2600);
    for (std::size_t i = 0; i < crossings.size() && i < 8 && falls == 0; ++i) {
        const ChunkKey at = chunk_key_of(crossings[i].first, crossings[i].second);
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const float x0 = static_cast<float>((at.cx + dx) * 24),
                            z0 = static_cast<float>((at.cz + dz) * 24);
                for (const Waterfall& w :
                     crevasse_waterfalls_in_rect(kCrevasseSeed, x0, z0, x0 + 24.0f, z0 + 24.0f)) {
                    ++falls;
                    // The upper column lies on the wet crevasse, at most 2 blocks beyond its wall.
                    const auto upper =
                        crevasse_at(kCrevasseSeed, static_cast<int32_t>(std::floor(w.top_x - 0.5f * w.dir_x)),
                                    static_cast<int32_t>(std::floor(w.top_z - 0.5f * w.dir_z)),
                                    Biome{BiomeKind::River, 0});
                    ASSERT_TRUE(upper);
                    EXPECT_TRUE(upper->wet);
                    EXPECT_LE(upper->edge_offset, 2.0f);
                    EXPECT_GE(w.top_level - w.bottom_level, 2);
                    EXPECT_LE(w.bottom_level, 3);
                    EXPECT_EQ(w.pool_radius, 2.0f);
                }
            }
    }
    EXPECT_FALSE(crossings.empty());
    EXPECT_GT(falls, 0);
    // Far from every wet crevasse, or with nonsense corners, nothing is found.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    (void)crevasse_waterfalls_in_rect(kCrevasseSeed, nan, nan, nan, nan);
    (void)crevasse_waterfalls_in_rect(kCrevasseSeed, -3.0e38f, -3.0e38f, 3.0e38f, 3.0e38f);
}

TEST(Crevasses, ChunkFillAndBlockAtAgreeOverACrevasse) {
    const Found first = surviving_tiles(kCrevasseSeed).front();
    const Crevasse& m = first.tile.main;
    const int32_t x = static_cast<int32_t>(std::floor(m.centre_x)),
                  z = static_cast<int32_t>(std::floor(m.centre_z));
    const ChunkKey key = chunk_key_of(x, z);
    const Chunk chunk = generate_chunk(kCrevasseSeed, ForestGenerator::Models, key.cx, key.cz);
    for (int32_t dz = 0; dz < kChunkSize; dz += 5) {
        for (int32_t dx = 0; dx < kChunkSize; dx += 5) {
            const int32_t bx = key.cx * kChunkSize + dx, bz = key.cz * kChunkSize + dz;
            const int32_t h = sample_column_cached(kCrevasseSeed, bx, bz).height;
            for (int32_t y = std::max(h - 60, kMinY + 1); y <= std::min(h + 4, kMaxY); ++y) {
                const BlockPos p{bx, y, bz};
                Block g = generated_block_at(kCrevasseSeed, WorldKind::Biomes, ForestGenerator::Models, p);
                if (g == Block::Grass &&
                    is_opaque(generated_block_at(kCrevasseSeed, WorldKind::Biomes, ForestGenerator::Models,
                                                 {bx, y + 1, bz})))
                    g = Block::Dirt;
                ASSERT_EQ(g, chunk.block_at(p)) << bx << " " << y << " " << bz;
            }
        }
    }
}

// A tile's draw u(v, 43) decides the kind: great below 0.8, small from 0.8 on. The float 0.8 is a
// 24-bit fraction itself (13421773 / 2^24), so a tile can draw it exactly.
TEST(Crevasses, ADrawOfExactlyEightTenthsMakesASmallCrevasse) {
    constexpr uint64_t kEdge = 13421773;  // 0.8f · 2^24
    std::optional<std::pair<int32_t, int32_t>> at_edge, below_edge;
    for (int32_t tz = 0; tz < 1 << 14 && !(at_edge && below_edge); ++tz) {
        for (int32_t tx = 0; tx < 1 << 13 && !(at_edge && below_edge); ++tx) {
            const uint64_t v = mix(widen(tx) * K1 ^ widen(tz) * K2 ^ kCrevasseSeed ^ 0xC4E75EEDull);
            if ((v >> 40) >= 10401874) continue;  // u(v, 40) < 0.62: the tile has a candidate
            const uint64_t kind = std::rotr(v, 43) & 0xFFFFFFull;
            if (kind == kEdge && !at_edge) at_edge = std::pair{tx, tz};
            if (kind == kEdge - 1 && !below_edge) below_edge = std::pair{tx, tz};
        }
    }
    ASSERT_TRUE(at_edge.has_value());
    ASSERT_TRUE(below_edge.has_value());
    const auto small = crevasse_candidate(kCrevasseSeed, at_edge->first, at_edge->second);
    const auto great = crevasse_candidate(kCrevasseSeed, below_edge->first, below_edge->second);
    ASSERT_TRUE(small.has_value());
    ASSERT_TRUE(great.has_value());
    EXPECT_FALSE(small->great);
    EXPECT_GE(small->length, 100.0f);
    EXPECT_LT(small->length, 400.0f);
    EXPECT_TRUE(great->great);
    EXPECT_GE(great->length, 300.0f);
}

}  // namespace
}  // namespace mf::world
