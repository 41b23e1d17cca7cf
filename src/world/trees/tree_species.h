#pragma once
// The 22 tree species: the embedded tree physics document (trunk, crown and leaf measures, one
// record per species), the fixed species table (names and the blocks a felled tree gives), the
// shape-id runs each species' baked shapes take in the shape atlas, and the tree-cut switch.
// All of it is built once, on first use, and read-only afterwards.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "models/trees/tree_physics.h"
#include "world/core/block.h"

namespace mf::world {

inline constexpr std::size_t kTreeSpeciesCount = 22;

// The tree physics document belongs to the model data (the tree shape bake reads it).
using models::find_tree_physics;
using models::load_tree_physics;
using models::Physics;
using models::tree_physics;

inline constexpr uint8_t kNoTwigBlock = 255;

struct TreeSpecies {
    std::string_view id;  // the animated model's id, "tree-…"
    std::string_view display_name;
    uint8_t trunk_block = 0;  // a Block byte
    uint8_t twig_block = kNoTwigBlock;
};

// The species table in species order (a tree instance's `model` byte is the row).
std::span<const TreeSpecies> tree_species();

// The species row of a tree's model byte, or null past the table.
const TreeSpecies* tree_species_row(uint8_t model);

// The measures of a species that placement, the tree queries and felling read, from its row of
// the tree model table: the physics values (the trunk clamped) and the model radius and height
// measured from the species' animated model.
struct TreeDimensions {
    float trunk_half = 0.0f;
    float trunk_height = 0.0f;
    float crown_radius = 0.0f;
    float stump = 0.0f;
    float leaf_radius = 0.0f;
    float leaf_bottom = 0.0f;
    float leaf_top = 0.0f;
    float model_radius = 1.0f;  // the root shape's spread and height, which the footing fits
    float model_height = 0.4f;
    float height = 0.0f;  // the whole animated model's height, metres before scaling
};

// The measures of species `species`; a species past the table is a panic.
const TreeDimensions& tree_dimensions(uint8_t species);

// The first shape ids (16-bit, counted from 1) of the three runs a tree model's baked shapes take
// in the shape atlas: 6 main, 12 detail and 33 extra shapes per model, 2, 4 and 11 per variant.
struct TreeShapeBases {
    uint16_t shape_base = 0;
    uint16_t detail_base = 0;
    uint16_t extra_base = 0;
};
inline constexpr uint16_t kFirstTreeShapeId = 3429;
inline constexpr uint32_t kTreeShapesPerModel = 6 + 12 + 33;

// The runs of the model of rank `k` among `count` tree models.
TreeShapeBases tree_shape_bases(uint32_t k, uint32_t count);

// Whether trees may be cut (MORROWFEN_TREE_CUT, read once): off only for "0" once the value's
// outer whitespace is trimmed.
bool tree_cut_enabled();
// The rule itself, for a value as read (nullopt: unset).
bool tree_cut_value_enabled(const std::optional<std::string>& value);

}  // namespace mf::world
