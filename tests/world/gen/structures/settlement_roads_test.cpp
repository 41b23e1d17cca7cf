#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/gen/column/column_generator.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/towns/templates.h"

namespace mf::world {
namespace {

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

int32_t round_away(float v) {
    const float r = std::round(v);
    if (r != r) return 0;
    return static_cast<int32_t>(std::clamp(r, -2147483648.0f, 2147483520.0f));
}

float distance_to_town(int32_t x, int32_t z, int32_t rx, int32_t rz, int32_t w, int32_t d) {
    const int32_t ex = std::max({rx - x, x - (rx + w - 1), 0});
    const int32_t ez = std::max({rz - z, z - (rz + d - 1), 0});
    return std::sqrt(static_cast<float>(ex * ex + ez * ez));
}

// The road of one exit written out from the plan's rules: dry land is searched from step 50 to
// 229, through the lowered ring of the town out to 60 blocks from its rectangle.
std::optional<Road> reference_road(uint64_t seed, const SettlementPlan& plan, const Template& town,
                                   const Exit& e) {
    const int32_t sx = e.x + plan.origin_x + e.dx;
    const int32_t sz = e.z + plan.origin_z + e.dz;
    int32_t n = 0, h_end = 0;
    for (int32_t i = 50; i <= 229; ++i) {
        const int32_t px = sx + i * e.dx, pz = sz + i * e.dz;
        const Column c = column_with_options(seed, px, pz);
        const float d = distance_to_town(px, pz, plan.origin_x, plan.origin_z, town.width, town.depth);
        int32_t level = 0;
        bool dry = false;
        if (d > 0.0f && d < 60.0f) {
            const int32_t lx = std::clamp(px - plan.origin_x, 0, town.width - 1);
            const int32_t lz = std::clamp(pz - plan.origin_z, 0, town.depth - 1);
            const auto g = static_cast<float>(town.ground[static_cast<size_t>(lx + lz * town.width)].height);
            const float f = d < 30.0f ? g + (-3.0f - g) * smooth((d - 2.0f) / 28.0f)
                                      : -3.0f + (static_cast<float>(std::min(c.height, 43)) + 3.0f) *
                                                    smooth((d - 30.0f) / 30.0f);
            level = round_away(f);
            dry = level >= 5;
        } else {
            level = c.height;
            dry = c.height >= 5 && c.height >= c.water_level;
        }
        if (dry) {
            n = i;
            h_end = level;
            break;
        }
    }
    if (n == 0 || 2 * std::abs(h_end - e.height) > n) return std::nullopt;
    Road road{{}, sx, sz, e.dx, e.dz};
    for (int32_t k = 0; k <= n + 2; ++k) {
        const float t = std::min(static_cast<float>(k) / static_cast<float>(n), 1.0f);
        road.profile.push_back(
            std::max(round_away(static_cast<float>(e.height) + static_cast<float>(h_end - e.height) * t), 7));
    }
    for (size_t k = 0; k + 2 < road.profile.size(); ++k)
        if (std::abs(road.profile[k + 2] - road.profile[k]) > 1) return std::nullopt;
    return road;
}

TEST(SettlementRoads, EveryExitsRoadFollowsTheRingAndTheDryLandRule) {
    size_t roads = 0;
    for (uint64_t seed = 0xC171'E500'0101ull; seed < 0xC171'E500'0106ull; ++seed) {
        GeneratorOptions options;
        options.cities = true;
        register_world_settings(seed, options);
        const SharedPlan plan = settlement_plan_of_seed(seed);
        ASSERT_TRUE(plan) << seed;
        const Template& town = town_templates().at(plan->town);
        std::vector<Road> want;
        for (const Exit& e : town.exits)
            if (auto r = reference_road(seed, *plan, town, e)) want.push_back(std::move(*r));
        ASSERT_EQ(plan->roads.size(), want.size()) << seed;
        for (size_t i = 0; i < want.size(); ++i) {
            const Road& got = plan->roads[i];
            EXPECT_EQ(got.start_x, want[i].start_x) << seed << " road " << i;
            EXPECT_EQ(got.start_z, want[i].start_z) << seed << " road " << i;
            EXPECT_EQ(got.dir_x, want[i].dir_x) << seed << " road " << i;
            EXPECT_EQ(got.dir_z, want[i].dir_z) << seed << " road " << i;
            EXPECT_EQ(got.profile, want[i].profile) << seed << " road " << i;
        }
        roads += want.size();
    }
    EXPECT_GE(roads, 5u);
}

}  // namespace
}  // namespace mf::world
