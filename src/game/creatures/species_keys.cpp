#include "game/creatures/species_keys.h"

#include <chrono>
#include <string>
#include <vector>

#include "models/creatures/legion.h"

namespace mf::game {

std::optional<uint16_t> species_from_text(std::string_view text, uint64_t sub_second_ns) {
    const std::string t = bestiary_word(text);
    if (t.empty()) return std::nullopt;
    const auto& rows = models::legion_species();
    std::vector<size_t> matches;
    for (size_t i = 0; i < rows.size(); ++i)
        if (roster_name_filter(t, rows[i])) matches.push_back(i);
    if (!matches.empty()) {
        uint64_t z = sub_second_ns * 0xbf58476d1ce4e5b9ull;
        z ^= z >> 27;
        z *= 0x94d049bb133111ebull;
        z ^= z >> 31;
        return uint16_t(kBuiltinSpecies + matches[z % matches.size()]);
    }
    const size_t kinds = (kBuiltinSpecies + roster_species().size()) % 65536;
    std::vector<std::string> keys(kinds), names(kinds);
    for (size_t k = 0; k < kinds; ++k) {
        const SpeciesRecord& s = species_of(uint16_t(k));
        keys[k] = bestiary_word(s.key);
        names[k] = bestiary_word(s.name);
    }
    for (size_t k = 0; k < kinds; ++k)
        if (keys[k] == t || names[k] == t) return uint16_t(k);
    for (size_t k = 0; k < kinds; ++k)
        if (names[k].ends_with(t)) return uint16_t(k);
    for (size_t k = 0; k < kinds; ++k)
        if (keys[k].ends_with(t)) return uint16_t(k);
    return std::nullopt;
}

std::optional<uint16_t> species_from_text(std::string_view text) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return species_from_text(text, ns < 0 ? 7 : uint64_t(ns % 1'000'000'000));
}

}  // namespace mf::game
