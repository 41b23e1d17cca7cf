#include "game/records/catalogues/species_sounds.h"

#include <vector>

#include "models/creatures/builtin_species.h"

namespace mf::game {

std::span<const SpeciesSounds> species_sound_names() {
    static const std::vector<SpeciesSounds> table = [] {
        std::vector<SpeciesSounds> out;
        for (const auto& row : models::builtin_species_rows) {
            const std::string base(row.key);
            out.push_back({base + "_call", base + "_hurt", base + "_death", base + "_attack"});
        }
        return out;
    }();
    return table;
}

}  // namespace mf::game
