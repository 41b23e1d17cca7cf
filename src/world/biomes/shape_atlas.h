#pragma once
// Stand-in for the organic shape atlas of the model data until it lands: one box-shaped mesh
// per shape in the atlas layout the decoration code relies on (flora shapes three per catalogue
// entry, then cave props, sea props and sea life; ground props at 3346 + kind and 3334 + kind;
// the stone models after them).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mf::world {

struct ShapeVertex {
    std::array<float, 2> uv{};
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 3> attrs{};
};

struct ShapeMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<uint32_t> indices;
};

struct ShapeAtlas {
    std::vector<ShapeMesh> shapes;  // shape id s is entry s − 1
    uint16_t first_flora_shape = 0;
    uint16_t first_cave_prop_shape = 0;
    uint16_t first_sea_prop_shape = 0;
    uint16_t first_sea_life_shape = 0;
    std::vector<std::pair<std::string, uint16_t>> model_first_shape;  // animated model id → first shape
};

// Built once on first use.
const ShapeAtlas& shape_atlas();

// The mesh of a 1-based shape id; an id of 0 or past the atlas is a broken invariant.
const ShapeMesh& atlas_shape(uint16_t id);

// The organic shape of a ground-prop kind: 3346 + kind for 0..28, 3334 + kind for 41..94, the
// first shape of the named stone model for 29..40.
uint16_t stone_shape(uint16_t kind);

// An axis-aligned box mesh standing on y = 0: half extents x and z, height y.
ShapeMesh box_shape(float half_x, float height, float half_z);

}  // namespace mf::world
