#include "world/moon.h"

#include "base/num.h"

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

BlockPos moon_arrival_point(uint64_t seed, int32_t x, int32_t z) {
    return {x, moon_column(seed, x, z).height, z};
}

}  // namespace mf::world
