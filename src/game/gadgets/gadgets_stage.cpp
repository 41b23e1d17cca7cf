#include "game/gadgets/gadgets_stage.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "game/core/sight/body_box.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/gadgets/gadgets_state.h"
#include "game/gadgets/grapple.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

glm::vec3 cell_point(const saved::Cell& c) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

// The first of `at`, one and two blocks above it where the player's body is free.
std::optional<glm::vec3> free_spot(const world::World& world, glm::vec3 at) {
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 p = at + glm::vec3(0.0f, static_cast<float>(k), 0.0f);
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, p)) return p;
    }
    return std::nullopt;
}

// Standing on a pad carries the player to its partner; only the first pad stood on counts,
// paired or not. None when no pad carries them.
std::optional<GadgetPass> pad_pass(const GadgetsState& gadgets, const Player& player,
                                   const world::World& world) {
    const std::vector<saved::Cell>& pads = gadgets.pads;
    const glm::vec3 feet = player.position;
    for (size_t i = 0; i < pads.size(); ++i) {
        const glm::vec3 c = cell_point(pads[i]);
        if (!(std::hypot(feet.x - (c.x + 0.5f), feet.z - (c.z + 0.5f)) < 0.45f) ||
            !(std::abs(feet.y - (c.y + 0.06f)) < 0.35f))
            continue;
        const size_t partner = i ^ 1u;
        if (partner >= pads.size()) return std::nullopt;
        const auto to = free_spot(world, cell_point(pads[partner]) + glm::vec3(0.5f, 0.11f, 0.5f));
        if (!to) return std::nullopt;
        return GadgetPass{*to, {0.1f, 0.85f, 1.0f}};
    }
    return std::nullopt;
}

// Walking into one portal leads out of the other at the speed one came (never below 2), along
// the exit's face.
std::optional<GadgetPass> portal_pass(const GadgetsState& gadgets, const Player& player,
                                      const world::World& world) {
    const std::vector<saved::PortalEnd>& ends = gadgets.portals;
    const saved::PortalEnd* a = nullptr;
    const saved::PortalEnd* b = nullptr;
    for (const saved::PortalEnd& e : ends)
        (std::get<2>(e) == 0 ? a : b) = &e;
    if (!a || !b) return std::nullopt;
    const glm::vec3 point = player.position + glm::vec3(0.0f, 0.9f, 0.0f);
    for (const auto& [in, out] : {std::pair{a, b}, std::pair{b, a}}) {
        const glm::vec3 n = cell_point(std::get<1>(*in));
        const glm::vec3 centre = cell_point(std::get<0>(*in)) + glm::vec3(0.5f) + 0.51f * n;
        const glm::vec3 e = point - centre;
        const float along = glm::dot(n, e);
        const float reach = n.y == 0.0f ? 0.75f : 0.6f;
        if (!(along > -0.4f && along < 0.55f) || !(glm::length(e - along * n) < reach)) continue;
        const glm::vec3 m = cell_point(std::get<1>(*out));
        glm::vec3 exit = cell_point(std::get<0>(*out)) + glm::vec3(0.5f) + 0.51f * m + 0.6f * m;
        const bool wall = m.y == 0.0f;
        if (wall) exit.y -= 0.9f;
        if (m.y < 0.0f) exit.y -= 1.9f;
        const auto to = free_spot(world, exit);
        if (!to) return std::nullopt;
        const float speed = std::max(glm::length(player.velocity), 2.0f);
        const bool to_b = out == b;
        return GadgetPass{*to, to_b ? std::array{1.0f, 0.42f, 0.05f} : std::array{0.1f, 0.45f, 1.0f}, true, m,
                          speed};
    }
    return std::nullopt;
}

}  // namespace

