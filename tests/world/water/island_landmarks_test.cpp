// The landmark heights and water of the relief features, column by column over whole features of
// one seed, against the features' own formulas: the tablelands' mesas and ledges, the needles,
// the rift with its ledges, rims and bridges, the terraces' channels and pools, and the
// cataract's river, lake, shelf and gorge.
#include "world/water/island_landmarks.h"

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

constexpr uint64_t kSeed = 12345;

// The point (x, z) against feature F: offsets, distance, axis coordinates and the noise seed.
struct At {
    float x, z, dx, dz, d, along, perp;
    uint64_t s;
    float vn(uint64_t salt, float a, float b) const { return value_noise(s ^ salt, a, b); }
    float vn1(uint64_t salt, float a) const { return value_noise(s ^ salt, a, 0.0f); }
};

At at(const ExtremeFeature& f, float x, float z) {
    At p{x, z, x - f.centre_x, z - f.centre_z, 0.0f, 0.0f, 0.0f, kSeed ^ f.hash};
    p.d = std::sqrt(p.dx * p.dx + p.dz * p.dz);
    p.along = p.dx * f.dir_x + p.dz * f.dir_z;
    p.perp = p.dz * f.dir_x - p.dx * f.dir_z;
    return p;
}

float s01(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// The larger, keeping the first when the second or the result is NaN.
float max_keeping(float a, float b) {
    const float m = std::max(a, b);
    return std::isnan(b) || std::isnan(m) ? a : m;
}

const ExtremeFeature& feature(float x, float z, ExtremeKind kind) {
    const ExtremeFeature* f = landmark_at(kSeed, x, z);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(f->kind, kind);
    return *f;
}

// The columns of a feature's disc, every `step` blocks.
std::vector<std::pair<float, float>> disc(const ExtremeFeature& f, int32_t step) {
    std::vector<std::pair<float, float>> out;
    const auto r = static_cast<int32_t>(f.radius);
    const auto cx = static_cast<int32_t>(f.centre_x), cz = static_cast<int32_t>(f.centre_z);
    for (int32_t z = cz - r; z <= cz + r; z += step)
        for (int32_t x = cx - r; x <= cx + r; x += step)
            if (std::hypot(x - f.centre_x, z - f.centre_z) < f.radius) out.emplace_back(float(x), float(z));
    return out;
}

float tablelands(const ExtremeFeature& f, float x, float z, float t) {
    const At p = at(f, x, z);
    const float base = t + 0.75f * (6.0f * p.vn(0x7a01, x / 60.0f, z / 60.0f) + 7.0f - t);
    float u = base;
    const float a = p.vn(0x7a02, x / 13.0f, z / 13.0f);
    for (const ExtremePillar& c : f.pillars) {
        const uint64_t q = p.s ^ c.hash;
        const auto vq = [q](uint64_t salt, float a1, float b1) { return value_noise(q ^ salt, a1, b1); };
        const float e = std::hypot(x - c.x, z - c.z) -
                        (4.0f * (vq(0x42, x / 9.0f, z / 9.0f) - 0.5f) +
                         (1.0f + 0.32f * (vq(0x41, x / 45.0f, z / 45.0f) - 0.5f)) * c.radius);
        const float apron = (1.0f - s01(e / 40.0f)) * 26.0f * a + base;
        const float top = c.top + 1.5f * (vq(0x43, x / 31.0f, z / 31.0f) - 0.5f);
        float v = apron + (top - apron) * (1.0f - s01((e + 0.75f) / 1.5f));
        if (e > 0.5f) {
            if (e < 5.0f && vq(0x44, x / 17.0f, z / 17.0f) > 0.6f)
                v = max_keeping(v, base + 0.55f * (top - base));
            if (e < 6.0f && vq(0x45, x / 21.0f, z / 21.0f) > 0.62f)
                v = max_keeping(v, base + 0.28f * (top - base));
        }
        u = max_keeping(u, v);
    }
    return u;
}

float needles(const ExtremeFeature& f, float x, float z) {
    const At p = at(f, x, z);
    const float u38 = unit(f.hash, 38);
    float u = 8.0f + 4.0f * u38 + 4.0f * p.vn(0x9e01, x / 50.0f, z / 50.0f);
    const float top0 = 148.0f + 4.0f * u38;
    const float fine = 1.2f * (p.vn(0x9e02, x / 5.0f, z / 5.0f) - 0.5f);
    const int32_t gx = base::floor_to<int32_t>(x / 17.0f), gz = base::floor_to<int32_t>(z / 17.0f);
    for (int32_t j = -1; j <= 1; ++j) {
        for (int32_t i = -1; i <= 1; ++i) {
            const uint64_t v = p.s ^ widen(gz + j) * K2 ^ widen(gx + i) * K1 ^ 0x9ee0ull;
            uint64_t h = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
            h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
            if (static_cast<float>(h >> 40) / 16777216.0f > 0.64f) continue;
            h ^= h >> 31;
            const float nx = 17.0f * (static_cast<float>(gx + i) + 0.2f + 0.6f * unit(h, 29));
            const float nz = 17.0f * (static_cast<float>(gz + j) + 0.2f + 0.6f * unit(h, 17));
            const float m = std::hypot(nx - f.centre_x, nz - f.centre_z) / f.radius;
            if (m > 0.86f) continue;
            const bool thick = unit(h, 3) < 0.08f;
            const float w = (thick ? 6.0f : 5.0f) * unit(std::rotl(h, 43), 40) + (thick ? 10.0f : 4.0f) +
                            3.6f * (value_noise(p.s ^ h, x / 3.5f, z / 3.5f) - 0.5f);
            if (w > std::hypot(x - nx, z - nz))
                u = max_keeping(
                    u,
                    std::min(top0 + 150.0f * unit(std::rotl(h, 51), 40) + 30.0f * (1.0f - m), 759.0f) + fine);
        }
    }
    return u;
}

TEST(LandmarkTerrain, TablelandMesasAndNeedles) {
    const ExtremeFeature& mesas = feature(1422.0f, 3878.0f, ExtremeKind::TitanTablelands);
    ASSERT_FALSE(mesas.pillars.empty());
    int tops = 0;
    for (const auto& [x, z] : disc(mesas, 3)) {
        const float want = tablelands(mesas, x, z, 20.0f);
        EXPECT_NEAR(landmark_height(kSeed, mesas, x, z, 20.0f), want, 0.01f) << x << " " << z;
        tops += want > 100.0f;
    }
    EXPECT_GT(tops, 100);
    const ExtremeFeature& spires = feature(-837.0f, -2842.0f, ExtremeKind::NeedleForest);
    int tall = 0;
    for (const auto& [x, z] : disc(spires, 2)) {
        const float want = needles(spires, x, z);
        EXPECT_NEAR(landmark_height(kSeed, spires, x, z, 20.0f), want, 0.01f) << x << " " << z;
        tall += want > 100.0f;
    }
    EXPECT_GT(tall, 100);
}

TEST(LandmarkTerrain, RiftLedgesRimsAndBridges) {
    const ExtremeFeature& f = feature(-4124.0f, 4599.0f, ExtremeKind::GreatRift);
    const float rho = f.radius;
    const float top = static_cast<float>(round_to_i32(170.0f + 40.0f * unit(f.hash, 38)));
    const float sp = 48.0f + 14.0f * unit(f.hash, 36);
    int bridges = 0, ledges = 0;
    for (const auto& [x, z] : disc(f, 2)) {
        const At p = at(f, x, z);
        const float off = 44.0f * (p.vn1(0x4f01, p.along / 110.0f) - 0.5f) +
                          12.0f * (p.vn1(0x4f02, p.along / 30.0f) - 0.5f);
        const float side = std::fabs(p.perp - off);
        const float half_width = (8.0f + 10.0f * p.vn1(0x4f03, p.along / 70.0f)) *
                                 (1.0f - s01((std::fabs(p.along) - 0.66f * rho) / (0.24f * rho)));
        const float bp = static_cast<float>(round_to_i32((p.along + 0.6f * rho) / sp)) * sp - 0.6f * rho;
        const float db = std::fabs(p.along - bp);
        const bool bridge =
            db < 1.2f && std::fabs(bp) < 0.62f * rho && half_width > 4.0f && side < half_width + 0.5f;
        const float rim = top + 6.4f * s01((db - 3.0f) * 0.25f) * (p.vn(0x4f04, x / 40.0f, z / 40.0f) - 0.5f);
        const float floor = 6.0f + 2.0f * unit(f.hash, 34) + 1.5f * p.vn(0x4f05, x / 19.0f, z / 19.0f);
        const RiftSample r = rift_bridge_at(kSeed, f, x, z);
        EXPECT_NEAR(r.side, side, 0.01f);
        EXPECT_NEAR(r.half_width, half_width, 0.01f);
        EXPECT_NEAR(r.rim, rim, 0.01f) << x << " " << z;
        EXPECT_NEAR(r.floor, floor, 0.01f);
        ASSERT_EQ(r.on_bridge, bridge) << x << " " << z;
        if (bridge) {
            ++bridges;
            const float k = std::min(side / half_width, 1.0f);
            EXPECT_EQ(r.deck, round_to_i32(top - 1.0f - 2.2f * (1.0f - k * k)));
        }
        float u = rim;
        if (side < half_width) {
            u = floor;
        } else if (side < half_width + 5.0f && p.vn(0x4f06, x / 15.0f, z / 15.0f) > 0.58f) {
            u = floor + 0.4f * (rim - floor);
            ++ledges;
        } else if (side < half_width + 9.0f && p.vn(0x4f07, x / 19.0f, z / 19.0f) > 0.6f) {
            u = floor + 0.7f * (rim - floor);
            ++ledges;
        }
        EXPECT_NEAR(landmark_height(kSeed, f, x, z, 20.0f), u, 0.01f) << x << " " << z;
    }
    EXPECT_GT(bridges, 10);
    EXPECT_GT(ledges, 50);
}

TEST(LandmarkTerrain, TerraceChannelsAndPools) {
    const ExtremeFeature& f = feature(1364.0f, -3444.0f, ExtremeKind::CascadeTerraces);
    const float rho = f.radius;
    const float rise = 20.0f + 4.0f * unit(f.hash, 38);
    const float step = 1.7f * rho / 7.0f;
    int pools = 0, channels = 0;
    for (const auto& [x, z] : disc(f, 2)) {
        const At p = at(f, x, z);
        const float l = p.along - 0.35f * p.perp * p.perp / rho;
        const int32_t k = std::clamp(base::floor_to<int32_t>((l + 0.85f * rho) / step), 0, 6);
        const int32_t lv = round_to_i32(rise * static_cast<float>(k) + 8.0f);
        const float l_end = 0.85f * rho - 0.3f * step;
        const float e = -0.85f * rho + static_cast<float>(k + 1) * step - 6.0f;
        int32_t depth = -1;
        for (int32_t i = -1; i <= 1 && depth < 0; ++i) {
            const float c = 0.33f * rho * static_cast<float>(i) +
                            14.0f * (p.vn1(static_cast<uint64_t>(0xcc00 + i), p.along / 40.0f) - 0.5f);
            const float w = 2.4f + 1.2f * p.vn1(static_cast<uint64_t>(0xcc20 + i), p.along / 30.0f);
            const bool in = std::fabs(p.perp - c) < w && l < l_end;
            const bool pool = std::hypot(p.perp - c, l - e) < 5.5f;
            if (pool && (k < 6 || in)) {
                depth = k < 6 ? 4 : 2;
                ++pools;
            } else if (in) {
                depth = 2;
                ++channels;
            }
        }
        const FeatureWater w = terrace_water_at(kSeed, f, x, z);
        ASSERT_EQ(w.inside, depth >= 0) << x << " " << z;
        if (depth >= 0) {
            EXPECT_EQ(w.level, lv);
            EXPECT_EQ(w.bed, lv - depth) << x << " " << z;
        } else {
            EXPECT_NEAR(w.height, static_cast<float>(lv) + 1.0f + 1.2f * p.vn(0xcc10, x / 13.0f, z / 13.0f),
                        0.01f);
        }
    }
    EXPECT_GT(pools, 20);
    EXPECT_GT(channels, 100);
}

TEST(LandmarkTerrain, CataractRiverLakeShelfAndGorge) {
    const ExtremeFeature& f = feature(2704.0f, -4456.0f, ExtremeKind::TheCataract);
    const float rho = f.radius;
    const float top = static_cast<float>(round_to_i32(150.0f + 20.0f * unit(f.hash, 38)));
    int upper = 0, gorge = 0, dry = 0;
    for (const auto& [x, z] : disc(f, 2)) {
        const At p = at(f, x, z);
        const float pg = top + 3.0f + 2.5f * p.vn(0xca01, x / 29.0f, z / 29.0f);
        const float lip =
            0.08f * rho - 0.17f * rho * std::max(1.0f - std::pow(p.perp / (0.22f * rho), 2.0f), 0.0f);
        bool wet = false;
        int32_t level = 0;
        float bed = pg;
        if (p.along < lip) {
            const float wr = 0.4f * rho + 6.0f * (p.vn(0xca02, x / 23.0f, z / 23.0f) - 0.5f);
            const float q = std::pow(p.perp / (0.36f * rho), 2.0f) +
                            std::pow((p.along + 0.5f * rho) / (0.27f * rho), 2.0f) +
                            0.15f * (p.vn(0xca03, x / 31.0f, z / 31.0f) - 0.5f);
            const bool channel = std::fabs(p.perp) < wr && p.along > -0.55f * rho;
            const bool shelf = 0.231f * rho < p.perp && p.perp < 0.3036f * rho && -0.04f * rho < p.along &&
                               p.along < 0.08f * rho + 0.5f;
            if ((channel || q < 1.0f) && !shelf) {
                const float r = std::min(channel ? std::fabs(p.perp) / wr : q, 1.0f);
                wet = true;
                level = static_cast<int32_t>(top);
                bed = top - 2.0f - 2.5f * (1.0f - r * r) - 0.8f * p.vn(0xca04, x / 7.0f, z / 7.0f);
                ++upper;
            }
        } else {
            const float wg = 0.15f * rho + 6.0f * (p.vn(0xca05, x / 40.0f, z / 40.0f) - 0.5f);
            const float m = 10.0f * (p.vn1(0xca06, p.along / 60.0f) - 0.5f);
            const bool stream = std::fabs(p.perp - m) < wg && p.along < 0.8f * rho;
            float depth = -1.0f;
            if (std::fabs(p.perp) < 0.4f * rho + 8.0f) {
                const float le = 0.38f * rho - 0.15f * rho * std::pow(p.perp / (0.4f * rho + 8.0f), 4.0f);
                if (p.along < le) {
                    const float tl = std::clamp((p.along - 0.08f * rho) / (0.3f * rho), 0.0f, 1.0f);
                    depth = 7.0f * (1.0f - tl * tl);
                } else if (stream) {
                    depth = 0.0f;
                }
            } else if (stream) {
                depth = 0.0f;
            }
            if (depth >= 0.0f) {
                wet = true;
                level = 9;
                bed = 6.0f - depth - 0.8f * p.vn(0xca07, x / 9.0f, z / 9.0f);
                ++gorge;
            }
        }
        dry += !wet;
        const FeatureWater w = cataract_water_at(kSeed, f, x, z);
        ASSERT_EQ(w.inside, wet) << x << " " << z;
        EXPECT_NEAR(w.height, bed, 0.01f) << x << " " << z;
        if (wet) {
            EXPECT_EQ(w.level, level);
        }
    }
    EXPECT_GT(upper, 200);
    EXPECT_GT(gorge, 200);
    EXPECT_GT(dry, 200);
}

}  // namespace
}  // namespace mf::world
