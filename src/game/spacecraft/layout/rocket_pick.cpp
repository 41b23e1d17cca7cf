#include "game/spacecraft/layout/rocket_pick.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "game/records/saved/world_objects.h"

namespace mf::game {

glm::quat rocket_turn(const saved::Vessel& v) {
    const glm::quat yaw(std::cos(-v.yaw / 2.0f), 0.0f, std::sin(-v.yaw / 2.0f), 0.0f);
    const float a = std::sqrt(v.tilt.x * v.tilt.x + v.tilt.y * v.tilt.y);
    if (a < 0.00001f) return yaw;
    const glm::vec3 axis = glm::vec3(v.tilt.y, 0.0f, -v.tilt.x) / a;
    const glm::quat tilt(std::cos(a / 2.0f), axis * std::sin(a / 2.0f));
    return tilt * yaw;
}

glm::vec3 rocket_local_to_world(const saved::Vessel& vessel, glm::vec3 p) {
    return vessel.position + rocket_turn(vessel) * p;
}

glm::vec3 rocket_world_to_local(const saved::Vessel& vessel, glm::vec3 w) {
    return glm::conjugate(rocket_turn(vessel)) * (w - vessel.position);
}

glm::mat4 rocket_frame(const saved::Vessel& vessel) {
    glm::mat4 m = glm::mat4_cast(rocket_turn(vessel));
    m[3] = glm::vec4(vessel.position, 1.0f);
    return m;
}

glm::vec3 rocket_world_to_local_direction(const saved::Vessel& vessel, glm::vec3 d) {
    return glm::conjugate(rocket_turn(vessel)) * d;
}

std::optional<float> ray_hits_rocket_solids(const RocketLayout& layout, glm::vec3 origin, glm::vec3 direction,
                                            float max_distance) {
    const glm::vec3 inv = 1.0f / direction;
    std::optional<float> best;
    for (const RocketPart& box : layout.parts) {
        if (box.solid != 1) continue;
        // fmin and fmax take the other operand where one is NaN (0 × infinity on an axis the
        // ray runs along a slab's face).
        float near = -std::numeric_limits<float>::infinity(), far = std::numeric_limits<float>::infinity();
        for (int k = 0; k < 3; ++k) {
            const float a = (box.lo[k] - origin[k]) * inv[k], b = (box.hi[k] - origin[k]) * inv[k];
            near = std::fmax(near, std::fmin(a, b));
            far = std::fmin(far, std::fmax(a, b));
        }
        if (near < 0.0f) near = 0.0f;
        if (!(near <= far) || !(near <= max_distance)) continue;
        if (!best || near < *best) best = near;
    }
    return best;
}

std::optional<float> ray_hits_rocket_solids(glm::vec3 origin, glm::vec3 direction, float max_distance) {
    return ray_hits_rocket_solids(load_rocket_vessel(), origin, direction, max_distance);
}

}  // namespace mf::game
