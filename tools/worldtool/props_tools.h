#pragma once
// worldtool views of the ground and cave props: the woodland density survey of a spot, and what
// streaming keeps around a point.
#include <cstdint>

#include "world/seeds/world_kind.h"

namespace mf::tools {

// {"density_survey": …} of the spot (x, z) as JSON; with `flora`, {"flora": {"survey": …}}, the
// flora placement around it instead.
int run_woodland(uint64_t seed, int32_t x, int32_t z, bool flora);

// Streams a world around (x, y, z) until its chunks and prop feeds are in, then lists the ground
// and cave props kept: counts by state, and the nearest cave props as their records give them.
int run_props(uint64_t seed, world::WorldKind kind, float x, float y, float z, int32_t list);

// The sea-decoration cell, the river bank and the meadow nearest (x, z) of a Biomes seed, searched
// in rings out to `radius` blocks (the meadow at most 8 chunks out), as JSON: where each lies, what
// grows there and a `render` camera on it.
int run_locate(uint64_t seed, int32_t x, int32_t z, int32_t radius);

}  // namespace mf::tools
