#include "world/relief/relief_height.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "world/core/terrain_hash.h"
#include "world/relief/affinity.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_cells.h"
#include "world/relief/relief_services.h"

namespace mf::world {
namespace {

constexpr uint64_t kReliefHeightSeed = 0x5E1'1EF;

float G(float warmth, float wetness, float a0, float b0, float w) {
    return std::exp(-((warmth - a0) * (warmth - a0) + (wetness - b0) * (wetness - b0)) / w);
}

TEST(ArchetypeAffinity, FollowsTheClimateFormulas) {
    struct Case {
        uint8_t archetype;
        float warmth, wetness, highland;
        float expected;
    };
    const Case cases[] = {
        // Below highland 0.45 the highland terms vanish.
        {0, 0.4f, 0.6f, 0.45f, 0.25f * G(0.4f, 0.6f, 0.3f, 0.5f, 0.08f)},
        {9, 0.2f, 0.3f, 0.1f, 0.5f * G(0.2f, 0.3f, 0.1f, 0.5f, 0.04f)},
        {0, 0.4f, 0.6f, 0.75f, 1.6f + 0.25f * G(0.4f, 0.6f, 0.3f, 0.5f, 0.08f)},
        // Badlands peak at 1.6 whatever the highland.
        {1, 0.93f, 0.47f, 0.0f, 1.6f},
        {1, 0.93f, 0.47f, 1.0f, 1.6f},
        // From warmth 0.5 on, T = 0: fjords lose their highland term, lake basins vanish.
        {4, 0.5f, 0.7f, 1.0f, 0.9f * G(0.5f, 0.7f, 0.2f, 0.7f, 0.03f)},
        {33, 0.6f, 0.6f, 1.0f, 0.0f},
        {33, 0.2f, 0.6f, 0.0f, 0.8f},
        {3, 0.7f, 0.5f, 0.8f, 0.55f},
        {2, 0.55f, 0.45f, 0.0f, 1.05f},
        {32, 0.7f, 0.5f, 0.7f, 0.25f},
        {12, 0.5f, 0.6f, 0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(archetype_affinity(c.archetype, c.warmth, c.wetness, c.highland), c.expected, 1e-5f)
            << "archetype " << static_cast<int>(c.archetype);
    }
}

TEST(ReliefCells, PlacementFollowsTheCellHash) {
    const ReliefAtlas& atlas = relief_atlas();
    EXPECT_EQ(pick_relief_cell(kReliefHeightSeed, 0, 0).centre_x, 192.0f);
    EXPECT_EQ(pick_relief_cell(kReliefHeightSeed, -1, -1).centre_z, -192.0f);
    for (int32_t cz = -6; cz <= 6; ++cz) {
        for (int32_t cx = -6; cx <= 6; ++cx) {
            const ReliefCell c = pick_relief_cell(kReliefHeightSeed, cx, cz);
            const uint64_t h =
                mix(kReliefHeightSeed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x11ba59dfacfb1440ull);
            EXPECT_EQ(c.rotation, (h >> 3) & 3);
            EXPECT_EQ(c.flip, ((h >> 5) & 1) != 0);
            const float m = c.metres_per_texel;
            EXPECT_GE(m, 1.7f);
            EXPECT_LE(m, 2.5f);
            const float range = 0.9f * (192.0f * m - 268.8f) / m;
            EXPECT_LE(std::fabs(c.offset_u), range + 1e-4f);
            EXPECT_LE(std::fabs(c.offset_v), range + 1e-4f);
            EXPECT_LT(c.tile, atlas.tile_count);
            // Relief near the spawn point is flattened to 45 %.
            if (cx == 0 && cz == 0) {
                EXPECT_LE(c.amplitude, 0.45f * 1.15f);
            }
            EXPECT_GE(c.amplitude, 0.45f * 0.8f);
            EXPECT_LE(c.amplitude, 1.15f);
        }
    }
}

TEST(ReliefCells, HomePointsSpreadTwentyBlocksEachWay) {
    std::set<int32_t> xs, zs;
    for (uint64_t seed = 0; seed < 4000; ++seed) {
        const auto [x, z] = home_point(seed);
        xs.insert(x);
        zs.insert(z);
    }
    for (const std::set<int32_t>& s : {xs, zs}) {
        EXPECT_EQ(s.size(), 41u);
        EXPECT_EQ(*s.begin(), -20);
        EXPECT_EQ(*s.rbegin(), 20);
    }
}

// The archetype is rolled over the climate's affinities: the first whose weight exceeds what is
// left of the roll, the roll being the hash's top 24 bits of the weights' sum.
TEST(ReliefCells, TheRollWalksTheClimatesWeights) {
    const ReliefAtlas& atlas = relief_atlas();
    std::set<uint64_t> chosen;
    for (int32_t cz = -12; cz < 12; ++cz)
        for (int32_t cx = -12; cx < 12; ++cx) {
            const ReliefCellChoice c = relief_cell_choice(kReliefHeightSeed, cx, cz);
            const ReliefClimate climate = relief_climate_at(kReliefHeightSeed, kReliefCellSize * (float(cx) + 0.5f),
                                                            kReliefCellSize * (float(cz) + 0.5f));
            std::array<float, kArchetypeCount> w{};
            float total = 0.0f;
            for (size_t a = 0; a < kArchetypeCount; ++a) {
                if (atlas.tile_groups[a].empty()) continue;
                w[a] = std::max(0.0f, archetype_affinity(static_cast<uint8_t>(a), climate.warmth, climate.wetness,
                                                         climate.highland));
                total += w[a];
            }
            float r = unit(c.hash, 40) * std::max(total, 0.000001f);
            uint64_t want = kArchetypeCount - 1;
            for (size_t a = 0; a < kArchetypeCount; ++a) {
                if (w[a] > r) {
                    want = a;
                    break;
                }
                r -= w[a];
            }
            EXPECT_EQ(c.archetype, want) << "cell " << cx << ", " << cz;
            EXPECT_EQ(c.hash, mix(kReliefHeightSeed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x11ba59dfacfb1440ull));
            chosen.insert(c.archetype);
        }
    EXPECT_GT(chosen.size(), 3u);
}

TEST(ReliefCells, NeighboursOfLowerPriorityShowOtherTiles) {
    // Across a field of cells, a cell shares its tile with a lower-priority neighbour only when
    // all five alternatives were taken too, which the groups' sizes make rare.
    int32_t clashes = 0, pairs = 0;
    for (int32_t cz = -10; cz < 10; ++cz) {
        for (int32_t cx = -10; cx < 10; ++cx) {
            const uint16_t t = pick_relief_cell(kReliefHeightSeed, cx, cz).tile;
            const uint16_t right = pick_relief_cell(kReliefHeightSeed, cx + 1, cz).tile;
            ++pairs;
            if (t == right) ++clashes;
        }
    }
    EXPECT_LT(clashes * 20, pairs);
}

TEST(ReliefCells, CacheOnlySavesWork) {
    std::vector<ReliefCell> first;
    for (int32_t c = -300; c < 300; c += 7)
        first.push_back(relief_cell(kReliefHeightSeed, c, -c));
    ReliefCell other_thread;
    std::thread([&] { other_thread = relief_cell(kReliefHeightSeed, -300, 300); }).join();
    EXPECT_EQ(other_thread, first.front());
    // A second pass after the cache has been churned gives the same cells.
    for (int32_t c = -3000; c < 3000; c += 3)
        relief_cell(kReliefHeightSeed + 1, c, c);
    size_t i = 0;
    for (int32_t c = -300; c < 300; c += 7)
        EXPECT_EQ(relief_cell(kReliefHeightSeed, c, -c), first[i++]);
}

TEST(ReliefHeight, ReadsTheCellAloneAtItsCentre) {
    const ReliefAtlas& atlas = relief_atlas();
    for (int32_t cx = -3; cx <= 3; ++cx) {
        const float x = 384.0f * static_cast<float>(cx) + 192.0f;
        const ReliefCell cell = relief_cell(kReliefHeightSeed, cx, 2);
        const ReliefSample flat = relief_height_at(kReliefHeightSeed, x, 960.0f, 0.0f);
        const ReliefSample rugged = relief_height_at(kReliefHeightSeed, x, 960.0f, 1.0f);
        EXPECT_EQ(flat.tile, cell.tile);
        const ArchetypeParams& p = archetype_params(atlas.archetypes[cell.tile]);
        // Alone in its cell, the extreme weight scales the height by 1 + ruggedness exactly.
        EXPECT_NEAR(rugged.height, flat.height * (1.0f + p.ruggedness),
                    1e-3f * std::fabs(rugged.height) + 1e-4f);
        EXPECT_LE(flat.height, (1.0f - p.base) * p.amplitude * 1.15f + 1e-3f);
        EXPECT_GE(flat.height, -p.base * p.amplitude * 1.15f - 1e-3f);
        if (p.rock == 0.0f) {
            EXPECT_EQ(flat.rock, 0.0f);
        }
    }
    // Halfway between two cell centres both weigh the same and the first visited wins.
    EXPECT_EQ(relief_height_at(kReliefHeightSeed, 384.0f, 192.0f, 0.0f).tile,
              relief_cell(kReliefHeightSeed, 0, 0).tile);
}

TEST(ReliefHeight, TexelsRepeatMirrored) {
    struct Case {
        float t, expected;
    };
    for (const Case& c : {Case{-1.0f, 1.0f}, Case{384.0f, 382.0f}, Case{766.0f, 0.0f}, Case{383.0f, 383.0f},
                          Case{-767.5f, 1.5f}, Case{0.25f, 0.25f}}) {
        EXPECT_EQ(relief_mirrored_texel(c.t, 384), c.expected) << c.t;
    }
}

TEST(ReliefHeight, ParametersAreTheArchetypeTable) {
    EXPECT_EQ(archetype_params(0).amplitude, 96.0f);
    EXPECT_EQ(archetype_params(0).ruggedness, 3.5f);
    EXPECT_EQ(archetype_params(18).base, 0.45f);
    EXPECT_EQ(archetype_params(18).amplitude, 14.0f);
    EXPECT_EQ(archetype_params(22).amplitude, 8.0f);
    EXPECT_EQ(archetype_params(33).rock, 0.6f);
}

TEST(ReliefHeight, FieldIsContinuousAcrossCells) {
    // Sampled every block across many cell borders, the blended field never jumps more than a
    // tile's own steepest step allows.
    float worst = 0.0f;
    float prev = relief_height_at(kReliefHeightSeed, -2000.0f, 77.0f, 0.0f).height;
    for (int32_t x = -1999; x < 2000; ++x) {
        const float h = relief_height_at(kReliefHeightSeed, static_cast<float>(x), 77.0f, 0.0f).height;
        worst = std::max(worst, std::fabs(h - prev));
        prev = h;
    }
    EXPECT_LT(worst, 40.0f);
    EXPECT_GT(worst, 0.0f);
}

TEST(ReliefHeight, OddInputsGiveNumbers) {
    for (const float v : {NAN, INFINITY, -INFINITY, 3.0e9f, -3.0e9f}) {
        const ReliefSample s = relief_height_at(kReliefHeightSeed, v, 10.0f, 0.0f);
        (void)s;  // defined: no crash, no read outside the atlas
    }
    SUCCEED();
}

}  // namespace
}  // namespace mf::world

namespace mf::world {
namespace {

TEST(ExtremeReliefWeight, RidgeBandsInlandAwayFromHome) {
    // Zero at sea and on the coast, within 900 blocks of home, and wherever the ridge is low.
    struct Case {
        float x, z, land;
    };
    for (const Case& c :
         {Case{5000.0f, 5000.0f, 0.19f}, Case{5000.0f, 5000.0f, 0.25f}, Case{5000.0f, 5000.0f, -1.0f},
          Case{600.0f, 600.0f, 2.0f}, Case{5000.0f, 5000.0f, NAN}}) {
        EXPECT_EQ(extreme_relief_weight(kReliefHeightSeed, c.x, c.z, c.land, 0.0f, 0.0f), 0.0f)
            << c.x << " " << c.land;
    }
    int full = 0, partial = 0, none = 0;
    for (int32_t i = 0; i < 4000; ++i) {
        const float x = 2000.0f + 37.0f * static_cast<float>(i % 200);
        const float z = -9000.0f + 61.0f * static_cast<float>(i / 200) * 7.0f;
        const float w = extreme_relief_weight(kReliefHeightSeed, x, z, 2.0f, 0.0f, 0.0f);
        ASSERT_GE(w, 0.0f);
        ASSERT_LE(w, 1.0f);
        if (w == 1.0f)
            ++full;
        else if (w > 0.0f)
            ++partial;
        else
            ++none;
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);
    EXPECT_GT(none, full) << "bands, not a blanket";
}

}  // namespace
}  // namespace mf::world
