#pragma once
// Regional biomes of finite maps: the per-seed biome layout of the islands around the origin
// (built once per seed, shared read-only), the slug lookup of the `single_biome` option and the
// climate triple that a region takes with a biome. The `single_biome` slug is resolved with
// `biome_by_slug` (ext_biomes.h).
#include <cstdint>
#include <functional>
#include <memory>

#include "world/climate/biome.h"
#include "world/climate/finite_layout.h"

namespace mf::world {

// The seed's layout. The first caller for a seed builds it with `build_finite_biome_layout` over
// the grid that `grid` returns; concurrent callers for that seed wait for the one build. Entries
// live until reset_seed_registry().
std::shared_ptr<const FiniteBiomeLayout> finite_map_layout(uint64_t seed,
                                                           const std::function<IslandGridView()>& grid);

struct BiomeClimate {
    float warmth = 0.0f, wetness = 0.0f, highland = 0.0f;
};
// The climate triple of a biome's catalogue record; a biome without a record (kinds other than
// 4..11, 13, 15..22, 24, 25, 27 and Ext below 72) stops the thread with "regional biome".
BiomeClimate biome_climate(Biome biome);

}  // namespace mf::world
