#include "world/gen/column/spawn_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "world/gen/column/island_cells.h"
#include "world/hell/hell.h"
#include "world/planets/moon.h"
#include "world/planets/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

TEST(SpawnPoint, BiomesSeedsSpawnNearTheOrigin) {
    for (uint64_t seed = 0x5BA0'0000; seed < 0x5BA0'0040; ++seed) {
        const auto [x, z] = world_spawn_point(seed);
        EXPECT_LE(std::abs(x), 20);
        EXPECT_LE(std::abs(z), 20);
    }
}

TEST(SpawnPoint, IslandsSeedsSpawnAlongTheirIsland) {
    for (uint64_t seed = 0x5BA1'0000; seed < 0x5BA1'0020; ++seed) {
        register_world_kind(seed, WorldKind::Islands);
        const IslandCell cell = island_cell(seed, 0, 0);
        const auto [x, z] = world_spawn_point(seed);
        const float dx = static_cast<float>(x) - cell.centre_x;
        const float dz = static_cast<float>(z) - cell.centre_z;
        const float along = dx * cell.cos + dz * cell.sin;
        EXPECT_GE(along, 0.48f * cell.a - 1.0f);
        EXPECT_LE(along, 0.66f * cell.a + 1.0f);
        EXPECT_GE(along, 95.0f);
        EXPECT_LE(along, 162.0f);
    }
}

TEST(SpawnPoint, OtherWorldsTakeTheirArrivalSearchFromTheOrigin) {
    const uint64_t hell = 0x5BA2'0001, moon = 0x5BA2'0002, planet = 0x5BA2'0003;
    register_world_kind(hell, WorldKind::Hell);
    register_world_kind(moon, WorldKind::Moon);
    register_world_kind(planet, planet_world_kind(4));
    const BlockPos h = find_hell_arrival(hell, 0, 0);
    const BlockPos m = moon_arrival_point(moon, 0, 0);
    const BlockPos p = planet_arrival_point(4, planet, 0, 0);
    EXPECT_EQ(world_spawn_point(hell), (std::pair{h.x, h.z}));
    EXPECT_EQ(world_spawn_point(moon), (std::pair{m.x, m.z}));
    EXPECT_EQ(world_spawn_point(planet), (std::pair{p.x, p.z}));
}

}  // namespace
}  // namespace mf::world
