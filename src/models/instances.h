#pragma once
// Geometry of placed shapes: world boxes of posed parts, the glass draw order, and the flames of
// the Hell dimension.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/posed_part.h"
#include "models/shapes.h"
#include "world/core/block.h"

namespace mf::models {

struct WorldBox {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

// The fields of an instance record that the box and order rules read.
struct PoseView {
    glm::mat4 model{1.0f};
    glm::mat4 neighbours[3]{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    uint32_t packed_material = 0;
    uint16_t shape = 0;
    float last = 0.0f;  // the record's last float: 4242.0 marks a tree footing part
};
// A whole block drawn as a unit cube placed by `frame` in its map colour: the cube takes that
// colour, in linear light, as its tint, over the plain code of its top tile.
PosedPart block_cube_part(const glm::mat4& frame, world::Block block);

// The packed material of a block shown by its own terrain tile: the tile `block_face_tile` gives
// for (axis, sign), marked as a block tile. Glass keeps the plain code of its tile, the glass
// material, and is drawn as glass.
uint32_t block_tile_material(world::Block block, int axis, int sign);

// A whole block placed by `frame` in its own tile, that of a side face (+x), under a white tint:
// how loose, thrown, toppling and broken-off blocks are drawn.
PosedPart block_tile_cube(const glm::mat4& frame, world::Block block);

PoseView pose_view(const PosedPart& part);

WorldBox box_under(const ShapeBox& box, const glm::mat4& m);
WorldBox shape_instance_bounds(const ShapeBox& box, const glm::mat4& model, const glm::mat4 (&neighbours)[3]);
// Whether parts of that material are drawn between their neighbour matrices.
bool is_neighbour_bent(uint32_t packed_material);
// Uses `bounds` (normally shape_bounds()); an id past its end panics.
WorldBox actor_pose_bounds(const PoseView& pose, const std::vector<ShapeBox>& bounds);
WorldBox actor_pose_bounds(const PoseView& pose);
bool is_glass_material(uint32_t packed_material);
// Whether a is drawn before b: glass after everything else, farther glass first.
bool translucent_pose_order(const glm::vec3& camera, const PoseView& a, const PoseView& b,
                            const std::vector<ShapeBox>& bounds);

// A fire site of the Hell dimension and the world queries the flames need.
struct HellFireSite {
    glm::vec3 position{0.0f};
    uint64_t hash = 0;
};
struct HellFireWorld {
    std::function<std::optional<HellFireSite>(int32_t cx, int32_t cz)> fire_site;  // 5 x 5-block cells
    std::function<bool(int32_t x, int32_t y, int32_t z)> is_air;
};
void draw_hell_fires(const HellFireWorld& world, const glm::vec3& camera, float t,
                     std::vector<PosedPart>& parts);

}  // namespace mf::models
