#pragma once
// What every glowing effect piece shares: the turn that lays a unit box along a segment, and the
// lamp kind of a colour that tells the renderer which light a lamp marker gives.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace mf::game {

// The shortest-arc rotation taking +Y onto the unit `d` (a fixed half turn about Z for −Y).
glm::quat rotation_arc_from_y(glm::vec3 d);
// The lamp kind (6–11) of a colour.
uint8_t lamp_kind_for_colour(float r, float g, float b);

}  // namespace mf::game
