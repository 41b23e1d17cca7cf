#include "game/ships/aboard/ship_helm.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/ray_box.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_hazards.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint8_t kLeaveLatch = 1;
constexpr uint8_t kThrustLatch = 2;

std::string ship_name(const saved::Ship& ship) {
    return std::string(ship_display_name(static_cast<uint8_t>(ship.kind)));
}

glm::ivec3 helm_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

bool box_overlaps_any(std::span<const HullBox> boxes, glm::vec3 lo, glm::vec3 hi) {
    for (const HullBox& b : boxes)
        if (b[3] > lo.x && b[0] < hi.x && b[4] > lo.y && b[1] < hi.y && b[5] > lo.z && b[2] < hi.z)
            return true;
    return false;
}

// The footprint cell under a hull-frame (x, z), when it belongs to the hull.
bool on_footprint(const HullFootprint& f, float x, float z) {
    const int64_t cx = base::floor_to<int64_t>((x - f.x0) / f.cell);
    const int64_t cz = base::floor_to<int64_t>((z - f.z0) / f.cell);
    if (cx < 0 || cz < 0 || cx >= f.nx || cz >= f.nz) return false;
    return f.bottom.at(static_cast<size_t>(cz) * f.nx + static_cast<size_t>(cx)) >= 0.0f;
}

void leave_helm(ShipsState& ships, Player& player) {
    if (ships.helm && *ships.helm < ships.ships.size()) ships.ships[*ships.helm].orders.rudder = 0.0f;
    ships.helm.reset();
    ships.at_helm = 0;
    player.velocity = glm::vec3(0.0f);
}

std::string_view notch_key(int8_t notch) {
    switch (notch) {
        case -1:
            return "chat.ship.notch.astern";
        case 0:
            return "chat.ship.notch.furled";
        case 1:
            return "chat.ship.notch.third";
        case 2:
            return "chat.ship.notch.two_thirds";
        default:
            return "chat.ship.notch.full";
    }
}

}  // namespace

std::optional<float> ray_hits_boxes(std::span<const HullBox> boxes, glm::vec3 o, glm::vec3 d, float reach) {
    std::optional<float> best;
    for (const HullBox& b : boxes) {
        const auto entry = ray_box_entry(o, d, {b[0], b[1], b[2]}, {b[3], b[4], b[5]});
        if (!entry || !(*entry <= reach)) continue;
        if (!best || *entry < *best) best = entry;
    }
    return best;
}

ShipPick pick_aimed_ship(const ShipsState& ships, const ViewRay& ray, std::optional<float> block_distance) {
    ShipPick pick;
    const float reach = glm::distance(ray.origin, ray.head) + kReach + 0.5f;
    for (uint32_t i = 0; i < ships.ships.size(); ++i) {
        const Ship& ship = ships.ships[i];
        const HullSpec& h = hull_spec(ship);
        if (glm::distance(ship.position, ray.head) > h.length + h.top + kReach) continue;
        const glm::vec3 o = ship_world_to_local(ship, ray.origin);
        const glm::vec3 d = glm::inverse(ship_rotation(ship)) * ray.direction;
        const auto t = ray_hits_boxes(h.colliders, o, d, reach);
        if (!t || glm::distance(ray.origin + *t * ray.direction, ray.head) > kReach + 0.5f) continue;
        if (pick.found && !(*t < pick.distance)) continue;
        pick = {true, i, o + *t * d, *t};
    }
    if (pick.found && block_distance && pick.distance > *block_distance + 0.05f) return {};
    return pick;
}

