#include "game/spacecraft/play/rocket_place.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/spacecraft/flight/rocket_probes.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/spacecraft_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr Slot kCoal = item::CoalOre, kCharcoal = item::Charcoal;
constexpr uint8_t kLeaveLatch = 1, kChuteLatch = 2, kIgnitionLatch = 4;

world::Block place_cell_block(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::block_at(world, {x, y, z});
}

// Whether the point 1 above the feet lies in the rocket's cabin plan, between its first deck and
// its roof.
bool in_cabin_plan(const saved::Vessel& v, glm::vec3 feet) {
    const glm::vec3 g = rocket_world_to_local(v, feet + glm::vec3(0.0f, 1.0f, 0.0f));
    if (!(g.y > 7.47f && g.y < 42.0f)) return false;
    for (const std::array<float, 4>& c : load_rocket_vessel().cabins)
        if (c[0] < g.x && g.x < c[1] && c[2] < g.z && g.z < c[3]) return true;
    return false;
}

bool pack_rocket(SpacecraftState& sc, const Player& player, Events& events, Pockets& pack, uint64_t index) {
    const saved::Vessel v = sc.rockets[index];
    if (v.flying) return false;
    if (rocket_around_player(sc, player) == index && in_cabin_plan(v, player.position)) {
        push_chat_line(events, translate_key("chat.rocket.step_out"));
        return true;
    }
    // A pack with no room keeps the rocket standing rather than losing it.
    Pockets trial = pack;
    if (add_to_pack(trial, item::SkyRocket, 1, 0, kPackSlots) != 0) {
        refuse(events, translate_key("chat.rocket.pack_full"));
        return true;
    }
    remove_rocket(sc, index);
    pack = trial;
    push_sound_at(events, "rocket_land", rocket_local_to_world(v, {0.0f, 22.0f, 0.0f}), 0.5f, 1.2f);
    push_chat_line(events, translate_key("chat.rocket.packed"));
    return true;
}

}  // namespace

bool may_handle_rockets(const SpacecraftState& sc, const Player& player, bool on_foot) {
    return player.health > 0.0f && on_foot && !sc.rocket;
}

bool place_rocket(SpacecraftState& sc, const Player& player, Events& events, Pockets& pack, Slot held,
                  const std::optional<RocketPick>& pick, const world::World& world) {
    if (player.crouched && pick && pick->index < sc.rockets.size()) {
        if (pack_rocket(sc, player, events, pack, pick->index)) return true;
    }
    if (held != item::SkyRocket) return false;
    const glm::vec3 p = player.position;
    const float cx = p.x + 16.0f * std::sin(player.yaw), cz = p.z - 16.0f * std::cos(player.yaw);
    // Ground under the base centre and under the four feet 9 out.
    constexpr std::array<std::array<float, 2>, 5> offsets{{{0, 0}, {9, 0}, {-9, 0}, {0, 9}, {0, -9}}};
    float high = -std::numeric_limits<float>::infinity(), low = std::numeric_limits<float>::infinity();
    const int32_t top = base::floor_to<int32_t>(p.y + 24.0f);
    for (const auto& [dx, dz] : offsets) {
        const int32_t x = base::floor_to<int32_t>(cx + dx), z = base::floor_to<int32_t>(cz + dz);
        std::optional<float> ground;
        for (int32_t k = 0; k < 60 && !ground; ++k) {
            const world::Block b = place_cell_block(world, x, top - k, z);
            if (world::is_solid(b) || b == world::Block::Water) ground = float(top - k + 1);
        }
        if (!ground) {
            refuse(events, translate_key("chat.rocket.no_ground"));
            return true;
        }
        high = std::max(high, *ground);
        low = std::min(low, *ground);
    }
    if (high - low > 3.5f) {
        refuse(events, translate_key("chat.rocket.uneven"));
        return true;
    }
    // Room for the body: 16 columns across it, every other cell up its height.
    constexpr std::array<float, 4> across{-4.5f, -1.5f, 1.5f, 4.5f};
    for (const float b : across)
        for (const float a : across) {
            const int32_t x = base::floor_to<int32_t>(cx + a), z = base::floor_to<int32_t>(cz + b);
            for (int k = 0; k <= 22; ++k)
                if (world::is_solid(place_cell_block(
                        world, x, base::floor_to<int32_t>(high + 1.5f + 2.0f * float(k)), z))) {
                    refuse(events, translate_key("chat.rocket.no_room"));
                    return true;
                }
        }
    if (player.mode == GameMode::Normal && !pack_take_one(pack, item::SkyRocket)) return true;
    push_sound_at(events, "rocket_land", {cx, high, cz}, 0.7f, 0.8f);
    saved::Vessel v;
    v.position = {cx, high, cz};
    v.yaw = player.yaw;
    v.fuel = 0.0f;
    v.hull = 1.0f;
    sc.rockets.push_back(v);
    push_chat_line(events, translate_key("chat.rocket.ready"));
    return true;
}

