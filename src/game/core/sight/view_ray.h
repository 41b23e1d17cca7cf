#pragma once
// The player's look as the systems that act on an aimed thing read it: the aim ray and the bobbing
// head point their reach is measured from.
#include <array>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"

namespace mf::game {

// The view ray (unit direction) and the head point it is judged from.
struct ViewRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::vec3 head{0.0f};
};

// The ray the aim follows, judged from the `eye`: from the eye in the front third-person view, else
// along the camera's view segment `hand` (the avatar's `hand_item_transform`); its direction is
// unit, or zero for a segment of no length.
ViewRay aim_ray(const Player& player, glm::vec3 eye, const std::array<glm::vec3, 2>& hand);

}  // namespace mf::game
