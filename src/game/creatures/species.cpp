#include "game/creatures/species.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/panic.h"
#include "game/core/collection_steps.h"
#include "game/records/text.h"
#include "models/creatures/builtin_species.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

static_assert(models::builtin_species_count == kBuiltinSpecies);

std::string_view caption_verb(std::string_view word) {
    if (word == "struck") return "Struck down by";
    if (word == "overrun") return "Overrun by";
    if (word == "crushed") return "Crushed by";
    if (word == "drained") return "Drained by";
    if (word == "dragged") return "Dragged under by";
    if (word == "ambushed") return "Ambushed by";
    if (word == "taken") return "Taken by";
    return "Killed by";
}

uint8_t family_code(std::string_view family) {
    constexpr std::array<std::pair<std::string_view, uint8_t>, 7> kCodes{{{"biped", 0},
                                                                          {"quadruped", 1},
                                                                          {"arthropod", 2},
                                                                          {"specter", 4},
                                                                          {"bird", 5},
                                                                          {"fish", 6},
                                                                          {"serpent", 7}}};
    for (const auto& [text, code] : kCodes)
        if (text == family) return code;
    return 3;
}

// The larger of two speeds; when one is not a number, the other.
float faster(float run, float walk) {
    if (std::isnan(run)) return walk;
    if (std::isnan(walk)) return run;
    return std::max(run, walk);
}

}  // namespace

std::string_view death_verb(std::string_view archetype, uint8_t family) {
    if (archetype == "swarm") return "overrun";
    if (archetype == "giant") return "crushed";
    if (archetype == "spirit") return "taken";
    if (archetype == "parasite") return "drained";
    if (archetype == "ambusher") return "ambushed";
    if (archetype == "construct") return "struck";
    return family == 6 ? "dragged" : "killed";
}

SpeciesRecord species_record_of(const models::Row& row) {
    constexpr std::array<uint8_t, 8> kSoundOfFamily{1, 2, 3, 6, 5, 7, 8, 3};
    SpeciesRecord s;
    s.family = family_code(row.family);
    // "an" only before a capital vowel; a lower-case vowel, another letter or no name take "a".
    const bool vowel =
        !row.name.empty() && std::string_view("AEIOU").find(row.name.front()) != std::string_view::npos;
    s.death_line = std::string(caption_verb(death_verb(row.archetype, s.family))) + " " +
                   std::string(vowel ? "an" : "a") + " " + row.name + ".";
    s.name = row.name;
    s.key = row.id;
    s.attacks = row.attacks;
    s.half = row.half;
    s.height = row.height;
    s.walk = row.walk;
    s.run = faster(row.run, row.walk);
    s.reach = row.reach;
    s.damage = row.damage;
    s.sight = row.sight;
    s.pitch = row.pitch;
    s.health = std::max<uint16_t>(row.health, 1);
    s.temper = row.temper == "hostile" ? 0 : row.temper == "neutral" ? 1 : 2;
    s.undead = row.undead;
    s.sound_class = row.undead ? 0 : kSoundOfFamily[s.family];
    return s;
}

const std::vector<SpeciesRecord>& builtin_species() {
    static const std::vector<SpeciesRecord> table = [] {
        std::vector<SpeciesRecord> out;
        const auto& rows = models::builtin_species_rows;
        out.reserve(rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            const models::BuiltinSpeciesRow& r = rows[k];
            SpeciesRecord s;
            s.name = r.name;
            s.key = r.key;
            for (std::string_view a : models::builtin_species_attacks[k])
                if (!a.empty()) s.attacks.emplace_back(a);
            s.death_line = models::builtin_species_death_lines[k];
            s.half = r.half;
            s.height = r.height;
            s.walk = r.walk;
            s.run = r.run;
            s.reach = r.reach;
            s.damage = r.damage;
            s.sight = r.sight;
            s.pitch = r.pitch;
            s.health = r.health;
            s.sound_class = r.sound_class;
            s.family = r.family;
            s.temper = r.temper;
            s.undead = r.undead;
            out.push_back(std::move(s));
        }
        return out;
    }();
    return table;
}

const std::vector<SpeciesRecord>& roster_species() {
    static const std::vector<SpeciesRecord> table = [] {
        return collect_species_records(std::span<const models::Row>(models::legion_species()),
                                       species_record_of);
    }();
    return table;
}

const SpeciesRecord& species_of(uint16_t kind) {
    if (kind < kBuiltinSpecies) return builtin_species()[kind];
    const auto& roster = roster_species();
    const size_t row = kind - kBuiltinSpecies;
    if (row >= roster.size()) mf::panic("creature kind " + std::to_string(kind) + " is beyond the roster");
    return roster[row];
}

bool roster_name_filter(std::string_view query, const models::Row& row) {
    if (query == "any" || query == "random" || query == "legion") return true;
    if (query == "alien" || query == "aliens") return row.alien;
    std::string archetype;
    for (char c : row.archetype)
        if (c != ' ' && c != '-') archetype.push_back(c);
    if (archetype == query) return true;
    for (const std::string& world : row.worlds)
        if (world == query) return row.alien;
    return false;
}

std::string bestiary_word(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

float species_height(uint16_t species) {
    return species_of(species).height;
}

SpeciesBody species_body(uint16_t species) {
    const SpeciesRecord& r = species_of(species);
    return {r.half, r.height, r.health, r.family};
}

std::string species_name(uint16_t species) {
    const SpeciesRecord& r = species_of(species);
    return creature_text(r.key, r.name);
}

std::string creature_death_text(std::string_view key, std::string_view death_line) {
    const std::string own = "creatures." + std::string(key) + ".death";
    if (std::string text = translate_key(own); text != own) return text;
    if (death_line == "Killed in the wilds.") {
        const std::string fallback = "creatures.default.death";
        if (std::string text = translate_key(fallback); text != fallback) return text;
    }
    return std::string(death_line);
}

std::optional<std::string> roster_death_line(uint16_t kind, std::string_view language) {
    if (kind < kBuiltinSpecies) return std::nullopt;
    const SpeciesRecord& sp = species_of(kind);
    if (language == "en") return sp.death_line;
    const models::Row& row = models::legion_species().at(kind - kBuiltinSpecies);
    return fill_key("creatures.legion.death." + std::string(death_verb(row.archetype, sp.family)),
                    {{"name", species_name(kind)}});
}

std::string kind_death_text(uint16_t kind, std::string_view language) {
    if (auto line = roster_death_line(kind, language)) return std::move(*line);
    const SpeciesRecord& sp = species_of(kind);
    return creature_death_text(sp.key, sp.death_line);
}

}  // namespace mf::game
