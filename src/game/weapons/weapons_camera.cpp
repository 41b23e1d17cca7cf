#include "game/weapons/weapons_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/finish_curves.h"
#include "game/avatar/view.h"
#include "game/avatar/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/energy_catalogue.h"
#include "game/records/slot.h"
#include "game/weapons/guns.h"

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

float zoomed_fov(const Game& game, float base) {
    const WeaponsState& w = game.weapons;
    const float draw = w.bow_drawing ? std::max(std::clamp(w.bow_draw, 0.0f, 1.0f), 0.35f) : 0.35f;
    const Slot held = held_item(game.items, game.player.mode);
    const float zoom = held >= kFirstEnergy && held <= kLastEnergy   ? energy_weapon(held).zoom
                       : held >= kFirstGadget && held <= kLastGadget ? gadget_zoom(held)
                                                                     : 1.0f;
    return base * (1.0f - 0.15f * w.bow_draw * draw) * gun_zoom_scale(game) *
           (1.0f + (zoom - 1.0f) * w.energy_aim);
}

Camera frame_camera(const Game& game, const world::World& world, float base_fov) {
    const PlayerView view = player_view(game.player, game.avatar, world);
    Camera cam{view.eye, view.target, zoomed_fov(game, base_fov)};
    const auto& finish = game.player.paired_finish;
    if (!finish || game.avatar.fallen || !(game.player.health > 0.0f)) return cam;
    const FinishCamera wanted = finish_camera(*finish, game.player.position);
    const glm::vec3 o = game.player.position + glm::vec3(0.0f, 1.26f, 0.0f);
    const glm::vec3 c = approach_point(world, o, wanted.eye);
    // Too little room beside the pair: the finish stays in the player's own eyes.
    if (glm::dot(c - o, c - o) < 0.6889f) return cam;
    const float b = finish_camera_weight(*finish);
    const glm::vec3 lead = view.target - view.eye;
    const float length = glm::length(lead);
    const glm::vec3 ahead =
        std::isfinite(length) && length > 0.0f ? view.eye + lead * (5.3f / length) : view.eye;
    cam.eye = approach_point(world, o, view.eye + (wanted.eye - view.eye) * b);
    cam.target = (1.0f - b) * ahead + b * wanted.look_at;
    cam.fov = cam.fov + (0.9250245f - cam.fov) * b;
    // Once the camera is well out of the head the body is drawn and the first-person arms are not.
    cam.outside_body = b > 0.3f;
    return cam;
}

}  // namespace mf::game
