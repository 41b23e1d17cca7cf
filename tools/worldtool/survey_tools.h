#pragma once
// worldtool fronts of the water and flora surveys: each prints its report object as JSON.
#include <cstdint>

namespace mf::tools {

// {"sea_decor": …} of a Biomes world around its spawn point.
int run_sea_decor(uint64_t seed);
// {"flora": …} of a Hell world over the square of `radius` flora cells around (x, z).
int run_hell_flora(uint64_t seed, int32_t x, int32_t z, int32_t radius);
// {"islands": …} of a Biomes world around its spawn point.
int run_islands(uint64_t seed);
// {"seaside": …} of a Biomes world around (x, z).
int run_seaside(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::tools
