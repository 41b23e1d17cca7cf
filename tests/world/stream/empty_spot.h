#pragma once
// Where the World's tests write their own blocks: far from the spawn, in chunks loaded empty.
#include <cstdint>

namespace mf::world {

inline constexpr int32_t kX = 4800, kZ = 4800;

}  // namespace mf::world
