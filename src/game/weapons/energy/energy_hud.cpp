#include "game/weapons/energy/energy_hud.h"

#include <algorithm>
#include <cmath>

#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

float crosshair_base(EnergyFamily f) {
    switch (f) {
        case EnergyFamily::Rail:
        case EnergyFamily::Charge:
            return 0.25f;
        case EnergyFamily::Arc:
        case EnergyFamily::Cryo:
            return 0.6f;
        case EnergyFamily::Scatter:
            return 0.9f;
        default:
            return 0.45f;
    }
}

void gadget_panel(EnergyHudState& h, size_t gadget, const GadgetPanelInput& g) {
    auto meter = [&](float v) {
        h.has_meter = 1;
        h.meter = v;
    };
    switch (gadget) {
        case 0:
            h.hint = g.hook_state == -2   ? "Right click: shoot the hook"
                     : g.hook_state == -1 ? "..."
                                          : "Hold right: reel in \u00b7 right or jump: let go";
            h.active = g.hook_state >= 0;
            h.colour = {243, 203, 124};
            break;
        case 1:
            h.hint = g.blink_marker_valid ? "Right click: blink" : "No landing in reach";
            h.active = g.blink_marker_valid;
            meter(1.0f - g.blink_cooldown / 3.0f);
            h.colour = {196, 108, 255};
            break;
        case 2:
            h.hint = g.pads % 2 == 1 ? "Place the twin pad" : "Right click a floor: place a pad";
            h.colour = {89, 237, 255};
            break;
        case 3:
            h.hint = "Hold right: thrust";
            h.active = g.jetpack_thrust;
            meter(g.jetpack_fuel);
            h.colour = {255, 179, 80};
            break;
        case 4:
            h.hint = g.glider_folded ? "Folded \u00b7 right click: open" : "Open \u00b7 falls become glides";
            h.active = g.gliding;
            h.colour = {255, 203, 108};
            break;
        case 5:
            h.hint = g.boots_on ? "Boots ON \u00b7 right click: off" : "Boots off \u00b7 right click: on";
            h.active = g.boots_on;
            h.colour = {124, 188, 255};
            break;
        case 6:
            h.hint = g.shield_up ? "Shield UP \u00b7 right click: drop" : "Right click: raise the shield";
            h.active = g.shield_up;
            meter(g.shield_charge);
            h.colour = {137, 211, 255};
            break;
        case 7:
            h.hint = "Hold left: zoom \u00b7 right click: scan";
            h.active = g.scan_result;
            meter(1.0f - 0.5f * g.scan_cooldown);
            h.colour = {137, 255, 160};
            break;
        case 8:
            h.hint = "Hold right: pull \u00b7 left click: push";
            h.active = g.magnet_pull > 0.0f;
            h.meter = g.magnet_pull;
            h.colour = {255, 108, 97};
            break;
        case 9:
            h.hint = g.next_portal == 0 ? "Right click: blue portal" : "Right click: orange portal";
            h.active = g.both_portals;
            h.colour = {97, 179, 255};
            break;
        default:
            h.hint = g.drone_out ? "Drone out \u00b7 right click: recall" : "Right click: launch the drone";
            h.active = g.drone_out;
            h.colour = {149, 249, 255};
            break;
    }
}

}  // namespace

uint8_t srgb_byte(float c) {
    c = std::max(c, 0.0f);
    const float s = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::clamp(std::round(s * 255.0f), 0.0f, 255.0f));
}

EnergyHudState gadget_hint_text(const WeaponsState& w, const EnergyHudInput& in,
                                const GadgetPanelInput& gadgets) {
    EnergyHudState h;
    if (!(in.health > 0.0f) || in.view_mode == 2) return h;
    if (in.held >= kFirstEnergy && in.held <= kLastEnergy) {
        const EnergyWeapon& W = energy_weapon(in.held);
        h.shown = 1;
        h.icon = W.reticle;
        h.colour = {srgb_byte(W.rgb[0]), srgb_byte(W.rgb[1]), srgb_byte(W.rgb[2])};
        h.heat = W.index < w.energy_charge.size() ? w.energy_charge[W.index] : 0.0f;
        h.weapon_overheated = W.index < w.energy_overheated.size() ? w.energy_overheated[W.index] : 0;
        if (w.charging) {
            h.charging = 1;
            h.charge_fraction = std::min(w.charge_time / std::max(W.charge, 0.1f), 1.0f);
        }
        h.aim = w.energy_aim;
        h.spread = crosshair_base(W.family) * (1.0f - 0.7f * h.aim) + 0.3f * w.energy_kick_smooth;
        h.active = w.beam.hit & 1;
        return h;
    }
    if (in.held >= kFirstGadget && in.held <= kLastGadget) {
        h.shown = 1;
        const size_t gadget = in.held - kFirstGadget;
        gadget_panel(h, gadget, gadgets);
        h.icon = static_cast<uint8_t>(10 + gadget);
        h.aim = w.energy_aim;
        h.spread = 0.5f * (1.0f - 0.6f * h.aim);
    }
    return h;
}

}  // namespace mf::game
