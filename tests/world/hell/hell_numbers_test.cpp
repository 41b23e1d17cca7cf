// The Hell region blend and the turn of the Hell relief tiles, checked against the rules they
// follow rather than against recorded output.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell_regions.h"
#include "world/hell/hell_relief.h"

namespace mf::world {
namespace {

// The region of a roll of 0..99 and its base height, from the region table.
std::pair<HellRegion, float> region_of(uint64_t k) {
    if (k < 24) return {HellRegion::LavaSea, -14.0f};
    if (k < 45) return {HellRegion::BasaltTerraces, -5.0f};
    if (k < 66) return {HellRegion::CrimsonAshForest, 3.0f};
    if (k < 83) return {HellRegion::CrystalWastes, 1.0f};
    return {HellRegion::BoneCanyons, 6.0f};
}

// The cell index of a coordinate: floor, saturating, NaN gives 0.
int32_t cell_of(float v) {
    const float f = std::floor(v);
    if (f != f) return 0;
    if (f <= -2147483648.0f) return INT32_MIN;
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(f);
}

// The region function written out from its description: warp, 400 m cells, the nearest of nine
// seed points, and weights exp(-(d - d_min) / 38).
std::pair<HellRegion, float> reference_region(uint64_t seed, float x, float z) {
    const float wx = x + 140.0f * (value_noise(seed ^ 0x77A1ull, 0.006f * x, 0.006f * z) - 0.5f);
    const float wz = z + 140.0f * (value_noise(seed ^ 0x1A77ull, 0.006f * x, 0.006f * z) - 0.5f);
    const auto cx = static_cast<uint32_t>(cell_of(wx / 400.0f));
    const auto cz = static_cast<uint32_t>(cell_of(wz / 400.0f));
    std::vector<std::pair<float, float>> cells;  // distance, base
    HellRegion best = HellRegion::LavaSea;
    float d_min = std::numeric_limits<float>::infinity();
    for (uint32_t dj = 0; dj < 3; ++dj) {
        for (uint32_t di = 0; di < 3; ++di) {
            const auto i = static_cast<int32_t>(cx + di - 1u);
            const auto j = static_cast<int32_t>(cz + dj - 1u);
            const uint64_t h = hash2(seed, i, j, 0x4E6C2DFA218075F7ull);
            const auto [kind, base] = region_of(std::rotl(h, 37) % 100);
            const float px = (static_cast<float>(i) + 0.1f + 0.8f * unit_float(h)) * 400.0f;
            const float pz = (static_cast<float>(j) + 0.1f + 0.8f * unit(h, 19)) * 400.0f;
            const float d = std::sqrt((px - wx) * (px - wx) + (pz - wz) * (pz - wz));
            if (d < d_min) {
                d_min = d;
                best = kind;
            }
            cells.emplace_back(d, base);
        }
    }
    float sum = 0.0f, sum_w = 0.0f;
    for (const auto& [d, base] : cells) {
        const float w = std::exp(-(d - d_min) / 38.0f);
        sum += w * base;
        sum_w += w;
    }
    return {best, sum / std::max(sum_w, 1e-6f)};
}

TEST(HellRegions, BlendFollowsTheNearestSeedPointsOverA38MetreWidth) {
    const uint64_t seed = 0x4E11;
    int blended = 0;
    for (int32_t iz = 0; iz < 48; ++iz) {
        for (int32_t ix = 0; ix < 48; ++ix) {
            const float x = -2400.0f + 101.0f * static_cast<float>(ix);
            const float z = -2400.0f + 101.0f * static_cast<float>(iz);
            const auto [region, height] = hell_relief_height(seed, x, z);
            const auto [want_region, want_height] = reference_region(seed, x, z);
            EXPECT_EQ(region, want_region) << x << ", " << z;
            EXPECT_NEAR(height, want_height, 1e-3f) << x << ", " << z;
            EXPECT_GE(height, -14.0f);
            EXPECT_LE(height, 6.0f);
            if (std::abs(height - hell_region_base_height(region)) > 0.5f) ++blended;
        }
    }
    // The grid crosses enough borders for the blend width to matter.
    EXPECT_GT(blended, 100);
}

TEST(HellRegions, CellIndicesSaturateFarOut) {
    const uint64_t seed = 0x4E12;
    // Beyond the last cell of a 32-bit index, yet near enough for finite distances.
    const float far[] = {1e12f, -1e12f, 5e15f, -5e15f, 0.0f};
    for (const float x : far) {
        for (const float z : far) {
            const auto [region, height] = hell_relief_height(seed, x, z);
            const auto [want_region, want_height] = reference_region(seed, x, z);
            EXPECT_EQ(region, want_region) << x << ", " << z;
            EXPECT_NEAR(height, want_height, 1e-4f) << x << ", " << z;
            EXPECT_TRUE(std::isfinite(height));
        }
    }
}

// One 32-texel tile whose texels rise along u by 6 and along v by 2, so every quarter turn and
// mirror of the local point reads a different value; a tile this small never slides (offset 0).
const HellRelief& ramp_relief() {
    static const HellRelief relief = [] {
        HellRelief r;
        r.tile = 32;
        r.texel_m = 1.0f;
        std::vector<uint8_t> pixels(32 * 32);
        for (uint32_t v = 0; v < 32; ++v)
            for (uint32_t u = 0; u < 32; ++u)
                pixels[u + 32 * v] = static_cast<uint8_t>(6 * u + 2 * v);
        r.tiles.push_back(std::move(pixels));
        for (auto& g : r.groups)
            g = {0};
        return r;
    }();
    return relief;
}

TEST(HellRelief, QuarterTurnsMapUVToMinusVUAndTheFlipMirrorsU) {
    const HellRelief& relief = ramp_relief();
    const uint64_t seed = 0x4E13;
    // Offsets from a cell centre, inside the part of the cell that no neighbour blends into.
    const std::pair<float, float> offsets[] = {{5.0f, 2.0f}, {-3.0f, 6.0f}, {4.5f, -5.5f}};
    bool seen[4][2] = {};
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            const auto p = hell_relief_placement(relief, seed, 0, cx, cz, 0);
            ASSERT_TRUE(p.has_value());
            ASSERT_EQ(p->offset_u, 0.0f);
            ASSERT_EQ(p->offset_v, 0.0f);
            seen[p->rotation][p->flip] = true;
            const float centre_x = 320.0f * (static_cast<float>(cx) + 0.5f);
            const float centre_z = 320.0f * (static_cast<float>(cz) + 0.5f);
            for (const auto& [ox, oz] : offsets) {
                float u = ox / p->metres_per_texel;
                float v = oz / p->metres_per_texel;
                for (int k = 0; k < p->rotation; ++k) {
                    const float t = u;
                    u = -v;
                    v = t;
                }
                if (p->flip) u = -u;
                const float want = (6.0f * (u + 16.0f) + 2.0f * (v + 16.0f)) / 255.0f;
                const auto got = hell_relief_layer(relief, seed, 0, centre_x + ox, centre_z + oz);
                ASSERT_TRUE(got.has_value());
                EXPECT_NEAR(*got, want, 1e-4f) << "cell " << cx << ", " << cz << " rotation "
                                               << int{p->rotation} << " flip " << int{p->flip};
            }
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int f = 0; f < 2; ++f)
            EXPECT_TRUE(seen[r][f]) << "no cell turned " << r << " flipped " << f;
}

}  // namespace
}  // namespace mf::world
