#include "game/ships/sailing/ship_tick.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/fleet.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/ships/trouble/ship_effects.h"
#include "game/ships/trouble/ship_hazards.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A 10-bit field of a hash as a number in [−1, 1).
float tick_unit(uint64_t h, int shift) {
    return static_cast<float>((h >> shift) & 1023u) / 511.5f - 1.0f;
}

float tick_wrap(float a) {
    a = std::fmod(a, base::kTwoPi);
    if (a < 0.0f) a += base::kTwoPi;
    return a < base::kTwoPi ? a : 0.0f;
}

void carry_player(Player& player, const Ship& before, const Ship& after) {
    player.position = ship_local_to_world(after, ship_world_to_local(before, player.position));
    const float delta = tick_wrap(after.yaw - before.yaw + base::kPi) - base::kPi;
    player.yaw = tick_wrap(player.yaw + delta);
    player.body_yaw = tick_wrap(player.body_yaw + delta);
}

// The creak and the bow wave of the ship the player is on, and the bell of a ship bigger than a
// sloop the player stands aboard.
void ship_underfoot_effects(ShipsState& ships, const Ship& ship, Events& events, SplashState& splash,
                            float clock, const world::World& world) {
    const HullSpec& h = hull_spec(ship);
    if (ship.kind != saved::ShipKind::Sloop && ships.aboard &&
        std::holds_alternative<saved::Afloat>(ship.state)) {
        ships.bell_timer -= kTick;
        if (ships.bell_timer <= 0.0f) {
            ships.bell_timer = 150.0f;
            push_sound_at(events, "boat_bell",
                          ship_local_to_world(ship, {0.0f, h.deck + 2.0f, h.bounds_min.z + 0.3f * h.length}),
                          0.55f, 1.0f);
        }
    }
    ships.creak_timer -= kTick;
    if (ships.creak_timer <= 0.0f) {
        const uint64_t r = base::splitmix64(static_cast<uint64_t>(base::floor_to<int64_t>(clock * 977.0f)) +
                                            0x9E3779B97F4A7C15ull);
        ships.creak_timer = std::fabs(tick_unit(r, 0)) * 4.0f + 5.0f;
        const float pitch = std::clamp(0.9f + 0.15f * tick_unit(r, 10), 0.45f, 2.4f);
        const float sway = std::min(std::fabs(ship.spin.y) + std::fabs(ship.spin.z), 1.0f);
        push_sound_at(events, "ship_creak", ship_local_to_world(ship, {0.0f, h.deck, 0.0f}),
                      std::min(sway * 0.4f + 0.25f, 2.0f), pitch);
    }
    ships.bow_wave_timer -= kTick;
    const glm::vec2 fwd = ship_forward(ship.yaw);
    const float speed = std::fabs(ship.velocity.x * fwd.x + ship.velocity.z * fwd.y);
    if (std::holds_alternative<saved::Afloat>(ship.state) && speed > 3.0f && ships.bow_wave_timer <= 0.0f) {
        ships.bow_wave_timer = std::max(0.5f - 0.03f * speed, 0.18f);
        const float a = 0.07f * speed + 0.3f;
        const glm::vec2 stb = ship_starboard(ship.yaw);
        for (const float side : {-1.0f, 1.0f}) {
            const glm::vec3 at = ship_local_to_world(
                ship, {side * h.beam * 0.25f, h.waterline, h.bounds_min.z + 0.12f * h.length});
            spawn_splash(splash, world, at, 2.0f * side * stb.x + 0.3f * ship.velocity.x,
                         2.0f * side * stb.y + 0.3f * ship.velocity.z, a,
                         static_cast<uint64_t>(std::floor(7.0f * a)) + 8);
        }
    }
}

