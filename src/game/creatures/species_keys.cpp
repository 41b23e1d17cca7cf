#include "game/creatures/species_keys.h"

#include <array>

#include "models/legion.h"

namespace mf::game {
namespace {

constexpr std::array<std::string_view, kBuiltinSpecies> kKeys = {
    "zombie",        "husk",          "drowned",     "ghoul",        "skeleton_archer",
    "skeleton",      "goblin",        "spider",      "cave_spider",  "wolf",
    "ghost",         "slime",         "moss_slime",  "boar",         "bear",
    "goat",          "deer",          "rabbit",      "fox",          "sheep",
    "frog",          "crow",          "seagull",     "sparrow",      "robin",
    "eagle",         "cod",           "salmon",      "trout",        "herring",
    "octopus",       "camel",         "scorpion",    "rattlesnake",  "vulture",
    "mummy",         "lizard",        "lion",        "zebra",        "giraffe",
    "elephant",      "hyena",         "rhino",       "ostrich",      "jaguar",
    "tiger",         "gorilla",       "chimpanzee",  "macaw",        "cobra",
    "jungle_spider", "jungle_spirit", "crocodile",   "toad",         "swamp_hag",
    "flamingo",      "polar_bear",    "penguin",     "ice_wolf",     "yeti",
    "mammoth",       "reindeer",      "snowy_owl",   "ice_golem",    "walrus",
    "magma_cube",    "lava_golem",    "fire_spirit", "lava_hound",   "dolphin",
    "bison",         "horse",         "moose",       "demon_knight", "hellhound",
    "blaze",         "tovalin"};

}  // namespace

std::string_view species_key(uint16_t kind) {
    if (kind < kBuiltinSpecies) return kKeys[kind];
    const auto& roster = models::legion_species();
    const size_t row = kind - kBuiltinSpecies;
    return row < roster.size() ? std::string_view(roster[row].id) : std::string_view();
}

std::optional<uint16_t> species_from_key(std::string_view key) {
    if (key.empty()) return std::nullopt;
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i] == key) return static_cast<uint16_t>(i);
    const auto& roster = models::legion_species();
    for (size_t i = 0; i < roster.size(); ++i)
        if (roster[i].id == key) return static_cast<uint16_t>(kBuiltinSpecies + i);
    return std::nullopt;
}

}  // namespace mf::game
