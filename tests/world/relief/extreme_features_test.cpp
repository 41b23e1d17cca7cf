// Extreme features checked element by element against their kinds' tables: the mesas of the
// tablelands, the islands and falls of the abyss, the cataract's row, the needles, the rock
// pillars and arches, and the terrace falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief.h"

namespace mf::world {
namespace {

constexpr uint64_t kFeaturesSeed = 0xE47E'0F0F;

// 24 bits of v from bit k, and 24 bits of v rotated left by k, as fractions
// of 1.
float xf_u(uint64_t v, int k) {
    return static_cast<float>((v >> k) & 0xFFFFFFull) * 5.9604645e-8f;
}
float xf_r(uint64_t v, int k) {
    return static_cast<float>(std::rotl(v, k) & 0xFFFFFFull) * 5.9604645e-8f;
}

ExtremeCandidate xf_site(float x, float z) {
    ExtremeCandidate c;
    c.x = x;
    c.z = z;
    c.island_id = 3;
    return c;
}

// The sites the tests build on, and a radius for each.
struct XfSite {
    ExtremeCandidate at;
    float radius;
};

std::vector<XfSite> xf_sites() {
    std::vector<XfSite> out;
    for (int k = 0; k < 24; ++k)
        out.push_back(
            {xf_site(-3100.0f + 263.0f * static_cast<float>(k), 1700.0f - 149.0f * static_cast<float>(k)),
             120.0f + 7.5f * static_cast<float>(k)});
    return out;
}

float xf_dist(float ax, float az, float bx, float bz) {
    return std::hypot(ax - bx, az - bz);
}

TEST(ExtremeFeatures, HashAndDirectionComeFromTheSiteAndKind) {
    for (const XfSite& s : xf_sites()) {
        for (int k = 0; k < 8; ++k) {
            if (static_cast<ExtremeKind>(k) == ExtremeKind::TheCataract) continue;
            const ExtremeFeature f =
                build_extreme_feature(kFeaturesSeed, static_cast<ExtremeKind>(k), s.at, s.radius, k % 2 == 0);
            const uint64_t h = mix(widen(static_cast<int32_t>(s.at.x)) * K1 ^ static_cast<uint64_t>(k) * K3 ^
                                   widen(static_cast<int32_t>(s.at.z)) * K2 ^ kFeaturesSeed ^ 0xE47EE3E0ull);
            EXPECT_EQ(f.hash, h) << k;
            const float a = xf_u(h, 37) * 6.2831855f;
            EXPECT_NEAR(f.dir_x, std::cos(a), 1e-6f) << k;
            EXPECT_NEAR(f.dir_z, std::sin(a), 1e-6f) << k;
            EXPECT_EQ(f.radius, s.radius);
            EXPECT_EQ(f.forced, k % 2 == 0);
            EXPECT_EQ(f.island_id, 3u);
        }
    }
}

TEST(ExtremeFeatures, TablelandMesasFollowTheirTable) {
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f =
            build_extreme_feature(kFeaturesSeed, ExtremeKind::TitanTablelands, s.at, r, true);
        const uint64_t h = f.hash;
        const auto at = [&](float turn, float d) {
            const float x = f.dir_x * std::cos(turn) - f.dir_z * std::sin(turn);
            const float z = f.dir_x * std::sin(turn) + f.dir_z * std::cos(turn);
            return std::pair{f.centre_x + x * d, f.centre_z + z * d};
        };
        struct Mesa {
            std::pair<float, float> centre;
            uint64_t hash;
            float radius, top;
        };
        std::vector<Mesa> want = {
            {{f.centre_x + f.dir_x * 0.06f * r, f.centre_z + f.dir_z * 0.06f * r},
             h ^ 1,
             0.4f * r,
             300.0f + 40.0f * xf_u(h, 39)},
            {at(1.9f + 0.6f * xf_u(h, 35), 0.58f * r), h ^ 2, r * (0.22f + 0.08f * xf_u(h, 31)),
             220.0f + 80.0f * xf_u(h, 27)},
            {at(-(1.9f + 0.6f * xf_u(h, 34)), 0.58f * r), h ^ 3, r * (0.22f + 0.08f * xf_u(h, 30)),
             220.0f + 80.0f * xf_u(h, 26)},
        };
        const float ring[4] = {0.8f, 2.37f, 3.94f, 5.51f};
        for (int j = 0; j < 4; ++j)
            want.push_back({at(ring[j] + 0.5f * xf_u(h, 23 - j), r * (0.72f + 0.1f * xf_u(h, 19 - j))),
                            h ^ (0xAull + static_cast<uint64_t>(j)), 7.0f + 7.0f * xf_u(h, 15 - j),
                            140.0f + 100.0f * xf_u(h, 11 - j)});
        ASSERT_EQ(f.pillars.size(), 7u);
        for (std::size_t m = 0; m < 7; ++m) {
            EXPECT_NEAR(f.pillars[m].x, want[m].centre.first, 2e-3f) << m;
            EXPECT_NEAR(f.pillars[m].z, want[m].centre.second, 2e-3f) << m;
            EXPECT_EQ(f.pillars[m].hash, want[m].hash) << m;
            EXPECT_FLOAT_EQ(f.pillars[m].radius, want[m].radius) << m;
            EXPECT_FLOAT_EQ(f.pillars[m].top, want[m].top) << m;
        }
    }
}

TEST(ExtremeFeatures, AbyssIslandsAndFallsFollowTheirRules) {
    int island_falls = 0, islands = 0;
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f = build_extreme_feature(kFeaturesSeed, ExtremeKind::TheAbyss, s.at, r, true);
        const uint64_t h = f.hash;
        const float rim = 32.0f + 10.0f * xf_u(h, 38);
        ASSERT_FALSE(f.floating_islands.empty());
        // The central island.
        const FloatingIsland& c = f.floating_islands[0];
        EXPECT_FLOAT_EQ(c.x, f.centre_x + (xf_u(h, 37) - 0.5f) * 12.0f);
        EXPECT_FLOAT_EQ(c.z, f.centre_z + (xf_u(h, 36) - 0.5f) * 12.0f);
        EXPECT_EQ(c.hash, h ^ 0xF0);
        EXPECT_FLOAT_EQ(c.radius, 6.0f + 0.13f * r);
        EXPECT_FLOAT_EQ(c.top, 70.0f + rim + 30.0f * xf_u(h, 35));
        EXPECT_FLOAT_EQ(c.extent, 16.0f + 0.3f * r);
        // The others, drawn in turn and kept 7 clear of every earlier one.
        std::vector<FloatingIsland> kept{c};
        for (uint64_t i = 1; i <= 199 && kept.size() < 13; ++i) {
            const uint64_t g = mix(i * K1 ^ h ^ 0x469D1836F8137A23ull);
            const float phi = xf_u(g, 40) * 6.2831855f;
            const float d = (0.18f + 0.78f * xf_u(g, 23)) * r;
            const float px = f.centre_x + std::cos(phi) * d, pz = f.centre_z + std::sin(phi) * d;
            const float rho = 6.0f + (6.0f + 0.07f * r) * xf_u(g, 11);
            bool clash = false;
            for (const FloatingIsland& p : kept)
                clash = clash || p.radius + rho + 7.0f > xf_dist(px, pz, p.x, p.z);
            if (!clash)
                kept.push_back({px, pz, g, rho, std::min(rim + 130.0f * xf_r(g, 1), 755.0f),
                                (1.0f + 0.8f * xf_r(g, 13)) * rho});
        }
        ASSERT_EQ(f.floating_islands.size(), kept.size());
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const FloatingIsland& got = f.floating_islands[k];
            EXPECT_EQ(got.hash, kept[k].hash) << k;
            EXPECT_NEAR(got.x, kept[k].x, 2e-3f) << k;
            EXPECT_NEAR(got.z, kept[k].z, 2e-3f) << k;
            EXPECT_FLOAT_EQ(got.radius, kept[k].radius) << k;
            EXPECT_FLOAT_EQ(got.top, kept[k].top) << k;
            EXPECT_FLOAT_EQ(got.extent, kept[k].extent) << k;
        }
        islands += static_cast<int>(kept.size());
        // Six rim falls from 0.3 inside the rim, 12 long, towards the centre.
        ASSERT_GE(f.falls.size(), 6u);
        const int32_t lip = static_cast<int32_t>(rim - 5.0f);
        for (int j = 0; j < 6; ++j) {
            const ExtremeFall& e = f.falls[static_cast<std::size_t>(j)];
            const float theta = 6.2831855f * (static_cast<float>(j) + 0.4f * xf_u(h, 33 - j)) / 6.0f;
            const float ux = std::cos(theta), uz = std::sin(theta);
            float t = 0.36f * r;
            for (int k = 0; k < 4; ++k)
                t = abyss_rim_distance(f, kFeaturesSeed, f.centre_x + ux * t, f.centre_z + uz * t);
            EXPECT_NEAR(e.start_x, f.centre_x + ux * (t - 0.3f), 2e-3f) << j;
            EXPECT_NEAR(e.start_z, f.centre_z + uz * (t - 0.3f), 2e-3f) << j;
            EXPECT_NEAR(e.dir_x, -ux, 1e-6f) << j;
            EXPECT_NEAR(e.dir_z, -uz, 1e-6f) << j;
            EXPECT_NEAR(e.end_x, e.start_x - 12.0f * ux, 2e-3f) << j;
            EXPECT_NEAR(e.end_z, e.start_z - 12.0f * uz, 2e-3f) << j;
            EXPECT_FLOAT_EQ(e.width, 1.6f * (1.0f + xf_u(h, 29 - j))) << j;
            EXPECT_EQ(e.top, lip) << j;
        }
        // Falls off the first four inner islands, 0.8 of a radius out, 8 long.
        std::vector<std::size_t> inner;
        for (std::size_t k = 0; k < kept.size() && inner.size() < 4; ++k)
            if (xf_dist(kept[k].x, kept[k].z, f.centre_x, f.centre_z) < 0.36f * r + 0.5f * kept[k].radius)
                inner.push_back(k);
        std::size_t next = 6;
        for (const std::size_t k : inner) {
            const FloatingIsland& p = kept[k];
            const float phi = xf_u(p.hash, 33) * 6.2831855f;
            const float ux = std::cos(phi), uz = std::sin(phi);
            const float qx = p.x + ux * 0.8f * p.radius, qz = p.z + uz * 0.8f * p.radius;
            const float fx = qx + 4.0f * ux, fz = qz + 4.0f * uz;
            const float df = xf_dist(fx, fz, f.centre_x, f.centre_z);
            if (!(df < 1.12f * (0.36f * r) + 4.0f && abyss_rim_distance(f, kFeaturesSeed, fx, fz) > df))
                continue;
            ASSERT_LT(next, f.falls.size());
            const ExtremeFall& e = f.falls[next++];
            ++island_falls;
            EXPECT_NEAR(e.start_x, qx, 2e-3f);
            EXPECT_NEAR(e.start_z, qz, 2e-3f);
            EXPECT_NEAR(e.end_x, qx + 8.0f * ux, 2e-3f);
            EXPECT_NEAR(e.end_z, qz + 8.0f * uz, 2e-3f);
            EXPECT_EQ(e.width, 1.2f);
            EXPECT_EQ(e.top, static_cast<int32_t>(p.top));
        }
        EXPECT_EQ(next, f.falls.size());
    }
    EXPECT_GT(islands, 24 * 5);
    EXPECT_GT(island_falls, 0);
}

