#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "base/thread.h"
#include "world/climate/islands.h"
#include "world/core/thread_modes.h"
#include "world/far/far_build.h"
#include "world/far/far_cell.h"
#include "world/far/far_map.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_links.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

// Far pictures and column samples of Biomes worlds must not depend on which river plans some
// other thread happened to finish first.

bool same_cells(const FarMap& a, const FarMap& b) {
    if (a.level_cells.size() != b.level_cells.size()) return false;
    for (size_t l = 0; l < a.level_cells.size(); ++l)
        if (a.level_cells[l] != b.level_cells[l]) return false;
    return true;
}

TEST(FarMapRivers, ABuildBeforeAndAfterThePlansExistPaintsTheSame) {
    const uint64_t seed = 0xFA12E5;
    clear_seed_caches();  // no plan of this seed is built yet
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    const float view = 140.0f;
    FarMap cold;
    const FarBake first = build_far_map(cold, seed, sx, sz, view, 0.0f, 0.0f);
    ASSERT_GT(first.cells_sampled, 0u);

    // Every plan of the covered area exists now; a second build from nothing must agree byte
    // for byte, cells and images.
    const auto& w = cold.level_windows.back();
    const int32_t c = far_cell_size(cold.level_windows.size() - 1);
    await_far_rivers(seed, c * w.min_x + kFarOrigin, c * w.min_z + kFarOrigin, c * (w.max_x + 1) + kFarOrigin,
                     c * (w.max_z + 1) + kFarOrigin);
    FarMap warm;
    const FarBake second = build_far_map(warm, seed, sx, sz, view, 0.0f, 0.0f);
    EXPECT_TRUE(same_cells(cold, warm));
    EXPECT_EQ(first.trees_painted, second.trees_painted);
    ASSERT_EQ(first.far_layer->size(), second.far_layer->size());
    EXPECT_EQ(std::memcmp(first.far_layer->data(), second.far_layer->data(), first.far_layer->size()), 0);
}

TEST(FarMapRivers, AColumnTakenWithoutWaitingIsNotServedToAWaitingCaller) {
    const uint64_t seed = 0xFA12E6;
    // Find a point in a river channel from a plan made outside the cache.
    clear_seed_caches();
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    const auto region = river_region_at(seed, static_cast<float>(sx), static_cast<float>(sz));
    ASSERT_TRUE(region.has_value());
    const RiverNetwork plan = plan_river_network(seed, *region);
    ASSERT_FALSE(plan.segments.empty());

    // On a thread of its own (an empty column cache): the column sampled without waiting while
    // the plan is missing, then the same column by a caller that waits.
    struct Seen {
        Column no_wait;
        Column waited;
    };
    std::optional<std::pair<int32_t, int32_t>> spot;
    for (const RiverSegment& s : plan.segments) {
        if (s.half_width_a < 2.0f) continue;
        spot = {static_cast<int32_t>(std::floor(s.a_x)), static_cast<int32_t>(std::floor(s.a_z))};
        break;
    }
    ASSERT_TRUE(spot.has_value());
    clear_seed_caches();
    register_world_kind(seed, WorldKind::Biomes);
    auto run = spawn_named("column-test", [&] {
        Seen seen;
        {
            ScopedThreadMode no_wait(ThreadMode::NoWaitRivers);
            seen.no_wait = sample_column_cached(seed, spot->first, spot->second);
        }
        (void)river_network(seed, *region);  // waits for the build the sample started
        seen.waited = sample_column_cached(seed, spot->first, spot->second);
        return seen;
    });
    ASSERT_TRUE(run.has_value());
    auto seen = run->join();
    ASSERT_TRUE(seen.has_value());
    // The truth, from a thread that never sampled without waiting.
    auto truth =
        spawn_named("column-truth", [&] { return sample_column_cached(seed, spot->first, spot->second); });
    ASSERT_TRUE(truth.has_value());
    const auto carved = truth->join();
    ASSERT_TRUE(carved.has_value());
    ASSERT_TRUE(seen->no_wait.height != carved->height || seen->no_wait.water_level != carved->water_level)
        << "the spot is not carved by its river";
    EXPECT_EQ(seen->waited.height, carved->height);
    EXPECT_EQ(seen->waited.water_level, carved->water_level);
}

