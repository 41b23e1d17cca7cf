#include "game/spacecraft/flight/rocket_flight.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/blast.h"
#include "game/destruction/destruction_state.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/spacecraft/flight/rocket_probes.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/spacecraft_state.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"
#include "world/sim/block_breaking.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kMaxThrust = 2.2f * kRocketGravity;
constexpr float kDrag = 0.003271111f;
constexpr float kLeanStep = 0.011666667f;

float heat_smoothstep(float x) {
    return x * x * (3.0f - 2.0f * x);
}

float flight_air_at(const RocketSky& sky, glm::vec3 p) {
    return air_density(p, sky.airless);
}

bool foot_in_ground(const world::World& world, const saved::Vessel& v, glm::vec3 local) {
    const glm::vec3 p = rocket_local_to_world(v, local);
    const world::Block b = world::block_at(world, cell_holding(p));
    return world::is_solid(b) || b == world::Block::Water;
}

void explode(SpacecraftState& sc, Player& player, Events& events, DestructionState& destruction, float clock,
             world::World& world, uint64_t i, const RocketBlastHooks& hooks) {
    const saved::Vessel v = sc.rockets[i];
    const bool inside = sc.rocket == i || rocket_around_player(sc, player) == i;
    const glm::vec3 centre = rocket_local_to_world(v, {0.0f, 4.0f, 0.0f});
    const int32_t cx = base::floor_to<int32_t>(centre.x), cy = base::floor_to<int32_t>(centre.y),
                  cz = base::floor_to<int32_t>(centre.z);
    std::vector<world::BrokenBlock> cleared;
    for (int32_t dy = -5; dy <= 2; ++dy)
        for (int32_t dz = -5; dz <= 5; ++dz)
            for (int32_t dx = -5; dx <= 5; ++dx) {
                if (std::sqrt(float(dx * dx + dy * dy + dz * dz)) > 5.3f) continue;
                const world::BlockPos cell{cx + dx, cy + dy, cz + dz};
                const world::Block b = world::block_at(world, cell);
                if (!world::is_solid(b) || b == world::Block::Obsidian) continue;
                if (world::set_block_by_game(world, cell, world::Block::Air))
                    cleared.push_back({cell.x, cell.y, cell.z, b});
            }
    spawn_impact_effects(destruction, cleared, centre, 5.0f);
    if (hooks.drain) hooks.drain();
    const uint32_t seed = base::saturating_cast<uint32_t>(clock * 977.0f) ^ uint32_t(i * 40503u);
    sc.rocket_blasts.push_back({centre, 0.0f, seed});
    push_sound_at(events, "rocket_explode", centre, 1.0f, 1.0f);
    push_sound_at(events, "rocket_explode", centre + glm::vec3(0.0f, 20.0f, 0.0f), 0.7f, 0.75f);
    remove_rocket(sc, i);
    if (hooks.on_player) hooks.on_player(centre, inside);
}

enum class Outcome { Flying, Standing, Landed, Crashed, Burnt };

