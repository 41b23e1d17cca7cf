#pragma once
// Landmarks of the extended biomes (crystal clusters, giant mushrooms, skeletons, spires, …):
// each landmark record of a biome scatters candidates over a grid of its own, and every
// candidate whose footprint reaches into a sink's box, whose centre and corners lie in that
// biome and whose centre column is dry land of it is drawn through the sink. Where a landmark
// stands depends only on the seed and world coordinates, so boxes that tile the world receive
// matching pieces of the same landmarks.
#include <cstdint>

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/core/block.h"

namespace mf::world {

struct BlockSink;

// Stamps every landmark reaching into the sink's box; nothing outside Biomes worlds.
void stamp_biome_landmarks(uint64_t seed, BlockSink& sink);

// Entries a thread's memo of island biomes holds before it is emptied whole: a square of about
// 1 km on the 8-block grid, for under 1 MiB a thread.
inline constexpr std::size_t kLandmarkMemoLimit = 16384;
// The island biome at block (8·gx, 8·gz), memoised per thread (emptied whole past
// kLandmarkMemoLimit entries).
Biome landmark_cache_closure(uint64_t seed, int32_t gx, int32_t gz);
// Island samples the calling thread's memo has computed so far (for tests of the memo).
uint64_t landmark_cache_misses();

// Half-width of a kind's square footprint.
int32_t landmark_reach(uint8_t kind, uint8_t param2);

// Draws one landmark of the record at (cx, ground, cz) with the candidate hash h through the
// sink; writes above y = 1021 are dropped.
void draw_landmark(const BiomeLandmark& record, int32_t cx, int32_t cz, int32_t ground, uint64_t h,
                   BlockSink& sink);

}  // namespace mf::world
