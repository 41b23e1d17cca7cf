#pragma once
// The camera of the frame, the zoom of an aimed gun, a drawn bow or an aimed gadget narrowing its
// field of view, and the step out of the player's eyes during a paired finish (which ride's camera
// takes the frame is chosen in the assembly).
#include <glm/vec3.hpp>

#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Finish;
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

// The player's own camera `own` during the paired finish `finish`, the feet at `feet`: it steps
// out beside the pair as far as the blocks let it and the finish's weight takes it, turning toward
// the finish's look and its field of view; with too little room beside the pair it stays `own`.
Camera finish_camera_step_out(const Camera& own, const Finish& finish, glm::vec3 feet,
                              const world::World& world);

}  // namespace mf::game
