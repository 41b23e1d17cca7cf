#include "world/gen/waters/seaside.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/headland_towers.h"
#include "world/gen/surveys/seaside_survey.h"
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
                const float a = static_cast<float>(k) / 16.0f * base::kTwoPi;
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

const base::json::Value& seaside_member(const base::json::Value& v, std::string_view key) {
    const base::json::Value* m = v.find(key);
    EXPECT_NE(m, nullptr) << key;
    static const base::json::Value none;
    return m ? *m : none;
}

uint64_t seaside_whole(const base::json::Value& v, std::string_view key) {
    const auto* n = std::get_if<uint64_t>(&seaside_member(v, key).data);
    return n ? *n : ~0ull;
}

// A square laid exactly over one stack cell or one headland cell counts that cell alone: the cell
// ranges stop before the cell the square's far edge starts.
TEST(SeasideSurvey, ASquareOverOneCellCountsThatCellAlone) {
    int checked_stacks = 0, checked_towers = 0;
    for (int32_t cz = -12; cz < 12 && checked_stacks < 6; ++cz) {
        for (int32_t cx = -12; cx < 12 && checked_stacks < 6; ++cx) {
            const SeaStack s = sea_stack_of_cell(kSeasideSeed, cx, cz);
            if (!s.present()) continue;
            const base::json::Value coast =
                survey_coast(kSeasideSeed, kSeaStackCell * cx + 20, kSeaStackCell * cz + 20, 20);
            EXPECT_EQ(seaside_whole(coast, "islets"), 1u) << cx << ", " << cz;
            const char* kinds[] = {"rocks", "stacks", "grassy_islets", "arches"};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(seaside_whole(coast, kinds[k]), k == int(s.kind) ? 1u : 0u) << kinds[k];
            ++checked_stacks;
        }
    }
    for (int32_t cz = -12; cz < 12 && checked_towers < 3; ++cz) {
        for (int32_t cx = -12; cx < 12 && checked_towers < 3; ++cx) {
            if (!headland_tower_site(kSeasideSeed, cx, cz)) continue;
            const base::json::Value coast =
                survey_coast(kSeasideSeed, kHeadlandCell * cx + 56, kHeadlandCell * cz + 56, 56);
            EXPECT_EQ(seaside_whole(seaside_member(coast, "ruined_towers"), "headlands"), 1u)
                << cx << ", " << cz;
            ++checked_towers;
        }
    }
    EXPECT_GT(checked_stacks, 0);
    EXPECT_GT(checked_towers, 0);
}

// Over open sea there is no coastline: both cliff shares are 0 rather than a division by zero.
// Around a coast the report's parts agree with each other.
TEST(SeasideSurvey, ReportPartsAgree) {
    const base::json::Value sea = survey_coast(kSeasideSeed, 40000, 40000, 40);
    if (seaside_whole(sea, "coastline_samples") == 0) {
        EXPECT_EQ(seaside_member(sea, "cliff_coast_pct"), base::json::Value(0.0));
        EXPECT_EQ(seaside_member(sea, "tall_cliff_coast_pct"), base::json::Value(0.0));
    }
    const base::json::Value report = seaside_report(kSeasideSeed, 0, 0);
    const base::json::Value& coast = seaside_member(report, "coast");
    EXPECT_EQ(coast, survey_coast(kSeasideSeed, 0, 0, 1200));
    EXPECT_EQ(seaside_member(coast, "area_km"), base::json::Value(2.4));
    EXPECT_GT(seaside_whole(coast, "coastline_samples"), 0u);
    const double cliff = std::get<double>(seaside_member(coast, "cliff_coast_pct").data);
    const double tall = std::get<double>(seaside_member(coast, "tall_cliff_coast_pct").data);
    EXPECT_GE(cliff, tall);
    EXPECT_LE(cliff, 100.0);
    EXPECT_EQ(seaside_whole(coast, "islets"), seaside_whole(coast, "rocks") + seaside_whole(coast, "stacks") +
                                                  seaside_whole(coast, "grassy_islets") +
                                                  seaside_whole(coast, "arches"));
    const base::json::Value& life = seaside_member(report, "sea_life");
    const uint64_t roosts = seaside_whole(life, "gull_roosts");
    EXPECT_GE(seaside_whole(life, "gulls"), 4 * roosts);
    EXPECT_LE(seaside_whole(life, "gulls"), 7 * roosts);
    EXPECT_EQ(seaside_whole(seaside_member(report, "fields"), "area_m"), 1200u);
}

}  // namespace
}  // namespace mf::world
