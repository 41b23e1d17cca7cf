#include "cosmetics/worn.h"

#include <fmt/format.h>

#include <utility>

#include "base/log.h"

namespace mf::cosmetics {
namespace {

// The slot field of that name in a set or a read-only set.
template <class Set>
auto slot_field(Set& set, std::string_view slot) -> decltype(&set.skin) {
    if (slot == "skin") return &set.skin;
    if (slot == "chapeau") return &set.chapeau;
    if (slot == "trainee") return &set.trainee;
    if (slot == "dos") return &set.dos;
    if (slot == "familier") return &set.familier;
    if (slot == "aura") return &set.aura;
    if (slot == "emote") return &set.emote;
    return nullptr;
}

}  // namespace

std::optional<std::string>* equipped_slot(Equipped& set, std::string_view slot) {
    return slot_field(set, slot);
}

std::optional<std::string> equipped_id(const Equipped& set, std::string_view slot) {
    const auto* s = slot_field(set, slot);
    return s ? *s : std::nullopt;
}

void cosmetic_slot_list(Equipped& worn, Equipped set) {
    for (std::string_view slot : kWornSlots) {
        std::optional<std::string>& id = *equipped_slot(set, slot);
        if (!id) continue;
        const auto item = find_cosmetic(*id);
        if (item && item->emplacement == slot) continue;
        base::log("cosmetics: {} is not a {}, ignored", *id, slot);
        id.reset();
    }
    worn = std::move(set);
}

const CatalogueItem* worn_look(const Equipped& worn, std::string_view slot) {
    const auto* s = slot_field(worn, slot);
    if (!s || !*s) return nullptr;
    return find_cosmetic(**s);
}

void equipped_from_pairs(Equipped& worn, const std::vector<std::pair<std::string, std::string>>& pairs) {
    Equipped set;
    for (const auto& [slot, id] : pairs)
        if (auto* s = equipped_slot(set, slot)) *s = id;
    cosmetic_slot_list(worn, std::move(set));
}

std::array<std::string, 7> worn_slot_texts(const Equipped& set) {
    std::array<std::string, 7> out;
    for (size_t i = 0; i < kWornSlots.size(); ++i)
        out[i] = fmt::format("{}={}", kWornSlots[i], equipped_id(set, kWornSlots[i]).value_or("-"));
    return out;
}

std::string equipped_text(const Equipped& set) {
    std::string out = "Equipped { ";
    for (size_t i = 0; i < kWornSlots.size(); ++i) {
        const auto id = equipped_id(set, kWornSlots[i]);
        out += fmt::format("{}{}: {}", i == 0 ? "" : ", ", kWornSlots[i],
                           id ? fmt::format("Some(\"{}\")", *id) : std::string("None"));
    }
    return out + " }";
}

}  // namespace mf::cosmetics