TEST(ExtremeFeatures, CataractRowBowsBackWithAGap) {
    int falls = 0, central = 0;
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f =
            build_extreme_feature(kFeaturesSeed, ExtremeKind::TheCataract, s.at, r, true);
        const float L = 0.22f * r;
        const int32_t lip = round_to_i32(150.0f + 20.0f * xf_u(f.hash, 38));
        const float nx = -f.dir_z, nz = f.dir_x;
        std::size_t k = 0;
        for (float t = 1.4f - 0.4f * r; t < 0.4f * r - 1.4f; t += 2.6f) {
            if (t > 1.02f * L && t < 1.41f * L) continue;
            ASSERT_LT(k, f.falls.size());
            const ExtremeFall& e = f.falls[k++];
            ++falls;
            const float q = t / L;
            const float back = 0.08f * r - 0.17f * r * std::max(0.0f, 1.0f - q * q);
            const float m = std::fabs(t) < L ? 0.34f * r * t / (L * L) : 0.0f;
            float ex = f.dir_x - nx * m, ez = f.dir_z - nz * m;
            const float n = std::hypot(ex, ez);
            ex /= n;
            ez /= n;
            EXPECT_NEAR(e.start_x, f.centre_x + f.dir_x * back + nx * t + ex * 0.05f, 3e-3f) << t;
            EXPECT_NEAR(e.start_z, f.centre_z + f.dir_z * back + nz * t + ez * 0.05f, 3e-3f) << t;
            EXPECT_NEAR(e.dir_x, ex, 1e-5f) << t;
            EXPECT_NEAR(e.dir_z, ez, 1e-5f) << t;
            const bool mid = std::fabs(t) < 0.6f * L;
            central += mid ? 1 : 0;
            EXPECT_NEAR(xf_dist(e.start_x, e.start_z, e.end_x, e.end_z), mid ? 14.0f : 9.0f, 2e-3f) << t;
            EXPECT_EQ(e.foot, mid ? 8.0f : 4.5f) << t;
            EXPECT_EQ(e.width, 1.5f);
            EXPECT_EQ(e.top, lip);
            EXPECT_EQ(e.bottom, 9);
        }
        EXPECT_EQ(k, f.falls.size());
    }
    EXPECT_GT(falls, 24 * 20);
    EXPECT_GT(central, 24 * 5);
}

