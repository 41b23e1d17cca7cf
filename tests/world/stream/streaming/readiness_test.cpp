#include "world/stream/streaming/readiness.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

using Ready = std::pair<uint64_t, uint64_t>;

void ready_load_disc(World& w, int32_t cx, int32_t cz, int32_t r) {
    for (int32_t dz = -r; dz <= r; ++dz)
        for (int32_t dx = -r; dx <= r; ++dx)
            state_of(w).loaded.try_emplace(ChunkKey{cx + dx, cz + dz}, ChunkKey{cx + dx, cz + dz});
}

TEST(ChunkReadiness, DiscSizesAndClampToViewRadius) {
    World w = World::create(2141, ForestGenerator::Models, WorldKind::Moon, 3, 1);
    struct Case {
        int32_t radius;
        uint64_t total;
    };
    // Radius 0: the centre alone; 1: the 3 x 3 square; 2: 5 x 5 without corners; above the view
    // radius (3) the disc of 3; below 0 the centre.
    const Case cases[] = {{0, 1}, {1, 9}, {2, 21}, {3, 37}, {10, 37}, {-4, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(chunks_ready_around(w, 5.0f, 0.0f, 5.0f, c.radius), (Ready{0, c.total})) << c.radius;
}

TEST(ChunkReadiness, CountsLoadedChunksNotWaitingForARemesh) {
    World w = World::create(2142, ForestGenerator::Models, WorldKind::Moon, 4, 1);
    // The centre of (-0.5, 700, 47.9) is chunk (-1, 1); y plays no part.
    ready_load_disc(w, -1, 1, 1);
    EXPECT_EQ(chunks_ready_around(w, -0.5f, 700.0f, 47.9f, 1), (Ready{9, 9}));
    EXPECT_EQ(chunks_ready_around(w, -0.5f, -5000.0f, 47.9f, 2), (Ready{9, 21}));
    state_of(w).remesh_dirty.insert({-2, 0});
    state_of(w).remesh_dirty.insert({7, 7});  // outside the disc: no effect
    EXPECT_EQ(chunks_ready_around(w, -0.5f, 0.0f, 47.9f, 1), (Ready{8, 9}));
    // A NaN position is taken as (0, 0): chunk (0, 0), loaded above.
    EXPECT_EQ(chunks_ready_around(w, std::nanf(""), 0.0f, std::nanf(""), 0), (Ready{1, 1}));
    state_of(w).remesh_dirty.insert({0, 0});
    EXPECT_EQ(chunks_ready_around(w, std::nanf(""), 0.0f, std::nanf(""), 0), (Ready{0, 1}));
}

}  // namespace
}  // namespace mf::world
