#include "game/gadgets/gadget_panel.h"

#include "game/gadgets/gadgets_state.h"

namespace mf::game {

GadgetPanelInput gadget_panel(const GadgetsState& gadgets, bool gliding) {
    GadgetPanelInput g;
    g.hook_state = gadgets.grapple.state;
    g.blink_marker_valid = gadgets.teleport_target_ok != 0;
    g.blink_cooldown = gadgets.blink_cooldown;
    g.pads = gadgets.pads.size();
    g.jetpack_fuel = gadgets.jetpack_fuel;
    g.jetpack_thrust = gadgets.jetpack_thrust != 0;
    g.glider_folded = gadgets.glider_folded != 0;
    g.gliding = gliding;
    g.boots_on = gadgets.boots_on != 0;
    g.shield_up = gadgets.shield_up != 0;
    g.shield_charge = gadgets.shield_charge;
    g.scan_result = gadgets.scan.has_value();
    g.scan_cooldown = gadgets.scan_cooldown;
    g.magnet_pull = gadgets.magnet_active ? 1.0f : 0.0f;
    g.both_portals = gadgets.portals.size() >= 2;
    g.next_portal = static_cast<uint8_t>(gadgets.next_portal);
    g.drone_out = (gadgets.drone.active & 0xFF) != 0;
    return g;
}

}  // namespace mf::game
