#pragma once
// The Hell section builder: the placements the chunk generator adds to a filled Hell chunk.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

struct Chunk;

// The rock of a Hell span at depth `depth` under its top.
Block hell_stone_at(uint64_t seed, int32_t x, int32_t y, int32_t z, int32_t depth);

// Adds the Hell placements to a chunk that the Hell fill has filled: the AscensionCore block on
// the top ground block of each cell platform in the chunk, and the glow-crystal clusters under
// the roof where the light map has its clusters.
void build_hell_sections(uint64_t seed, Chunk& chunk);

}  // namespace mf::world