bool launch_ship(ShipsState& ships, Events& events, SplashState& splash, const ViewRay& ray, float yaw,
                 glm::vec3 feet, saved::ShipKind kind, const world::World& world) {
    const glm::vec3 o = ray.origin, d = ray.direction;
    glm::vec2 heading{d.x, d.z};
    const float scale = 1.0f / std::hypot(d.x, d.z);
    if (std::isfinite(scale) && scale > 0.0f)
        heading *= scale;
    else
        heading = ship_forward(yaw);
    // The water the view meets, else a little ahead of the feet.
    std::optional<glm::vec3> base;
    for (int step = 0; step < 200; ++step) {
        const glm::vec3 p = o + (0.2f * static_cast<float>(step)) * d;
        const glm::ivec3 c = helm_cell(p);
        const world::Block b = world::block_at(world, {c.x, c.y, c.z});
        if (world::is_solid(b)) break;
        if (b == world::Block::Water && world::block_at(world, {c.x, c.y + 1, c.z}) != world::Block::Water) {
            base = glm::vec3(p.x, static_cast<float>(c.y + 1), p.z);
            break;
        }
    }
    if (!base) base = feet + glm::vec3(heading.x, 0.0f, heading.y) * 3.0f;
    const float ship_yaw = std::atan2(heading.x, -heading.y);
    const HullSpec& h = hull_spec(kind);
    for (int i = 0; i < 60; ++i) {
        const float dist = 0.7f * static_cast<float>(i) + 0.5f * h.length + 0.5f;
        glm::vec3 at{base->x + heading.x * dist, base->y - 0.5f, base->z + heading.y * dist};
        const auto surface = water_height_near(world, at);
        if (!surface) continue;
        at.y = *surface;
        Ship ship = new_ship(kind, at, ship_yaw < 0.0f ? ship_yaw + base::kTwoPi : ship_yaw);
        if (!ship_fits_at(ship, world)) continue;
        const std::string name = ship_name(ship);
        ships.ships.push_back(std::move(ship));
        push_sound_at(events, "boat_place", at, 1.0f, 0.7f);
        push_sound_at(events, "ship_creak", at, 0.6f, 1.0f);
        spawn_splash(splash, world, at, 0.0f, 0.0f, 1.4f, 17);
        push_chat_line(events, fill_key("chat.ship.afloat", {{"name", name}}));
        return true;
    }
    refuse(events, fill_key("chat.ship.no_room",
                            {{"name", std::string(ship_display_name(static_cast<uint8_t>(kind)))},
                             {"length", std::to_string(std::lround(h.length))}}));
    return false;
}

void board_ship(ShipsState& ships, Player& player, Events& events, uint32_t index, float x, float z) {
    const Ship& ship = ships.ships.at(index);
    const HullSpec& h = hull_spec(ship);
    const float mid = (h.bounds_min.z + h.bounds_max.z) * 0.5f;
    glm::vec2 g{-x, mid - z};
    const float len = std::hypot(g.x, g.y);
    const float inv = 1.0f / len;
    g = std::isfinite(inv) && inv > 0.0f ? g * inv : glm::vec2(0.0f);
    const float height = player.crouched ? 1.248f : 1.778f;
    constexpr float kHalf = 0.278f;
    for (const float step : {0.7f, 1.0f, 1.4f, 2.0f, 3.0f}) {
        const float s = std::min(step, len);
        const glm::vec2 spot{x + g.x * s, z + g.y * s};
        if (!on_footprint(h.footprint, spot.x, spot.y)) continue;
        for (float f = h.deck + 2.4f; f > 0.0f; f -= 0.05f) {
            const glm::vec3 lo{spot.x - kHalf, f + 0.002f, spot.y - kHalf};
            const glm::vec3 hi{spot.x + kHalf, f + height, spot.y + kHalf};
            if (box_overlaps_any(h.colliders, lo, hi)) continue;
            if (!box_overlaps_any(h.colliders, lo - glm::vec3(0.0f, 0.06f, 0.0f),
                                  hi - glm::vec3(0.0f, 0.06f, 0.0f)))
                continue;
            player.position = ship_local_to_world(ship, {spot.x, f + 0.02f, spot.y});
            player.velocity = glm::vec3(0.0f);
            ships.aboard = index;
            push_sound_at(events, "place_wood", player.position, 0.5f, 0.9f);
            push_chat_line(events, fill_key(h.tiller ? "chat.ship.aboard_tiller" : "chat.ship.aboard_wheel",
                                            {{"name", ship_name(ship)}}));
            return;
        }
    }
    push_chat_line(events, translate_key("chat.ship.no_footing"));
}

bool may_act_on_ships(const ShipsState& ships, const Player& player, const world::World& world, bool seated) {
    return world.kind() != world::WorldKind::Hell && player.health > 0.0f && !ships.riding_boat && !seated &&
           !ships.helm;
}

bool take_helm(ShipsState& ships, Player& player, Events& events, const ViewRay& ray) {
    std::optional<uint32_t> best;
    float best_t = 0.0f;
    for (uint32_t i = 0; i < ships.ships.size(); ++i) {
        const Ship& ship = ships.ships[i];
        if (!std::holds_alternative<saved::Afloat>(ship.state)) continue;
        const HullSpec& h = hull_spec(ship);
        const float radius = h.tiller ? 0.45f : 0.90000004f;
        const glm::vec3 aim = h.tiller ? h.wheel + glm::vec3(0.0f, 0.05f, -0.7f) : h.wheel;
        const glm::vec3 p = ship_local_to_world(ship, aim);
        const float t = std::max(0.0f, glm::dot(p - ray.origin, ray.direction));
        if (!(glm::distance(ray.origin + t * ray.direction, p) < radius)) continue;
        if (!(glm::distance(p, ray.head) <= radius + kReach)) continue;
        if (!best || t < best_t) {
            best = i;
            best_t = t;
        }
    }
    if (!best) return false;
    if (ships.aboard != best) {
        ships.aboard = *best;
        player.position = ship_local_to_world(ships.ships[*best], hull_spec(ships.ships[*best]).helm);
    }
    ship_helm_notice(ships, player, events, *best);
    return true;
}

