#pragma once
// The edge of the 16384-block window of island worlds: coordinates folded to 14 bits; from
// 7433 blocks out the land slopes into the sea, beyond 7832 every column is flat sea floor.
#include <cstdint>

namespace mf::world {

struct Column;

// Folds v to −8192..8191 by keeping its low 14 bits as a signed number.
int32_t fold_to_window(int32_t v);

// The last step of the column generator for Islands and Biomes worlds.
void world_edge_falloff(int32_t x, int32_t z, Column& column);

}  // namespace mf::world
