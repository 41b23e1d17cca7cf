#pragma once
// The ships' part layouts: which separately modelled props (barrels, lanterns, mast sections,
// sails, cannons …) stand where on each hull, which of them reef with a sail and which come loose
// when the ship is staved; read once from the embedded documents, with the part size table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/saved/world_objects.h"
#include "models/props/named_props.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

// One placed part.
struct PartPlacement {
    std::optional<uint32_t> sail;              // the sail it reefs with
    std::optional<std::array<float, 3>> size;  // the model's extents, when the size table has it
    glm::mat4 matrix{1.0f};                    // part model space to the hull's frame (metres)
    std::string family;                        // empty: always placed
    std::optional<std::string> attach;         // "rest", "hang", "+x" …: how it is fixed
    size_t model = 0;                          // in the animated model list
    float pivot = 0.0f;                        // the height a reefed sail gathers to
    bool debris = true;
};

struct ShipLayout {
    std::vector<PartPlacement> parts;
    std::vector<bool> hidden_bones;  // per hull bone: its fitting is drawn as placed parts
    std::vector<std::string> live_families;
    std::vector<std::string> dropped_families;
    std::vector<bool> loose;  // per part: comes loose when the ship is staved (48 at most)
    // The parts as the model drawer reads them, made with the layout: sail parts stretch about
    // their pivot; a staved ship has lost its loose stores (they fly off as debris) and the
    // families `is_staved_family` names.
    models::PartLayout drawn;
};

inline constexpr size_t kMaxLooseParts = 48;

using PartSizes = std::map<std::string, std::array<float, 3>, std::less<>>;

// Reads one layout document against a model list and size table. An unreadable document logs
// "ship layout unreadable: <why>" and gives the empty layout; entries whose models or family
// cannot be had are dropped.
ShipLayout load_ship_layout(std::string_view text, std::optional<std::string_view> hull_model,
                            std::span<const models::Model> models, const PartSizes& sizes);
// The same against the animated model list and the embedded size table.
ShipLayout load_ship_layout(std::string_view text, std::optional<std::string_view> hull_model);

// The size document read as a table; an unreadable one gives the empty table.
PartSizes read_part_sizes(std::string_view text);

// Built once, then read only: the three ship layouts (Sloop, Cog, Galleon), the rowboat's, the
// part sizes.
const std::array<ShipLayout, 3>& load_ship_part_layouts();
const ShipLayout& ship_layout(saved::ShipKind kind);
const ShipLayout& load_rowboat_layout();
const PartSizes& load_ship_part_sizes();

// The families of loose stores and rigging a staved ship has lost.
bool is_staved_family(std::string_view family);

// The families whose parts never come loose: the rigging, the rudder, ladders and the fittings
// built into the hull.
bool is_fixed_part_family(std::string_view family);

}  // namespace mf::game