TEST(ExtremeFeatures, NeedlesStandOnTheir17MetreCells) {
    int needles = 0, giants = 0;
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f =
            build_extreme_feature(kFeaturesSeed, ExtremeKind::NeedleForest, s.at, r, true);
        std::vector<ExtremePillar> want;
        for (int64_t iz = base::floor_to<int32_t>((f.centre_z - r) / 17.0f);
             iz <= base::floor_to<int32_t>((f.centre_z + r) / 17.0f); ++iz) {
            for (int64_t ix = base::floor_to<int32_t>((f.centre_x - r) / 17.0f);
                 ix <= base::floor_to<int32_t>((f.centre_x + r) / 17.0f); ++ix) {
                const uint64_t g = mix(static_cast<uint64_t>(ix) * K1 ^ static_cast<uint64_t>(iz) * K2 ^
                                       kFeaturesSeed ^ f.hash ^ 0x9EE0ull);
                if (xf_u(g, 40) > 0.64f) continue;
                const float px = (static_cast<float>(ix) + 0.2f + 0.6f * xf_u(g, 29)) * 17.0f;
                const float pz = (static_cast<float>(iz) + 0.2f + 0.6f * xf_u(g, 17)) * 17.0f;
                const float q = xf_dist(px, pz, f.centre_x, f.centre_z) / r;
                if (q > 0.86f) continue;
                const bool giant = xf_u(g, 3) < 0.08f;
                giants += giant ? 1 : 0;
                want.push_back(
                    {px, pz, g, giant ? 10.0f + 6.0f * xf_r(g, 3) : 4.0f + 5.0f * xf_r(g, 3),
                     std::min(148.0f + 4.0f * xf_u(f.hash, 38) + 150.0f * xf_r(g, 11) + 30.0f * (1.0f - q),
                              759.0f)});
            }
        }
        ASSERT_EQ(f.pillars.size(), want.size());
        for (std::size_t m = 0; m < want.size(); ++m) {
            EXPECT_EQ(f.pillars[m].hash, want[m].hash) << m;
            EXPECT_FLOAT_EQ(f.pillars[m].x, want[m].x) << m;
            EXPECT_FLOAT_EQ(f.pillars[m].z, want[m].z) << m;
            EXPECT_FLOAT_EQ(f.pillars[m].radius, want[m].radius) << m;
            EXPECT_NEAR(f.pillars[m].top, want[m].top, 1e-4f) << m;
        }
        needles += static_cast<int>(want.size());
    }
    EXPECT_GT(needles, 500);
    EXPECT_GT(giants, 20);
}

