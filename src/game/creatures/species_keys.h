#pragma once
// The save form of a creature kind: its species key text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/creatures/species.h"
#include "game/records/catalogues/species_keys.h"

namespace mf::game {

// The kind a typed creature name asks for: a group word ("any", "alien", an archetype, an alien
// world) picks one of its roster species by the sub-second clock; otherwise the first kind whose
// key or name is the text, else whose name ends with it, else whose key does, letters and digits
// only, in any case. None when nothing answers.
std::optional<uint16_t> species_from_text(std::string_view text);
// The same with the clock's sub-second nanoseconds given.
std::optional<uint16_t> species_from_text(std::string_view text, uint64_t sub_second_ns);

}  // namespace mf::game
