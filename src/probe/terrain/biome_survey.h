#pragma once
// The biome survey: what the terrain generator makes of a few seeds without opening a world:
// biome coverage, highest ground, cliffs and the blocks in their faces over a 4800-block square,
// then the time column and chunk generation take.
#include <cstdint>
#include <span>

#include "base/json.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {

// The sample grid of one seed: x and z from `from` to `to` in steps of `step`.
struct SurveyGrid {
    int32_t from = -2400;
    int32_t to = 2388;
    int32_t step = 12;
};

// The object of one seed over the grid, under whatever world kind the seed already has.
base::json::Value survey_biome_seed(uint64_t seed, const SurveyGrid& grid = {});

// {"seeds", "partial_blocks", "column_ns", "chunk_generation_ms"} for the seeds in order. Leaves
// the two derived timing seeds registered as Biomes. Never fails.
base::json::Value survey_biomes(std::span<const uint64_t> seeds);

// Milliseconds per chunk over 64 chunks 9 chunks apart (16 chunks 18 apart with `spacing` 18)
// of a seed derived from the first one, registered as `kind`, with or without the workers' build.
double time_chunk_generation(std::span<const uint64_t> seeds, world::WorldKind kind, bool with_mesh,
                             int32_t spacing = 9);

}  // namespace mf::probe