// A moored ship near the player rings its bell about once a minute.
void moored_bell(const Ship& ship, size_t i, glm::vec3 player, float clock, Events& events) {
    if (!ship.moored || !std::holds_alternative<saved::Afloat>(ship.state)) return;
    const glm::vec3 d = ship.position - player;
    if (!(glm::dot(d, d) < 8100.0f)) return;
    const uint64_t t = static_cast<uint64_t>(base::floor_to<int64_t>(clock * 61.0f));
    const uint64_t h = base::splitmix64((t ^ (static_cast<uint64_t>(i) << 32)) + 0x9E3779B97F4A7C15ull);
    if (!(base::unit_float(h) < 1.0f / 3600.0f)) return;
    const HullSpec& hs = hull_spec(ship);
    push_sound_at(events, "boat_bell",
                  ship_local_to_world(ship, {0.0f, hs.deck + 2.0f, hs.bounds_min.z + 0.3f * hs.length}),
                  0.35f, 0.95f);
}

}  // namespace

void tick_ships(ShipsState& ships, Player& player, Events& events, EffectsState& effects, float clock,
                const world::World& world) {
    if (ships.ship_zoom == 0.0f) ships.ship_zoom = 1.0f;
    ships.drops.clear();
    ships.player_thrown.reset();
    if (world.kind() != world::WorldKind::Hell) tick_fleet(ships, world, player.position);
    const size_t count = ships.ships.size();
    for (size_t i = 0; i < count && i < ships.ships.size(); ++i) {
        Ship& ship = ships.ships[i];
        const bool on_board = ships.aboard == i || ships.helm == i;
        const glm::vec3 d = ship.position - player.position;
        const float d2 = glm::dot(d, d);
        if (!on_board && (d2 > 102400.0f || (ship.moored && ship.orders.anchored && d2 > 25600.0f))) continue;
        const Ship before = ship;
        const ImpactReport report = ship_dynamics(ship, world);
        ship.wheel_angle += (ship.rudder * 4.7f - ship.wheel_angle) * 0.09516257f;
        if (on_board && player.health > 0.0f) carry_player(player, before, ship);
        apply_ship_hazards(ships, i, report, before.position.x, before.position.z, player, events, effects,
                           clock, world);
        const Ship& after = ships.ships[i];
        const glm::vec3 e = after.position - player.position;
        if (!std::holds_alternative<saved::Afloat>(after.state) || glm::dot(e, e) > 40000.0f) continue;
        hull_smoke(ships.effects, world, after);
        moored_bell(after, i, player.position, clock, events);
    }
    age_ship_effects(ships.effects, world);
    advance_wreck_effects(ships.wreck_effects, world);
    tick_debris(ships.debris, world, player.position);
    // Pieces landing on the water splash; the strongest of the tick is heard.
    const DebrisSplash* loudest = nullptr;
    for (const DebrisSplash& s : ships.debris.splashes) {
        const float a = 1.2f * s.strength + 0.3f;
        spawn_splash(effects.splash, world, s.point, 0.0f, 0.0f, a,
                     static_cast<uint64_t>(std::floor(7.0f * a)) + 8);
        if (!loudest || s.strength >= loudest->strength) loudest = &s;
    }
    if (loudest && clock > ships.next_debris_splash_sound && loudest->strength > 0.15f) {
        push_sound_at(events, "boat_debris_splash", loudest->point,
                      std::min(0.6f * loudest->strength + 0.4f, 2.0f),
                      std::clamp(0.9f + 0.2f * (1.0f - loudest->strength), 0.45f, 2.4f));
        ships.next_debris_splash_sound = clock + 0.7f;
    }
    ships.debris.splashes.clear();
    for (const glm::vec3& p : ships.debris.mast_crashes) {
        spawn_splash(effects.splash, world, p, 0.0f, 0.0f, 2.2f, 23);
        push_sound_at(events, "ship_crash", p, 0.8f, 0.7f);
    }
    ships.debris.mast_crashes.clear();
    const std::optional<uint32_t> on = ships.aboard ? ships.aboard : ships.helm;
    if (on && *on < ships.ships.size())
        ship_underfoot_effects(ships, ships.ships[*on], events, effects.splash, clock, world);
    // The avatar's footing follows: off the deck when thrown clear, then the deck still aboard.
    if (ships.player_thrown) post_notice(events, DeckAboard{});
    if (ships.aboard) post_notice(events, DeckAboard{ships.aboard});
}

}  // namespace mf::game
