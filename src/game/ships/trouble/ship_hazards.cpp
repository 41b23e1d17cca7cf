#include "game/ships/trouble/ship_hazards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/ships/trouble/ship_effects.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint64_t kHazardGolden = 0x9E3779B97F4A7C15ull;
constexpr std::array<float, 4> kWood = {0.45f, 0.31f, 0.18f, 1.0f};

// The unsigned whole part of clock × k: 0 below zero, all ones past 2⁶⁴.
uint64_t time_seed(float clock, float k) {
    const double v = static_cast<double>(clock) * static_cast<double>(k);
    if (!(v > 0.0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

uint64_t mix(uint64_t x) {
    return base::splitmix64(x + kHazardGolden);
}

float unit10(uint64_t h, int shift) {
    return static_cast<float>((h >> shift) & 1023u) / 511.5f - 1.0f;
}

std::string plain_number(float v) {
    char buf[48];
    const size_t n = base::json::format_f32(v, buf);
    return std::string(buf, n);
}

std::string display_name(const saved::Ship& ship) {
    return std::string(ship_display_name(static_cast<uint8_t>(ship.kind)));
}

std::string section_text(size_t section) {
    static constexpr const char* kKeys[3] = {"chat.ship.section.bow", "chat.ship.section.midships",
                                             "chat.ship.section.stern"};
    return translate_key(kKeys[std::min<size_t>(section, 2)]);
}

bool is_pending(const ShipsState& ships, size_t before, glm::ivec3 cell) {
    for (size_t i = 0; i < before && i < ships.ship_edits.size(); ++i)
        if (ships.ship_edits[i].first == cell) return true;
    return false;
}

world::Block block_of(const world::World& world, glm::ivec3 c) {
    return world::block_at(world, {c.x, c.y, c.z});
}

std::array<float, 4> soil_colour(world::Block b) {
    using world::Block;
    if (b == Block::Grass || b == Block::Dirt || b == Block::Mud || b == Block::CoarseDirt ||
        b == Block::Podzol)
        return {0.38f, 0.28f, 0.18f, 1.0f};
    if (b == Block::Gravel) return {0.5f, 0.48f, 0.45f, 1.0f};
    return {0.86f, 0.78f, 0.58f, 1.0f};
}

// The ship cuts a channel through soft ground and heaps the soil beside its hull.
void plough(ShipsState& ships, size_t index, const Ship& ship, const ImpactReport& report, Events& events,
            EffectsState& effects, float clock, const world::World& world) {
    const HullSpec& h = hull_spec(ship);
    const float speed = report.speed;
    const float r = std::clamp((0.16f * speed + 0.9f) * std::sqrt(h.scale / 3.0f), 0.9f, 2.6f);
    const int reach = static_cast<int>(std::ceil(r));
    const size_t pending = ships.ship_edits.size();
    struct Cut {
        glm::ivec3 cell;
        world::Block block;
    };
    std::vector<Cut> cuts;
    for (int dy = -1; dy <= reach && cuts.size() < 12; ++dy)
        for (int dz = -reach; dz <= reach && cuts.size() < 12; ++dz)
            for (int dx = -reach; dx <= reach && cuts.size() < 12; ++dx) {
                const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
                if (dist > r) continue;
                const glm::ivec3 c = report.cell + glm::ivec3(dx, dy, dz);
                if (is_pending(ships, pending, c)) continue;
                const world::Block b = block_of(world, c);
                if (!is_soft_ground(b)) continue;
                cuts.push_back({c, b});
            }
    const glm::vec2 right2 = ship_starboard(ship.yaw);
    const glm::vec2 fwd2 = ship_forward(ship.yaw);
    const glm::vec3 right{right2.x, 0.0f, right2.y};
    const glm::vec3 fwd{fwd2.x, 0.0f, fwd2.y};
    for (size_t k = 0; k < cuts.size(); ++k) {
        const auto [cell, b] = cuts[k];
        const glm::vec3 c = glm::vec3(cell) + glm::vec3(0.5f);
        ships.ship_edits.push_back({cell, cell.y < 3 ? world::Block::Water : world::Block::Air});
        const float s = glm::dot(c - ship.position, right) < 0.0f ? -1.0f : 1.0f;
        const glm::vec3 heap = c + s * right * (static_cast<float>(k % 3) + h.beam / 2.0f + 1.0f) +
                               fwd * (static_cast<float>(k % 2) + 0.5f);
        const int hx = base::floor_to<int32_t>(heap.x), hz = base::floor_to<int32_t>(heap.z);
        for (int y = cell.y + 4; y >= cell.y - 2; --y) {
            const glm::ivec3 ground{hx, y, hz};
            const glm::ivec3 above{hx, y + 1, hz};
            if (!world::is_solid(block_of(world, ground))) continue;
            if (world::is_solid(block_of(world, above)) || is_pending(ships, pending, above)) continue;
            ships.ship_edits.push_back({above, b});
            break;
        }
        if (speed > 3.0f && k < 2) {
            const uint64_t u = mix(time_seed(clock, 977.0f) ^ static_cast<uint64_t>(k));
            const float a = 2.0f + 2.0f * std::fabs(unit10(u, 0));
            const float up = 3.0f + 2.0f * std::fabs(unit10(u, 10));
            ShipDrop drop;
            drop.block = b;
            drop.position = {c.x, c.y + 0.6f, c.z};
            drop.velocity = s * right * a + glm::vec3(0.0f, up, 0.0f) + 0.3f * speed * fwd;
            ships.drops.push_back(drop);
        }
    }
    const glm::vec3 centre = glm::vec3(report.cell) + glm::vec3(0.5f);
    if (!cuts.empty()) {
        spawn_debris_burst(effects, centre + glm::vec3(0.0f, 0.5f, 0.0f),
                           time_seed(clock, 60.0f) ^ (static_cast<uint64_t>(index) * 13u),
                           soil_colour(cuts.front().block), 10);
        const float strength = 0.08f * speed + 0.6f;
        spawn_splash(effects.splash, world, {centre.x, 3.0f, centre.z}, 0.4f * speed * fwd.x,
                     0.4f * speed * fwd.z, strength, static_cast<uint64_t>(std::floor(7.0f * strength)) + 8);
    }
    if (clock > ships.next_beach_sound) {
        ships.next_beach_sound = clock + 1.6f;
        push_sound_at(events, "boat_beach", centre, std::min(0.08f * speed + 0.45f, 1.2f),
                      0.9f + 0.1f * h.scale / 3.0f);
        if (speed > 3.5f) push_sound_at(events, "boat_hull_thud", centre, 0.7f, 0.8f);
    }
}

void break_up(ShipsState& ships, size_t index, const Ship& copy, const ImpactReport& report, bool on_board,
              Player& player, Events& events, EffectsState& effects, float clock, const world::World& world) {
    Ship& ship = ships.ships[index];
    const HullSpec& h = hull_spec(copy);
    const glm::vec3 p = ship_local_to_world(copy, report.point);
    shatter_ship(ships.debris, copy, report.point, report.speed);
    ships.ships_broken += 1;
    // A burning hull that comes apart throws up its fire.
    if (std::holds_alternative<float>(copy.state))
        add_wreck_burst(ships.wreck_effects, {ship_local_to_world(copy, {0.0f, h.deck, 0.0f}),
                                              0.5f * (h.bounds_max.x - h.bounds_min.x),
                                              {},
                                              0,
                                              8,
                                              6});
    const float kind = static_cast<float>(copy.kind);
    if (!copy.looted) {
        const glm::vec3 deck =
            ship_local_to_world(copy, {0.0f, h.deck, 0.5f * (h.bounds_min.z + h.bounds_max.z)});
        const std::array<std::pair<uint16_t, uint16_t>, 2> stacks = {
            {{item::Sailcloth, static_cast<uint16_t>(kind + 1.0f)},
             {item::Planks, static_cast<uint16_t>(2.0f * (kind + 1.0f))}}};
        for (uint64_t j = 0; j < 2; ++j) {
            const uint64_t r = mix(31u * j + time_seed(clock, 60.0f));
            const float ox = 3.0f * unit10(r, 0), oz = 3.0f * unit10(r, 20);
            ShipDrop drop;
            drop.item = stacks[j].first;
            drop.amount = stacks[j].second;
            drop.position = deck + glm::vec3(ox, 1.5f, oz);
            drop.velocity = {0.4f * copy.velocity.x + ox, 0.4f * copy.velocity.y + 4.0f,
                             0.4f * copy.velocity.z + oz};
            ships.drops.push_back(drop);
        }
    }
    bool thrown = false;
    if (on_board) {
        if (ships.helm && *ships.helm < ships.ships.size()) ships.ships[*ships.helm].orders.rudder = 0.0f;
        ships.aboard.reset();
        ships.helm.reset();
        ships.at_helm = 0;
        ships.ship_berth.reset();
        const glm::vec3 v = 0.6f * copy.velocity + glm::vec3(0.0f, 3.5f, 0.0f);
        player.velocity = v;
        ships.player_thrown = v;
        thrown = true;
    }
    const float deck = h.deck;
    push_sound_at(events, "boat_impact", p, 1.4f, 0.9f);
    push_sound_at(events, "boat_break", p, 1.2f, 0.85f);
    push_sound_at(events, "ship_crash", p, 1.0f, 0.8f);
    push_sound_at(events, "boat_mast_fall", ship_local_to_world(copy, {0.0f, 2.0f * deck, 0.0f}), 1.2f, 1.0f);
    push_sound_at(events, "boat_hull_splinter", p, 1.3f, 0.95f - 0.05f * kind);
    push_sound_at(events, "boat_mast_crack", ship_local_to_world(copy, {0.0f, 1.6f * deck, 0.0f}), 1.1f,
                  1.0f);
    push_sound_at(events, "boat_cargo_crash", ship_local_to_world(copy, {0.0f, 0.6f * deck, 0.0f}), 0.9f,
                  1.0f);
    push_sound_at(events, "boat_water_rush", p, 1.0f, 1.0f);
    ship.staved = true;
    if (std::holds_alternative<saved::Afloat>(ship.state)) catch_fire(ship);
    ship.list = report.point.x < 0.0f ? -1.0f : 1.0f;
    ship.sail = 0.0f;
    spawn_debris_burst(effects, p, time_seed(clock, 60.0f) ^ 0xBEEFu, kWood, 30);
    spawn_splash(effects.splash, world, {p.x, 3.0f, p.z}, 0.4f * copy.velocity.x, 0.4f * copy.velocity.z,
                 2.5f, 25);
    push_chat_line(events, fill_key("chat.ship.smashes", {{"name", display_name(copy)}}));
    if (thrown) push_chat_line(events, translate_key("chat.ship.thrown"));
}

void push_particle(ShipsState& ships, glm::vec3 at, glm::vec3 velocity, float life, float size,
                   uint8_t kind) {
    ShipParticle p;
    p.position = at;
    p.velocity = velocity;
    p.life = life;
    p.size = size;
    p.kind = kind;
    push_ship_particle(ships.effects, p);
}

// The flames, smoke, embers and steam of a whole hull on fire, its crackle, the moment it is
// reported going down, the planks it sheds and its plunge.
void burn_whole_hull(ShipsState& ships, size_t index, Ship& ship, Events& events, float clock,
                     const world::World& world) {
    const HullSpec& h = hull_spec(ship);
    const ShipSpec& kind = ship_spec(ship.kind);
    const float bt = std::get<float>(ship.state);
    const float intensity =
        std::min(bt / 10.0f, 1.0f) * (1.0f - std::clamp((bt - 80.0f) / 20.0f, 0.0f, 1.0f));
    const float s = std::max(h.scale / 1.5f, 1.0f);
    ShipEffects& fx = ships.effects;
    const size_t lit = intensity > 0.0f ? fire_points_lit(bt, h.fires.size()) : 0;
    for (size_t j = 0; j < lit; ++j) {
        const auto v = effect_draw(fx);
        const glm::vec3 fp = h.fires[j];
        const glm::vec3 w =
            ship_local_to_world(ship, {fp.x + 0.3f * v[0] * h.beam, fp.y, fp.z + 0.06f * v[2] * h.length});
        if (point_in_water(world, w).under) {
            if (std::fabs(v[1]) < 0.25f * intensity)
                push_particle(ships, w + glm::vec3(0.0f, 0.3f, 0.0f), {v[0], 2.5f + std::fabs(v[2]), v[2]},
                              2.2f, 0.5f * s, kSteam);
            continue;
        }
        static constexpr float kRise[3] = {0.0f, 0.5f, 1.0f};
        static constexpr float kShrink[3] = {1.0f, 0.8f, 0.6f};
        static constexpr float kLift[3] = {2.0f, 2.6f, 3.2f};
        for (int n = 0; n < 3; ++n) {
            const auto r = effect_draw(fx);
            if (!(std::fabs(r[0]) <= 0.7f * intensity)) continue;
            push_particle(ships, w + glm::vec3(0.45f * s * r[1], kRise[n] * s, 0.45f * s * r[2]),
                          {0.5f * r[2], kLift[n] + 1.4f * std::fabs(r[1]), 0.5f * r[1]},
                          0.45f + 0.35f * std::fabs(r[2]), kShrink[n] * s * (0.35f + 0.3f * std::fabs(r[0])),
                          kFlame);
        }
        const auto r = effect_draw(fx);
        if (std::fabs(r[1]) < 0.3f * intensity)
            push_particle(ships, w + glm::vec3(0.0f, 1.2f * s, 0.0f),
                          {0.5f * r[0], 2.6f + std::fabs(r[2]), 0.5f * r[2]}, 5.0f + 2.5f * std::fabs(r[0]),
                          s * (0.6f + 0.4f * std::fabs(r[2])), kSmoke);
        if (std::fabs(r[2]) < 0.16f * intensity)
            push_particle(ships, w + glm::vec3(0.0f, 0.6f * s, 0.0f),
                          {2.0f * r[0], 3.5f + 3.0f * std::fabs(r[1]), 2.0f * r[2]}, 1.6f + std::fabs(r[0]),
                          0.07f * std::sqrt(s), kEmber);
    }
    ship.effect_timer -= kTick;
    if (ship.effect_timer <= 0.0f && bt < 95.0f) {
        ship.effect_timer = 3.6f;
        const bool under =
            point_in_water(world, ship_local_to_world(ship, {0.0f, h.deck + 0.5f, 0.0f})).under;
        push_sound_at(events, "ship_fire", ship.position + glm::vec3(0.0f, 2.0f, 0.0f), under ? 0.18f : 0.54f,
                      0.95f);
    }
    const float going = 0.45f * kind.burn_time;
    if (bt >= going && bt - kTick < going) {
        push_sound_at(events, "ship_sink", ship.position, 1.0f, 1.0f);
        push_chat_line(events, fill_key("chat.ship.going_down", {{"name", display_name(ship)}}));
    }
    if (bt > 6.0f && bt < 85.0f) {
        const uint64_t u = mix(time_seed(clock, 131.0f) ^ static_cast<uint64_t>(index));
        if (std::fabs(unit10(u, 0)) < 0.012f) shed_plank(ships.debris, ship);
    }
    const glm::vec3 deck =
        ship_local_to_world(ship, {0.0f, h.deck + 0.2f, 0.5f * (h.bounds_min.z + h.bounds_max.z)});
    if (!ship.plunged && point_in_water(world, deck).under) {
        ship.plunged = true;
        splash_ring(fx, world, ship);
        push_sound_at(events, "boat_gurgle", deck, 1.3f, 0.85f);
        push_sound_at(events, "boat_loop_flood", deck, 0.8f, 0.8f);
        for (int i = 0; i < 2 * static_cast<int>(ship.kind) + 3; ++i)
            shed_plank(ships.debris, ship);
    }
}

// A broken-up hull burns without flames: its timbers groan until it goes under.
void burn_staved_hull(ShipsState& ships, size_t index, Ship& ship, Events& events, float clock,
                      const world::World& world) {
    const HullSpec& h = hull_spec(ship);
    const float bt = std::get<float>(ship.state);
    const glm::vec3 deck =
        ship_local_to_world(ship, {0.0f, h.deck + 0.2f, 0.5f * (h.bounds_min.z + h.bounds_max.z)});
    ship.effect_timer -= kTick;
    if (ship.effect_timer <= 0.0f && !ship.plunged) {
        const uint64_t u = mix(time_seed(clock, 31.0f) ^ static_cast<uint64_t>(index));
        ship.effect_timer = 4.5f + 2.0f * std::fabs(unit10(u, 0));
        const float f = std::min(bt / ship_spec(ship.kind).burn_time, 1.0f);
        push_sound_at(events, "boat_timber_groan", deck, 0.7f + 0.4f * f, 0.95f - 0.1f * f);
        if (bt > 2.0f && f < 0.7f)
            push_sound_at(events, "boat_water_rush", ship.position, (1.0f - f) * 0.6f, 1.0f);
    }
    if (!ship.plunged && point_in_water(world, deck).under) {
        ship.plunged = true;
        splash_ring(ships.effects, world, ship);
        push_sound_at(events, "boat_final_gurgle", deck, 1.3f, 0.9f);
        push_sound_at(events, "boat_loop_flood", deck, 0.8f, 0.8f);
        for (int i = 0; i < static_cast<int>(ship.kind) + 2; ++i)
            shed_plank(ships.debris, ship);
    }
}

}  // namespace

size_t fire_points_lit(float burn_time, size_t count) {
    size_t lit = 0;
    while (lit < count && static_cast<float>(lit) * 1.3f <= burn_time)
        ++lit;
    return lit;
}

size_t hull_section_of(const saved::Ship& ship, glm::vec3 local) {
    const HullSpec& h = hull_spec(ship);
    const float mid = 0.5f * (h.bounds_min.z + h.bounds_max.z);
    if (local.z < mid - h.length / 6.0f) return 0;
    if (local.z > mid + h.length / 6.0f) return 2;
    return 1;
}

float mean_section_health(const saved::Ship& ship) {
    return (ship.sections[0] + ship.sections[1] + ship.sections[2]) / 3.0f;
}

void catch_fire(saved::Ship& ship) {
    ship.state = 0.0f;
    ship.orders.rudder = 0.0f;
    ship.orders.notch = 0;
    ship.orders.anchored = false;
    ship.list = ship.roll < 0.0f ? -1.0f : 1.0f;
    ship.moored = false;
}

bool damage_section(Ship& ship, glm::vec3 local, float amount) {
    if (!(amount > 0.0f) || !std::holds_alternative<saved::Afloat>(ship.state)) return false;
    float& health = ship.sections[hull_section_of(ship, local)];
    health = std::max(health - amount / ship_spec(ship.kind).hull_strength, 0.0f);
    ship.hit_flash = 1.0f;
    const float mean = (ship.sections[0] + ship.sections[1] + ship.sections[2]) / 3.0f;
    if (health <= 0.0f || mean < 0.35f) {
        catch_fire(ship);
        return true;
    }
    return false;
}

float leak_rate(const saved::Ship& ship) {
    if (std::holds_alternative<saved::Afloat>(ship.state)) {
        const float mean = (ship.sections[0] + ship.sections[1] + ship.sections[2]) / 3.0f;
        return mean < 0.5f ? (0.5f - mean) * 0.012f : 0.0f;
    }
    if (std::holds_alternative<float>(ship.state)) return 1.0f / ship_spec(ship.kind).burn_time;
    return 0.0f;
}

void apply_ship_hazards(ShipsState& ships, size_t index, const ImpactReport& report, float prev_x,
                        float prev_z, Player& player, Events& events, EffectsState& effects, float clock,
                        const world::World& world) {
    if (index >= ships.ships.size()) mf::panic("a ship's hazards were asked for a ship that is not there");
    const Ship copy = ships.ships[index];
    const bool on_board = ships.aboard == index || ships.helm == index;
    if (report.contact != ContactKind::None && report.break_up) {
        break_up(ships, index, copy, report, on_board, player, events, effects, clock, world);
        return;
    }
    if (report.contact == ContactKind::Plough)
        plough(ships, index, copy, report, events, effects, clock, world);
    Ship& ship = ships.ships[index];
    if (report.event) {
        const size_t section = hull_section_of(copy, report.event_point);
        const std::string pct = plain_number(ship.sections[section] * 100.0f);
        if (report.contact == ContactKind::Plough) {
            if (!report.caught_fire && on_board)
                push_chat_line(events, fill_key("chat.ship.aground",
                                                {{"name", display_name(copy)},
                                                 {"knots", plain_number(report.event_speed * 1.944f)},
                                                 {"section", section_text(section)},
                                                 {"pct", pct}}));
        } else {
            const glm::vec3 at = ship_local_to_world(copy, report.event_point);
            const float v = report.event_speed;
            push_sound_at(events, "boat_impact", at, std::min(0.1f * v + 0.35f, 1.2f), 0.95f);
            push_sound_at(events, "ship_crash", at, std::min(0.1f * v + 0.4f, 1.0f), 0.9f);
            spawn_debris_burst(effects, at, time_seed(clock, 60.0f) ^ (static_cast<uint64_t>(index) * 7u),
                               kWood, 8);
            if (!report.caught_fire && on_board)
                push_chat_line(events, fill_key("chat.ship.strikes", {{"name", display_name(copy)},
                                                                      {"section", section_text(section)},
                                                                      {"pct", pct}}));
        }
    }
    const HullSpec& h = hull_spec(ship);
    if (report.caught_fire) {
        push_sound_at(events, "boat_ignite", ship.position + glm::vec3(0.0f, h.deck, 0.0f), 1.2f, 0.9f);
        push_sound_at(events, "boat_break", ship.position, 1.0f, 0.9f);
        push_chat_line(events, fill_key("chat.ship.holed_fire", {{"name", display_name(ship)}}));
    }
    if (report.became_wreck) {
        // What is left of a burnt-out hull smoulders.
        add_wreck_burst(ships.wreck_effects, {ship_local_to_world(ship, {0.0f, h.deck, 0.0f}),
                                              0.5f * (h.bounds_max.x - h.bounds_min.x),
                                              {},
                                              0,
                                              0,
                                              6});
        push_sound_at(events, "ship_sink", ship.position, 0.6f, 0.8f);
        push_sound_at(events, "boat_gurgle", ship.position, 0.8f, 0.8f);
    }
    ship_water_effects(ships.effects, world, ship, player.position, leak_rate(ship), prev_x, prev_z);
    if (!std::holds_alternative<float>(ship.state)) return;
    if (ship.staved)
        burn_staved_hull(ships, index, ship, events, clock, world);
    else
        burn_whole_hull(ships, index, ship, events, clock, world);
}

}  // namespace mf::game
