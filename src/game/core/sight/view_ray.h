#pragma once
// The player's look as the systems that act on an aimed thing read it: the aim ray and the bobbing
// head point their reach is measured from.
#include <glm/vec3.hpp>

namespace mf::game {

// The view ray (unit direction) and the head point it is judged from.
struct ViewRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::vec3 head{0.0f};
};

}  // namespace mf::game
