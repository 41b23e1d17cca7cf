#include "game/ships/draw/ship_sounds.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "game/core/sight/water_probe.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kShipHearing = 220.0f;
constexpr float kBoatHearing = 60.0f;

float falloff(float e, float d) {
    const float r = e / d;
    return 1.0f / (1.0f + r * r);
}

// The ship the player is on: the one steered while the helm is held, else the one underfoot.
std::optional<size_t> own_ship(const ShipsState& s) {
    if (s.at_helm && s.helm) return *s.helm;
    if (s.aboard) return *s.aboard;
    return std::nullopt;
}

void ship_loops(std::vector<ShipLoop>& loops, const Ship& ship, bool own, float wind,
                const world::World& world, glm::vec3 listener) {
    const HullSpec& hull = hull_spec(ship);
    const float e = std::max(0.0f, glm::length(ship.position - listener) - 0.4f * hull.length);
    if (e > kShipHearing) return;
    auto f = [&](float d) { return own ? 1.0f : falloff(e, d); };
    if (std::holds_alternative<saved::Wreck>(ship.state)) {
        if (ship.derelict) add_ship_loop(loops, "boat_loop_lap", 0.25f * f(8.0f));
        return;
    }
    if (const float* burning = std::get_if<float>(&ship.state)) {
        const float t = *burning;
        if (!ship.staved) {
            const float fade = 1.0f - std::clamp((t - 80.0f) / 20.0f, 0.0f, 1.0f);
            add_ship_loop(loops, "boat_loop_fire", fade * std::min(t / 10.0f, 1.0f) * f(30.0f));
        }
        float flood = 0.0f;
        for (const float v : ship.flood)
            flood += v;
        flood /= static_cast<float>(std::max<size_t>(ship.flood.size(), 1));
        const bool deck_under =
            point_in_water(world, ship_local_to_world(ship, {0.0f, hull.deck, 0.0f})).under;
        add_ship_loop(loops, "boat_loop_flood", f(18.0f) * (deck_under ? 0.15f : 0.25f + 0.6f * flood));
        add_ship_loop(loops, "boat_loop_creak", 0.55f * f(14.0f));
        return;
    }
    const float top = ship_spec(ship.kind).top_speed;
    const float s = std::hypot(ship.velocity.x, ship.velocity.z);
    const float k = std::clamp((s - 0.8f) / (0.6f * top), 0.0f, 1.0f);
    if (s > 0.8f) add_ship_loop(loops, "boat_loop_wash", (0.15f + 0.75f * k) * f(14.0f));
    add_ship_loop(loops, "boat_loop_lap", (1.0f - k) * 0.45f * f(8.0f));
    const float work =
        std::min(1.0f, 0.4f * s / top + 10.0f * (std::fabs(ship.spin.y) + std::fabs(ship.spin.z)));
    add_ship_loop(loops, "boat_loop_creak", (0.18f + 0.5f * work) * f(10.0f) * (own ? 1.0f : 0.6f));
    add_ship_loop(loops, "boat_loop_rigging", (0.6f + 0.4f * ship.sail) * 0.25f * f(12.0f) * wind);
    add_ship_loop(loops, "boat_loop_sails", ship.sail * 0.55f * f(16.0f) * wind);
    const float damage = 1.0f - (ship.sections[0] + ship.sections[1] + ship.sections[2]) / 3.0f;
    if (damage > 0.4f) add_ship_loop(loops, "boat_loop_flood", (damage - 0.4f) * 0.6f * f(10.0f));
}

}  // namespace

void add_ship_loop(std::vector<ShipLoop>& loops, std::string_view name, float volume) {
    // A NaN neither changes a listed loop nor starts one: the mixer is never handed one.
    if (std::isnan(volume) || volume <= 0.003f) return;
    for (ShipLoop& l : loops) {
        if (l.name != name) continue;
        l.volume = std::max(l.volume, volume);
        return;
    }
    loops.push_back({name, volume});
}

std::vector<ShipLoop> update_ship_loop_sounds(const ShipsState& ships, const world::World& world,
                                              glm::vec3 listener) {
    std::vector<ShipLoop> loops;
    const float wind = wind_factor(world::world_wave_strength(world));
    const std::optional<size_t> own = own_ship(ships);
    for (size_t i = 0; i < ships.ships.size(); ++i)
        ship_loops(loops, ships.ships[i], own == i, wind, world, listener);
    for (size_t i = 0; i < ships.boats.size(); ++i) {
        const Boat& boat = ships.boats[i];
        const float c = glm::length(boat.position - listener);
        const bool rowed = ships.riding_boat == i;
        if (c > kBoatHearing) continue;
        const float f = rowed ? 1.0f : falloff(c, 5.0f);
        const float u = std::fabs(boat.speed);
        add_ship_loop(loops, "boat_loop_lap", 0.35f * f * std::min(1.0f, std::max(0.2f, 1.0f - u / 3.0f)));
        add_ship_loop(loops, "boat_loop_wash", 0.4f * f * std::clamp((u - 1.5f) / 3.5f, 0.0f, 1.0f));
        if (boat.health <= 0.0f) add_ship_loop(loops, "boat_loop_flood", 0.6f * f);
    }
    return loops;
}

}  // namespace mf::game
