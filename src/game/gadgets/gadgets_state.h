#pragma once
// The gadgets' state: the placed warp pads and portals, the gadget timers, the teleport flashes,
// the scanner's marks, the blink teleporter's landing and the drone. The grappling hook's line is
// the core's (the hook's steps are in grapple.h); the jetpack, glider and boots flags are the
// avatar's; the shield and the magnet's pull are the hands'.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/saved/world_objects.h"

namespace mf::game {

// A short-lived flash of light where a teleport left or arrived, or a portal opened.
struct TeleportRing {
    glm::vec3 position{0.0f};
    std::array<float, 3> colour{};
    float age = 0.0f;
};

// One mark of a scan pulse: a creature's (raised to its middle) or an ore block's centre.
struct ScanMark {
    glm::vec3 position{0.0f};
    uint8_t is_creature = 0;
};

// The marks of the last scan pulse, fading over 8 s.
struct ScanResult {
    std::vector<ScanMark> marks;
    float age = 0.0f;
    glm::vec3 centre{0.0f};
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
    std::vector<saved::PortalEnd> portals;  // at most one end per slot: 0 blue, 1 orange
    uint64_t next_portal = 0;               // the slot the next portal shot opens
    float pad_cooldown = 0.0f;              // no pad or portal carries the player while above 0
    float blink_cooldown = 0.0f;
    float scan_cooldown = 0.0f;
    std::vector<TeleportRing> teleport_rings;
    std::optional<ScanResult> scan;
    glm::vec3 blink_marker{0.0f};  // where a blink lands (feet), while the hands' flag says it is clear
    Drone drone;
    uint8_t input_flag = 0;  // set by the input code, cleared by the gadget stage every tick
};

}  // namespace mf::game
