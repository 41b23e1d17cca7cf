// The shapes the Hell land adds to the floor, checked against each feature's own cell: mesas on
// the 180 m grid and spires on the 34 m grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell_land.h"
#include "world/hell/hell_regions.h"

namespace mf::world {
namespace {

constexpr uint64_t kLandShapesWorld = 0x4E11'5EED;

float land_distance(float ax, float az, float bx, float bz) {
    return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

struct SpireSite {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

TEST(HellLandShapes, SpiresRiseWithinTheirReachAndNowhereElse) {
    if (!hell_land_enabled()) GTEST_SKIP() << "spires are part of the Hell land";
    constexpr float kDensity[5] = {0.14f, 0.30f, 0.10f, 0.42f, 0.18f};
    const uint64_t seed = kLandShapesWorld;
    std::vector<SpireSite> sites, all;
    for (int32_t d = -16; d <= 16; ++d) {
        for (int32_t c = -16; c <= 16; ++c) {
            const uint64_t h = hash2(seed, c, d, 0xAE92B5D4620D8A0Bull);
            if (unit_float(h) > 0.42f) continue;
            const SpireSite s{(static_cast<float>(c) + 0.15f + 0.7f * unit(h, 33)) * 34.0f,
                              (static_cast<float>(d) + 0.15f + 0.7f * unit(h, 13)) * 34.0f,
                              1.6f + 3.4f * rotated_unit_float(h, 41)};
            all.push_back(s);
            const auto region = static_cast<uint8_t>(hell_relief_height(seed, s.x, s.z).first);
            if (unit_float(h) <= kDensity[region]) sites.push_back(s);
        }
    }
    ASSERT_GT(sites.size(), 100u);
    // Around every drawn site, present or not, with the floor at 0 and the roof at 200. The
    // jitter moves each distance by at most 0.4.
    int far = 0, cores = 0;
    for (const SpireSite& at : all) {
        // Sites of the outer ring are only there as neighbours.
        if (std::fabs(at.x) > 15.0f * 34.0f || std::fabs(at.z) > 15.0f * 34.0f) continue;
        for (float dz = -13.0f; dz <= 13.0f; dz += 1.3f) {
            for (float dx = -13.0f; dx <= 13.0f; dx += 1.3f) {
                const float x = at.x + dx, z = at.z + dz;
                const int32_t top = hell_floor_spires(seed, x, z, 0, 200);
                // A spire reaches 35 % to 80 % of the way to the roof, times its profile v: the
                // skirt's 0.18, or the core's (1 - d/r)^0.45, a little over 1 where the jitter
                // takes the distance below 0.
                bool reached = false;
                float core = 0.0f, upper = 0.0f;
                for (const SpireSite& s : sites) {
                    const float dist = land_distance(x, z, s.x, s.z);
                    if (dist > 2.2f * s.radius + 0.4f) continue;
                    reached = true;
                    upper = std::max(upper, 0.18f);
                    if (dist - 0.4f < s.radius)
                        upper = std::max(upper, std::pow(1.0f - (dist - 0.4f) / s.radius, 0.45f));
                    if (dist + 0.4f < s.radius)
                        core = std::max(core, std::pow(1.0f - (dist + 0.4f) / s.radius, 0.45f));
                }
                EXPECT_GE(top, 0);
                EXPECT_LE(top, static_cast<int32_t>(std::ceil(0.8f * upper * 200.0f)) + 1) << x << " " << z;
                if (!reached) {
                    ++far;
                    EXPECT_EQ(top, 0) << x << " " << z;
                } else if (core > 0.0f) {
                    ++cores;
                    EXPECT_GE(top, static_cast<int32_t>(std::floor(0.35f * core * 200.0f)) - 1)
                        << x << " " << z;
                }
            }
        }
    }
    EXPECT_GT(far, 10000);
    EXPECT_GT(cores, 500);
}

TEST(HellLandShapes, MesasRaiseTheirCoreByTheirOwnHeightAndStopAtTheirSkirt) {
    if (!hell_land_enabled()) GTEST_SKIP() << "mesas are part of the Hell land";
    const uint64_t seed = kLandShapesWorld;
    // A floor at -15 has no shelves or terraces, and rifts cut only what a mesa raised.
    constexpr float kLow = -15.0f;
    struct MesaSite {
        int32_t c, d;
        float x, z, radius, height;
        bool stands;
    };
    std::vector<MesaSite> sites;
    for (int32_t d = -5; d <= 5; ++d) {
        for (int32_t c = -5; c <= 5; ++c) {
            const uint64_t h = hash2(seed, c, d, 0x24F541D82CFC5C95ull);
            if (unit_float(h) > 0.42f) continue;
            const float ox = (static_cast<float>(c) + 0.25f + 0.5f * unit(h, 31)) * 180.0f;
            const float oz = (static_cast<float>(d) + 0.25f + 0.5f * unit(h, 9)) * 180.0f;
            sites.push_back({c, d, ox, oz, 12.0f + 18.0f * rotated_unit_float(h, 45),
                             20.0f + 20.0f * unit(h, 23),
                             hell_relief_height(seed, ox, oz).first != HellRegion::LavaSea});
        }
    }
    int mesas = 0, lava_sea = 0, outside = 0, cores = 0, fulls = 0;
    for (const MesaSite& m : sites) {
        if (std::abs(m.c) > 4 || std::abs(m.d) > 4) continue;
        (m.stands ? mesas : lava_sea) += 1;
        int core = 0, full = 0;
        for (float dz = -48.0f; dz <= 48.0f; dz += 3.0f) {
            for (float dx = -48.0f; dx <= 48.0f; dx += 3.0f) {
                const float x = m.x + dx, z = m.z + dz;
                const float f = shape_hell_floor(seed, x, z, 0.5f, kLow, 200.0f);
                // The edge jitter moves each distance by at most 3.5.
                bool near = false;
                for (const MesaSite& o : sites)
                    near = near || (o.stands && land_distance(x, z, o.x, o.z) <= o.radius + 6.0f + 3.5f);
                if (!near) {
                    ++outside;
                    EXPECT_EQ(f, kLow) << x << " " << z;
                    continue;
                }
                if (!m.stands) continue;
                const float dist = land_distance(x, z, m.x, m.z);
                if (dist > m.radius + 6.0f + 3.5f) continue;
                // Never above the mesa's own height (plus its 0.6 of noise).
                EXPECT_LE(f, kLow + m.height + 0.6f + 1e-3f) << x << " " << z;
                if (dist + 3.5f < 0.72f * m.radius - 1.0f) {
                    ++core;
                    full += f >= kLow + m.height - 0.6f - 1e-3f ? 1 : 0;
                }
            }
        }
        cores += core;
        fulls += full;
    }
    // Rifts cut some core columns; most stand at full height.
    EXPECT_GT(cores, 500);
    EXPECT_GE(fulls, cores * 3 / 4) << fulls << " of " << cores;
    EXPECT_GT(mesas, 10);
    EXPECT_GT(lava_sea, 0);
    EXPECT_GT(outside, 10000);
}

}  // namespace
}  // namespace mf::world
