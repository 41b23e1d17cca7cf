#pragma once
// Stand-in for the species table: only the save form of a creature kind (its key text).
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf::game {

// Kinds 0–76 are the built-in species; kind 77 + i is row i of the legion archive's species.
inline constexpr uint16_t kBuiltinSpecies = 77;

// "zombie", "wolf", a roster row's id; empty for a kind past the roster.
std::string_view species_key(uint16_t kind);
// The kind whose key this is, or none.
std::optional<uint16_t> species_from_key(std::string_view key);

}  // namespace mf::game
