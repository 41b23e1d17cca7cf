#include "world/climate/island_climate.h"

#include <cmath>

#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"

namespace mf::world {

ClimateSample climate_at(uint64_t seed, float x, float z) {
    return climate_at(seed, island_blend(seed, island_at(seed, x, z)), x, z);
}

ClimateSample climate_at(uint64_t seed, const IslandBlend& blend, float x, float z) {
    ClimateSample c;
    c.temperature = blend.temperature + 0.03f * (value_noise(seed ^ 0x2b61, x / 9.0f, z / 9.0f) - 0.5f);
    c.moisture = blend.moisture + 0.03f * (value_noise(seed ^ 0x6e0f, x / 9.0f, z / 9.0f) - 0.5f);
    c.relief = clamp01(blend.relief + 0.3f * (value_noise(seed ^ 0x5c11, x / 470.0f, z / 470.0f) - 0.5f));
    return c;
}

}  // namespace mf::world
