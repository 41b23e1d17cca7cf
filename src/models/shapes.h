#pragma once
// The shape atlas: every mesh drawn as a model part, addressed by a 16-bit shape id. It is built
// once, on first use, from the embedded "MFO2" shape archives, the flora quad table and the tree
// shapes baked during the build, then the coarser levels of the creature and prop shapes
// (shape_levels.h); the build order fixes every id.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace mf::models {

struct ShapeVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::array<float, 3> shade{};  // a colour in 0..1, or a code when shade[0] is negative
};

struct OrganicShape {
    std::vector<ShapeVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    // The vertices' places alone, held instead of `vertices` once those are let go
    // (release_packed_shape_meshes); empty while `vertices` is held.
    std::vector<std::array<float, 3>> places;
    // The length the index list had before it was let go (release_packed_shape_meshes); 0 while it
    // is held.
    uint32_t released_index_count = 0;

    size_t index_count() const { return indices.empty() ? released_index_count : indices.size(); }
    // The vertex count and places, from whichever list is held.
    size_t vertex_count() const { return vertices.empty() ? places.size() : vertices.size(); }
    const std::array<float, 3>& place(size_t i) const {
        return vertices.empty() ? places[i] : vertices[i].position;
    }
};

// Reads one "MFO2" archive; panics on a wrong magic, a short read or trailing bytes.
std::vector<OrganicShape> read_shape_archive(std::span<const std::byte> bytes);

// One quad-table entry as a shape: four vertices and six indices per quad, shade = the vertex's
// place in the entry's box. `bytes` starts at the entry; `used` receives its length.
OrganicShape quad_entry_shape(std::span<const std::byte> bytes, size_t& used);

inline constexpr size_t quad_table_entries = 2211;
inline constexpr size_t max_atlas_shapes = 65534;

// The first ids published by the build, in build order.
struct FirstShapeIds {
    uint32_t first_tree_shape = 0;  // the baked tree shapes run up to the first cave prop
    uint32_t first_cave_prop_shape = 0;
    uint32_t first_fixture_shape = 0;
    uint32_t first_sea_decor_shape = 0;
    uint32_t first_flora_prop_shape = 0;
    uint32_t first_sea_life_shape = 0;
    uint32_t first_creature_shape = 0;
    uint32_t first_energy_shape = 0;
    uint32_t first_ground_prop_shape = 0;  // archive 4: the ground props run up to the tree shapes
    uint32_t first_level_shape = 0;        // the coarser shape levels, after every archive (0: none)
};

// Up to three coarser levels of one shape, finest first: their atlas ids and their errors (metres
// in the shape's space).
struct ShapeLevelSet {
    std::array<uint16_t, 3> shapes{};
    std::array<float, 3> errors{};
    uint8_t count = 0;
};

// The level sets by shape id.
struct ShapeLevelTable {
    std::vector<uint32_t> slots;  // entry id: 1 + the index of its set, 0 for a shape without levels
    std::vector<ShapeLevelSet> sets;
    const ShapeLevelSet* find(uint16_t id) const {
        return id < slots.size() && slots[id] != 0 ? &sets[slots[id] - 1] : nullptr;
    }
};

struct ShapeAtlas {
    std::vector<OrganicShape> shapes;  // shape id = index + 1
    FirstShapeIds first;
    ShapeLevelTable levels;
};

// What the atlas is built from: archives 1 to 11 (index 0 = archive 1) and the quad table.
struct AtlasSources {
    std::array<std::span<const std::byte>, 11> archives{};
    std::span<const std::byte> quad_table;
    // The decompressed bytes the spans point into when the sources hold them; they go with the
    // sources once the atlas is built.
    std::array<std::vector<std::byte>, 12> owned{};
};

// The tree code's two bakes: the first reads archives 1 and 2 and rewrites the tree models' own
// shapes in place, the second reads archives 1 to 5 and returns the tree shapes to append.
struct TreeBakes {
    std::function<void(std::span<OrganicShape>)> bake_tree_meshes;
    std::function<std::vector<OrganicShape>(std::span<const OrganicShape>)> bake_tree_shapes;
};

// Builds an atlas in the fixed order; panics on broken data or more than 65,534 shapes.
ShapeAtlas assemble_shape_atlas(const AtlasSources& sources, const TreeBakes& trees);

// The embedded sources.
AtlasSources embedded_atlas_sources();

// The process-wide atlas, built on first use from the embedded sources.
const ShapeAtlas& shape_atlas();

// How far a shape of the atlas reaches from its origin, written into `half_x` and `half_z` (the
// largest |x| and |z| of its vertices) and `top` (its highest y). A missing or empty shape reaches
// everywhere: half widths at the float maximum, the top at its negative.
void shape_reach(const ShapeAtlas& atlas, uint16_t shape, float& half_x, float& half_z, float& top);
const FirstShapeIds& first_shape_ids();

// Lets go of what only the model geometry pack and the box table read. The baked tree shapes, the
// creature shapes (most of the atlas's memory) and the shape levels lose their vertex and index lists and
// keep their index count (`index_count`), the one thing the CPU reads of them later. Every other shape keeps
// its index list and, in `places`, its vertices' places: world generation and picking read those,
// never normals, texture coordinates or shades. Returns the bytes freed.
size_t release_packed_shape_meshes(ShapeAtlas& atlas);
// The same on the process-wide atlas, once its box table is made. The game calls it once its
// renderer holds the packed model geometry: a later pack of the process-wide atlas would fail on
// the emptied shapes. Nothing may read the let-go lists meanwhile.
size_t release_packed_shape_meshes();

// A shape's box: centre and half extents.
struct ShapeBox {
    std::array<float, 3> centre{};
    std::array<float, 3> half{};
};

// Appends one box per shape, in id order.
void bbox_of_shape_vertices(std::span<const OrganicShape> shapes, std::vector<ShapeBox>& bounds);

// The process-wide box table: entry 0 the unit cube, entry k the box of shape id k.
const std::vector<ShapeBox>& shape_bounds();

}  // namespace mf::models
