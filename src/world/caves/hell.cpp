#include "world/caves/hell.h"

#include <algorithm>

#include "world/core/sections.h"

namespace mf::world {

HellColumn hell_column(uint64_t /*seed*/, int32_t /*x*/, int32_t /*z*/) {
    return HellColumn{0};
}

Block hell_block_at(uint64_t /*seed*/, const HellColumn& column, int32_t /*x*/, int32_t y, int32_t /*z*/) {
    return y <= column.floor ? Block::Blackstone : Block::Air;
}

void hell_section_fill(uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const HellColumn column = hell_column(seed, x, z);
            const int32_t top = std::min(column.floor, kMaxY);
            for (int32_t y = kMinY; y <= top; ++y)
                chunk.set_block({x, y, z}, hell_block_at(seed, column, x, y, z));
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(std::clamp(column.floor + 1, -32768, 32767));
        }
    }
}

BlockPos find_hell_arrival(uint64_t seed, int32_t x, int32_t z) {
    return {x, hell_column(seed, x, z).floor + 1, z};
}

}  // namespace mf::world
