#pragma once
// worldtool probes of the world's small shared services: the generation probe's chunk grid with
// its undergrowth spots, and the sky body a traveller heads for.
#include <array>
#include <cstdint>

#include "world/seeds/world_kind.h"

namespace mf::tools {

// Generates the 48 chunks of the probe grid around chunk (cx, cz), timing each, and counts the
// deep-forest undergrowth spots of their columns; prints JSON.
int run_gen_probe(uint64_t seed, world::WorldKind kind, int32_t cx, int32_t cz);

// The sky body a traveller at `position` moving at `velocity` heads for, as JSON.
int run_heading(const std::array<float, 3>& position, const std::array<float, 3>& velocity);

}  // namespace mf::tools
