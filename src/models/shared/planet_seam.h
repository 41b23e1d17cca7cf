#pragma once
// Planet heights that wrap with the planet's circumference, cross-faded over the last 192 blocks
// before the seam so the surface joins without a step.
#include <cstdint>
#include <functional>

namespace mf::models {

using PlanetHeightFn = std::function<float(uint8_t kind, uint64_t seed, float x, float z)>;

float planet_height_wrapped(int32_t period, float x, float z, uint8_t kind, uint64_t seed,
                            const PlanetHeightFn& planet_height);

}  // namespace mf::models
