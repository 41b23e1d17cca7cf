#pragma once
// The player's own input steps: the zoom wheels, the mouse look, the hotbar and the flight toggle.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// Camera-mode key and the ship zoom wheel ("helm_input").
void helm_input(Game& game, FrameInput& input);
// The spacecraft zoom wheel ("craft_input").
void craft_input(Game& game, FrameInput& input);
// The vehicle zoom wheel ("vehicle_wheel").
void vehicle_wheel(Game& game, FrameInput& input);
// Turns the view by mouse movement in pixels (each clamped to ±500): yaw kept in [0, 2π),
// pitch in -1.43..1.4. The shell applies it once per frame before the ticks.
void mouse_look(Game& game, float dx, float dy);
// Hotbar, mouse look and the Dreamer flight toggle: the opening of the player stage.
void hotbar_look_and_flight(Game& game, FrameInput& input);

}  // namespace mf::game
