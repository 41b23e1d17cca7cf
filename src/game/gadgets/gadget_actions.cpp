#include "game/gadgets/gadget_actions.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/gadgets_state.h"
#include "game/gadgets/grapple.h"
#include "game/gadgets/scanner.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

glm::vec3 cell_centre(const saved::Cell& c) {
    return glm::vec3(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])) +
           glm::vec3(0.5f);
}

bool cell_is_solid(const world::World& world, const saved::Cell& c) {
    return world::is_solid(world::block_at(world, {c[0], c[1], c[2]}));
}

void empty_click(Events& events, glm::vec3 hand) {
    push_sound_at(events, "energy_empty", hand, 0.5f, 1.0f);
}

}  // namespace

bool gadget_aims(uint64_t row) {
    static constexpr uint8_t kAims[10] = {1, 1, 0, 0, 0, 0, 0, 1, 1, 1};
    return row < 10 && kAims[row] != 0;
}

void aim_blink(GadgetsState& g, uint8_t& marker_valid, const world::World& world, glm::vec3 eye,
               glm::vec3 aim) {
    const BlockRayHit hit = cast_block_ray(world, eye, aim, 40.0f);
    glm::vec3 at = eye + 40.0f * aim - glm::vec3(0.0f, 1.6f, 0.0f);
    if (hit.hit) {
        const glm::vec3 cell(static_cast<float>(hit.cell[0]), static_cast<float>(hit.cell[1]),
                             static_cast<float>(hit.cell[2]));
        const glm::vec3 n(static_cast<float>(hit.normal[0]), static_cast<float>(hit.normal[1]),
                          static_cast<float>(hit.normal[2]));
        at = hit.normal == std::array<int32_t, 3>{0, 1, 0} ? cell + glm::vec3(0.5f, 1.0f, 0.5f)
                                                           : cell + n + glm::vec3(0.5f, 0.0f, 0.5f);
    }
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 p = at + glm::vec3(0.0f, static_cast<float>(k), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p)) {
            g.blink_marker = p;
            marker_valid = 1;
            return;
        }
    }
    marker_valid = 0;
}

std::optional<glm::vec3> press_blink(GadgetsState& g, uint8_t marker_valid, Events& events, glm::vec3 hand) {
    if (g.blink_cooldown > 0.0f || !marker_valid) {
        empty_click(events, hand);
        return std::nullopt;
    }
    g.blink_cooldown = 3.0f;
    return g.blink_marker;
}

void use_teleport_pad(GadgetsState& g, Pockets& pack, GameMode mode, Events& events,
                      const world::World& world, glm::vec3 eye, glm::vec3 aim) {
    const BlockRayHit hit = cast_block_ray(world, eye, aim, 6.0f);
    if (!hit.hit) return;
    const saved::Cell above{hit.cell[0], hit.cell[1] + 1, hit.cell[2]};
    const auto mine = std::find_if(g.pads.begin(), g.pads.end(), [&](const saved::Cell& p) {
        return p[0] == hit.cell[0] && p[2] == hit.cell[2] && (p[1] == hit.cell[1] + 1 || p[1] == hit.cell[1]);
    });
    if (mine != g.pads.end()) {
        // Every later pad moves down one place, and so pairs anew.
        g.pads.erase(mine);
        if (mode == GameMode::Normal) {
            Pockets trial = pack;
            if (add_to_pack(trial, item::TeleportPad, 1, 0, 36) == 0) pack = std::move(trial);
        }
        push_sound_at(events, "gadget_off", cell_centre(above), 0.6f, 1.0f);
        return;
    }
    if (hit.normal != std::array<int32_t, 3>{0, 1, 0} || cell_is_solid(world, above)) {
        push_chat_line(events, translate_key("chat.gadget.pad_floor"));
        return;
    }
    if (mode == GameMode::Normal) {
        if (pack_count(pack, item::TeleportPad) == 0) return;
        if (!pack_take_one(pack, item::TeleportPad)) panic("a counted teleport pad was not in the pack");
    }
    g.pads.push_back(above);
    push_sound_at(events, "gadget_pad_place", cell_centre(above), 0.7f, 1.0f);
    push_chat_line(
        events, translate_key(g.pads.size() % 2 == 1 ? "chat.gadget.pad_placed" : "chat.gadget.pads_linked"));
}

