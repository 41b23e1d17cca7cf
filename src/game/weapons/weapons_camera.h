#pragma once
// The camera of the frame: the player's view with the zoom of an aimed gun, a drawn bow or an
// aimed gadget narrowing the field of view; during a paired finish the camera steps out beside
// the pair when there is room for it.
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

struct Camera {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};
    float fov = 1.2f;           // radians
    bool outside_body = false;  // the finisher camera stands off the body: draw the whole avatar
};

// The field of view `base` narrowed by the weapon in hand.
float zoomed_fov(const Game& game, float base);
Camera frame_camera(const Game& game, const world::World& world, float base_fov);

}  // namespace mf::game
