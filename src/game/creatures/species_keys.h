#pragma once
// The save form of a creature kind: its species key text.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/creatures/species.h"

namespace mf::game {

// "zombie", "wolf", a roster row's id; empty for a kind past the roster.
std::string_view species_key(uint16_t kind);
// The kind whose key this is, or none.
std::optional<uint16_t> species_from_key(std::string_view key);

}  // namespace mf::game