void count_down_gadgets(GadgetsState& g) {
    count_down(g.pad_cooldown);
    count_down(g.blink_cooldown);
    count_down(g.scan_cooldown);
    for (TeleportRing& ring : g.teleport_rings)
        ring.age += kTick;
    std::erase_if(g.teleport_rings, [](const TeleportRing& r) { return r.age >= 0.8f; });
    if (g.scan) {
        g.scan->age += kTick;
        if (g.scan->age > 8.0f) g.scan.reset();
    }
}

std::optional<GadgetPass> gadget_pass(const GadgetsState& gadgets, const Player& player,
                                      const world::World& world) {
    if (auto pad = pad_pass(gadgets, player, world)) return pad;
    return portal_pass(gadgets, player, world);
}

void teleport_gadget(GadgetsState& gadgets, Player& player, Events& events, glm::vec3 to,
                     std::array<float, 3> colour) {
    const glm::vec3 from = player.position;
    gadgets.teleport_rings.push_back({from, colour, 0.0f});
    gadgets.teleport_rings.push_back({to, colour, 0.0f});
    push_sound_at(events, "gadget_teleport", from + glm::vec3(0.0f, 1.0f, 0.0f), 0.75f, 1.0f);
    push_sound_at(events, "gadget_teleport", to + glm::vec3(0.0f, 1.0f, 0.0f), 0.75f, 1.1f);
    player.position = player.prev_position = to;
    // The fall ends here: a landing judges its harm by the speed it comes down at.
    player.velocity.y = std::max(player.velocity.y, 0.0f);
    player.prev_velocity.y = std::max(player.prev_velocity.y, 0.0f);
    gadgets.pad_cooldown = 1.0f;
    end_grapple(gadgets.grapple, events, hand_point(player));
}

void finish_gadget_pass(GadgetsState& gadgets, Player& player, Events& events, const GadgetPass& pass) {
    if (!pass.portal) {
        gadgets.pad_cooldown = 1.6f;
        return;
    }
    const glm::vec3 m = pass.exit;
    const bool wall = m.y == 0.0f;
    player.velocity = m * pass.speed + glm::vec3(0.0f, wall ? 1.0f : 0.0f, 0.0f);
    if (wall) player.yaw = std::atan2(m.x, -m.z);
    push_sound_at(events, "gadget_portal_pass", pass.to + glm::vec3(0.0f, 1.0f, 0.0f), 0.7f, 1.0f);
}

void charge_shield(uint8_t& shield_up, float& shield_charge) {
    if (shield_up) {
        shield_charge -= 0.00025f;
        if (shield_charge <= 0.0f) {
            shield_charge = 0.0f;
            shield_up = 0;
        }
        return;
    }
    shield_charge = std::min(1.0f, shield_charge + 0.0016666668f);
}

bool shield_takes_hit(GadgetsState& g, Events& events, glm::vec3 feet, float damage) {
    if (!(damage > 0.0f && g.shield_up)) return false;
    g.shield_charge -= 1.6f * damage;
    g.shield_hit_flash = 0.35f;
    const glm::vec3 at = feet + glm::vec3(0.0f, 1.1f, 0.0f);
    if (g.shield_charge <= 0.0f) {
        g.shield_charge = 0.0f;
        g.shield_up = 0;
        push_sound_at(events, "gadget_shield_break", at, 0.8f, 1.0f);
        push_chat_line(events, translate_key("chat.gadget.shield_down"));
    } else {
        push_sound_at(events, "gadget_shield_hit", at, 0.7f, 1.0f);
    }
    return true;
}

void fuel_jetpack(const Player& player, uint8_t& jetpack_thrust, float& jetpack_fuel) {
    if (jetpack_thrust) {
        if (player.mode == GameMode::Normal) {
            jetpack_fuel -= 0.004166667f;
            if (jetpack_fuel <= 0.0f) {
                jetpack_fuel = 0.0f;
                jetpack_thrust = 0;
            }
        }
        return;
    }
    if (player.grounded || player.flying) jetpack_fuel = std::min(1.0f, jetpack_fuel + 0.0055f);
}

}  // namespace mf::game

