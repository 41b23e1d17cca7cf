#pragma once
// Rockets standing in the world: the model they share, their own frame and the ray against their
// solid boxes.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace mf::game {

namespace saved {
struct Vessel;
}

// The one rocket model every vessel shares, in the vessel's frame (origin at its foot, y up its
// axis): solid boxes (only a solid flag of 1 stops a ray) and cabin floor rectangles.
struct RocketSolid {
    glm::vec3 lo{0.0f}, hi{0.0f};
    uint8_t solid = 1;
};
struct RocketModel {
    std::vector<RocketSolid> solids;
    std::vector<std::array<float, 4>> cabins;  // x0, x1, z0, z1
};
const RocketModel& load_rocket_vessel();

glm::vec3 rocket_local_to_world(const saved::Vessel& vessel, glm::vec3 p);
glm::vec3 rocket_world_to_local(const saved::Vessel& vessel, glm::vec3 w);
// The vessel's frame as a matrix: what the drawing places the rocket's boxes with.
glm::mat4 rocket_frame(const saved::Vessel& vessel);
// A direction of the world turned into the vessel's frame (no translation).
glm::vec3 rocket_world_to_local_direction(const saved::Vessel& vessel, glm::vec3 d);

// The smallest entry distance of the ray (vessel frame; the direction's length is the unit) into
// a solid box of the model within `max_distance`; a ray starting inside a box meets it at 0.
std::optional<float> ray_hits_rocket_solids(const RocketModel& model, glm::vec3 origin, glm::vec3 direction,
                                            float max_distance);
std::optional<float> ray_hits_rocket_solids(glm::vec3 origin, glm::vec3 direction, float max_distance);

}  // namespace mf::game
