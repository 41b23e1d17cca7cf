#pragma once
// The per-kind creature records: kinds 0–76 from the built-in table, kind 77 + i from row i of the
// legion roster, converted once on first use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::models {
struct Row;
}

namespace mf::game {

// Kinds 0–76 are the built-in species; kind 77 + i is row i of the legion archive's species.
inline constexpr uint16_t kBuiltinSpecies = 77;

// What the game knows of one creature kind. (`Species` already names the saved creature kind.)
struct SpeciesRecord {
    std::string name;                  // English display name
    std::string key;                   // save form and message-key stem
    std::vector<std::string> attacks;  // attack clip names, preferred first
    std::string death_line;
    float half = 0.0f;  // half-width of the body box
    float height = 0.0f;
    float walk = 0.0f;
    float run = 0.0f;  // never below walk
    float reach = 0.0f;
    float damage = 0.0f;
    float sight = 0.0f;
    float pitch = 1.0f;
    uint16_t health = 1;
    uint8_t sound_class =
        0;  // 0 undead, 1 humanoid, 2 beast, 3 crawler, 4 grazer, 5 spirit, 6 slime, 7 bird, 8 fish
    uint8_t family = 0;  // 0 biped, 1 quadruped, 2 arthropod, 3 blob, 4 specter, 5 bird, 6 fish, 7 serpent
    uint8_t temper = 0;  // 0 hostile, 1 neutral, 2 passive
    bool undead = false;
};

// The kill word of an archetype: "overrun", "crushed", "taken", "drained", "ambushed", "struck";
// otherwise "dragged" for fish (family 6) and "killed" for the rest.
std::string_view death_verb(std::string_view archetype, uint8_t family);

// One roster row as a species record.
SpeciesRecord species_record_of(const models::Row& row);

// The 77 built-in species, in kind order.
const std::vector<SpeciesRecord>& builtin_species();
// The roster's species, in roster order (kind 77 + i is entry i); built on first use.
const std::vector<SpeciesRecord>& roster_species();

// Whether a roster row answers a bestiary word (ASCII letters and digits, lower case): the
// group words take every row, "alien(s)" the alien rows, an archetype (spaces and hyphens
// dropped) its rows, a world name the alien rows living there.
bool roster_name_filter(std::string_view query, const models::Row& row);
// The bestiary word of a typed name: its ASCII letters and digits, lowered.
std::string bestiary_word(std::string_view name);

// The record of a kind; a kind beyond the roster is a broken invariant.
const SpeciesRecord& species_of(uint16_t kind);

// The body height of a creature kind.
float species_height(uint16_t species);
// What the aim reads of a creature kind: the body's radius and height, its full health and its
// posture class (5 birds, 6 fish: centred on their position).
struct SpeciesBody {
    float radius = 0.0f;
    float height = 0.0f;
    uint16_t health = 1;
    uint8_t posture = 0;
};
SpeciesBody species_body(uint16_t species);
// The translated display name of a creature kind.
std::string species_name(uint16_t species);
// The line shown when a kind kills the player: the translation of "creatures.<key>.death", else
// the default line's translation for a kind with the default line, else the English line.
std::string creature_death_text(std::string_view key, std::string_view death_line);
// A roster kind's death line: its English line in English, else the translated line of its death
// verb with its name; none for a built-in kind.
std::optional<std::string> roster_death_line(uint16_t kind, std::string_view language);
// The death line of any kind in the language.
std::string kind_death_text(uint16_t kind, std::string_view language);

}  // namespace mf::game
