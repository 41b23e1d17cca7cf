#pragma once
// The save form of a creature kind: its species key text. Kinds below the built-in count are the
// built-in species, kind count + i is row i of the legion roster.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf::game {

// "zombie", "wolf", a roster row's id; empty for a kind past the roster.
std::string_view species_key(uint16_t kind);
// The kind whose key this is, or none.
std::optional<uint16_t> species_from_key(std::string_view key);

}  // namespace mf::game