// One rocket's tick; `aboard`: the player holds its helm.
Outcome fly(saved::Vessel& v, SpacecraftState& sc, Player& player, Events& events, const world::World& world,
            const RocketSky& sky, uint64_t i, bool dreamer, float& speed) {
    const bool aboard = sc.rocket == i;
    const bool free_fuel = aboard && dreamer;
    const float target = free_fuel || v.fuel > 0.0f ? v.throttle_target : 0.0f;
    const float rate = target > v.thrust ? 2.0f : 3.0f;
    v.thrust += std::clamp(target - v.thrust, -rate * kTick, rate * kTick);
    if (!free_fuel) v.fuel = std::max(0.0f, v.fuel - v.thrust * kTick);
    const float g = rocket_gravity_at(sky, v.position);
    if (!v.flying) {
        v.flame *= 0.98333335f;
        // A rocket left standing in the air (one loaded from a save) falls.
        const bool hanging = rocket_drop_below(world, v).second > 4.0f &&
                             rocket_touches_ground(world, v) == RocketContact::Clear;
        if (!(kMaxThrust * v.thrust > 1.02f * g) && !hanging) return Outcome::Standing;
        v.flying = true;
        v.velocity = glm::vec3(0.0f);
    }
    // Lean toward the pilot's aim; an open parachute rights the rocket.
    const glm::vec2 aim = v.chute_deployed && v.chute_open > 0.3f ? glm::vec2(0.0f) : v.lean_target;
    const glm::vec2 to = aim - v.tilt;
    const float gap = glm::length(to);
    v.tilt = gap <= kLeanStep ? aim : v.tilt + to * (kLeanStep / gap);

    saved::Vessel before = v;
    const int n = std::clamp(int(std::ceil(glm::length(v.velocity) / 60.0f / 0.8f)), 1, 40);
    const float dt = kTick / float(n);
    const float k = kDrag + (v.chute_deployed && !v.chute_torn ? 0.2875f * v.chute_open : 0.0f);
    RocketContact contact = RocketContact::Clear;
    for (int s = 0; s < n; ++s) {
        const float rho = flight_air_at(sky, v.position);
        const glm::vec3 up = rocket_turn(v) * glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 a = up * (kMaxThrust * v.thrust) - glm::vec3(0.0f, g, 0.0f) -
                            rho * k * glm::length(v.velocity) * v.velocity;
        v.velocity += a * dt;
        const float len = glm::length(v.velocity);
        if (len > 2200.0f) v.velocity *= 2200.0f / len;
        const glm::vec3 kept = v.position;
        v.position += v.velocity * dt;
        v.position.y = std::min(v.position.y, 40000.0f);
        contact = rocket_touches_ground(world, v);
        if (contact != RocketContact::Clear) {
            v.position = kept;
            break;
        }
    }
    // Re-entry heating: dense air and speed, most when falling steeply.
    const float rho = flight_air_at(sky, v.position);
    speed = glm::length(v.velocity);
    const float ha = heat_smoothstep(std::min(1.0f, rho / 0.39511776f));
    const float hb = heat_smoothstep(std::min(1.0f, std::max(0.0f, (speed - 60.0f) / 160.0f)));
    const float steep = v.velocity.y < -0.3f * speed ? 1.0f : 0.5f;
    v.flame += (ha * hb * steep - v.flame) * 0.024690092f;
    v.burning = v.flame > 0.35f || (v.burning && v.flame >= 0.08f) ? 1 : 0;
    if (v.burning) v.hull = std::max(0.0f, v.hull - std::max(v.flame, 0.3f) * 0.06f / 60.0f);
    if (v.chute_deployed) {
        v.chute_open = std::min(1.0f, v.chute_open + 1.0f / 90.0f);
        if (speed > 130.0f && rho > 0.01f) v.chute_torn = 1;
    }
    // A player standing in the cabin rides along.
    if (!aboard && sc.rocket_cabin == i) {
        before.tilt = v.tilt;
        player.position = rocket_local_to_world(v, rocket_world_to_local(before, player.position));
    }
    const float lean = glm::length(v.tilt);
    if (contact == RocketContact::Feet && lean < 0.5f && speed < 11.0f) {
        v.tilt = glm::vec2(0.0f);
        for (int t = 0; t < 30; ++t) {
            const bool clear = std::none_of(kRocketFeet.begin(), kRocketFeet.end(),
                                            [&](glm::vec3 f) { return foot_in_ground(world, v, f); });
            if (clear) break;
            v.position.y += 0.1f;
        }
        v.velocity = glm::vec3(0.0f);
        v.flying = false;
        v.chute_deployed = 0;
        v.chute_torn = 0;
        push_sound_at(events, "rocket_land", v.position, 0.9f, 1.0f);
        if (aboard || sc.rocket_cabin == i)
            push_chat_line(events,
                           fill_key("chat.rocket.touchdown", {{"speed", fmt::format("{:.1f}", speed)}}));
        return Outcome::Landed;
    }
    if (contact != RocketContact::Clear) {
        const char* key = lean >= 0.5f ? "chat.rocket.toppled" : "chat.rocket.hit_too_fast";
        push_chat_line(events, fill_key(key, {{"speed", fmt::format("{:.0f}", speed)}}));
        return Outcome::Crashed;
    }
    if (v.hull <= 0.0f) {
        push_chat_line(events, translate_key("chat.rocket.burnt_through"));
        return Outcome::Burnt;
    }
    return Outcome::Flying;
}

