#pragma once
// Stand-in for the ground-cover patches of the surface decoration until it lands: no column
// carries a patch.
#include <cstdint>

namespace mf::world {

// The ground-cover patch (0..3) of a column.
uint8_t surface_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash);

}  // namespace mf::world
