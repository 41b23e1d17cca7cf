#pragma once
// What the gadget panels of the HUD read of the gadgets: the gadgets fill it from their state,
// the energy HUD turns it into the held gadget's hint and meter.
#include <cstdint>

namespace mf::game {

// The defaults are every gadget at rest.
struct GadgetPanelInput {
    int32_t hook_state = -2;  // −2 stowed, −1 in flight, else hooked
    bool blink_marker_valid = false;
    float blink_cooldown = 0.0f;
    uint64_t pads = 0;
    float jetpack_fuel = 1.0f;
    bool jetpack_thrust = false;
    bool glider_folded = true;
    bool gliding = false;
    bool boots_on = false;
    bool shield_up = false;
    float shield_charge = 1.0f;
    bool scan_result = false;
    float scan_cooldown = 0.0f;
    float magnet_pull = 0.0f;
    bool both_portals = false;
    uint8_t next_portal = 0;  // 0 blue, 1 orange
    bool drone_out = false;
};

}  // namespace mf::game
