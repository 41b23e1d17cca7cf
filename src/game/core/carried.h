#pragma once
// What carries the player instead of the feet, one flag a ride. Each system that carries the
// player answers with its own flags (`<system>_carry`); every on-foot question asks the game's
// `on_foot`, which gathers them, and names the rides it counts.
#include <cstdint>

namespace mf::game::carried {

inline constexpr uint8_t Seat = 1;      // seated in a vehicle
inline constexpr uint8_t Boarding = 2;  // getting into or out of a vehicle
inline constexpr uint8_t Boat = 4;      // rowing a boat
inline constexpr uint8_t Helm = 8;      // at a ship's helm
inline constexpr uint8_t Rocket = 16;   // piloting a rocket
inline constexpr uint8_t Craft = 32;    // at a craft's controls
// The rides that keep the player off the ground for the world around: what creatures hunt, what
// the hands may work and who may place or board a rocket or a craft.
inline constexpr uint8_t ForTheWorld = Seat | Boat | Helm | Craft;
// The rides that hold the figure still: no lean.
inline constexpr uint8_t ForTheFigure = Seat | Boarding | Boat | Rocket | Craft;
// The vehicles' own: no seat and no getting in or out (the pose and the hotbar wheel).
inline constexpr uint8_t ForTheVehicles = Seat | Boarding;
// The rides that keep their own view of the player: the drawn feet stay where the tick left them.
inline constexpr uint8_t ForTheView = Seat | Boat | Helm | Rocket | Craft;
// The rides that take the held item's buttons for their own controls.
inline constexpr uint8_t ForTheButtons = Seat | Helm | Craft;

}  // namespace mf::game::carried
