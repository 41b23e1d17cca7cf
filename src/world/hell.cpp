#include "world/hell.h"

namespace mf::world {

HellColumn hell_column(uint64_t /*seed*/, int32_t /*x*/, int32_t /*z*/) {
    return HellColumn{0};
}

Block hell_block_at(uint64_t /*seed*/, const HellColumn& column, int32_t /*x*/, int32_t y, int32_t /*z*/) {
    return y <= column.floor ? Block::Blackstone : Block::Air;
}

BlockPos find_hell_arrival(uint64_t seed, int32_t x, int32_t z) {
    return {x, hell_column(seed, x, z).floor + 1, z};
}

}  // namespace mf::world
