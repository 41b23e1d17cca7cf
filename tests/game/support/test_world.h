#pragma once
// A small in-memory world for game tests: an overworld whose chunks around a chosen area are
// loaded empty, so the blocks there are exactly the ones a test writes.
#include <cstdint>

#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game::testing {

// Far from the generated spawn, so the test area never meets natural terrain.
inline constexpr int32_t kAreaX = 4800;
inline constexpr int32_t kAreaZ = 4800;
inline constexpr int32_t kAreaY = 100;

inline world::World make_test_world(uint64_t seed = 7001) {
    world::World w =
        world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const world::ChunkKey lo = world::chunk_key_of(kAreaX - 48, kAreaZ - 48);
    const world::ChunkKey hi = world::chunk_key_of(kAreaX + 96, kAreaZ + 48);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
    return w;
}

// Fills the box of cells [x0, x1] × [y0, y1] × [z0, z1] with the block.
inline void fill(world::World& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                 world::Block block) {
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z)
                world::put_block(w, {x, y, z}, block, 0);
}

}  // namespace mf::game::testing
