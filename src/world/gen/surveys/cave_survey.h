#pragma once
// How much cave a seed's land holds around its spawn: the share of chunks a cave opens, the cave
// mouths and the cave props placed, over a grid of chunks sampled around the spawn chunk.
#include <cstdint>
#include <span>

#include "base/json.h"

namespace mf::world {

struct Chunk;

// The sampled grid: 16 × 16 chunks, every third one, from (cx − 24, cz − 24) on, (cx, cz) the
// spawn chunk.
inline constexpr int32_t kCaveSurveyGrid = 16;
inline constexpr int32_t kCaveSurveyStep = 3;
inline constexpr int32_t kCaveSurveyReach = 24;

// Whether carving opened the chunk: one of its own columns holds Air or Water below its surface
// block (from the bottom of the world up to height − 2).
bool chunk_holds_cave(const Chunk& chunk);

// The share of sampled chunks with caves in percent, to one decimal (halves away from zero);
// 0 when nothing was sampled.
double cave_chunk_share(uint64_t with_caves, uint64_t sampled);

// The cave mouths of the 80-block cells and the through tunnels of the 288-block cells whose
// corner (lowest x and z) lies in the block square [x0, x1) × [z0, z1); none unless the seed's
// world is Biomes with caves on.
uint64_t cave_entrances_in(uint64_t seed, int32_t x0, int32_t z0, int32_t x1, int32_t z1);

// The cave survey of the seed, made as a Biomes world: "seed", "chunks_sampled",
// "chunks_with_caves", "chunks_with_caves_pct", "entrances", "cave_props_placed",
// "cave_props_glowing", "cave_props_hanging" and the "crevasse_shapes" of a 3,200 m square
// around the origin. The seed's own world kind is put back afterwards.
base::json::Value survey_caves(uint64_t seed);

}  // namespace mf::world
