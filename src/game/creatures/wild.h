#pragma once
// Stand-in for the wild list until the wildlife lands: the record the aim and the pickups read.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::game {

// A fish, sea creature, loose tool or loose stone moving in the world that can be collected.
struct Wild {
    uint64_t id = 0;
    uint16_t catch_kind = 0;   // 0..14
    glm::vec3 previous{0.0f};  // position at the previous and at the current wild step
    glm::vec3 current{0.0f};
    bool present = true;
};

}  // namespace mf::game
