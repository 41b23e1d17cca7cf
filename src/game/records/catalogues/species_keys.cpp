#include "game/records/catalogues/species_keys.h"

#include "models/creatures/builtin_species.h"
#include "models/creatures/legion.h"

namespace mf::game {

std::string_view species_key(uint16_t kind) {
    if (kind < models::builtin_species_count) return models::builtin_species_rows[kind].key;
    const auto& roster = models::legion_species();
    const size_t row = kind - models::builtin_species_count;
    return row < roster.size() ? std::string_view(roster[row].id) : std::string_view();
}

std::optional<uint16_t> species_from_key(std::string_view key) {
    if (key.empty()) return std::nullopt;
    const auto& builtin = models::builtin_species_rows;
    for (size_t i = 0; i < builtin.size(); ++i)
        if (builtin[i].key == key) return static_cast<uint16_t>(i);
    const auto& roster = models::legion_species();
    for (size_t i = 0; i < roster.size(); ++i)
        if (roster[i].id == key) return static_cast<uint16_t>(models::builtin_species_count + i);
    return std::nullopt;
}

}  // namespace mf::game