void carry_held_rocket(SpacecraftState& sc, Player& player, glm::vec3 p, float seat_drop) {
    if (!sc.rocket || *sc.rocket >= sc.rockets.size()) return;
    saved::Vessel& v = sc.rockets[*sc.rocket];
    v.position = p + glm::vec3(0.0f, 2.0f, 0.0f);
    v.tilt = glm::vec2(0.0f);
    v.velocity = glm::vec3(0.0f);
    v.flying = true;
    player.position = player.prev_position =
        rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, seat_drop, 0.0f);
    player.yaw = player.body_yaw = v.yaw;
}

bool take_rocket_helm(SpacecraftState& sc, Player& player, Events& events,
                      const std::optional<RocketPick>& pick, float seat_drop) {
    if (!pick || pick->index >= sc.rockets.size()) return false;
    const glm::vec3 q = pick->point;
    if (!(q.x >= -1.75f && q.x <= 1.75f && q.y >= 35.38f && q.y <= 37.0f && q.z >= -2.15f && q.z <= -0.8f))
        return false;
    const saved::Vessel& v = sc.rockets[pick->index];
    sc.rocket = pick->index;
    player.flying = 0;
    player.crouched = 0;
    player.yaw = player.body_yaw = v.yaw;
    player.pitch = -0.1f;
    player.position = rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, seat_drop, 0.0f);
    player.velocity = glm::vec3(0.0f);
    push_sound_at(events, "ship_helm", player.position, 0.5f, 1.3f);
    const std::string fuel =
        player.mode == GameMode::Normal ? " " + translate_key("chat.rocket.fuel_note") : std::string();
    push_chat_line(events, fill_key("chat.rocket.controls", {{"fuel", fuel}, {"speed", "11"}}));
    return true;
}

