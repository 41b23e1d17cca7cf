#include "world/planets/planets.h"

#include "world/core/sections.h"

namespace mf::world {

Block planet_block_at(uint8_t planet_kind, uint64_t /*seed*/, const BlockPos& pos) {
    if (pos.y > 0) return Block::Air;
    // Each planet's group of five kinds starts at 93; The Belt and beyond reuse the last group.
    const uint8_t group = planet_kind < 6 ? planet_kind : 5;
    return static_cast<Block>(93 + group * 5);
}

void fill_planet_section(uint8_t planet_kind, uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            // The flat stand-in ground: solid from the floor up to the first open level.
            int32_t y = kMinY;
            for (; y <= kMaxY; ++y) {
                const Block b = planet_block_at(planet_kind, seed, {x, y, z});
                if (b == Block::Air) break;
                chunk.set_block({x, y, z}, b);
            }
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(y);
        }
    }
}

BlockPos planet_arrival_point(uint8_t /*planet_kind*/, uint64_t /*seed*/, int32_t x, int32_t z) {
    return {x, 1, z};
}

}  // namespace mf::world
