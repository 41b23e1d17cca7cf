#pragma once
// The forms survey: how many cells of generated and built chunks carry each kind of surface
// form, over a spread of chunks and over mountain chunks, for the biome report.
#include <cstdint>
#include <span>
#include <vector>

#include "base/json.h"
#include "world/core/pos.h"

namespace mf::world {

// How many cells of some generated chunks carry each kind of shape code in their auxiliary byte.
struct FormStats {
    uint64_t chunks = 0;
    uint64_t rock_forms = 0;   // codes 1 and 2
    uint64_t ramps = 0;        // codes 3 to 10
    uint64_t snow_layers = 0;  // codes 218 to 221
    uint64_t other = 0;        // any other non-zero code
};

// Generates and builds each chunk and counts the shape codes of its cells.
FormStats count_block_forms(uint64_t seed, std::span<const ChunkKey> keys);

// The chunks the forms survey counts: "spread", a grid nine chunks apart around the origin, and
// "mountains", up to 24 chunks whose sample column lies in a mountain biome.
struct FormsSurveySamples {
    std::vector<ChunkKey> spread;
    std::vector<ChunkKey> mountains;
};
FormsSurveySamples forms_survey_samples(uint64_t seed);

// {"spread": stats, "mountains": stats} for the biome report.
base::json::Value forms_survey(uint64_t seed);

}  // namespace mf::world