void set_jetpack_thrust(GadgetsState& g, bool on) {
    if (g.jetpack_thrust || on) g.jetpack_on = on ? 1 : 0;
    g.jetpack_thrust = on ? 1 : 0;
}

void release_gadgets(GadgetsState& g, Events& events, Slot held, glm::vec3 hand) {
    release_grapple(g.grapple, events, held, hand);
    g.jetpack_thrust = 0;
    g.magnet_active = 0;
    g.teleport_target_ok = 0;
}

void rest_gadgets(GadgetsState& g, Events& events, Slot held, glm::vec3 hand) {
    end_grapple(g.grapple, events, hand);
    set_jetpack_thrust(g, false);
    release_gadgets(g, events, held, hand);
}

void drop_from_body(GadgetsState& g) {
    g.grapple = GrappleLine{};
    g.jetpack_on = 0;
}

void jump_off_line(GadgetsState& g) {
    g.grapple = GrappleLine{};
}

bool take_sound_turn(GadgetsState& g, float wait) {
    if (!(g.sound_timer <= 0.0f)) return false;
    g.sound_timer = wait;
    return true;
}

GadgetsReading worn_gadgets(GadgetsState& g) {
    return {g.grapple,
            g.jetpack_on,
            g.glider_folded,
            g.boots_on,
            [&g] { jump_off_line(g); },
            [&g](float wait) { return take_sound_turn(g, wait); }};
}

void toggle_glider(uint8_t& folded, Events& events, glm::vec3 hand) {
    folded = folded ? 0 : 1;
    push_sound_at(events, "gadget_glider", hand, 0.55f, 1.0f);
}

void toggle_boots(uint8_t& on, Events& events, glm::vec3 hand) {
    on = on ? 0 : 1;
    push_sound_at(events, on ? "gadget_boots_on" : "gadget_off", hand, 0.6f, 1.0f);
    push_chat_line(events, translate_key(on ? "chat.gadget.boots_on" : "chat.gadget.boots_off"));
}

void toggle_shield(uint8_t& up, float charge, Events& events, glm::vec3 hand) {
    if (up) {
        up = 0;
        push_sound_at(events, "gadget_shield_down", hand, 0.6f, 1.0f);
        return;
    }
    if (charge > 0.15f) {
        up = 1;
        push_sound_at(events, "gadget_shield_up", hand, 0.7f, 1.0f);
        return;
    }
    empty_click(events, hand);
    push_chat_line(events, translate_key("chat.gadget.shield_recharging"));
}

std::array<float, 3> portal_colour(uint64_t slot) {
    static constexpr std::array<float, 3> kColours[2] = {{0.1f, 0.45f, 1.0f}, {1.0f, 0.42f, 0.05f}};
    if (slot > 1) panic("portal slot out of range");
    return kColours[slot];
}

std::optional<PortalShot> shoot_portal(GadgetsState& g, Events& events, const world::World& world,
                                       glm::vec3 eye, glm::vec3 aim, glm::vec3 hand) {
    const BlockRayHit hit = cast_block_ray(world, eye, aim, 60.0f);
    if (!hit.hit) {
        empty_click(events, hand);
        return std::nullopt;
    }
    const saved::Cell front{hit.cell[0] + hit.normal[0], hit.cell[1] + hit.normal[1],
                            hit.cell[2] + hit.normal[2]};
    if (cell_is_solid(world, front)) return std::nullopt;
    const uint64_t s = g.next_portal;
    const std::array<float, 3> colour = portal_colour(s);
    const auto same = std::find_if(g.portals.begin(), g.portals.end(),
                                   [&](const saved::PortalEnd& e) { return std::get<2>(e) == s; });
    const saved::PortalEnd end{hit.cell, hit.normal, static_cast<uint8_t>(s)};
    if (same != g.portals.end())
        *same = end;
    else
        g.portals.push_back(end);
    g.next_portal = 1 - s;
    const glm::vec3 n(static_cast<float>(hit.normal[0]), static_cast<float>(hit.normal[1]),
                      static_cast<float>(hit.normal[2]));
    const glm::vec3 point = cell_centre(hit.cell) + 0.51f * n;
    g.teleport_rings.push_back({point - glm::vec3(0.0f, 0.8f, 0.0f), colour, 0.3f});
    push_sound_at(events, "gadget_portal_open", point, 0.7f, s == 0 ? 1.0f : 0.9f);
    return PortalShot{point, colour};
}

