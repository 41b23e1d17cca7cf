#pragma once
// Stand-in for the ships' water queries until ships and boats land: water by whole cells, no
// flow.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct WaterAtPoint {
    bool under = false;
    float surface = 0.0f;
};

// Whether the point lies in water, and the height of that water's surface.
WaterAtPoint point_in_water(const world::World& world, glm::vec3 point);
// The horizontal push (x, z) of flowing water or lava at the point; (0, 0) when dry.
glm::vec2 fluid_push_at(const world::World& world, glm::vec3 point);

}  // namespace mf::game
