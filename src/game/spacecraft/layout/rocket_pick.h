#pragma once
// Rockets standing in the world: their own frame and the ray against their solid boxes.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/spacecraft/layout/rocket_layout.h"

namespace mf::game {

namespace saved {
struct Vessel;
}

// The vessel's turn: its yaw (about +y by −yaw), then its lean by |tilt| toward (tilt x, 0, tilt z).
glm::quat rocket_turn(const saved::Vessel& vessel);
glm::vec3 rocket_local_to_world(const saved::Vessel& vessel, glm::vec3 p);
glm::vec3 rocket_world_to_local(const saved::Vessel& vessel, glm::vec3 w);
// The vessel's frame as a matrix: what the drawing places the rocket's boxes with.
glm::mat4 rocket_frame(const saved::Vessel& vessel);
// A direction of the world turned into the vessel's frame (no translation).
glm::vec3 rocket_world_to_local_direction(const saved::Vessel& vessel, glm::vec3 d);

// The smallest entry distance of the ray (vessel frame; the direction's length is the unit) into
// a solid box of the layout within `max_distance`; a ray starting inside a box meets it at 0.
std::optional<float> ray_hits_rocket_solids(const RocketLayout& layout, glm::vec3 origin, glm::vec3 direction,
                                            float max_distance);
std::optional<float> ray_hits_rocket_solids(glm::vec3 origin, glm::vec3 direction, float max_distance);

}  // namespace mf::game
