// The weighted candidates of a spawn: accepted entries only, in order, weights held to [0.01, 1].
#include "game/vehicles/spawn_candidates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mf::game {
namespace {

VehicleEntry entry_of_rarity(float rarity) {
    VehicleEntry e;
    e.spawn.rarity = rarity;
    return e;
}

TEST(SpawnCandidates, AcceptedEntriesKeepTheirIndexAndAClampedWeight) {
    const std::vector<VehicleEntry> catalogue = {entry_of_rarity(0.0f), entry_of_rarity(3.0f),
                                                 entry_of_rarity(0.5f), entry_of_rarity(0.005f),
                                                 entry_of_rarity(std::numeric_limits<float>::quiet_NaN())};
    // The rule turns the third entry down.
    const std::vector<SpawnCandidate> got =
        weighted_spawn_candidates(catalogue, [](size_t i, const VehicleEntry&) { return i != 2; });
    const struct {
        uint64_t index;
        float weight;
    } want[] = {{0, 0.01f}, {1, 1.0f}, {3, 0.01f}};
    ASSERT_EQ(got.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k].index, want[k].index) << k;
        EXPECT_EQ(got[k].weight, want[k].weight) << k;
    }
    EXPECT_EQ(got[3].index, 4u);
    EXPECT_TRUE(std::isnan(got[3].weight)) << "a NaN weight stays NaN";
    EXPECT_TRUE(
        weighted_spawn_candidates(catalogue, [](size_t, const VehicleEntry&) { return false; }).empty());
}

}  // namespace
}  // namespace mf::game