namespace mf::game {

void fly_drone(Drone& drone, const Player& player, const world::World& world, float clock) {
    const float yaw = player.yaw;
    const glm::vec3 right{std::cos(yaw), 0.0f, std::sin(yaw)};
    const glm::vec3 ahead{std::sin(yaw), 0.0f, -std::cos(yaw)};
    const glm::vec3 hover = player.position + 0.9f * right - 0.6f * ahead +
                            glm::vec3(0.0f, 2.3f + 0.12f * std::sin(2.1f * clock), 0.0f);
    drone.velocity += (6.0f * (hover - drone.position) - 3.5f * drone.velocity) / 60.0f;
    const glm::vec3 next = drone.position + drone.velocity / 60.0f;
    if (world::solid_at_point(world, next.x, next.y, next.z))
        drone.velocity *= -0.3f;
    else
        drone.position = next;
    if (glm::length(drone.position - player.position) > 30.0f) {
        drone.position = hover;
        drone.velocity = glm::vec3(0.0f);
    }
}

std::optional<size_t> drone_target(glm::vec3 drone, std::span<const DroneTarget> targets,
                                   const world::World& world) {
    std::optional<size_t> best;
    float best_d = 14.0f;
    for (size_t i = 0; i < targets.size(); ++i) {
        const glm::vec3 e = targets[i].centre - drone;
        const float d = glm::length(e);
        if (!(d < best_d) || (best && d == best_d)) continue;
        // The drone sees the target when no block stands on the line short of its body.
        if (d > 0.3f && cast_block_ray(world, drone, e / d, d - 0.3f).hit) continue;
        best = i;
        best_d = d;
    }
    return best;
}

}  // namespace mf::game

namespace mf::game {
namespace {

void advance_drone(GadgetsState& g, const Player& player, Events& events, const world::World& world,
                   const GadgetsTick& in, GadgetReach& reach) {
    Drone& d = g.drone;
    if (!(d.active & 0xFF)) return;
    fly_drone(d, player, world, in.clock);
    count_down(d.zap_timer);
    if (d.zap_timer == 0.0f) {
        const std::vector<DroneTarget> targets = reach.drone_targets();
        if (const std::optional<size_t> i = drone_target(d.position, targets, world)) {
            reach.zap(targets[*i], d.position);
            push_sound_at(events, "gadget_drone_zap", d.position, 0.55f, 1.0f);
            d.zap_timer = 0.7f;
        } else {
            d.zap_timer = 0.25f;
        }
    }
    if (g.sound_timer == 0.0f && in.held != item::Jetpack) {
        g.sound_timer = 0.9f;
        push_sound_at(events, "gadget_drone_hum", d.position, 0.25f, 1.0f);
    }
}

}  // namespace

void advance_gadgets(GadgetsState& g, Player& player, Events& events, const world::World& world,
                     const GadgetsTick& in, GadgetReach& reach) {
    count_down_gadgets(g);
    count_down(g.sound_timer);
    g.shield_hit_flash = std::max(0.0f, g.shield_hit_flash - kTick);

    if (g.boots_on && !in.boots_in_pack) g.boots_on = 0;

    advance_grapple(g.grapple, player, events, world, in.use_held && in.held == item::GrappleHook, in.muzzle,
                    hand_point(player), g.sound_timer, reach);

    if (g.pad_cooldown == 0.0f && player.health > 0.0f) {
        if (const std::optional<GadgetPass> pass = gadget_pass(g, player, world)) {
            teleport_gadget(g, player, events, pass->to, pass->colour);
            finish_gadget_pass(g, player, events, *pass);
        }
    }

    charge_shield(g.shield_up, g.shield_charge);
    advance_drone(g, player, events, world, in, reach);
    const uint8_t thrusting = g.jetpack_thrust;
    fuel_jetpack(player, g.jetpack_thrust, g.jetpack_fuel);
    if (thrusting && !g.jetpack_thrust) g.jetpack_on = 0;
    g.input_flag = 0;
}

}  // namespace mf::game
