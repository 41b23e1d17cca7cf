#include "game/vehicles/vehicle_tick.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/blast.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/tick_step.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_motion.h"
#include "game/vehicles/vehicles_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

float horizontal(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool player_bound(const VehiclesState& s, size_t i) {
    return (s.vehicle_seat && s.vehicle_seat->first == i) || (ride_under_way(s) && s.ride_vehicle == i);
}

bool traffic_driven(const Vehicle& v) {
    return !v.seats.empty() && v.seats[0].kind == kSeatTownsperson;
}

int32_t cell(float v) {
    return base::saturating_cast<int32_t>(std::floor(v));
}

}  // namespace

void check_vehicle_world(VehiclesState& s, uint64_t seed) {
    if (s.vehicles_seed && *s.vehicles_seed == seed) return;
    if (s.vehicles_seed) {
        if (s.vehicle_seat && s.vehicle_seat->first < s.vehicles.size()) {
            Vehicle& v = s.vehicles[s.vehicle_seat->first];
            if (s.vehicle_seat->second < v.seats.size()) v.seats[s.vehicle_seat->second] = {};
        }
        s.vehicle_seat.reset();
        s.boarding = {};
        s.ride_state = RideState::None;
        s.boarding_kind = -1;
        s.camera.placed = 0;
        s.vehicles.clear();
        s.fleeing_drivers.clear();
        s.spawn_cells.clear();
        s.spawn_timer = 0.0f;
        s.spawn_paused = 0;
        s.town_spawned = 0;
    }
    s.vehicles_seed = seed;
}

DriveInput traffic_driver_input(Vehicle& v, std::optional<glm::vec3> player, Events& events) {
    const glm::vec3 target = v.drive_mode == 1 ? v.route.end : v.route.start;
    if (v.route.wait > 0.0f) {
        v.yaw += 0.023799945f;
        v.velocity *= 0.9f;
        v.route.wait -= kTick;
        return {};
    }
    const float dx0 = target.x - v.position.x, dz0 = target.z - v.position.z;
    const float d = std::hypot(dx0, dz0);
    if (d < 3.0f) {
        v.route.wait = 2.2f;
        v.drive_mode ^= 1;
        return {-1.0f, 0.0f, 0, 0, 0};
    }
    const float dx = dx0 / d, dz = dz0 / d;
    const float sy = std::sin(v.yaw), cy = std::cos(v.yaw);
    DriveInput in;
    in.steer = std::clamp(-2.5f * std::atan2(-cy * dx - sy * dz, sy * dx - cy * dz), -1.0f, 1.0f);
    const float s = sy * v.velocity.x - cy * v.velocity.z;
    bool pedestrian = false;
    if (player) {
        const float px = player->x - v.position.x, pz = player->z - v.position.z;
        const float pd = std::hypot(px, pz);
        pedestrian = pd < 9.0f && pd > 0.0f && (sy * px - cy * pz) / pd > 0.6f;
    }
    if (pedestrian) {
        v.route.honk += kTick;
        in.throttle = s > 0.3f ? -1.0f : 0.0f;
        if (v.route.honk > 1.5f && v.route.honk < 1.525f)
            push_sound_at(events, "veh_horn", v.position, 0.8f, 1.0f);
    } else {
        in.throttle = std::clamp((5.5f - s) * 0.5f, -1.0f, 0.7f);
        v.route.honk = 0.0f;
    }
    return in;
}

std::vector<std::pair<size_t, VehicleEvents>> step_vehicles(VehiclesState& s, const world::World& world,
                                                            const Player& player, float gravity, float clock,
                                                            Events& events) {
    std::vector<std::pair<size_t, VehicleEvents>> out;
    const size_t count = s.vehicles.size();
    const std::optional<glm::vec3> walker =
        player_on_foot(s) ? std::optional<glm::vec3>(player.position) : std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        Vehicle& v = s.vehicles[i];
        const bool bound = player_bound(s, i);
        const bool traffic = traffic_driven(v);
        if (!bound && !(glm::length(v.position - player.position) < 220.0f) && !is_burning(v)) continue;
        if (v.at_rest && !bound && !traffic) continue;
        if (!bound && world::world_cell_block(
                          world, {cell(v.position.x), cell(v.position.y), cell(v.position.z)}) == 255)
            continue;
        std::optional<DriveInput> input;
        if (s.vehicle_seat && s.vehicle_seat->first == i)
            input = s.drive_input;
        else if (traffic && v.drive_mode != 2)
            input = traffic_driver_input(v, walker, events);
        VehicleEvents ev = step_vehicle(v, world, vehicle_entry(v.entry), input, gravity, clock);
        if (glm::dot(v.velocity, v.velocity) < 0.0025f &&
            glm::dot(v.angular_velocity, v.angular_velocity) < 0.0025f) {
            if (!bound && !traffic && is_running(v) && v.grounded > 0.0f) v.at_rest = v.idle_time > 1.5f;
        } else {
            v.at_rest = false;
        }
        out.emplace_back(i, std::move(ev));
    }
    return out;
}