TEST(ExtremeFeatures, RockPillarsAndArchesFollowTheirRules) {
    int four = 0;
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f = build_extreme_feature(kFeaturesSeed, ExtremeKind::SkyArches, s.at, r, true);
        std::vector<ExtremePillar> rocks;
        for (uint64_t i = 1; i <= 79 && rocks.size() < 6; ++i) {
            const uint64_t g = mix(i * K1 ^ f.hash ^ 0x30AD63555315152Eull);
            const float phi = xf_u(g, 40) * 6.2831855f, d = (0.12f + 0.36f * xf_u(g, 31)) * r;
            const float px = f.centre_x + std::cos(phi) * d, pz = f.centre_z + std::sin(phi) * d;
            const float rho = 5.0f + 6.0f * xf_u(g, 21);
            bool clash = false;
            for (const ExtremePillar& p : rocks)
                clash = clash || p.radius + rho + 14.0f > xf_dist(px, pz, p.x, p.z);
            if (!clash) rocks.push_back({px, pz, g, rho, 60.0f + 90.0f * xf_u(g, 9)});
        }
        ASSERT_EQ(f.pillars.size(), rocks.size());
        for (std::size_t m = 0; m < rocks.size(); ++m) {
            EXPECT_EQ(f.pillars[m].hash, rocks[m].hash);
            EXPECT_NEAR(f.pillars[m].x, rocks[m].x, 2e-3f);
            EXPECT_NEAR(f.pillars[m].z, rocks[m].z, 2e-3f);
            EXPECT_FLOAT_EQ(f.pillars[m].radius, rocks[m].radius);
            EXPECT_FLOAT_EQ(f.pillars[m].top, rocks[m].top);
        }
        // Tallest first: arches between the first two, then the next two, then from
        // the lowest to the rim; the rim arch always last.
        std::vector<ExtremePillar> by_top = rocks;
        std::stable_sort(by_top.begin(), by_top.end(),
                         [](const auto& a, const auto& b) { return a.top > b.top; });
        std::size_t k = 0;
        const auto expect_arch = [&](float ax, float az, float bx, float bz, float top, float major,
                                     float minor) {
            ASSERT_LT(k, f.arches.size());
            const ExtremeArch& a = f.arches[k++];
            EXPECT_NEAR(a.ax, ax, 2e-3f) << k;
            EXPECT_NEAR(a.az, az, 2e-3f) << k;
            EXPECT_NEAR(a.bx, bx, 2e-3f) << k;
            EXPECT_NEAR(a.bz, bz, 2e-3f) << k;
            EXPECT_FLOAT_EQ(a.top, top) << k;
            EXPECT_EQ(a.major, major) << k;
            EXPECT_EQ(a.minor, minor) << k;
        };
        if (by_top.size() >= 2) {
            expect_arch(by_top[0].x, by_top[0].z, by_top[1].x, by_top[1].z,
                        std::min(by_top[0].top, by_top[1].top) - 9.0f, 5.0f, 3.2f);
            if (by_top.size() >= 4) {
                ++four;
                expect_arch(by_top[2].x, by_top[2].z, by_top[3].x, by_top[3].z,
                            std::min(by_top[2].top, by_top[3].top) - 7.0f, 4.0f, 2.6f);
            }
            const ExtremePillar& low = by_top.back();
            const auto [rx, rz] =
                arch_rim_point(f, kFeaturesSeed, std::atan2(low.z - f.centre_z, low.x - f.centre_x));
            expect_arch(low.x, low.z, rx, rz, std::min(low.top - 6.0f, 50.0f), 4.0f, 2.8f);
        }
        const float b = std::atan2(f.dir_z, f.dir_x);
        const auto [ax, az] = arch_rim_point(f, kFeaturesSeed, b - 0.6f);
        const auto [bx, bz] = arch_rim_point(f, kFeaturesSeed, b + 0.6f);
        expect_arch(ax, az, bx, bz, 40.0f + 20.0f * xf_u(f.hash, 34), 6.0f, 3.5f);
        EXPECT_EQ(k, f.arches.size());
    }
    EXPECT_GT(four, 5);
}

