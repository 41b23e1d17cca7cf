#include "game/core/glow.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace mf::game {

glm::quat rotation_arc_from_y(glm::vec3 d) {
    const float c = d.y;
    if (c > 0.99999976f) return {1.0f, 0.0f, 0.0f, 0.0f};
    if (c < -0.99999976f) return {-4.371139e-8f, -0.0f, 0.0f, -1.0f};
    const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), d);
    return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

uint8_t lamp_kind_for_colour(float r, float g, float b) {
    float m = 0.0f;
    for (float c : {r, g, b})
        if (c > m) m = c;  // a NaN channel never wins
    m = std::max(m, 0.001f);
    const float R = r / m, G = g / m, B = b / m;
    if (R > 0.8f && G > 0.8f && B > 0.8f) return 11;
    if (R > 0.8f && G > 0.45f && B < 0.4f) return 10;
    if (R > 0.7f && B > 0.5f) return 9;
    if (R > 0.7f) return 6;
    if (B > 0.8f && R > 0.35f && G < 0.4f) return 9;
    if (G > 0.7f && B < 0.6f) return 7;
    return 8;
}

}  // namespace mf::game
