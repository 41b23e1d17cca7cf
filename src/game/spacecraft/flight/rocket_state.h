#pragma once
// The rockets' own records beside the vessels: the blasts of rockets that blew up.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::game {

// Drawn for 6 s after a rocket explodes; its look is a function of these three alone.
struct RocketBlast {
    glm::vec3 position{0.0f};
    float age = 0.0f;  // seconds
    uint32_t seed = 0;
};

}  // namespace mf::game