TEST(ExtremeFeatures, RimPointsLieFiveBeyondTheBowlsWobblyRim) {
    for (const XfSite& s : xf_sites()) {
        const ExtremeFeature f =
            build_extreme_feature(kFeaturesSeed, ExtremeKind::SkyArches, s.at, s.radius, true);
        const uint64_t salt = kFeaturesSeed ^ f.hash;
        for (const float theta : {-2.5f, 0.0f, 1.0f, 3.0f}) {
            const float ux = std::cos(theta), uz = std::sin(theta);
            const float base = 0.62f * f.radius;
            float t = base;
            for (int k = 0; k < 4; ++k) {
                const float px = f.centre_x + ux * t, pz = f.centre_z + uz * t;
                t = base * (1.0f + 0.4f * (value_noise(salt ^ 0x5A01ull, px / 40.0f, pz / 40.0f) - 0.5f)) +
                    6.0f * (value_noise(salt ^ 0x5A02ull, px / 8.0f, pz / 8.0f) - 0.5f);
            }
            const auto [x, z] = arch_rim_point(f, kFeaturesSeed, theta);
            EXPECT_NEAR(x, f.centre_x + ux * (t + 5.0f), 2e-3f) << theta;
            EXPECT_NEAR(z, f.centre_z + uz * (t + 5.0f), 2e-3f) << theta;
            // The abyss rim at a point: 0.36 r, wobbled by 22 % at 38 m and by 5 m at
            // 9 m.
            const float rim = abyss_rim_distance(f, kFeaturesSeed, x, z);
            EXPECT_FLOAT_EQ(
                rim, 0.36f * f.radius *
                             (1.0f + 0.22f * (value_noise(salt ^ 0xAB01ull, x / 38.0f, z / 38.0f) - 0.5f)) +
                         5.0f * (value_noise(salt ^ 0xAB02ull, x / 9.0f, z / 9.0f) - 0.5f));
        }
    }
}

