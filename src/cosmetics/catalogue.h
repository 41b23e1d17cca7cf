#pragma once
// The cosmetics catalogue: every item the avatar can wear, in catalogue order, with its slot and
// its look. Read from the embedded "cosmetics.json" on first use, then unchanged for the life of
// the process; searched from the front.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::cosmetics {

// The kind of an item's look, chosen by its slot; profile-only slots have none.
enum class LookKind : uint8_t { Skin, Attached, Trail, Pet, Aura, Emote, None };

// One box of a part: two opposite corners (either order) in part units, a "#rrggbb" colour and a
// glow (0 = unlit, more scales the colour's brightness). Always written as an array of eight.
struct Cube {
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    std::string colour;
    float glow = 0;
};

// A rigid part of a hat or back item; "anim" says how it moves ("fixe", "cape", "tourne",
// "aile_g", "aile_d", "flamme", "flotte"; anything else stays still) about "pivot".
struct VoxelPart {
    std::string anim;
    std::array<float, 3> pivot{};
    std::vector<Cube> cubes;
};

// A hat or back item: boxes fixed to one avatar bone.
struct Attached {
    std::string os;
    std::vector<VoxelPart> parties;
};

// A skin: the animated model drawn as the body, and its bones left undrawn.
struct SkinLook {
    std::string modele;
    std::vector<std::string> masquer;
};

// A trail or an aura; every field is optional and keeps exactly what the catalogue says (the
// effect code owns the fallbacks for zeros).
struct Fx {
    std::string type;
    std::string motif;
    std::vector<std::string> couleurs;
    float taille = 0;
    float duree = 0;
    float lueur = 0;
    float monte = 0;
    uint32_t densite = 0;
    float largeur = 0;
    bool rayures = false;
    uint32_t nombre = 0;
    float rayon = 0;
    float vitesse = 0;
    bool clignote = false;
};

// Sparkles circling a pet.
struct PetGlow {
    std::string couleur;
    uint32_t nombre = 0;
};

struct PetLook {
    std::string modele;
    float echelle = 1;
    bool vol = false;
    std::string repos, marche, course;  // the clips at rest, walking and running
    std::optional<PetGlow> lueur;
};

// An emote's look: the avatar model's clip it plays and how many times ("boucles").
struct EmoteLook {
    std::string clip;
    uint32_t boucles = 1;
};

// One catalogue entry; only the look of its own kind is filled.
struct CatalogueItem {
    std::string id;
    std::string emplacement;  // the slot name, as written in the catalogue
    LookKind look = LookKind::None;
    EmoteLook emote{};
    SkinLook skin{};
    Attached attached{};
    Fx fx{};  // a trail's or an aura's
    PetLook pet{};
};

// An entry as the document holds it, its look still a raw value.
struct RawItem {
    std::string id;
    std::string emplacement;
    base::json::Value jeu;
};

// The look kind of a slot name (compared exactly): "skin", "chapeau", "dos", "trainee", "aura",
// "familier" and "emote" have looks; every other name has none.
LookKind look_kind_of_slot(std::string_view emplacement);

// Converts one entry by its slot; an unreadable look fails with "cosmetic <id>: <fault>".
Result<CatalogueItem> catalogue_item_from_raw(RawItem raw);
// Reads a whole document ("objets" is the only key read); fails with "cosmetics catalogue: …"
// for a document that does not read, or with the failing item's message.
Result<std::vector<CatalogueItem>> catalogue_from_text(std::string_view text);

// The whole list, in catalogue order. A fault in the embedded document stops the program.
std::span<const CatalogueItem> cosmetics_catalogue();

// The first item whose id equals the text exactly (case-sensitive, untrimmed), or null.
const CatalogueItem* find_cosmetic(std::string_view id);

}  // namespace mf::cosmetics
