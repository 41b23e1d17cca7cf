#include "game/gadgets/gadgets_stage.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "game/core/body_box.h"
#include "game/gadgets/grapple.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/slot.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The shield drains while up (and drops when empty) and refills when lowered, full in 10 s.
void charge_shield(HandsState& hands) {
    if (hands.shield_up) {
        hands.shield_charge -= 0.00025f;
        if (hands.shield_charge <= 0.0f) {
            hands.shield_charge = 0.0f;
            hands.shield_up = 0;
        }
        return;
    }
    hands.shield_charge = std::min(1.0f, hands.shield_charge + 0.0016666668f);
}

// Thrust burns 4 s of fuel from full in Normal mode; standing or flying refills it.
void fuel_jetpack(Player& player, AvatarState& a) {
    if (a.jetpack_thrust) {
        if (player.mode == GameMode::Normal) {
            a.jetpack_fuel -= 0.004166667f;
            if (a.jetpack_fuel <= 0.0f) {
                a.jetpack_fuel = 0.0f;
                a.jetpack_thrust = 0;
            }
        }
        return;
    }
    if (player.grounded || player.flying) a.jetpack_fuel = std::min(1.0f, a.jetpack_fuel + 0.0055f);
}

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

// Standing on a pad carries the player to its partner (pads pair in placing order); true when it
// did. Only the first pad stood on counts, paired or not.
bool pass_pads(Game& game, const world::World& world) {
    const std::vector<saved::Cell>& pads = game.gadgets.pads;
    const glm::vec3 feet = game.player.position;
    for (size_t i = 0; i < pads.size(); ++i) {
        const glm::vec3 c = cell_point(pads[i]);
        if (!(std::hypot(feet.x - (c.x + 0.5f), feet.z - (c.z + 0.5f)) < 0.45f) ||
            !(std::abs(feet.y - (c.y + 0.06f)) < 0.35f))
            continue;
        const size_t partner = i ^ 1u;
        if (partner >= pads.size()) return false;
        const auto to = free_spot(world, cell_point(pads[partner]) + glm::vec3(0.5f, 0.11f, 0.5f));
        if (!to) return false;
        teleport_gadget(game, *to, {0.1f, 0.85f, 1.0f});
        game.gadgets.pad_cooldown = 1.6f;
        return true;
    }
    return false;
}

// Walking into one portal leads out of the other at the speed one came (never below 2), along
// the exit's face.
void pass_portals(Game& game, const world::World& world) {
    const std::vector<saved::PortalEnd>& ends = game.gadgets.portals;
    const saved::PortalEnd* a = nullptr;
    const saved::PortalEnd* b = nullptr;
    for (const saved::PortalEnd& e : ends)
        (std::get<2>(e) == 0 ? a : b) = &e;
    if (!a || !b) return;
    const glm::vec3 point = game.player.position + glm::vec3(0.0f, 0.9f, 0.0f);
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
        if (!to) return;
        const float speed = std::max(glm::length(game.player.velocity), 2.0f);
        const bool to_b = out == b;
        teleport_gadget(game, *to, to_b ? std::array{1.0f, 0.42f, 0.05f} : std::array{0.1f, 0.45f, 1.0f});
        game.player.velocity = m * speed + glm::vec3(0.0f, wall ? 1.0f : 0.0f, 0.0f);
        if (wall) game.player.yaw = std::atan2(m.x, -m.z);
        push_sound_at(game.events, "gadget_portal_pass", *to + glm::vec3(0.0f, 1.0f, 0.0f), 0.7f, 1.0f);
        return;
    }
}

}  // namespace

void teleport_gadget(Game& game, glm::vec3 to, std::array<float, 3> colour) {
    const glm::vec3 from = game.player.position;
    game.gadgets.teleport_rings.push_back({from, colour, 0.0f});
    game.gadgets.teleport_rings.push_back({to, colour, 0.0f});
    push_sound_at(game.events, "gadget_teleport", from + glm::vec3(0.0f, 1.0f, 0.0f), 0.75f, 1.0f);
    push_sound_at(game.events, "gadget_teleport", to + glm::vec3(0.0f, 1.0f, 0.0f), 0.75f, 1.1f);
    game.player.position = to;
    game.player.velocity.y = std::max(game.player.velocity.y, 0.0f);
    end_grapple(game);
    game.gadgets.pad_cooldown = std::max(game.gadgets.pad_cooldown, 1.0f);
}

void advance_gadgets(Game& game, const world::World& world, bool use_held) {
    GadgetsState& g = game.gadgets;
    count_down(g.pad_cooldown);
    count_down(game.avatar.gadget_sound_timer);
    for (float& t : g.cooldowns)
        count_down(t);
    for (TeleportRing& ring : g.teleport_rings)
        ring.age += kTick;
    std::erase_if(g.teleport_rings, [](const TeleportRing& r) { return r.age >= 0.8f; });
    game.hands.shield_hit_flash = std::max(0.0f, game.hands.shield_hit_flash - kTick);

    if (game.avatar.boots_on &&
        pack_count(pack_in_use(game.items, game.player.mode), item::GravityBoots) == 0)
        game.avatar.boots_on = 0;

    advance_grapple(game, world, use_held && held_item(game.items, game.player.mode) == item::GrappleHook);

    if (g.pad_cooldown == 0.0f && game.player.health > 0.0f && !pass_pads(game, world))
        pass_portals(game, world);

    charge_shield(game.hands);
    fuel_jetpack(game.player, game.avatar);
    g.input_flag = 0;
}

}  // namespace mf::game