void ship_helm_notice(ShipsState& ships, Player& player, Events& events, uint32_t index) {
    const Ship& ship = ships.ships.at(index);
    if (!std::holds_alternative<saved::Afloat>(ship.state)) {
        push_chat_line(events, translate_key("chat.ship.burning_abandon"));
        return;
    }
    const HullSpec& h = hull_spec(ship);
    ships.helm = index;
    ships.aboard = index;
    ships.at_helm = 1;
    // A key held while taking the helm must be let go before it can leave the helm again.
    ships.helm_latches = kLeaveLatch | kThrustLatch;
    ships.helm_camera_free = 0;
    ships.notch_hold = 0.0f;
    player.yaw = ship.yaw;
    player.pitch = -0.12f;
    player.crouched = 0;
    push_sound_at(events, "ship_helm", ship_local_to_world(ship, h.wheel), 0.6f, 1.0f);
    push_chat_line(events, fill_key(h.tiller ? "chat.ship.helm_tiller" : "chat.ship.helm_wheel",
                                    {{"name", ship_name(ship)}}));
}

bool use_aimed_ship(ShipsState& ships, Player& player, Events& events, const ShipPick& pick) {
    if (!pick.found) return false;
    if (ships.aboard != pick.index) board_ship(ships, player, events, pick.index, pick.local.x, pick.local.z);
    if (ships.aboard == pick.index) post_notice(events, DeckAboard{pick.index});
    return true;
}

HelmKeys helm_keys(const FrameInput& input) {
    HelmKeys keys;
    keys.forward = input.move[1];
    keys.strafe = input.move[0];
    keys.leave = input.sprint_key || input.use_key;
    keys.thrust = input.thrust_key != 0;
    keys.look = {input.look[0], input.look[1]};
    return keys;
}

HelmOutcome steer_at_helm(ShipsState& ships, Player& player, Events& events, const HelmKeys& keys,
                          float clock) {
    if (!ships.helm) return HelmOutcome::NotAtHelm;
    if (*ships.helm >= ships.ships.size() || !(player.health > 0.0f)) {
        ships.helm.reset();
        ships.at_helm = 0;
        return HelmOutcome::NotAtHelm;
    }
    Ship& ship = ships.ships[*ships.helm];
    if (!std::holds_alternative<saved::Afloat>(ship.state)) {
        leave_helm(ships, player);
        push_chat_line(events, translate_key("chat.ship.fire_helm"));
        return HelmOutcome::NotAtHelm;
    }
    const HullSpec& h = hull_spec(ship);
    if (!keys.leave) ships.helm_latches &= static_cast<uint8_t>(~kLeaveLatch);
    if (keys.leave && !(ships.helm_latches & kLeaveLatch)) {
        leave_helm(ships, player);
        return HelmOutcome::Left;
    }

    // The sail notch: a tap steps it, a held key steps again every 0.6 s; astern lasts while held.
    const int8_t notch_before = ship.orders.notch;
    const float f = keys.forward;
    if (f > 0.5f || f < -0.5f) {
        const bool tap = f > 0.5f ? ships.last_forward <= 0.5f : ships.last_forward >= -0.5f;
        ships.notch_hold = tap ? 0.0f : ships.notch_hold + kTick;
        const bool again = !tap && ships.notch_hold > 0.6f;
        if (again) ships.notch_hold = 0.0f;
        if (tap || again) {
            int n = ship.orders.notch;
            n = f > 0.5f ? std::min(std::max(n + 1, 1), 3) : std::max(n - 1, -1);
            ship.orders.notch = static_cast<int8_t>(n);
        }
    }
    if (f >= -0.5f && ship.orders.notch == -1) ship.orders.notch = 0;
    ships.last_forward = f;
    if (ship.orders.notch != notch_before) {
        if (ship.orders.notch >= 1 && ship.orders.anchored)
            push_chat_line(events, translate_key("chat.ship.anchor_holds"));
        else
            push_chat_line(events, translate_key(notch_key(ship.orders.notch)));
        push_sound_at(events, "ship_sail",
                      ship_local_to_world(ship, {0.0f, h.deck + 0.5f * (h.top - h.deck), 0.0f}), 0.55f,
                      ship.orders.notch >= 1 ? 1.0f : 0.85f);
    }

    // The rudder follows the strafe keys, turned about when the ship makes sternway.
    const float s = std::clamp(keys.strafe, -1.0f, 1.0f);
    const glm::vec2 fwd = ship_forward(ship.yaw);
    const bool astern = ship.velocity.x * fwd.x + ship.velocity.z * fwd.y < -0.3f;
    const float before = ship.orders.rudder;
    ship.orders.rudder = astern ? -s : s;
    if (std::fabs(s) > 0.5f && std::fabs(before) <= 0.5f && clock > ships.helm_cue_due) {
        ships.helm_cue_due = clock + 1.4f;
        push_sound_at(events, "ship_helm", ship_local_to_world(ship, h.helm), 0.4f,
                      0.95f + 0.1f * std::fabs(s));
    }

    // The anchor.
    if (!keys.thrust) ships.helm_latches &= static_cast<uint8_t>(~kThrustLatch);
    if (keys.thrust && !(ships.helm_latches & kThrustLatch)) {
        ships.helm_latches |= kThrustLatch;
        ship.orders.anchored = !ship.orders.anchored;
        const bool down = ship.orders.anchored;
        const glm::vec3 anchor = ship_local_to_world(ship, {0.0f, h.deck, h.bounds_min.z + 0.05f * h.length});
        push_sound_at(events, "ship_anchor", anchor, 0.5f, down ? 1.0f : 1.15f);
        push_sound_at(events, "boat_anchor_chain", anchor, 1.0f, down ? 1.0f : 0.85f);
        push_chat_line(events, translate_key(down ? "chat.ship.anchor_down" : "chat.ship.anchor_weighed"));
    }

    // The helmsman stands at the wheel.
    player.position = ship_local_to_world(ship, h.helm);
    player.velocity = glm::vec3(0.0f);
    player.body_yaw = ship.yaw;
    player.crouched = 0;
    player.grounded = 1;
    player.submerged = 0;
    player.head_under = 0;
    ships.at_helm = 1;

    // Left alone, the view swings back behind the ship.
    drift_chase_view(ships.helm_idle, player.yaw, player.pitch, keys.look, ship.yaw, true,
                     {0.018333334f, -0.12f});
    post_notice(events, DeckAboard{ships.helm});
    return HelmOutcome::Steered;
}

