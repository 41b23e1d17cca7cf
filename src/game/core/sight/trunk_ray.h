#pragma once
// Rays against standing tree trunks, and the camera eye pulled in clear of blocks and trunks.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "world/stream/world_fwd.h"

namespace mf::world {
struct PlacedTree;
}  // namespace mf::world

namespace mf::game {

struct TrunkHit {
    std::array<int32_t, 2> id{};
    float distance = 0.0f;
};
// The nearest trunk of `trees` the ray meets within `max_t`: each trunk a vertical cylinder of the
// trunk radius + 0.08 from 0.1 below the foot to the top of the bare trunk (at least 2.2 up),
// tested in the horizontal plane; a ray starting inside a trunk meets it at t = 0.
std::optional<TrunkHit> trunk_ray_hit(std::span<const world::PlacedTree> trees, glm::vec3 origin,
                                      glm::vec3 dir, float max_t);
// The nearest standing tree trunk the ray meets within `max_t`.
std::optional<TrunkHit> tree_trunk_hit(const world::World& world, glm::vec3 origin, glm::vec3 dir,
                                       float max_t);

// A camera eye carried from `from` toward `to` as `approach_point` carries it past blocks, then
// pulled in the same way before the first trunk one of the five rays meets: a chase camera must
// not sit inside a tree.
glm::vec3 clear_camera_eye(const world::World& world, glm::vec3 from, glm::vec3 to);

}  // namespace mf::game