std::vector<std::pair<size_t, size_t>> vehicle_pairs(const VehiclesState& s, glm::vec3 player) {
    std::vector<std::pair<size_t, size_t>> out;
    const std::vector<size_t> candidates = awake_vehicles_near(s.vehicles, player);
    for (const size_t i : candidates)
        for (size_t j = 0; j < s.vehicles.size(); ++j) {
            if (j == i) continue;
            if (j < i && std::binary_search(candidates.begin(), candidates.end(), j)) continue;
            out.emplace_back(i, j);
        }
    return out;
}

VehicleCrash resolve_vehicle_pair(VehiclesState& s, size_t i, size_t j) {
    VehicleCrash crash;
    Vehicle& a = s.vehicles[i];
    Vehicle& b = s.vehicles[j];
    const VehicleEntry& ea = vehicle_entry(a.entry);
    const VehicleEntry& eb = vehicle_entry(b.entry);
    const float ri = 0.45f * std::max(ea.length(), ea.width()),
                rj = 0.45f * std::max(eb.length(), eb.width());
    const float d = horizontal(a.position, b.position);
    if (d > ri + rj || d < 0.001f) return crash;
    if (std::fabs(a.position.y - b.position.y) > std::max(ea.height(), eb.height())) return crash;
    const glm::vec3 n{(b.position.x - a.position.x) / d, 0.0f, (b.position.z - a.position.z) / d};
    const float o = ri + rj - d, mi = ea.mass, mj = eb.mass, M = mi + mj;
    a.position -= n * o * mj / M;
    b.position += n * o * mi / M;
    const float c = glm::dot(n, a.velocity - b.velocity);
    if (c > 0.0f) {
        a.velocity -= n * c * 1.3f * mj / M;
        b.velocity += n * c * 1.3f * mi / M;
    }
    a.at_rest = false;
    b.at_rest = false;
    if (c > 4.0f) {
        const glm::vec3 p = a.position + n * ri + glm::vec3(0.0f, 0.6f, 0.0f);
        crash.sides.push_back({i, {p, -n, 2.0f * c * mj / M}});
        crash.sides.push_back({j, {p, n, 2.0f * c * mi / M}});
        crash.point = p;
        crash.volume = std::min(0.04f * c + 0.4f, 1.3f);
    }
    return crash;
}

std::optional<StruckByVehicle> strike_pedestrian(const VehiclesState& s, const Player& player) {
    for (const Vehicle& v : s.vehicles) {
        const float speed = glm::length(v.velocity);
        if (!(speed >= 4.0f)) continue;
        const VehicleEntry& e = vehicle_entry(v.entry);
        const glm::vec3 l = vehicle_world_to_local(v, player.position + glm::vec3(0.0f, 0.9f, 0.0f));
        if (std::fabs(l.x) < e.length() * 0.5f + 0.3f && std::fabs(l.z) < e.width() * 0.5f + 0.3f &&
            l.y > -0.5f && l.y < e.height() + 0.3f) {
            return StruckByVehicle{
                {0.8f * v.velocity.x, 0.15f * speed + 2.0f + 0.8f * v.velocity.y, 0.8f * v.velocity.z},
                {std::min(speed * 0.035f, 1.0f), v.velocity}};
        }
    }
    return std::nullopt;
}

