#include "game/vehicles/vehicle_life.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {
namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

float unit(uint32_t x, int k) {
    return float((x >> (10 * k)) & 0x3FF) / 511.5f - 1.0f;
}

glm::vec3 unit3(uint32_t x) {
    return {unit(x, 0), unit(x, 1), unit(x, 2)};
}

uint32_t rng_seed(glm::vec3 p) {
    return (std::bit_cast<uint32_t>(p.x) ^ std::rotl(std::bit_cast<uint32_t>(p.z), 13)) | 1u;
}

// The next word of the pool's generator.
uint32_t pool_word(PiecePool& pool) {
    pool.state += 0x9E3779B9ull;
    return uint32_t(base::splitmix64(pool.state + kGolden));
}

void push_piece(PiecePool& pool, LoosePiece piece) {
    if (pool.pieces.size() >= kMaxLoosePieces)
        pool.pieces.erase(pool.pieces.begin(),
                          pool.pieces.begin() + ptrdiff_t(pool.pieces.size() - kMaxLoosePieces + 1));
    pool.pieces.push_back(piece);
}

bool rides(const VehiclesState& s, size_t index) {
    return s.vehicle_seat && s.vehicle_seat->first == index;
}

}  // namespace

bool door_has_panel(const VehicleDoor& door) {
    return door.kind != "opening";
}

glm::vec3 door_normal(const VehicleDoor& door) {
    if (door.side == "top") return {0.0f, 1.0f, 0.0f};
    if (door.side == "right") return {0.0f, 0.0f, 1.0f};
    if (door.side == "left") return {0.0f, 0.0f, -1.0f};
    if (door.side == "rear") return {-1.0f, 0.0f, 0.0f};
    return {0.0f, 0.0f, door.pos.z > 0.0f ? 1.0f : -1.0f};
}

glm::vec3 door_exit_point(const VehicleEntry& e, size_t seat) {
    const int32_t k = seat < e.seats.size() ? std::max(e.seats[seat].door, 0) : 0;
    return door_point(e, static_cast<uint32_t>(k));
}

