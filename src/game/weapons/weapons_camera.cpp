#include "game/weapons/weapons_camera.h"

#include <algorithm>

#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

// Zoom of the gadgets at full aim, items 474..484; the ones without a row keep 1.
float gadget_zoom(Slot item) {
    switch (item) {
        case item::GrappleHook:
        case item::Teleporter:
        case item::MagnetGun:
        case item::PortalGun:
            return 1.0f + (0.85f - 1.0f);
        case item::Scanner:
            return 0.25f;
        default:
            return 1.0f;
    }
}

}  // namespace

float zoomed_fov(const WeaponsState& w, Slot held, float gun_zoom, float base) {
    const float draw = w.bow_drawing ? std::max(std::clamp(w.bow_draw, 0.0f, 1.0f), 0.35f) : 0.35f;
    const float zoom = held >= kFirstEnergy && held <= kLastEnergy   ? energy_weapon(held).zoom
                       : held >= kFirstGadget && held <= kLastGadget ? gadget_zoom(held)
                                                                     : 1.0f;
    return base * (1.0f - 0.15f * w.bow_draw * draw) * gun_zoom * (1.0f + (zoom - 1.0f) * w.energy_aim);
}

}  // namespace mf::game
