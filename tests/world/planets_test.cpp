// The ground of planet worlds: the rock masses of the rock cells stand on the flat ground, and
// chunks, single blocks, columns and arrival points agree on them.
#include "world/planets/planets.h"

#include <gtest/gtest.h>

#include "world/core/sections.h"
#include "world/gen/chunk_gen.h"
#include "world/planets/planet_columns.h"
#include "world/planets/planet_rocks.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

TEST(PlanetGround, RocksStandOnTheGroundAndEveryReaderAgrees) {
    const uint64_t seed = 0x91a7'0e55;
    const uint8_t kind = 3;
    register_world_kind(seed, planet_world_kind(kind));
    const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, 0, 0);
    int rock_columns = 0;
    for (int32_t z = 0; z < kChunkSize; ++z) {
        for (int32_t x = 0; x < kChunkSize; ++x) {
            const int32_t top = planet_tile_features(seed, x, z).top;
            const int32_t ground = planet_ground_top(seed, x, z);
            EXPECT_EQ(ground, std::max(top, 1));
            rock_columns += top > 1;
            const PlanetColumn column = planet_surface_blocks(kind, seed, x, z);
            EXPECT_EQ(column.ground_height, ground);
            EXPECT_EQ(chunk.heights[static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0))], ground);
            EXPECT_EQ(planet_arrival_point(kind, seed, x, z).y, ground);
            for (const int32_t y : {-5, 0, 1, ground - 1, ground, ground + 1}) {
                const BlockPos p{x, y, z};
                EXPECT_EQ(chunk.block_at(p), planet_block_at(kind, seed, p)) << x << " " << y << " " << z;
                EXPECT_EQ(planet_block_at(kind, seed, p) == Block::Air, y >= ground);
            }
            EXPECT_EQ(column.surface, planet_block_at(kind, seed, {x, ground - 1, z}));
        }
    }
    // This seed has rock masses over the first chunk; on them the rock's blocks replace the ground.
    EXPECT_GT(rock_columns, 0);
}

}  // namespace
}  // namespace mf::world