std::vector<Part> vehicle_parts_from_entry(const VehicleEntry& e) {
    const float L = e.length(), W = e.width(), H = e.height();
    const DriveKind drive = e.drive_kind;
    std::vector<Part> out;
    const auto add = [&](VehiclePartKind kind, uint8_t index, glm::vec3 local, float radius) {
        out.push_back(Part{kind, index, local, radius, 1.0f});
    };
    add(VehiclePartKind::Body, 0, {0.0f, 0.5f * H, 0.0f}, 0.5f * std::max(L, W));
    glm::vec3 engine{0.36f * L, 0.45f * H, 0.0f};
    switch (drive) {
        case DriveKind::Bike:
            engine = {0.0f, 0.35f * H, 0.0f};
            break;
        case DriveKind::Tracks:
            engine = {-0.35f * L, 0.5f * H, 0.0f};
            break;
        case DriveKind::Propeller:
            engine = {-0.3f * L, 0.3f * H, 0.0f};
            break;
        case DriveKind::Rotor:
            engine = {0.0f, 0.75f * H, 0.0f};
            break;
        case DriveKind::Balloon:
            engine = {0.0f, 0.15f * H, 0.0f};
            break;
        case DriveKind::Legs:
            engine = {-0.2f * L, 0.7f * H, 0.0f};
            break;
        case DriveKind::Animal:
            engine = {0.75f * L, 0.5f * H, 0.0f};
            break;
        default:
            break;
    }
    add(VehiclePartKind::Engine, 0, engine, std::clamp(0.18f * L, 0.3f, 2.5f));
    if (e.stats.fuel > 0.0f && e.stats.consumption > 0.0f)
        add(VehiclePartKind::FuelTank, 0, {-0.36f * L, 0.3f * H, 0.0f}, std::clamp(0.12f * L, 0.25f, 1.5f));
    const bool side_door = std::any_of(e.doors.begin(), e.doors.end(), [](const VehicleDoor& d) {
        return d.side == "left" || d.side == "right";
    });
    if (side_door && (drive == DriveKind::Wheels || drive == DriveKind::Hover || drive == DriveKind::Rotor ||
                      drive == DriveKind::Wing)) {
        add(VehiclePartKind::Glass, 0, {0.18f * L, 0.8f * H, 0.0f}, 0.4f * W);
        add(VehiclePartKind::Glass, 1, {-0.32f * L, 0.8f * H, 0.0f}, 0.4f * W);
        for (size_t j = 0; j < e.doors.size(); ++j) {
            const VehicleDoor& d = e.doors[j];
            if (d.side == "left" || d.side == "right")
                add(VehiclePartKind::Glass, uint8_t(2 + j),
                    {d.pos.x, std::min(d.pos.y + 0.4f, 0.85f * H), d.pos.z}, 0.45f);
        }
    }
    if ((drive == DriveKind::Wheels || drive == DriveKind::Bike || drive == DriveKind::Tracks ||
         drive == DriveKind::Hover) &&
        e.medium_kind != MediumKind::Snow) {
        if (drive == DriveKind::Bike) {
            add(VehiclePartKind::Light, 0, {0.48f * L, 0.6f * H, 0.0f}, 0.25f);
        } else {
            add(VehiclePartKind::Light, 0, {0.5f * L, 0.4f * H, -0.35f * W}, 0.25f);
            add(VehiclePartKind::Light, 1, {0.5f * L, 0.4f * H, 0.35f * W}, 0.25f);
        }
    }
    for (size_t j = 0; j < e.doors.size(); ++j)
        if (door_has_panel(e.doors[j])) add(VehiclePartKind::Door, uint8_t(j), e.doors[j].pos, 0.6f);
    if (drive == DriveKind::Wheels || drive == DriveKind::Bike || drive == DriveKind::Animal) {
        const auto wheels = vehicle_wheel_points(e);
        for (size_t k = 0; k < wheels.size(); ++k)
            add(VehiclePartKind::Tyre, uint8_t(k), wheels[k], std::clamp(0.2f * H, 0.3f, 0.8f));
    }
    if (drive == DriveKind::Tracks) {
        add(VehiclePartKind::Track, 0, {0.0f, 0.2f * H, -0.4f * W}, 0.4f * L);
        add(VehiclePartKind::Track, 1, {0.0f, 0.2f * H, 0.4f * W}, 0.4f * L);
    }
    if (drive == DriveKind::Propeller) add(VehiclePartKind::Propeller, 0, {-0.5f * L, 0.15f * H, 0.0f}, 0.5f);
    if (drive == DriveKind::Rotor) {
        add(VehiclePartKind::Rotor, 0, {0.0f, H, 0.0f}, 0.3f * L);
        add(VehiclePartKind::Rotor, 1, {-0.48f * L, 0.6f * H, 0.0f}, 0.6f);
    }
    if (drive == DriveKind::Wing) {
        add(VehiclePartKind::Wing, 0, {0.0f, 0.4f * H, -0.32f * W}, 0.18f * W);
        add(VehiclePartKind::Wing, 1, {0.0f, 0.4f * H, 0.32f * W}, 0.18f * W);
        if (e.stats.accel > 0.0f) add(VehiclePartKind::Propeller, 0, {0.5f * L, 0.5f * H, 0.0f}, 0.8f);
    }
    return out;
}

Vehicle new_vehicle(uint16_t index, const VehicleEntry& e, glm::vec3 position, float yaw) {
    Vehicle v;
    v.id = e.id;
    v.parts.list = vehicle_parts_from_entry(e);
    v.door_open.assign(e.doors.size(), 0.0f);
    v.seats.assign(e.seats.size(), SeatOccupant{});
    v.entry = index;
    v.position = position;
    v.yaw = yaw;
    v.health = e.stats.health;
    v.fuel = 0.75f * e.stats.fuel;
    v.life = saved::Running{};
    v.boost = e.stats.boost;
    v.rng_state = rng_seed(position);
    v.drive_mode = 2;
    v.ground_y = position.y;
    return v;
}

std::optional<Vehicle> restore_vehicle(const saved::Vehicle& saved, uint16_t index, const VehicleEntry& e) {
    const glm::vec3 p = saved.position, w = saved.velocity;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(saved.yaw) ||
        !std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
        return std::nullopt;
    Vehicle v(saved);
    v.entry = index;
    v.door_open.assign(e.doors.size(), 0.0f);
    v.seats.assign(e.seats.size(), SeatOccupant{});
    v.boost = e.stats.boost;
    v.rng_state = rng_seed(p);
    if (v.parts.list.empty()) v.parts.list = vehicle_parts_from_entry(e);
    v.drive_mode = 2;
    return v;
}

std::vector<Vehicle> restore_vehicles(std::span<const saved::Vehicle> saved) {
    const auto catalogue = vehicle_catalogue();
    std::vector<Vehicle> out;
    for (const saved::Vehicle& s : saved) {
        const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const VehicleEntry& e) { return e.id == s.id; });
        if (it == catalogue.end()) continue;
        const auto index = uint16_t(it - catalogue.begin());
        if (auto v = restore_vehicle(s, index, *it)) out.push_back(std::move(*v));
    }
    return out;
}