void use_drone(Drone& drone, Events& events, glm::vec3 muzzle, glm::vec3 hand) {
    if (drone.active & 0xFF) {
        drone.active = 0;
        push_sound_at(events, "gadget_drone_recall", hand, 0.6f, 1.0f);
        return;
    }
    drone = {1, muzzle, {0.0f, 2.0f, 0.0f}, 1.0f};
    push_sound_at(events, "gadget_drone_launch", hand, 0.7f, 1.0f);
}

MagnetForce hold_magnet(float& pull, float& sound_timer, bool push_pressed, Events& events, glm::vec3 hand) {
    pull = 1.0f;
    if (sound_timer == 0.0f) {
        sound_timer = 0.4f;
        push_sound_at(events, "gadget_magnet", hand, 0.5f, 1.0f);
    }
    if (!push_pressed) return {1.0f, 1.0f};
    push_sound_at(events, "gadget_magnet_push", hand, 0.7f, 1.0f);
    return {-1.0f, 14.0f};
}

void use_held_gadget(GadgetsState& g, Player& player, Events& events, const world::World& world,
                     Pockets& pack, const GadgetUse& in, GadgetReach& reach) {
    if (in.held != item::GrappleHook) end_grapple(g.grapple, events, in.hand);
    set_jetpack_thrust(g, false);
    g.magnet_active = 0;
    switch (in.held) {
        case item::GrappleHook:
            if (in.pressed) {
                const glm::vec3 target = reach.beam_end(in.eye, in.aim, 38.0f);
                use_grapple_hook(g.grapple, events, in.held, in.muzzle, target, in.aim, in.hand);
            } else if (g.grapple.state != -2) {
                g.grapple.reel = in.use_held && g.grapple.state != -1 ? 1 : 0;
            }
            break;
        case item::Teleporter:
            aim_blink(g, g.teleport_target_ok, world, in.eye, in.aim);
            if (in.pressed) {
                if (const std::optional<glm::vec3> to = press_blink(g, g.teleport_target_ok, events, in.hand))
                    teleport_gadget(g, player, events, *to, {0.55f, 0.15f, 1.0f});
            }
            break;
        case item::TeleportPad:
            if (in.pressed) use_teleport_pad(g, pack, in.mode, events, world, in.eye, in.aim);
            break;
        case item::Jetpack:
            set_jetpack_thrust(g, in.use_held && g.jetpack_fuel > 0.02f);
            break;
        case item::Glider:
            if (in.pressed) toggle_glider(g.glider_folded, events, in.hand);
            break;
        case item::GravityBoots:
            if (in.pressed) toggle_boots(g.boots_on, events, in.hand);
            break;
        case item::ShieldGenerator:
            if (in.pressed) toggle_shield(g.shield_up, g.shield_charge, events, in.hand);
            break;
        case item::Scanner:
            if (in.pressed) {
                const std::vector<ScanBody> bodies = reach.scan_bodies();
                scan_pulse(g, events, world, player.position + glm::vec3(0.0f, 1.0f, 0.0f), bodies, in.hand);
            }
            break;
        case item::MagnetGun:
            if (in.use_held) {
                float pull = 0.0f;
                const MagnetForce f = hold_magnet(pull, g.sound_timer, in.push_pressed, events, in.hand);
                g.magnet_active = pull > 0.0f ? 1 : 0;
                reach.pull(f, in.eye, in.aim);
            }
            break;
        case item::PortalGun:
            if (in.pressed) {
                if (const std::optional<PortalShot> shot =
                        shoot_portal(g, events, world, in.eye, in.aim, in.hand))
                    reach.beam(in.muzzle, shot->point, shot->colour, 0.04f, 0.2f);
            }
            break;
        default:
            if (in.pressed) use_drone(g.drone, events, in.muzzle, in.hand);
            break;
    }
}

}  // namespace mf::game
