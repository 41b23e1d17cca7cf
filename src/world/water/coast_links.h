#pragma once
// The link circles of Biomes worlds: around each Sky Arches landmark that stands in a warm
// climate, a circle near which the island links reach and the trees turn tropical.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/water/island_links.h"

namespace mf::world {

using LinkCircles = std::shared_ptr<const std::vector<LinkCircle>>;

// The circles of a seed, in the order of its extreme relief layout; built once per thread and
// seed (one seed at a time). Empty when there are no warm arches.
LinkCircles sky_arch_link_circles(uint64_t seed);

}  // namespace mf::world