void push_loose_piece(PiecePool& pool, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                      glm::vec3 colour) {
    const uint32_t a = pool_word(pool);
    LoosePiece p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.colour = colour;
    p.spin = 4.0f * unit3(a);
    push_piece(pool, p);
}

void spawn_explosion_puffs(VehicleSmoke& smoke, glm::vec3 c, float r, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        smoke.random += 0x9E3779B9ull;
        const uint32_t w = uint32_t(base::splitmix64(smoke.random + kGolden));
        const glm::vec3 u = unit3(w);
        // The word's fields read as (w >> 10k) & 1023 over 511.5, less 1.
        VehiclePuff puff;
        puff.position = c + 0.6f * r * u;
        puff.size = std::min(std::max((0.4f + 0.3f * std::fabs(u.y)) * r, 1.5f), 220.0f);
        puff.age = -0.15f * float(i);
        puff.flag = 0;
        smoke.puffs.push_back(puff);
    }
    if (smoke.puffs.size() > kMaxVehiclePuffs)
        smoke.puffs.erase(smoke.puffs.begin(),
                          smoke.puffs.begin() + ptrdiff_t(smoke.puffs.size() - kMaxVehiclePuffs));
}

std::vector<size_t> awake_vehicles_near(std::span<const Vehicle> vehicles, glm::vec3 point) {
    std::vector<size_t> out;
    for (size_t i = 0; i < vehicles.size(); ++i) {
        const glm::vec3 d = vehicles[i].position - point;
        if (!vehicles[i].at_rest && glm::dot(d, d) < 48400.0f) out.push_back(i);
    }
    return out;
}

std::vector<MovingSphere> moving_vehicle_spheres(std::span<const Vehicle> vehicles, glm::vec3 point) {
    std::vector<MovingSphere> out;
    for (const Vehicle& v : vehicles) {
        const glm::vec3 d = v.position - point;
        if (v.at_rest || !(glm::dot(v.velocity, v.velocity) > 0.25f) || !(glm::dot(d, d) < 48400.0f))
            continue;
        const VehicleEntry& e = vehicle_entry(v.entry);
        out.push_back({vehicle_point_to_world(v, {0.0f, 0.4f * e.height(), 0.0f}),
                       std::max(0.6f, 0.5f * std::max(e.length(), e.width())), v.velocity});
    }
    return out;
}

void throw_out_riders(VehiclesState& state, size_t index) {
    if (index >= state.vehicles.size()) panic("throw_out_riders: no vehicle " + std::to_string(index));
    Vehicle& v = state.vehicles[index];
    v.drive_mode = 2;
    const VehicleEntry& e = vehicle_entry(v.entry);
    for (size_t s = 0; s < v.seats.size(); ++s) {
        if (v.seats[s].kind != kSeatTownsperson) continue;
        const uint32_t number = v.seats[s].number;
        v.seats[s] = {};
        ThrownRider r;
        r.number = number;
        r.position = v.position + yaw_turned(v.yaw, door_exit_point(e, s));
        r.velocity = {0.5f * v.velocity.x, 0.5f * v.velocity.y + 2.0f, 0.5f * v.velocity.z};
        r.yaw = v.yaw;
        r.age = 0.0f;
        r.stun = 1.2f;
        state.thrown_riders.push_back(r);
    }
}

void eject_player(VehiclesState& state, Player& player, size_t index, glm::vec3 w) {
    if (index >= state.vehicles.size()) return;
    Vehicle& v = state.vehicles[index];
    const size_t s = state.vehicle_seat ? state.vehicle_seat->second : 0;
    if (s < v.seats.size()) v.seats[s].kind = kSeatEmpty;
    player.position = v.position + yaw_turned(v.yaw, door_exit_point(vehicle_entry(v.entry), s)) +
                      glm::vec3(0.0f, 0.3f, 0.0f);
    player.velocity = w;
    player.yaw = v.yaw;
    player.body_yaw = v.yaw;
    leave_vehicle(state);
}

std::optional<std::pair<uint32_t, uint32_t>> leave_vehicle(VehiclesState& state) {
    const auto held = state.vehicle_seat;
    if (held && held->first < state.vehicles.size()) {
        Vehicle& v = state.vehicles[held->first];
        if (held->second < v.seats.size()) v.seats[held->second].kind = kSeatEmpty;
    }
    state.vehicle_seat.reset();
    state.boarding = {};
    state.ride_state = RideState::None;
    state.boarding_kind = -1;
    state.ride_phase = 0.0f;
    state.camera.placed = 0;
    if (!held) return std::nullopt;
    return std::pair{held->second, held->first};
}

