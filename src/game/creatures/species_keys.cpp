#include "game/creatures/species_keys.h"

namespace mf::game {

std::string_view species_key(uint16_t kind) {
    if (kind < kBuiltinSpecies) return builtin_species()[kind].key;
    const auto& roster = roster_species();
    const size_t row = kind - kBuiltinSpecies;
    return row < roster.size() ? std::string_view(roster[row].key) : std::string_view();
}

std::optional<uint16_t> species_from_key(std::string_view key) {
    if (key.empty()) return std::nullopt;
    const auto& builtin = builtin_species();
    for (size_t i = 0; i < builtin.size(); ++i)
        if (builtin[i].key == key) return static_cast<uint16_t>(i);
    const auto& roster = roster_species();
    for (size_t i = 0; i < roster.size(); ++i)
        if (roster[i].key == key) return static_cast<uint16_t>(kBuiltinSpecies + i);
    return std::nullopt;
}

}  // namespace mf::game