// The piloted rocket's or the cabin's index after the rocket at `gone` leaves the list.
void forget_index(std::optional<uint64_t>& index, uint64_t gone) {
    if (!index) return;
    if (*index == gone)
        index.reset();
    else if (*index > gone)
        *index -= 1;
}

}  // namespace

void remove_rocket(SpacecraftState& spacecraft, uint64_t index) {
    spacecraft.rockets.erase(spacecraft.rockets.begin() + std::ptrdiff_t(index));
    forget_index(spacecraft.rocket, index);
    forget_index(spacecraft.rocket_cabin, index);
}

float rocket_gravity_at(const RocketSky& sky, glm::vec3 p) {
    if (!sky.home) return sky.place_gravity;
    if (in_sky_moon_column(p)) return 2.944f;
    const float r = 48000.0f / (std::max(p.y, 0.0f) + 48000.0f);
    return kRocketGravity * r * r;
}

std::optional<PilotedRocket> piloted_rocket(const SpacecraftState& spacecraft, uint16_t fuel_items) {
    if (!spacecraft.rocket) return std::nullopt;
    PilotedRocket r;
    const uint64_t i = *spacecraft.rocket;
    if (i < spacecraft.rockets.size()) {
        const saved::Vessel& v = spacecraft.rockets[i];
        r.fuel = v.fuel;
        r.tilt = glm::length(v.tilt) * base::kDegreesPerRadian;
        // The further vessel value has no flight code behind it yet and stays 0.
        r.vessel_values = {v.thrust, 0.0f, v.flame};
    }
    r.fuel_items = fuel_items;
    return r;
}

std::optional<uint64_t> rocket_around_player(const SpacecraftState& sc, const Player& player) {
    if (player.flying) return std::nullopt;
    for (size_t i = 0; i < sc.rockets.size(); ++i) {
        const saved::Vessel& v = sc.rockets[i];
        const glm::vec3 off = v.position - player.position;
        if (glm::dot(off, off) > 3600.0f) continue;
        const glm::vec3 l = rocket_world_to_local(v, player.position);
        if (l.y > -1.2f && l.y < 46.0f && std::sqrt(l.x * l.x + l.z * l.z) < 11.5f) return i;
    }
    return std::nullopt;
}

RocketSky rocket_sky(world::WorldKind kind) {
    RocketSky sky;
    sky.hell = kind == world::WorldKind::Hell;
    sky.home = world::is_overworld(kind);
    sky.airless = kind == world::WorldKind::Moon;
    if (world::is_planet(kind))
        sky.place_gravity = sky::PLANETS[static_cast<uint8_t>(kind)].gravity * kRocketGravity;
    else if (!sky.home)
        sky.place_gravity = 2.944f;
    return sky;
}

void advance_rockets(SpacecraftState& sc, Player& player, Events& events, DestructionState& destruction,
                     float clock, world::World& world, const RocketSky& sky, const RocketBlastHooks& hooks) {
    for (RocketBlast& b : sc.rocket_blasts)
        b.age += kTick;
    std::erase_if(sc.rocket_blasts, [](const RocketBlast& b) { return !(b.age < 6.0f); });
    if (sky.hell || sc.rockets.empty()) return;
    const bool dreamer = player.mode == GameMode::Dreamer;
    for (uint64_t i = 0; i < sc.rockets.size();) {
        float speed = 0.0f;
        const Outcome o = fly(sc.rockets[i], sc, player, events, world, sky, i, dreamer, speed);
        if (o == Outcome::Crashed || o == Outcome::Burnt) {
            // The next rocket now has this index.
            explode(sc, player, events, destruction, clock, world, i, hooks);
            continue;
        }
        ++i;
    }
}

}  // namespace mf::game
