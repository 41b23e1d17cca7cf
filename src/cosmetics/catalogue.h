#pragma once
// The cosmetics catalogue: every item the avatar can wear, in catalogue order, with its slot and
// the kind of its look. Built on first use, then unchanged for the life of the process; searched
// from the front.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mf::cosmetics {

// The kind of an item's look, chosen by its slot; profile-only slots have none.
enum class LookKind : uint8_t { Skin, Attached, Trail, Pet, Aura, Emote, None };

// An emote's look: the avatar model's clip it plays and how many times ("boucles", at least 1).
struct EmoteLook {
    std::string_view clip;
    uint32_t boucles = 1;
};

struct CatalogueItem {
    std::string_view id;
    std::string_view emplacement;  // the slot name, as written in the catalogue
    LookKind look = LookKind::None;
    EmoteLook emote{};  // set for items of slot "emote" only
};

// The look kind of a slot name (compared exactly): "skin", "chapeau", "dos", "trainee", "aura",
// "familier" and "emote" have looks; every other name has none.
LookKind look_kind_of_slot(std::string_view emplacement);

// The whole list, in catalogue order.
std::span<const CatalogueItem> cosmetics_catalogue();

// The first item whose id equals the text exactly (case-sensitive, untrimmed), or none.
std::optional<CatalogueItem> find_cosmetic(std::string_view id);

}  // namespace mf::cosmetics
