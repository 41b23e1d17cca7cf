#pragma once
// The spacecraft types: the embedded catalogue (one entry a type, in document order, the position
// being the type's `kind`) and the box models of the types that have one.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::game {

enum class CraftClass : uint8_t {
    Fighter,
    Bomber,
    Racer,
    Shuttle,
    Dropship,
    Yacht,
    Freighter,
    Miner,
    Corvette,
    Frigate,
    Destroyer,
    Cruiser,
    Carrier,
    Battleship,
    Mothership,
    Science,
};
enum class HullForm : uint8_t {
    Dart,
    Xwing,
    Twin,
    Wedge,
    Saucer,
    Brick,
    Spine,
    Hammer,
    Ring,
    Arrow,
    Cylinder,
    Claw,
    Blade,
    Dome,
    Orb,
    Barge,
};
enum class InteriorKind : uint8_t { Cockpit, Cabin, Decks, Hangar };

// The lower-case word of a class, as the catalogue and the lookup write it ("fighter").
std::string_view craft_class_word(CraftClass c);
std::string_view hull_form_word(HullForm f);
std::string_view interior_word(InteriorKind k);

struct CraftEntry {
    std::string id;    // "ark-of-dawn"
    std::string name;  // "Wasp fighter"
    CraftClass craft_class = CraftClass::Fighter;
    HullForm form = HullForm::Dart;
    InteriorKind interior = InteriorKind::Cockpit;
    float length = 0.0f;  // metres, after the load's shrinking of large types
    float beam = 0.0f;
    float height = 0.0f;
    glm::vec3 hull{0.0f};
    glm::vec3 accent{0.0f};
    glm::vec3 glow{0.0f};
    uint32_t seed = 0;
    uint32_t engines = 0;
    float greeble = 0.0f;
    float catalogue_length = 0.0f;  // the length as the document gives it
};

// A type's box model: bounds and solid boxes in model units (y up from 0, z along the length).
struct CraftModel {
    std::string ship;   // the catalogue id
    std::string model;  // the animated model's name, "craft-" and the id
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    std::vector<std::array<float, 6>> boxes;
};

// Reads a catalogue document and shrinks the types longer than 16 m (16 · (L/16)^0.4, beam and
// height by the same ratio). A broken document stops the program: "spacecraft catalog: …".
std::vector<CraftEntry> parse_spacecraft_catalog(std::string_view text);
// The embedded catalogue, read once.
const std::vector<CraftEntry>& load_spacecraft_catalog();
// The entry of `kind`; a kind past the end is a broken invariant.
const CraftEntry& spacecraft_entry(uint64_t kind);

// Reads a collider document; a broken one gives none.
std::vector<CraftModel> parse_craft_colliders(std::string_view text);
// One element a catalogue entry: the first model of the entry's id whose animated model exists.
std::vector<const CraftModel*> match_craft_colliders(const std::vector<CraftEntry>& catalog,
                                                     const std::vector<CraftModel>& models,
                                                     const std::function<bool(std::string_view)>& has_model);
// The embedded colliders matched with the embedded catalogue and the animated model archive.
const std::vector<const CraftModel*>& load_craft_colliders();

// The type a typed word names: its id, else its name, else its class word (first of each).
std::optional<size_t> spacecraft_index_by_word(const std::vector<CraftEntry>& catalog, std::string_view text);
std::optional<size_t> spacecraft_index_by_word(std::string_view text);
// The type's name in the player's language.
std::string craft_display_name(const CraftEntry& entry);

}  // namespace mf::game