bool pilot_rocket(SpacecraftState& sc, Player& player, Events& events, Pockets& pack, const FrameInput& input,
                  float clock, float seat_drop, bool airless, const world::World& world) {
    if (!sc.rocket) return false;
    if (!(player.health > 0.0f) || *sc.rocket >= sc.rockets.size()) {
        sc.rocket.reset();
        return false;
    }
    const uint64_t i = *sc.rocket;
    saved::Vessel& v = sc.rockets[i];
    const bool dreamer = player.mode == GameMode::Dreamer;
    // Let go: the sprint key (once per press) or the use key.
    const bool sprint = input.sprint_key != 0 && !(sc.rocket_latches & kLeaveLatch);
    if (input.sprint_key) sc.rocket_latches |= kLeaveLatch;
    if (sprint || input.use_key) {
        sc.rocket.reset();
        v.throttle_target = 0.0f;
        v.lean_target = glm::vec2(0.0f);
        player.position = rocket_local_to_world(v, kRocketExit);
        player.velocity = glm::vec3(0.0f);
        sc.rocket_cabin = i;
        if (v.flying) push_chat_line(events, translate_key("chat.rocket.left_controls"));
        return true;
    }
    if (!input.sprint_key) sc.rocket_latches &= ~kLeaveLatch;

    // Ignition: coal (else charcoal) from the pack feeds an empty burner while the key is held.
    const bool held = input.thrust_key != 0;
    const bool first = held && !(sc.rocket_latches & kIgnitionLatch);
    if (held) {
        if (!dreamer && v.fuel <= 0.0f) {
            if (pack_take_one(pack, kCoal) || pack_take_one(pack, kCharcoal)) {
                v.fuel += 45.0f;
                push_sound_at(events, "rocket_ignite", v.position + glm::vec3(0.0f, 2.0f, 0.0f), 0.5f, 0.8f);
            } else if (first) {
                push_chat_line(events, translate_key("chat.rocket.burner_empty"));
            }
        }
        if (first && (dreamer || v.fuel > 0.0f) && v.thrust < 0.15f)
            push_sound_at(events, "rocket_ignition", rocket_local_to_world(v, {0.0f, 2.0f, 0.0f}), 1.0f,
                          1.0f);
        sc.rocket_latches |= kIgnitionLatch;
    } else {
        sc.rocket_latches &= ~kIgnitionLatch;
    }
    v.throttle_target = held ? 1.0f : 0.0f;
    const float c = std::cos(player.yaw), s = std::sin(player.yaw);
    glm::vec2 lean{input.move[0] * c + input.move[1] * s, input.move[0] * s - input.move[1] * c};
    const float len = glm::length(lean);
    if (len > 1.0f) lean /= len;
    v.lean_target = lean * 0.6f;

    // The parachute, once per press.
    const bool chute = input.chute_key != 0 && !(sc.rocket_latches & kChuteLatch);
    if (input.chute_key)
        sc.rocket_latches |= kChuteLatch;
    else
        sc.rocket_latches &= ~kChuteLatch;
    if (chute) {
        if (v.chute_deployed) {
            push_chat_line(events, translate_key(v.chute_torn ? "chat.rocket.chute_is_torn"
                                                              : "chat.rocket.chute_already_out"));
        } else if (!v.flying) {
            push_chat_line(events, translate_key("chat.rocket.chute_in_flight"));
        } else {
            v.chute_deployed = 1;
            v.chute_open = 0.0f;
            push_sound_at(events, "rocket_chute", rocket_local_to_world(v, {0.0f, 45.0f, 0.0f}), 0.9f, 1.0f);
            if (air_density(v.position, airless) < kChuteAir) {
                v.chute_torn = 1;
                push_chat_line(events, translate_key("chat.rocket.chute_no_air"));
            } else if (glm::length(v.velocity) > 130.0f) {
                v.chute_torn = 1;
                push_chat_line(events, translate_key("chat.rocket.chute_tore"));
            } else {
                push_chat_line(events, translate_key("chat.rocket.chute_out"));
            }
        }
    }

    // Alarms: each line once as its trouble starts; the bell every 1.5 s while any lasts.
    const auto [found, drop] = rocket_drop_below(world, v);
    sc.rocket_ground_found = found ? 1 : 0;
    sc.rocket_ground_distance = drop;
    const float vy = v.velocity.y;
    const bool no_fuel_items = pack_count(pack, kCoal) == 0 && pack_count(pack, kCharcoal) == 0;
    const std::array<bool, 4> now{v.burning != 0, v.hull < 0.4f,
                                  !dreamer && v.flying && v.fuel <= 0.0f && no_fuel_items,
                                  found && drop / std::max(-vy, 1.0f) < 7.0f && vy < -11.0f};
    constexpr std::array<const char*, 4> lines{"chat.rocket.alarm_reentry", "chat.rocket.alarm_hull",
                                               "chat.rocket.alarm_fuel", "chat.rocket.alarm_ground"};
    bool any = false;
    for (size_t k = 0; k < now.size(); ++k) {
        const uint32_t bit = 1u << k;
        if (!now[k]) {
            sc.rocket_alarms &= ~bit;
            continue;
        }
        any = true;
        if (!(sc.rocket_alarms & bit)) push_chat_line(events, translate_key(lines[k]));
        sc.rocket_alarms |= bit;
    }
    if (any && clock >= sc.rocket_alarm_due) {
        push_sound_at(events, "rocket_alarm", player.position + glm::vec3(0.0f, 1.5f, 0.0f), 0.6f, 1.0f);
        sc.rocket_alarm_due = clock + 1.5f;
    }

    // The pilot stays in the seat.
    player.position = rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, seat_drop, 0.0f);
    player.body_yaw = v.yaw;
    player.velocity = glm::vec3(0.0f);
    player.submerged = player.head_under = player.crouched = player.flying = 0;
    player.grounded = 1;
    return true;
}

}  // namespace mf::game
