#pragma once
// The tree model table: one row per tree species, joining the species table, its animated model
// and its physics record, with the trunk measured from the model's root shape, the three
// variants and the shape-id runs its baked shapes take in the shape atlas. Built once, on first
// use, and read-only afterwards.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/animated.h"
#include "models/shapes.h"
#include "models/trees/tree_bake.h"

namespace mf::world {

struct TrunkProfileEntry {
    uint64_t bone = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // a vertex of the root shape, in the shape's own space
};

struct TrunkProfile {
    std::vector<TrunkProfileEntry> entries;
    float model_radius = 1.0f;
    float model_height = 0.4f;
};

struct TreeModel {
    const models::Model* model = nullptr;
    std::string_view display_name;
    uint32_t root_has_shape = 0;
    uint32_t root_bone = 0;  // the bone count when the model has no "root"
    std::vector<TrunkProfileEntry> trunk_profile;
    float model_radius = 1.0f;
    float model_height = 0.4f;
    std::array<models::TreeVariant, 3> variants;
    const models::Clip* wind_clip = nullptr;
    const models::Clip* gust_clip = nullptr;
    float leaf_bottom = 0.0f, leaf_top = 0.0f, crown_radius = 0.0f, leaf_radius = 0.0f;
    float trunk_half = 0.0f;    // 0.12..1.5
    float trunk_height = 0.0f;  // 1.2..6.0
    uint16_t shape_base = 0, detail_base = 0, extra_base = 0;
    uint8_t trunk_block = 0, twig_block = 255;
};

// The species' model id: its own when the archive and the physics list both hold it, else the
// model it borrows ("tree-fir-snow" → "tree-fir" and so on).
std::string tree_model_name(std::string_view species_id);
// The trunk measures of a model: radius and height of its posed root shape and the vertices at
// its base (none, 1.0 and 0.4 without a shaped root).
TrunkProfile tree_trunk_profile(const models::Model& model, uint32_t root_has_shape, uint32_t root_bone);
// The table, in species order; an index of 22 or more panics.
const std::vector<TreeModel>& tree_models();
const TreeModel& tree_model(uint8_t species);

// ---- The baked tree shapes ----

// What a shape id is among the baked tree shapes that have lighter stand-ins: the first main shape
// of a variant, or one of its four detail shapes.
struct TreeShapeEntry {
    uint8_t species = 0;
    uint8_t variant = 0;
    bool is_detail = false;
};
// The entry of shape `id`, or none (a non-tree shape, a second main shape or an extra shape).
const TreeShapeEntry* tree_shape_entry(uint16_t id);

// The level errors (metres, levels 1..3) the bake measured for a species' variant, +∞ when unknown.
const std::array<float, 3>& tree_detail_errors(uint8_t species, uint8_t variant);

// The root sectors the bake left for a species' variant (all empty when unknown): a frozen copy,
// taken once the atlas is built, that the far trees read every frame without a lock.
const models::RootSectors& tree_root_sectors(uint8_t species, uint8_t variant);

// The samples of each quad of the model's root shape, as kept before tessellation, posed by the
// variant: empty without a shaped root or a kept root shape.
std::vector<models::QuadSample> variant_root_samples(const TreeModel& row, uint8_t variant);
// Per tree model row, the root samples of its variants 0, 1 and 2; built once the atlas is.
const std::vector<std::array<std::vector<models::QuadSample>, 3>>& variant_summaries();

// The number of indices of atlas shape `id` (three per triangle); an id past the atlas panics.
uint32_t tree_shape_cost(uint16_t id);

// The lightest acceptable stand-in for a tree shape drawn with an allowed error of `detail`
// metres (for instance the size of a pixel there) at size factor `scale`: the shape to draw
// (perhaps `id` itself), or none when `id` has no stand-ins.
std::optional<uint16_t> tree_lod_shape(uint16_t id, float detail, float scale);

// A far tree's level shape (levels 1..3) holds the upper tree as it is and its root as blocks:
// where no root block can be seen, the upper tree's own shape draws the same picture.
struct TreeLevelRoot {
    uint16_t upper = 0;       // the variant's upper-tree shape
    models::ShapeBox blocks;  // the box of the root blocks, in the shape's space
};
// The upper tree and root blocks of level shape `id`, or none (any other shape).
const TreeLevelRoot* tree_level_root(uint16_t id);

// The shapes that draw a far tree at level 0..3. `full` is the tree drawn whole (the upper tree
// and its root pieces); a level from 1 on draws one shape instead, the whole tree or one of its
// levels, where that saves at least a tenth of the cost.
std::vector<uint16_t> tree_lod_shapes(uint8_t level, std::span<const uint16_t> full, const TreeModel& row,
                                      uint8_t variant);

}  // namespace mf::world
