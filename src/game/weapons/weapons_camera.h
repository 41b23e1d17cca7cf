#pragma once
// The camera of the frame and the zoom of an aimed gun, a drawn bow or an aimed gadget narrowing
// its field of view (the camera itself is put together in the assembly).
#include <glm/vec3.hpp>

#include "game/records/items/slot.h"

namespace mf::game {

struct WeaponsState;

struct Camera {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};
    float fov = 1.2f;           // radians
    bool outside_body = false;  // the finisher camera stands off the body: draw the whole avatar
};

// The field of view `base` narrowed by the weapon `held` in hand; `gun_zoom` is the aimed gun's
// scale (1 without a gun).
float zoomed_fov(const WeaponsState& weapons, Slot held, float gun_zoom, float base);

}  // namespace mf::game
