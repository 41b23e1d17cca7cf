#pragma once
// The ray tests and cell lookups the aim and the hand's placing read: the shape byte of a cell,
// the cave and flora prop tests and records, the tree names (the trunk rays are the core's), and the check
// that keeps a block hit only when the eye sees it within reach.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "game/core/sight/trunk_ray.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
struct StandingProp;
struct PropRayHit;
struct PlacedTree;
}  // namespace mf::world

namespace mf::game {

// The shape byte of a cell: 1–10 for shaped blocks (slabs, stairs …), 218–221 for thin snow,
// 0 for a whole cell.
uint8_t shape_byte_at(const world::World& world, const world::BlockPos& cell);

// The nearest cave prop or flora prop the ray meets within `max_t`.
std::optional<world::PropRayHit> cave_prop_hit(const world::World& world, glm::vec3 origin, glm::vec3 dir,
                                               float max_t);
std::optional<world::PropRayHit> flora_prop_ray_hit(const world::World& world, glm::vec3 origin,
                                                    glm::vec3 dir, float max_t);
// The cave decoration and the present flora prop recorded at a cell.
std::optional<world::StandingProp> cell_decor_lookup(const world::World& world, const world::BlockPos& cell);
std::optional<world::StandingProp> flora_prop_state_at(const world::World& world,
                                                       const world::BlockPos& cell);

// The display name of the tree with that id.
std::string_view tree_model_info(const world::World& world, std::array<int32_t, 2> id);

// A block hit the aim may label: its point within reach of the eye, and the eye's ray to the point
// moved 0.005 off the face meets nothing.
bool accept_block_target(const world::World& world, glm::vec3 eye, glm::vec3 point,
                         const std::array<int32_t, 3>& normal);

}  // namespace mf::game