void step_fleeing_drivers(VehiclesState& s, const world::World& world, glm::vec3 player) {
    for (FleeingDriver& f : s.fleeing_drivers) {
        f.age += kTick;
        if (f.stun > 0.0f) {
            f.stun -= kTick;
            f.velocity.x *= 0.9f;
            f.velocity.z *= 0.9f;
        } else {
            glm::vec2 away{f.position.x - player.x, f.position.z - player.z};
            const float len = glm::length(away);
            away = len > 0.0f ? away / len : glm::vec2(1.0f, 0.0f);
            const glm::vec2 want = 4.2f * away;
            f.velocity.x += (want.x - f.velocity.x) * 0.15f;
            f.velocity.z += (want.y - f.velocity.z) * 0.15f;
            f.yaw = std::atan2(want.x, -want.y);
        }
        f.velocity.y -= 0.30666667f;
        glm::vec3 p = f.position + f.velocity * kTick;
        const int32_t cx = cell(p.x), cz = cell(p.z);
        const int32_t top_cell = cell(p.y + 1.1f);
        for (int32_t y = top_cell; y >= cell(p.y + 1.1f - 3.0f); --y) {
            if (!world::is_solid(world::block_at(world, {cx, y, cz}))) continue;
            const float top = float(y + 1);
            if (p.y <= top) {
                p.y = top;
                f.velocity.y = 0.0f;
                const glm::vec2 h{f.velocity.x, f.velocity.z};
                const float hl = glm::length(h);
                if (hl > 0.0f) {
                    const glm::vec2 ahead = glm::vec2(p.x, p.z) + 0.4f * h / hl;
                    if (world::is_solid(
                            world::block_at(world, {cell(ahead.x), cell(top + 0.5f), cell(ahead.y)})))
                        f.velocity.y = 5.0f;
                }
            }
            break;
        }
        f.position = p;
    }
    std::erase_if(s.fleeing_drivers,
                  [](const FleeingDriver& f) { return !(f.age < 14.0f && f.position.y > -200.0f); });
}

void emit_vehicle_smoke(VehiclesState& s, const world::World& world, glm::vec3 player, float clock,
                        Events& events) {
    s.smoke_timer += kTick;
    if (s.smoke_timer >= 0.25f) {
        s.smoke_timer = 0.0f;
        struct Puff {
            glm::vec3 at;
            float size;
            bool fire;
        };
        std::vector<Puff> puffs;
        for (size_t i = 0; i < s.vehicles.size(); ++i) {
            const Vehicle& v = s.vehicles[i];
            if (!(glm::length(v.position - player) <= 180.0f)) continue;
            const VehicleEntry& e = vehicle_entry(v.entry);
            glm::vec3 engine{0.0f, 1.0f, 0.0f};
            float engine_health = 1.0f;
            bool found = false;
            for (const Part& p : v.parts.list)
                if (p.kind == VehiclePartKind::Engine) {
                    if (!found) engine = p.local;
                    engine_health = found ? std::min(engine_health, p.health) : p.health;
                    found = true;
                }
            const auto at = [&](glm::vec3 local) { return vehicle_point_to_world(v, local); };
            if (const float* burnt = std::get_if<float>(&v.life)) {
                puffs.push_back({at(engine + glm::vec3(0.0f, 0.6f, 0.0f)), 0.8f + *burnt * 0.12f, true});
                puffs.push_back({at({0.0f, e.height(), 0.0f}), 0.6f, false});
            } else if (is_wreck(v)) {
                if ((uint64_t(i) + base::saturating_cast<uint64_t>(std::floor(clock))) % 3 == 0)
                    puffs.push_back({at({0.0f, e.height(), 0.0f}), 0.7f, false});
            } else if (v.health < 0.3f * e.stats.health || (engine_health < 0.4f && v.engine_on)) {
                puffs.push_back(
                    {at(engine + glm::vec3(0.0f, 0.5f, 0.0f)), 0.35f + (1.0f - engine_health) * 0.4f, false});
            }
        }
        if (!puffs.empty() && !s.vehicle_smoke) s.vehicle_smoke.emplace();
        for (const Puff& p : puffs) {
            if (p.fire) s.vehicle_smoke->fire.push_back({p.at, p.size, 0.0f, 2});
            s.vehicle_smoke->puffs.push_back({p.at, std::clamp(p.size, 0.3f, 60.0f), 0.0f, 1});
        }
        if (s.vehicle_smoke && s.vehicle_smoke->puffs.size() > kMaxVehiclePuffs) {
            auto& list = s.vehicle_smoke->puffs;
            list.erase(list.begin(), list.begin() + ptrdiff_t(list.size() - kMaxVehiclePuffs));
        }
    }
    if (!s.vehicle_smoke) return;
    VehicleSmoke& smoke = *s.vehicle_smoke;
    // The puffs rise and grow; an explosion's lives 1.6 s, smoke 4 s, a flame 0.6 s.
    for (VehiclePuff& p : smoke.puffs) {
        p.age += kTick;
        if (p.age > 0.0f) p.position.y += (p.flag == 0 ? 1.2f : 0.9f) * kTick;
    }
    std::erase_if(smoke.puffs, [](const VehiclePuff& p) { return p.age > (p.flag == 0 ? 1.6f : 4.0f); });
    for (VehiclePuff& p : smoke.fire) {
        p.age += kTick;
        p.position.y += 1.5f * kTick;
    }
    std::erase_if(smoke.fire, [](const VehiclePuff& p) { return p.age > 0.6f; });
    (void)world;
    for (const VehicleSoundRequest& r : smoke.sounds)
        push_sound_at(events, r.name, r.position, r.volume, 1.0f);
    smoke.sounds.clear();
}

