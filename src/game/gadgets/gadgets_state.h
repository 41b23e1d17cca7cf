#pragma once
// The gadgets' state: the placed warp pads and portals, the gadget timers, the teleport rings and
// the drone. The grappling hook's line is the core's (the hook's steps are in grapple.h); the
// jetpack and the boots are the avatar's; the shield is the hands'.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/world_objects.h"

namespace mf::game {

struct TeleportRing {
    glm::vec3 position{0.0f};
    std::array<float, 3> colour{};
    float age = 0.0f;
};

// The drone that follows and defends the player; its flag's low byte is read.
struct Drone {
    uint32_t active = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float zap_timer = 0.0f;
};

struct GadgetsState {
    std::vector<saved::Cell> pads;          // warp pads in the order placed; 2k and 2k + 1 pair
    std::vector<saved::PortalEnd> portals;  // at most one end per slot
    float pad_cooldown = 0.0f;
    std::array<float, 4> cooldowns{};  // the input code's further gadget timers
    std::vector<TeleportRing> teleport_rings;
    float scan_age = 0.0f;
    Drone drone;
    uint8_t input_flag = 0;  // set by the input code, cleared by the gadget stage every tick
    // Still to come with the gadgets: `scan_results`, the scanner's marks.
};

}  // namespace mf::game
