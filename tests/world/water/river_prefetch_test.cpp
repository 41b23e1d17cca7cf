#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "world/climate/islands.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

// A prefetch builds the region's network on a thread of its own and then takes the region off
// the in-flight list; a region that stayed listed would never be fetched again.
TEST(RiverPrefetch, TheThreadBuildsTheNetworkAndLeavesTheInFlightList) {
    const uint64_t seed = 0x5EA0101;
    // An earlier test of the process may have built this network already: empty the caches, and
    // register the seed so that the generation moves on and this thread's recent networks go too.
    clear_seed_caches();
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    const float x = static_cast<float>(sx), z = static_cast<float>(sz);
    const auto region = river_region_at(seed, x, z);
    ASSERT_TRUE(region.has_value());

    const uint64_t threads = river_cache_counters().near_threads;
    prefetch_river_network(seed, x, z);
    EXPECT_EQ(river_cache_counters().near_threads, threads + 1);
    // Waits for the thread however slow the machine, up to a deadline no build comes near.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (river_prefetch_in_flight(seed, region->key) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(river_prefetch_in_flight(seed, region->key)) << "the prefetch never left the list";
    const uint64_t plans = river_cache_counters().plans;
    EXPECT_NE(river_network(seed, *region), nullptr);
    EXPECT_EQ(river_cache_counters().plans, plans) << "the prefetch had planned it already";
    // Built: asking again starts nothing.
    prefetch_river_network(seed, x, z);
    EXPECT_EQ(river_cache_counters().near_threads, threads + 1);
    EXPECT_FALSE(river_prefetch_in_flight(seed, region->key));
}

}  // namespace
}  // namespace mf::world
