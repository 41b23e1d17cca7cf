#pragma once
// The player as every system sees it: where the body is and where it looks, what it stands in, and
// how it fares. The avatar system moves it; the other systems read it and hurt or heal it.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/saved/player_values.h"

namespace mf::game {

struct Player {
    glm::vec3 position{0.0f};
    glm::vec3 prev_position{0.0f};  // at the start of the tick
    glm::vec3 velocity{0.0f};
    glm::vec3 prev_velocity{0.0f};  // at the end of the tick before
    float yaw = 0.0f;
    float pitch = -0.06f;
    float body_yaw = 0.0f;
    float eye_height = 1.61f;
    uint8_t grounded = 1;
    uint8_t crouched = 0;
    uint8_t submerged = 0;
    uint8_t head_under = 0;
    uint8_t flying = 0;
    uint8_t camera_mode = 0;  // 0 first person, 1 behind, 2 facing the player
    GameMode mode = GameMode::Normal;
    float health = 1.0f;
    float stamina = 1.0f;
    float stamina_pause = 0.0f;
    std::optional<Finish> paired_finish;  // a paired finishing move under way holds the player
};

}  // namespace mf::game
