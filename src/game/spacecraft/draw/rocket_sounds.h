#pragma once
// The levels of the three looping rocket sounds, made afresh each frame from the rockets near the
// listener; a loop missing from the list is silent in that frame.
#include <glm/vec3.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {

// (loop name, level) pairs, each name at most once, in the order the names were first added.
using LoopLevels = std::vector<std::pair<std::string_view, float>>;

// "rocket_loop_thrust", "rocket_loop_wind" and "rocket_loop_fire" from every rocket within 1500
// of the listener; the player's own rocket (at the helm, else aboard) is heard at full level, the
// others fade with distance. `on_moon`: the world is the Moon, where no air carries the wind.
LoopLevels rocket_loop_sounds(const SpacecraftState& spacecraft, glm::vec3 listener, bool on_moon);

}  // namespace mf::game
