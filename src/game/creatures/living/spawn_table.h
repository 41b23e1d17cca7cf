#pragma once
// Which creature kinds may appear in a biome, by spawn group (0 hostile, 1 animals, 2 birds,
// 3 water creatures) and time of day, with their relative weights.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/creatures/species_traits.h"

namespace mf::game {

// Trimmed, ASCII lower case, "_" as "-".
std::string normalise_biome_name(std::string_view name);
// The list of a biome, group and time; none when the table has no such key.
const SpawnList* spawn_list(std::string_view biome, uint8_t group, bool night);

}  // namespace mf::game
