#include "game/weapons/weapons_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/camera/finish_curves.h"
#include "game/core/sight/world_probes.h"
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

Camera finish_camera_step_out(const Camera& own, const Finish& finish, glm::vec3 feet,
                              const world::World& world) {
    const FinishCamera wanted = finish_camera(finish, feet);
    const glm::vec3 o = feet + glm::vec3(0.0f, 1.26f, 0.0f);
    const glm::vec3 c = approach_point(world, o, wanted.eye);
    // Too little room beside the pair: the finish stays in the player's own eyes.
    if (glm::dot(c - o, c - o) < 0.6889f) return own;
    const float b = finish_camera_weight(finish);
    const glm::vec3 lead = own.target - own.eye;
    const float length = glm::length(lead);
    const glm::vec3 ahead =
        std::isfinite(length) && length > 0.0f ? own.eye + lead * (5.3f / length) : own.eye;
    Camera cam = own;
    cam.eye = approach_point(world, o, own.eye + (wanted.eye - own.eye) * b);
    cam.target = (1.0f - b) * ahead + b * wanted.look_at;
    cam.fov = cam.fov + (0.9250245f - cam.fov) * b;
    // Once the camera is well out of the head the body is drawn and the first-person arms are not.
    cam.outside_body = b > 0.3f;
    return cam;
}

}  // namespace mf::game
