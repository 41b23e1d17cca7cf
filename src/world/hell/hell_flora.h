#pragma once
// Hell flora: the standing and hanging flora props of one 12 x 12 block cell of a Hell world,
// chosen from the flora catalogue's Hell lists. Props stand only on solid, dry ground with air
// above and hang only from rock with air below.
#include <cstdint>
#include <vector>

#include "world/biomes/flora_prop.h"

namespace mf::world {

// Standing props first, then hanging props.
std::vector<FloraProp> hell_flora_at(uint64_t seed, int32_t cx, int32_t cz);

// Blocks a standing prop, or a wide prop's corner, never rests on.
bool hell_flora_bad_ground(Block b);
// Blocks a hanging prop never hangs from.
bool hell_flora_bad_anchor(Block b);

}  // namespace mf::world
