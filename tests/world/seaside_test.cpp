#include "world/gen/seaside.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "world/core/terrain_hash.h"
#include "world/gen/column_cache.h"
#include "world/water/coast.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeasideSeed = 0xC0A5'7001;  // a Biomes world with cliffs and open sea

uint64_t cell_hash(int32_t cx, int32_t cz, uint64_t salt) {
    return base::splitmix64(widen(cx) * 0x517cc1b727220a95ull ^ widen(cz) * 0x9e3779b97f4a7c15ull ^
                            kSeasideSeed ^ salt);
}

float bits24(uint64_t v, int k) {
    return static_cast<float>((v >> k) & 0xFFFFFF) / 16777216.0f;
}

int32_t height(float x, float z) {
    return sample_column_cached(kSeasideSeed, static_cast<int32_t>(std::floor(x)),
                                static_cast<int32_t>(std::floor(z)))
        .height;
}

// Every candidate circle over the sea becomes a lane with the hashed centre, radius, rate and
// phase; one that crosses land (or a third of the cells) gives none.
TEST(SailingLanes, ACircleOverOpenWaterIsALaneAndAnyLandOnItIsNone) {
    int32_t lanes = 0, over_land = 0;
    for (int32_t cz = -8; cz < 8; ++cz) {
        for (int32_t cx = -8; cx < 8; ++cx) {
            const uint64_t h = cell_hash(cx, cz, 0x5A11);
            const SailingLane lane = sailing_lane_of_cell(kSeasideSeed, cx, cz);
            if (h % 3 == 0) {
                EXPECT_EQ(lane.found, 0u);
                continue;
            }
            const float x = 288.0f * cx + 60.0f + 168.0f * bits24(h, 40);
            const float z = 288.0f * cz + 60.0f + 168.0f * bits24(h, 23);
            const float r = 22.0f + 40.0f * bits24(h, 11);
            bool wet = height(x, z) <= 0;
            for (int k = 0; k < 16; ++k) {
                const float a = static_cast<float>(k) / 16.0f * 6.2831855f;
                wet = wet && height(x + r * std::cos(a), z + r * std::sin(a)) <= 0;
            }
            ASSERT_EQ(lane.found, wet ? 1u : 0u) << cx << ", " << cz;
            if (!wet) {
                ++over_land;
                continue;
            }
            ++lanes;
            EXPECT_EQ(lane.centre_x, x);
            EXPECT_EQ(lane.centre_z, z);
            EXPECT_EQ(lane.radius, r);
            EXPECT_EQ(std::abs(lane.rate), 2.0f + 1.6f * bits24(h, 3));
            EXPECT_EQ(lane.rate < 0.0f, (h & 1) != 0);
            EXPECT_EQ(lane.phase, 6.28f * bits24(std::rotl(h, 3), 0));
        }
    }
    EXPECT_GT(lanes, 0);
    EXPECT_GT(over_land, 0);
}

TEST(GullRoosts, RoostsStandOnHighCliffRockWithFourToSevenBirds) {
    int32_t roosts = 0;
    for (int32_t cz = -16; cz < 16; ++cz) {
        for (int32_t cx = -16; cx < 16; ++cx) {
            const uint64_t h = cell_hash(cx, cz, 0x5A12);
            const GullRoost roost = gull_roost_of_cell(kSeasideSeed, cx, cz);
            if (h % 5 == 0) {
                EXPECT_EQ(roost.found, 0u);
            }
            // The first of the six tries that stands on cliff rock at least 9 high.
            std::optional<std::pair<int32_t, int32_t>> first;
            for (const int r : {3, 10, 17, 24, 31, 38}) {
                const uint64_t f = std::rotl(h, r);
                const int32_t x = 144 * cx + static_cast<int32_t>(f % 144);
                const int32_t z = 144 * cz + static_cast<int32_t>((f >> 20) % 144);
                const Column c = sample_column_cached(kSeasideSeed, x, z);
                if (c.strata_offset >= 98 && c.height >= 9) {
                    first = {x, z};
                    break;
                }
            }
            if (h % 5 != 0) {
                ASSERT_EQ(roost.found != 0, first.has_value()) << cx << ", " << cz;
            }
            if (roost.found == 0) continue;
            ++roosts;
            EXPECT_EQ(roost.hash, h);
            EXPECT_EQ(roost.x, static_cast<float>(first->first) + 0.5f);
            EXPECT_EQ(roost.z, static_cast<float>(first->second) + 0.5f);
            EXPECT_EQ(roost.height, sample_column_cached(kSeasideSeed, first->first, first->second).height);
            EXPECT_EQ(roost.birds, 4 + static_cast<int32_t>((h >> 40) & 3));
            EXPECT_GE(roost.birds, 4);
            EXPECT_LE(roost.birds, 7);
        }
    }
    EXPECT_GT(roosts, 0);
}

}  // namespace
}  // namespace mf::world
