#include "world/planets/moon.h"

#include <algorithm>

#include "base/num.h"
#include "world/core/sections.h"

namespace mf::world {
namespace {

int32_t wrap_moon(int32_t v) {
    return static_cast<int32_t>(base::floor_mod<int64_t>(static_cast<int64_t>(v) + 3144, 6288) - 3144);
}

}  // namespace

MoonColumn moon_column(uint64_t /*seed*/, int32_t x, int32_t z) {
    return MoonColumn{wrap_moon(x), wrap_moon(z), 1};
}

Block moon_block_at(uint64_t /*seed*/, const MoonColumn& column, int32_t /*x*/, int32_t y, int32_t /*z*/) {
    return y < column.height ? Block::Regolith : Block::Air;
}

void fill_moon_chunk(uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const MoonColumn column = moon_column(seed, x, z);
            const int32_t top = std::min(column.height, kMaxY + 1);
            for (int32_t y = kMinY; y < top; ++y)
                chunk.set_block({x, y, z}, moon_block_at(seed, column, x, y, z));
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(std::clamp(column.height, -32768, 32767));
        }
    }
}

BlockPos moon_arrival_point(uint64_t seed, int32_t x, int32_t z) {
    return {x, moon_column(seed, x, z).height, z};
}

}  // namespace mf::world
