// Hell flora props traced back to their cell's attempts: the attempt budget, the sizes, how deep a
// standing prop sinks, where a hanging prop's tip is, and which columns hold a wide prop up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"
#include "world/hell/hell_flora.h"
#include "world/hell/hell_regions.h"

namespace mf::world {
namespace {

constexpr uint64_t kFloraPropsWorld = 0x4E11'5EED;

// The wanted count of a mean: its whole part, and one more when the draw lies below the fraction.
int32_t flora_wanted(float mean, uint64_t h) {
    const float whole = std::trunc(mean);
    return static_cast<int32_t>(whole) + (unit_float(h) < mean - whole ? 1 : 0);
}

struct FloraAttempt {
    float x = 0.0f;
    float z = 0.0f;
};

TEST(HellFloraProps, EveryPropIsOneOfItsCellsAttemptsWithinThreePerWantedProp) {
    constexpr float kGround[5] = {4.0f, 6.0f, 11.0f, 7.0f, 6.0f};
    constexpr float kHanging[5] = {2.5f, 1.5f, 3.0f, 3.0f, 1.5f};
    const auto& catalogue = flora_catalogue();
    const uint64_t seed = kFloraPropsWorld;
    float standing_scale[2] = {2.0f, 0.0f}, hanging_scale[2] = {2.0f, 0.0f};
    int sinks = 0, tips = 0, corners = 0, dry_at_lava_level = 0, short_cells = 0;
    for (int32_t cz = -9; cz <= 9; ++cz) {
        for (int32_t cx = -9; cx <= 9; ++cx) {
            const auto region = static_cast<uint8_t>(
                hell_relief_height(seed, static_cast<float>(12 * cx + 6), static_cast<float>(12 * cz + 6))
                    .first);
            const uint64_t hc = hash2(seed, cx, cz, 0x68656C6C666C6F72ull);
            const uint64_t h2 = hash2(hc, 0, 0, 0x8656BB2B3703BC54ull);
            const int32_t n_ground = flora_wanted(kGround[region], hc);
            const int32_t n_hanging = flora_wanted(kHanging[region], h2);
            std::vector<FloraAttempt> ground, hanging;
            for (int32_t i = 0; i < 3 * n_ground; ++i) {
                const uint64_t h = hash2(hc, i, 0, 0xFF906C4BC6E30A50ull);
                ground.push_back({static_cast<float>(12 * cx) + 0.6f + 10.8f * unit(h, 29),
                                  static_cast<float>(12 * cz) + 0.6f + 10.8f * unit(h, 11)});
            }
            for (int32_t i = 0; i < 3 * n_hanging; ++i) {
                const uint64_t h = hash2(h2, i, 0, 0xAE4790C75E1E53AEull);
                hanging.push_back({static_cast<float>(12 * cx) + 0.5f + 11.0f * unit(h, 29),
                                   static_cast<float>(12 * cz) + 0.5f + 11.0f * unit(h, 11)});
            }
            // Each prop is a later attempt than the one before it in its phase.
            std::size_t next_ground = 0, next_hanging = 0;
            int32_t stood = 0, hung = 0;
            for (const FloraProp& p : hell_flora_at(seed, cx, cz)) {
                std::vector<FloraAttempt>& attempts = p.hanging ? hanging : ground;
                std::size_t& next = p.hanging ? next_hanging : next_ground;
                while (next < attempts.size() && (attempts[next].x != p.x || attempts[next].z != p.z))
                    ++next;
                ASSERT_LT(next, attempts.size()) << cx << " " << cz << (p.hanging ? " hanging" : " standing");
                ++next;
                const FloraPropEntry& e = catalogue[p.entry];
                const int32_t ix = base::floor_to<int32_t>(p.x);
                const int32_t iz = base::floor_to<int32_t>(p.z);
                if (p.hanging) {
                    ++hung;
                    hanging_scale[0] = std::min(hanging_scale[0], p.scale);
                    hanging_scale[1] = std::max(hanging_scale[1], p.scale);
                    // The tip hangs the scaled height below the anchor, 0.04 into its rock.
                    EXPECT_NEAR(p.y, static_cast<float>(p.level - 1) + 0.04f - e.height * p.scale, 1e-4f);
                    ++tips;
                    continue;
                }
                ++stood;
                standing_scale[0] = std::min(standing_scale[0], p.scale);
                standing_scale[1] = std::max(standing_scale[1], p.scale);
                // A standing prop sinks 2 % of its scaled height, kept within 0.005 ... 0.03.
                const float sink = static_cast<float>(p.level) - p.y;
                EXPECT_GE(sink, 0.005f - 2e-5f);
                EXPECT_LE(sink, 0.03f + 2e-5f);
                const float share = 0.02f * e.height * p.scale;
                if (share > 0.0055f && share < 0.0295f) {
                    ++sinks;
                    EXPECT_NEAR(sink, share, 2e-5f) << cx << " " << cz;
                }
                const HellColumn c = hell_column(seed, ix, iz);
                if (p.level == c.floor && c.lava_level == c.floor) ++dry_at_lava_level;
                // A wide prop rests on the columns under its four corners at 0.7 of its extents.
                if (std::max(e.half_x, e.half_z) * p.scale <= 0.6f) continue;
                std::vector<std::pair<int32_t, int32_t>> at_corners;
                for (const auto& [ox, oz] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
                    at_corners.emplace_back(
                        base::floor_to<int32_t>(p.x + static_cast<float>(ox) * e.half_x * p.scale * 0.7f),
                        base::floor_to<int32_t>(p.z + static_cast<float>(oz) * e.half_z * p.scale * 0.7f));
                for (std::size_t k = 1; k < p.supports.size(); ++k) {
                    ++corners;
                    const std::pair<int32_t, int32_t> at{p.supports[k].x, p.supports[k].z};
                    EXPECT_NE(std::find(at_corners.begin(), at_corners.end(), at), at_corners.end())
                        << cx << " " << cz << " support " << k;
                    for (std::size_t o = 0; o < k; ++o) {
                        EXPECT_FALSE(p.supports[o].x == at.first && p.supports[o].z == at.second);
                    }
                }
            }
            EXPECT_LE(stood, n_ground);
            EXPECT_LE(hung, n_hanging);
            short_cells += hung < n_hanging ? 1 : 0;
        }
    }
    // Standing props are scaled 0.8 ... 1.2, hanging ones 0.75 ... 1.25.
    EXPECT_GE(standing_scale[0], 0.8f);
    EXPECT_LT(standing_scale[0], 0.82f);
    EXPECT_GT(standing_scale[1], 1.18f);
    EXPECT_LT(standing_scale[1], 1.2f);
    EXPECT_GE(hanging_scale[0], 0.75f);
    EXPECT_LT(hanging_scale[0], 0.78f);
    EXPECT_GT(hanging_scale[1], 1.22f);
    EXPECT_LT(hanging_scale[1], 1.25f);
    EXPECT_GT(sinks, 50);
    EXPECT_GT(tips, 50);
    EXPECT_GT(corners, 10);
    EXPECT_GT(short_cells, 10);
    // Ground level with the lava level is dry: props stand there.
    EXPECT_GT(dry_at_lava_level, 0);
}

}  // namespace
}  // namespace mf::world
