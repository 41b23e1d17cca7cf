#pragma once
// The records the player's movement keeps in the Game between ticks: the ledge hang, a planned
// climb (the moving decks are the core's).
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/decks.h"

namespace mf::game {

// Hanging from a ledge.
struct LedgeHang {
    float top = 0.0f;              // y of the edge's top surface
    glm::vec3 facing{0.0f};        // axis direction from the player to the wall
    float time = 0.0f;             // seconds since the grab
    float shimmy = 0.0f;           // sideways speed along the edge, -0.95..0.95
    float shimmy_phase = 0.0f;     // 0..1
    glm::vec3 start{0.0f};         // blend source
    glm::vec3 target{0.0f};        // hanging position the blend moves to
    float strain = 0.0f;           // 0..1
    float strain_sound_at = 0.0f;  // clock time of the next strain sound
};

// A short climb path played over several ticks. Kind 0 step-up, 1 out of water, 2 from a hang.
struct ClimbPlan {
    glm::vec3 start{0.0f};
    glm::vec3 mid{0.0f};
    glm::vec3 approach{0.0f};
    glm::vec3 end{0.0f};
    float time = 0.0f;
    uint8_t kind = 0;
    uint8_t grabbed = 0;  // the grab sound played
};

}  // namespace mf::game
