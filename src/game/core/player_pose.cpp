#include "game/core/player_pose.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace mf::game {

glm::vec3 view_bob_offset(const Player& player) {
    return player.position + glm::vec3(0.0f, player.eye_height, 0.0f);
}

glm::vec3 hand_point(const Player& player) {
    const float s = std::sin(player.body_yaw), c = std::cos(player.body_yaw);
    return player.position + glm::vec3(0.31f * s + 0.23f * c, 1.02f, -0.31f * c + 0.23f * s);
}

glm::vec3 look_direction(const Player& player) {
    const float cp = std::cos(player.pitch);
    return {std::sin(player.yaw) * cp, std::sin(player.pitch), -std::cos(player.yaw) * cp};
}

glm::vec3 model_view_direction(const Player& player) {
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), player.body_yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::vec3(turn * glm::vec4(look_direction(player), 0.0f));
}

}  // namespace mf::game
