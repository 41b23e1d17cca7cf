#pragma once
// Planet worlds' blocks and arrival points. The five rocky planets (kinds 0..4) wrap in x and z
// with their surface period and carry relief, seas, ore veins and alien growths; The Belt (5) is
// a field of floating asteroids with no ground. Everything is a pure function of (kind, seed,
// coordinates), so chunks, single blocks and columns agree.
#include <cstdint>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;

// The surface period of a rocky planet (a multiple of the chunk width); 0 for other kinds.
int32_t planet_period(uint8_t planet_kind);
// A coordinate wrapped into [−P/2, P/2); unchanged without a period.
int32_t wrap_planet(uint8_t planet_kind, int32_t v);

// The raw relief of a rocky planet at a point; 0 for other kinds.
float planet_height(uint8_t planet_kind, uint64_t seed, float x, float z);

// A vertical run of one block over a column: from ≤ y < to.
struct ColumnFeature {
    int32_t from = 0;
    int32_t to = 0;
    Block block = Block::Air;
};
// The growths standing over wrapped column (x, z) of kinds 0, 1, 2 (trees, mushrooms, spires).
std::vector<ColumnFeature> planet_column_features(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z);

Block planet_block_at(uint8_t planet_kind, uint64_t seed, const BlockPos& pos);
// Fills a planet chunk's blocks and its 26 x 26 heights.
void fill_planet_section(uint8_t planet_kind, uint64_t seed, Chunk& chunk);
// Where a traveller arriving near (x, z) stands: a level dry spot found on rings around it.
BlockPos planet_arrival_point(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
