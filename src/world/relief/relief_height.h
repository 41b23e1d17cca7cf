#pragma once
// The overworld relief height field: the tiles of the four nearest relief cells, blended, scaled
// by their archetypes and amplitudes.
#include <cstdint>

namespace mf::world {

struct ReliefSample {
    float height = 0.0f;  // metres above (below, when negative) the relief base level
    float slope = 0.0f;   // length of the blended height gradient
    float rock = 0.0f;    // weight of bare rock
    uint16_t tile = 0;    // tile of the cell with the greatest blend weight
};

// `extreme_weight` is the extreme-relief weight at the point where the caller has it, else 0.
ReliefSample relief_height_at(uint64_t seed, float x, float z, float extreme_weight);

// The first of the two relief cells that a point at x blends along one axis (z alike): the same
// for every x of one 384 m stretch, so points of one stretch read the same four tiles.
int32_t relief_blend_cell(float x);

// A texel coordinate folded onto a tile of `tile` texels by mirrored repeat (period
// 2 · (tile − 1)): −1 reads 1, tile reads tile − 2. Shared by every reader of relief tiles.
float relief_mirrored_texel(float t, uint64_t tile);

// Amplitude (metres), base level, rock factor and ruggedness of an archetype.
struct ArchetypeParams {
    float amplitude;
    float base;
    float rock;
    float ruggedness;
};
const ArchetypeParams& archetype_params(uint8_t archetype);

}  // namespace mf::world