std::vector<PlayerHarm> apply_vehicle_events(VehiclesState& state, size_t index, const VehicleEvents& ev,
                                             Events& out, VehicleAftermath& aftermath, Player& player,
                                             float clock) {
    std::vector<PlayerHarm> harms;
    const Vehicle V = state.vehicles[index];
    const VehicleEntry& E = vehicle_entry(V.entry);
    const glm::vec3 pV = V.position;
    const auto rider = [&] { return rides(state, index); };
    const auto harm = [&](float damage) { harms.push_back({damage, player.velocity}); };
    const auto chat = [&](std::string_view key) {
        if (rider()) push_chat_line(out, translate_key(key));
    };

    // Impacts.
    float largest = 0.0f;
    for (const VehicleImpact& im : ev.impacts) {
        const float s = im.speed;
        largest = std::max(largest, s);
        state.vehicle_impacts.push_back({index, s, V.entry, im.point, im.normal,
                                         0.5f * std::max(E.mass, 0.0f) * s * s,
                                         std::max(0.5f * E.width(), 0.5f)});
        if (s > 4.0f) {
            push_sound_at(out, "veh_crash", im.point, std::min(0.03f * s + 0.4f, 1.3f),
                          std::clamp(1.1f - 0.05f * std::log10(E.mass), 0.7f, 1.2f));
            aftermath.steps.push_back(DebrisBurst{im.point,
                                                  base::saturating_cast<uint64_t>(clock * 60.0f) ^ index,
                                                  {0.5f, 0.45f, 0.4f, 1.0f},
                                                  6});
        } else if (s > 1.5f) {
            push_sound_at(out, "craft_impact", im.point, 0.35f, 1.2f);
        }
        if (rider() && s > 9.0f) harm(std::min(0.9f, (s - 9.0f) * 0.035f * (1.0f - 0.5f * E.stats.armor)));
    }
    if (rider() && !ev.impacts.empty() && largest > 6.0f)
        push_chat_line(out, fill_key("chat.vehicle.impact",
                                     {{"pct", fmt::format("{:.0f}", V.health / E.stats.health * 100.0f)}}));

    // Part events.
    for (const PartEvent& pe : ev.part_events) {
        const glm::vec3 p = vehicle_point_to_world(V, pe.point);
        switch (pe.kind) {
            case PartEventKind::GlassBroken:
                push_sound_at(out, "break_glass", p, 0.8f, 1.05f);
                for (uint32_t i = 0; i < 8; ++i) {
                    const uint32_t a = uint32_t(base::splitmix64(uint64_t(index) * 977u + kGolden + i));
                    const uint32_t b = pool_word(state.pieces);
                    LoosePiece shard;
                    shard.position = p + 0.2f * unit3(a);
                    shard.velocity = 2.5f * unit3(a) + 0.6f * V.velocity + glm::vec3(0.0f, 1.5f, 0.0f);
                    shard.spin = 4.0f * unit3(b);
                    shard.size = glm::vec3(0.05f + 0.06f * std::fabs(unit(a, 0)));
                    shard.colour = {0.55f, 0.7f, 0.75f};
                    push_piece(state.pieces, shard);
                }
                break;
            case PartEventKind::LightBroken:
                push_sound_at(out, "mine_glass", p, 0.5f, 1.3f);
                break;
            case PartEventKind::BodyDent:
                push_sound_at(out, "craft_impact", pV, 0.5f, 0.9f);
                break;
            case PartEventKind::DoorTornOff: {
                push_sound_at(out, "craft_impact", p, 0.8f, 0.8f);
                const glm::vec3 n = pe.index < E.doors.size()
                                        ? vehicle_orientation(V) * door_normal(E.doors[pe.index])
                                        : glm::vec3(0.0f, 1.0f, 0.0f);
                push_loose_piece(state.pieces, p, 3.0f * n + 0.7f * V.velocity + glm::vec3(0.0f, 2.0f, 0.0f),
                                 {0.9f, 0.9f, 0.08f}, {0.4f, 0.4f, 0.42f});
                chat("chat.vehicle.door_off");
                break;
            }
            case PartEventKind::TyreBurst:
                push_sound_at(out, "veh_tyre_burst", p, 0.9f, 1.0f);
                aftermath.steps.push_back(DebrisBurst{
                    p, base::saturating_cast<uint64_t>(clock * 50.0f), {0.15f, 0.15f, 0.15f, 1.0f}, 8});
                chat("chat.vehicle.tyre_burst");
                break;
            case PartEventKind::EngineDamaged:
                chat("chat.vehicle.engine_damaged");
                break;
            case PartEventKind::EngineDead:
                push_sound_at(out, "veh_stall", pV, 0.8f, 0.8f);
                chat("chat.vehicle.engine_dead");
                break;
            case PartEventKind::TankLeak:
                chat("chat.vehicle.tank_leak");
                break;
            case PartEventKind::RotorBroken:
                push_sound_at(out, "veh_crash", pV, 1.0f, 1.4f);
                chat("chat.vehicle.rotor_broken");
                break;
            case PartEventKind::WingBroken:
                push_sound_at(out, "veh_crash", pV, 1.0f, 1.2f);
                chat("chat.vehicle.wing_broken");
                break;
        }
        state.vehicles[index].at_rest = false;
    }

    // Flags.
    if (ev.stalled) {
        push_sound_at(out, "veh_stall", pV, 0.7f, 1.0f);
        chat("chat.vehicle.stalled");
    }
    if (ev.out_of_fuel) chat("chat.vehicle.out_of_fuel");
    if (ev.on_fire) {
        push_sound_at(out, "ship_fire", pV, 0.9f, 1.1f);
        chat("chat.vehicle.on_fire");
    }
    if (ev.thrown) {
        if (rider()) {
            push_chat_line(out, translate_key("chat.vehicle.thrown"));
            eject_player(state, player, index, 0.7f * V.velocity + glm::vec3(0.0f, 4.0f, 0.0f));
            harm(0.18f);
        }
        throw_out_riders(state, index);
    }

    // Explosion.
    if (ev.exploded) {
        const glm::vec3 c = vehicle_point_to_world(V, {0.0f, 0.5f * E.height(), 0.0f});
        const float R = std::clamp(std::max({E.length(), E.width(), E.height()}), 2.0f, 20.0f);
        push_sound_at(out, "craft_explosion", c, 1.3f, std::max(0.7f, 1.2f - 0.02f * R));
        const float f = E.stats.fuel > 0.0f ? std::clamp(V.fuel / E.stats.fuel, 0.0f, 1.0f) : 1.0f;
        const float k = std::clamp((1.0f + 0.35f * R) * (0.8f + 0.2f * f), 1.5f, 5.0f) / 1.15f;
        state.blast_requests.push_back({c, k * k * k * 110000.0f});
        if (!state.vehicle_smoke) state.vehicle_smoke.emplace();
        spawn_explosion_puffs(*state.vehicle_smoke, c, 0.6f * R, 3);
        add_wreck_burst(state.wreck_effects, {c, 0.6f * R, glm::vec3(0.1f), 0, 8, 6});
        for (uint32_t i = 0; i < 14; ++i) {
            const uint32_t a = uint32_t(base::splitmix64(base::saturating_cast<uint64_t>(clock * 10.0f) +
                                                         uint64_t(index) * 31u + kGolden + i));
            const glm::vec3 u = unit3(a);
            const float s = 0.4f * std::fabs(u.y) + 0.2f;
            push_loose_piece(state.pieces, c + 0.3f * R * u, {9.0f * u.x, 9.0f * u.y + 7.0f, 9.0f * u.z},
                             glm::vec3(s), {0.1f, 0.09f, 0.08f});
        }
        const bool was_rider = rider();
        if (was_rider) {
            eject_player(state, player, index, {0.0f, 6.0f, 0.0f});
            harm(0.9f);
        } else {
            const float d = glm::length(player.position - c);
            const float reach = 0.8f * R + 4.0f;
            if (d < reach) harm(std::max(0.0f, (1.0f - d / reach) * 0.85f));
        }
        throw_out_riders(state, index);
        for (size_t j = 0; j < state.vehicles.size(); ++j) {
            Vehicle& w = state.vehicles[j];
            if (j == index || !is_running(w)) continue;
            const float d = glm::length(w.position - c);
            if (!(d < R + 4.0f)) continue;
            const VehicleEntry& we = vehicle_entry(w.entry);
            w.health -= (1.0f - d / (R + 4.0f)) * 0.5f * we.stats.health * (1.0f - we.stats.armor);
            w.flash = 1.0f;
            w.at_rest = false;
        }
        const glm::vec3 to = player.position - c;
        if (was_rider || glm::dot(to, to) <= 1600.0f)
            push_chat_line(out, fill_key("chat.vehicle.exploded", {{"name", vehicle_display_name(E)}}));
    }
    return harms;
}

}  // namespace mf::game
