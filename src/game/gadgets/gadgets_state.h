#pragma once
// The gadgets' state: the placed warp pads and portals, the gadget timers, the teleport flashes,
// the scanner's marks, the blink teleporter's landing and the drone, and what the worn and held
// gadgets keep between ticks: the hook's line (its steps are in grapple.h), the jetpack, the
// glider, the boots, the shield and the magnet's pull. The body's movement reads the line, the
// jetpack, the glider and the boots, and a jump lets go of the line; gliding itself is the
// avatar's.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/grapple_line.h"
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

    GrappleLine grapple;
    uint8_t jetpack_on = 0;      // the movement hovers and boosts on it
    uint8_t jetpack_thrust = 0;  // the jetpack in hand thrusts, burning fuel
    float jetpack_fuel = 0.0f;   // 0..1
    uint8_t glider_folded = 0;
    uint8_t boots_on = 0;
    uint8_t teleport_target_ok = 0;  // the blink has a landing at `blink_marker`
    uint8_t magnet_active = 0;       // the magnet pulls this tick
    float shield_charge = 0.0f;      // 0..1
    uint8_t shield_up = 0;
    float shield_hit_flash = 0.0f;  // 0.35 after the shield takes a blow; counts down
    float sound_timer = 0.0f;       // spaces the gadgets' repeating sounds, the glide's and jetpack's too
};

}  // namespace mf::game
