#pragma once
// The worn set: which catalogue item the player wears in each of the seven game slots, replaced
// whole through one checking setter. Whoever owns a set hands it to its readers; it is not saved
// with a world.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cosmetics/catalogue.h"

namespace mf::cosmetics {

// The seven slots that can be worn, in the order of `Equipped`.
inline constexpr std::array<std::string_view, 7> kWornSlots = {"skin",     "chapeau", "trainee", "dos",
                                                               "familier", "aura",    "emote"};

struct Equipped {
    std::optional<std::string> skin, chapeau, trainee, dos, familier, aura, emote;
    friend bool operator==(const Equipped&, const Equipped&) = default;
};

// The slot of that name, or none when the name is not one of the seven (compared exactly).
std::optional<std::string>* equipped_slot(Equipped& set, std::string_view slot);
// The id worn in that slot, or none.
std::optional<std::string> equipped_id(const Equipped& set, std::string_view slot);

// Drops every id that is not a catalogue item of its own slot (with a log line) and makes the
// result `worn`.
void cosmetic_slot_list(Equipped& worn, Equipped set);
// The catalogue item worn in that slot of `worn`, or null (an unknown slot name, an empty slot). The
// item belongs to the catalogue and lives as long as the process.
const CatalogueItem* worn_look(const Equipped& worn, std::string_view slot);
// A set from (slot, id) pairs, a later pair for a slot winning and unknown slots skipped, stored in
// `worn` through the checking setter.
void equipped_from_pairs(Equipped& worn, const std::vector<std::pair<std::string, std::string>>& pairs);
// "slot=id" per slot in order, "slot=-" for an empty one.
std::array<std::string, 7> worn_slot_texts(const Equipped& set);
// The text form: Equipped { skin: None, chapeau: Some("hat_red_cap"), … }.
std::string equipped_text(const Equipped& set);

}  // namespace mf::cosmetics
