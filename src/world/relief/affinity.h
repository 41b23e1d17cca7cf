#pragma once
// How well each relief archetype suits a climate (warmth, wetness, highland, each about 0..1).
#include <cstdint>

namespace mf::world {

// The affinity of archetype 0..33 for the climate; may be negative, callers clamp to weights.
float archetype_affinity(uint8_t archetype, float warmth, float wetness, float highland);

}  // namespace mf::world
