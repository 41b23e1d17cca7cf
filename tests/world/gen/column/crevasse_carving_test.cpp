// The plain-ground switch: while it is raised on a thread, crevasses are not cut into the island
// columns and the per-thread column cache is neither read nor filled.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>

#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"
#include "world/water/island_column.h"

namespace mf::world {
namespace {

// A column of the seed that a crevasse cuts, searched along the axes of the nearest crevasses.
std::optional<std::pair<int32_t, int32_t>> carved_column(uint64_t seed) {
    for (int32_t tz = -3; tz <= 3; ++tz) {
        for (int32_t tx = -3; tx <= 3; ++tx) {
            const auto tile = crevasse_tile(seed, tx, tz);
            if (!tile) continue;
            const Crevasse& c = tile->main;
            for (float t = -0.5f * c.length; t <= 0.5f * c.length; t += 3.0f) {
                const auto [ax, az] = crevasse_axis_point(c, t);
                const int32_t x = static_cast<int32_t>(std::floor(ax)),
                              z = static_cast<int32_t>(std::floor(az));
                const Column plain = island_column(seed, x, z);
                if (carve_crevasse(seed, x, z, plain) != plain) return std::pair{x, z};
            }
        }
    }
    return std::nullopt;
}

TEST(PlainGround, CrevassesAreNotCutAndTheCacheIsBypassed) {
    const uint64_t seed = 0xc4e7'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto found = carved_column(seed);
    ASSERT_TRUE(found);
    const auto [x, z] = *found;
    const Column island = island_column(seed, x, z);
    {
        const ScopedThreadMode plain(ThreadMode::PlainGround);
        EXPECT_TRUE(plain_ground());
        EXPECT_EQ(carve_crevasse(seed, x, z, island), island);
        { const ScopedThreadMode nested(ThreadMode::PlainGround); }
        EXPECT_TRUE(plain_ground());  // the inner scope restores the outer state
    }
    EXPECT_FALSE(plain_ground());
    EXPECT_NE(carve_crevasse(seed, x, z, island), island);

    // The switch is per thread, and a plain sample never lands in the cache.
    const Column carved = sample_column_cached(seed, x, z);
    std::thread([&] {
        EXPECT_FALSE(plain_ground());
        const ScopedThreadMode plain(ThreadMode::PlainGround);
        const Column ground = sample_column_cached(seed, x, z);
        EXPECT_FALSE(column_cache_lookup(column_cache_slot(x, z), seed, x, z));
        EXPECT_GE(ground.height, carved.height);
    }).join();
}

}  // namespace
}  // namespace mf::world