std::optional<HelmOrbit> helm_orbit(const ShipsState& ships, float yaw, float pitch, float zoom) {
    if (!ships.helm || *ships.helm >= ships.ships.size()) return std::nullopt;
    const Ship& ship = ships.ships[*ships.helm];
    const HullSpec& h = hull_spec(ship);
    const ShipSpec& handling = ship_spec(ship.kind);
    HelmOrbit o;
    o.anchor = ship.position + glm::vec3(0.0f, h.deck - h.waterline + 1.6f, 0.0f);
    if (ships.helm_camera_free) {
        o.wanted = o.anchor + ships.helm_camera_offset;
        return o;
    }
    o.wanted = o.anchor +
               chase_orbit_offset(handling.camera_back, handling.camera_up, yaw, pitch, zoom, 0.04f, 1.25f);
    return o;
}

bool point_in_hull(const saved::Ship& ship, glm::vec3 point) {
    const HullSpec& h = hull_spec(ship);
    const glm::vec3 l = ship_world_to_local(ship, point);
    if (!(l.y > 0.0f && l.y < h.deck)) return false;
    for (const float dx : {-0.4f, 0.4f})
        for (const float dz : {-0.4f, 0.4f})
            if (!on_footprint(h.footprint, l.x + dx, l.z + dz)) return false;
    return true;
}

bool ignite_nearest_ship(ShipsState& ships, Events& events, glm::vec3 me) {
    Ship* nearest = nullptr;
    float best = 0.0f;
    for (Ship& s : ships.ships) {
        if (!std::holds_alternative<saved::Afloat>(s.state)) continue;
        const float d = glm::distance(s.position, me);
        if (!nearest || d < best) {
            nearest = &s;
            best = d;
        }
    }
    if (!nearest) {
        push_chat_line(events, translate_key("chat.ship.none_afloat"));
        return false;
    }
    Ship& s = *nearest;
    s.sections[1] = 0.0f;  // the fire starts amidships
    catch_fire(s);
    push_sound_at(events, "boat_ignite", s.position, 1.2f, 1.0f);
    push_chat_line(events, fill_key("chat.ship.catches_fire", {{"name", ship_name(s)}}));
    return true;
}

std::optional<HelmView> helm_view(const ShipsState& ships, const Player& player, const world::World& world) {
    if (ships.riding_boat || !ships.at_helm) return std::nullopt;
    return helm_camera(ships, player.yaw, player.pitch, ships.ship_zoom,
                       [&](glm::vec3 a, glm::vec3 w) { return approach_point(world, a, w); });
}

}  // namespace mf::game
