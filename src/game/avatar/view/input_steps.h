#pragma once
// The player's own input steps: the zoom wheels, the mouse look and the flight toggle.
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"

namespace mf::game {

struct AvatarState;

// Camera-mode key and, at a ship's helm, the wheel on the ships' helm zoom ("helm_input"). The
// wheel steps from the selected hotbar slot; each zoom is its system's and is handed in.
void helm_input(Player& player, AvatarState& avatar, FrameInput& input, bool at_helm, uint64_t selected,
                float& ship_zoom);
// Turns the view by mouse movement in pixels (each clamped to ±500): yaw kept in [0, 2π),
// pitch in -1.43..1.4. The shell applies it once per frame before the ticks.
void mouse_look(Player& player, float dx, float dy);
// The mouse look unless the shell applied it, and the Dreamer flight toggle, its cue at the
// hand point: the player stage's opening after the hotbar.
void look_and_flight(Player& player, AvatarState& avatar, Events& events, FrameInput& input, glm::vec3 hand);

}  // namespace mf::game
