#include "world/planets.h"

namespace mf::world {

Block planet_block_at(uint8_t planet_kind, uint64_t /*seed*/, const BlockPos& pos) {
    if (pos.y > 0) return Block::Air;
    // Each planet's group of five kinds starts at 93; The Belt and beyond reuse the last group.
    const uint8_t group = planet_kind < 6 ? planet_kind : 5;
    return static_cast<Block>(93 + group * 5);
}

BlockPos planet_arrival_point(uint8_t /*planet_kind*/, uint64_t /*seed*/, int32_t x, int32_t z) {
    return {x, 1, z};
}

}  // namespace mf::world
