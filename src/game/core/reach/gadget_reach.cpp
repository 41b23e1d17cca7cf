#include "game/core/reach/gadget_reach.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace mf::game {

bool magnet_catches(glm::vec3 eye, glm::vec3 aim, glm::vec3 point) {
    const glm::vec3 e = point - eye;
    const float d = glm::length(e);
    return d < 25.0f && d > 0.0f && glm::dot(e / d, aim) > 0.86f;
}

glm::vec3 unit_toward(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 e = to - from;
    const float inv = 1.0f / glm::length(e);
    return std::isfinite(inv) ? e * inv : glm::vec3(0.0f);
}

glm::vec3 flat_toward(glm::vec3 from, glm::vec3 to) {
    return unit_toward({from.x, 0.0f, from.z}, {to.x, 0.0f, to.z});
}

}  // namespace mf::game
