#include "game/core/sight/view_ray.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/player.h"
#include "game/core/player_pose.h"

namespace mf::game {

ViewRay aim_ray(const Player& player, glm::vec3 eye, const std::array<glm::vec3, 2>& hand) {
    if (player.camera_mode == 2) return {eye, look_direction(player), eye};
    const auto [from, to] = hand;
    const glm::vec3 d = to - from;
    const float l = glm::length(d);
    return {from, l > 0.0f && std::isfinite(l) ? d / l : glm::vec3(0.0f), eye};
}

}  // namespace mf::game