// The links one table holds: where they run, how high and of what kind.
bool same_links(const LinkTable& a, const LinkTable& b) {
    if (a.links.size() != b.links.size() || a.channels.size() != b.channels.size()) return false;
    for (size_t k = 0; k < a.links.size(); ++k) {
        const IslandLink &p = a.links[k], &q = b.links[k];
        if (p.start_x != q.start_x || p.start_z != q.start_z || p.end_x != q.end_x || p.end_z != q.end_z ||
            p.start_height != q.start_height || p.end_height != q.end_height || p.kind != q.kind ||
            p.rise != q.rise || p.biome.kind != q.biome.kind)
            return false;
    }
    return true;
}

// The far pass is often the first to read a world's ground, and with it it builds the seed-wide
// tables (island links, settlements) from the columns it samples. Those must carry their river
// carves as a chunk worker's do: the far pass waits for its plans instead of starting them in
// the background and reading the ground uncarved.
TEST(FarMapRivers, TheFarPassWaitsForItsPlansAndBuildsTheLinksOfAWaitingCaller) {
    const uint64_t seed = 0xFA12E5;
    clear_seed_caches();
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    clear_seed_caches();  // the spawn search read the ground: start again from nothing
    register_world_kind(seed, WorldKind::Biomes);
    const uint64_t started = river_cache_counters().rivers_threads;
    auto far = spawn_named("far-first", [&] {
        (void)sample_far_cell(seed, sx, sz);
        return link_table_of_seed(seed);
    });
    ASSERT_TRUE(far.has_value());
    const auto from_far = far->join();
    ASSERT_TRUE(from_far.has_value());
    EXPECT_EQ(river_cache_counters().rivers_threads, started) << "a far sample left a plan to the background";
    wait_for_river_builds();

    LinkTable waited;
    build_island_links(seed, waited);
    ASSERT_FALSE(waited.links.empty());
    EXPECT_TRUE(same_links(**from_far, waited));
}

// River water's current is baked into the water meshes. A chunk read back from the chunk cache is
// meshed without its ground being generated, so the first ask for a current may come before
// anything built the plan: it must still give the plan's current, not a still river.
TEST(FarMapRivers, TheFirstAskForACurrentGivesThePlansCurrent) {
    const uint64_t seed = 0xFA12E6;
    clear_seed_caches();
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    const auto region = river_region_at(seed, static_cast<float>(sx), static_cast<float>(sz));
    ASSERT_TRUE(region.has_value());
    const RiverNetwork plan = plan_river_network(seed, *region);
    std::optional<std::pair<float, float>> spot;
    for (const RiverSegment& s : plan.segments) {
        const float x = 0.5f * (s.a_x + s.b_x), z = 0.5f * (s.a_z + s.b_z);
        const auto here = river_region_of_hit(island_at(seed, x, z));
        if (s.half_width_a < 2.0f || !here || here->key != region->key) continue;
        spot = {x, z};
        break;
    }
    ASSERT_TRUE(spot.has_value());
    const auto expected = river_current_in(plan, spot->first, spot->second);
    ASSERT_NE(expected, (std::pair{0.0f, 0.0f}));

    clear_seed_caches();  // no plan of this seed is built now
    register_world_kind(seed, WorldKind::Biomes);
    auto first = spawn_named("current-first", [&] {
        return river_current_at(seed, spot->first, spot->second, island_at(seed, spot->first, spot->second));
    });
    ASSERT_TRUE(first.has_value());
    const auto got = first->join();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected);
    wait_for_river_builds();
}

}  // namespace
}  // namespace mf::world
