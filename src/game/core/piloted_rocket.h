#pragma once
// The rocket the player pilots as the flight card reads it: the spacecraft fill it, the player's
// surroundings read it.
#include <array>
#include <cstdint>

namespace mf::game {

// Zero while the rocket is not in the list.
struct PilotedRocket {
    float fuel = 0.0f;
    float tilt = 0.0f;                     // degrees
    std::array<float, 3> vessel_values{};  // thrust level, a further value, flame level
    uint16_t fuel_items = 0;               // coal ore and charcoal in the pack
};

}  // namespace mf::game