void step_vehicle_debris(VehiclesState& s, const world::World& world) {
    for (LoosePiece& p : s.pieces.pieces) {
        p.age += kTick;
        if (p.flag) continue;  // landed
        p.velocity.y -= 18.4f * kTick;
        const glm::vec3 next = p.position + p.velocity * kTick;
        if (world::is_solid(
                world::block_at(world, {cell(next.x), cell(next.y - 0.5f * p.size.y), cell(next.z)}))) {
            p.position.y = std::floor(next.y - 0.5f * p.size.y) + 1.0f + 0.5f * p.size.y;
            p.velocity = glm::vec3(0.0f);
            p.flag = 1;
        } else {
            p.position = next;
        }
    }
    std::erase_if(s.pieces.pieces,
                  [](const LoosePiece& p) { return p.age > p.life || p.position.y < -200.0f; });
}

void despawn_vehicles(VehiclesState& s, glm::vec3 player) {
    for (size_t i = 0; i < s.vehicles.size();) {
        const Vehicle& v = s.vehicles[i];
        const bool seat = s.vehicle_seat && s.vehicle_seat->first == i;
        const bool ride = ride_under_way(s) && s.ride_vehicle == i;
        if (!(glm::length(v.position - player) > 520.0f) || v.owned || seat || ride) {
            ++i;
            continue;
        }
        s.vehicles.erase(s.vehicles.begin() + ptrdiff_t(i));
        if (s.vehicle_seat && s.vehicle_seat->first > i) --s.vehicle_seat->first;
        if (s.ride_vehicle > i) --s.ride_vehicle;
        if (player_on_foot(s)) s.boarding_kind = -1;
    }
}

void ease_vehicle_doors(VehiclesState& s) {
    // A ride through a door: the door opens and closes with the boarding stages.
    const bool door_ride = s.ride_state == RideState::ThroughDoor;
    for (size_t i = 0; i < s.vehicles.size(); ++i) {
        Vehicle& v = s.vehicles[i];
        for (size_t k = 0; k < v.door_open.size(); ++k) {
            float target = 0.0f;
            // The boarding stages' pose says how far the door stands open.
            if (door_ride && s.ride_vehicle == i && s.ride_door == k &&
                s.boarding.stage != BoardingStage::None)
                target = std::clamp(s.boarding_door, 0.0f, 1.0f);
            v.door_open[k] += 0.139292f * (target - v.door_open[k]);
        }
    }
}

bool impact_rams_blocks(const VehicleHit& hit) {
    return hit.speed >= 2.0f && (hit.speed >= 18.0f || hit.normal.y < 0.7f);
}

void take_ram(VehiclesState& s, const VehicleHit& hit, const RamResult& ram) {
    if (hit.vehicle >= s.vehicles.size()) return;
    Vehicle& v = s.vehicles[hit.vehicle];
    const float mass = vehicle_entry(v.entry).mass;
    const float E = ram.spent, f = ram.resisting;
    if (ram.broken == 0 || f >= 0.5f) {
        if (E > 0.0f) {
            const float K = 0.5f * mass * glm::dot(v.velocity, v.velocity);
            if (K > 1.0f) v.velocity *= std::sqrt(std::clamp(1.0f - E / K, 0.0f, 1.0f));
        }
        return;
    }
    const float len = glm::length(hit.normal);
    const glm::vec3 n = len > 0.0f && std::isfinite(len) ? -hit.normal / len : glm::vec3(0.0f);
    const float sp = hit.speed;
    const float lost =
        mass <= 0.0f
            ? 0.25f * sp
            : std::min((1.0f - f) * std::sqrt(2.0f * std::max(0.5f * mass * sp * sp - E, 0.0f) / mass), sp) +
                  0.25f * sp;
    v.velocity -= n * lost;
    v.at_rest = false;
}

}  // namespace mf::game
