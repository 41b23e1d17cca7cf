#pragma once
// worldtool views of the model code's shared helpers: the planet seam blend across a planet's
// wrap, and the weather ambience as the frame and the tick read it.
#include <cstdint>

namespace mf::tools {

// Heights along z = 0 across the seam of planet kind `kind` (0..4), blended and unblended, and
// the step left at the wrap.
int run_planet_seam(uint8_t kind, uint64_t seed);

// The four weather ambience values a reader sees now.
int run_weather_snapshot();

}  // namespace mf::tools