TEST(ExtremeFeatures, TerraceFallsStepUpByTheSiteHeight) {
    for (const XfSite& s : xf_sites()) {
        const float r = s.radius;
        const ExtremeFeature f =
            build_extreme_feature(kFeaturesSeed, ExtremeKind::CascadeTerraces, s.at, r, true);
        ASSERT_EQ(f.falls.size(), 18u);
        const float step = 20.0f + 4.0f * xf_u(f.hash, 38);
        const float nx = -f.dir_z, nz = f.dir_x;
        for (int lane = -1; lane <= 1; ++lane) {
            for (int n = 1; n <= 6; ++n) {
                const float along = static_cast<float>(n) * (1.7f * r / 7.0f) - 0.85f * r;
                float t = along, w = 0.0f;
                for (int i = 0; i < 4; ++i) {
                    const float v =
                        value_noise(kFeaturesSeed ^ f.hash ^
                                        (0xCC00ull + static_cast<uint64_t>(static_cast<int64_t>(lane))),
                                    t / 40.0f, 0.0f);
                    w = 0.33f * static_cast<float>(lane) * r + 14.0f * (v - 0.5f);
                    t = along + 0.35f * r * (w / r) * (w / r);
                }
                const float m = -0.7f * w / r;
                float ex = f.dir_x + nx * m, ez = f.dir_z + nz * m;
                const float len = std::hypot(ex, ez);
                ex = -ex / len;
                ez = -ez / len;
                const ExtremeFall& e = f.falls[static_cast<std::size_t>((lane + 1) * 6 + n - 1)];
                EXPECT_NEAR(e.start_x, f.centre_x + t * f.dir_x + w * nx + 0.05f * ex, 3e-3f)
                    << lane << " " << n;
                EXPECT_NEAR(e.start_z, f.centre_z + t * f.dir_z + w * nz + 0.05f * ez, 3e-3f)
                    << lane << " " << n;
                EXPECT_NEAR(e.dir_x, ex, 1e-5f);
                EXPECT_NEAR(e.dir_z, ez, 1e-5f);
                EXPECT_NEAR(e.end_x, e.start_x + 6.0f * ex, 2e-3f);
                EXPECT_NEAR(e.end_z, e.start_z + 6.0f * ez, 2e-3f);
                EXPECT_EQ(e.top, round_to_i32(8.0f + static_cast<float>(n) * step)) << lane << " " << n;
                EXPECT_EQ(e.bottom, round_to_i32(8.0f + static_cast<float>(n - 1) * step))
                    << lane << " " << n;
                EXPECT_EQ(e.width, 2.4f);
                EXPECT_EQ(e.foot, 4.5f);
                EXPECT_EQ(e.style, 0);
            }
        }
    }
}

}  // namespace
}  // namespace mf::world
