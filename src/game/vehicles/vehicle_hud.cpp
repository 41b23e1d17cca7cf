#include "game/vehicles/vehicle_hud.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/player.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_ride.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {
namespace {

bool air_drive(DriveKind d) {
    return d == DriveKind::Rotor || d == DriveKind::Wing || d == DriveKind::Balloon;
}

std::optional<std::string> vehicle_warning(const Vehicle& v, const VehicleEntry& e) {
    if (is_burning(v)) return "hud.vehicle.warn.fire";
    if (v.flipped) return "hud.vehicle.warn.flipped";
    float engine = 1.0f;
    for (const Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Engine) {
            if (p.health <= 0.0f) return "hud.vehicle.warn.engine_dead";
            engine = std::min(engine, p.health);
        }
    if (engine < 0.4f) return "hud.vehicle.warn.engine";
    const auto [left, right] = count_burst_tyres(v);
    if (left + right > 0) return "hud.vehicle.warn.tyre";
    if (e.stats.fuel > 0.0f && e.stats.consumption > 0.0f && v.fuel < 0.12f * e.stats.fuel)
        return "hud.vehicle.warn.fuel";
    if (e.drive_kind == DriveKind::Wing && v.grounded == 0.0f &&
        glm::dot(v.velocity, vehicle_forward(v)) < 0.42f * 0.95f * e.stats.top_speed)
        return "hud.vehicle.warn.stall";
    return std::nullopt;
}

}  // namespace

std::pair<uint32_t, uint32_t> count_burst_tyres(const Vehicle& v) {
    uint32_t left = 0, right = 0;
    for (const Part& p : v.parts.list) {
        if (p.kind != VehiclePartKind::Tyre || p.health > 0.0f) continue;
        if (p.local.z <= 0.01f) ++left;
        if (p.local.z >= -0.01f) ++right;
    }
    return {left, right};
}

VehicleHud vehicle_hud(const VehiclesState& s, const Player& player) {
    VehicleHud h;
    if (!s.vehicle_seat) {
        if (!(player.health > 0.0f) || ride_under_way(s) || vehicle_catalogue().empty()) return h;
        const auto found = find_boarding_door(s.vehicles, player.position, 4.0f);
        if (!found) return h;
        const Vehicle& v = s.vehicles[found->vehicle];
        const char* key = !is_running(v) ? "hud.vehicle.prompt_wreck"
                          : !v.seats.empty() && v.seats[0].kind == kSeatTownsperson
                              ? "hud.vehicle.prompt_steal"
                              : "hud.vehicle.prompt_enter";
        h.prompt = fill_key(key, {{"name", vehicle_display_name(vehicle_entry(v.entry))}});
        return h;
    }
    h.riding = true;
    const auto [vi, si] = *s.vehicle_seat;
    if (vi >= s.vehicles.size() || vehicle_catalogue().empty()) return h;
    const Vehicle& v = s.vehicles[vi];
    const VehicleEntry& e = vehicle_entry(v.entry);
    h.name = vehicle_display_name(e);
    h.driver = si == 0;
    h.gear = v.gear;
    h.air = air_drive(e.drive_kind);
    h.speed = glm::length(v.velocity) * 3.6f;
    h.health = std::clamp(v.health / e.stats.health, 0.0f, 1.0f);
    h.has_fuel = e.stats.fuel > 0.0f && e.stats.consumption > 0.0f;
    h.fuel = h.has_fuel ? std::clamp(v.fuel / e.stats.fuel, 0.0f, 1.0f) : 1.0f;
    h.boost = e.stats.boost > 0.0f ? v.boost / e.stats.boost : -1.0f;
    if (e.drive_kind == DriveKind::Propeller && e.medium_kind == MediumKind::Underwater)
        h.gauge_key = "hud.vehicle.depth";
    else if (e.drive_kind == DriveKind::Wing)
        h.gauge_key = "hud.vehicle.throttle";
    else if (e.drive_kind == DriveKind::Balloon)
        h.gauge_key = "hud.vehicle.heat";
    if (h.gauge_key) h.gauge = v.lift;
    h.altitude = v.position.y - 3.0f;
    h.height = v.position.y - v.ground_y;
    h.climb = v.velocity.y;
    h.lights = v.lights;
    h.warning = vehicle_warning(v, e);
    h.flash = v.flash;
    return h;
}

std::optional<std::string_view> engine_loop_sound(const VehicleEntry& e) {
    struct Word {
        std::string_view word, loop;
    };
    static constexpr Word kWords[] = {
        {"v8", "veh_loop_engine_v8"},
        {"engine_v8", "veh_loop_engine_v8"},
        {"engine_supercar", "veh_loop_engine_v8"},
        {"jet", "veh_loop_jet"},
        {"turbine", "veh_loop_jet"},
        {"prop", "veh_loop_prop"},
        {"propeller", "veh_loop_prop"},
        {"turboprop", "veh_loop_prop"},
        {"small", "veh_loop_engine_small"},
        {"outboard", "veh_loop_engine_small"},
        {"engine_small", "veh_loop_engine_small"},
        {"engine_inline4", "veh_loop_engine_small"},
        {"hover", "veh_loop_electric"},
        {"servo", "veh_loop_electric"},
        {"electric", "veh_loop_electric"},
        {"truck", "veh_loop_diesel"},
        {"diesel", "veh_loop_diesel"},
        {"diesel_heavy", "veh_loop_diesel"},
        {"tracks_diesel", "veh_loop_diesel"},
        {"moped", "veh_loop_motorbike"},
        {"scooter", "veh_loop_motorbike"},
        {"motorbike", "veh_loop_motorbike"},
        {"motorbike_big", "veh_loop_motorbike"},
        {"rotor", "veh_loop_rotor"},
        {"helicopter", "veh_loop_rotor"},
        {"pedal", "veh_loop_pedal"},
        {"bicycle", "veh_loop_pedal"},
        {"horse", "veh_loop_hooves"},
        {"hooves", "veh_loop_hooves"},
        {"sled_dogs", "veh_loop_hooves"},
        {"steam", "veh_loop_steam"},
        {"burner", "veh_loop_burner"},
        {"none", ""},
        {"wind", ""},
        {"silent", ""},
    };
    for (const Word& w : kWords)
        if (w.word == e.sound) return w.loop.empty() ? std::nullopt : std::optional(w.loop);
    switch (e.drive_kind) {
        case DriveKind::Bike:
            return "veh_loop_motorbike";
        case DriveKind::Tracks:
        case DriveKind::Legs:
            return "veh_loop_diesel";
        case DriveKind::Hover:
            return "veh_loop_electric";
        case DriveKind::Rotor:
            return "veh_loop_rotor";
        case DriveKind::Wing:
            return "veh_loop_prop";
        case DriveKind::Balloon:
            return "veh_loop_burner";
        case DriveKind::Animal:
            return "veh_loop_hooves";
        default:
            return "veh_loop_engine_small";
    }
}

std::vector<VehicleLoop> update_vehicle_loop_sounds(const VehiclesState& s, glm::vec3 listener) {
    std::vector<VehicleLoop> out;
    const auto add = [&](std::string_view name, float volume, float pitch) {
        if (!(volume > 0.003f)) return;
        for (VehicleLoop& l : out)
            if (l.name == name) {
                if (volume > l.volume) l = {name, volume, pitch};
                return;
            }
        out.push_back({name, volume, pitch});
    };
    if (vehicle_catalogue().empty()) return out;
    for (size_t i = 0; i < s.vehicles.size(); ++i) {
        const Vehicle& v = s.vehicles[i];
        const VehicleEntry& e = vehicle_entry(v.entry);
        const float size = std::max({e.length(), e.width(), e.height()});
        const float d = std::max(0.0f, glm::distance(v.position, listener) - 0.4f * size);
        if (d > 160.0f) continue;
        const bool ridden = s.vehicle_seat && s.vehicle_seat->first == i;
        const float a = ridden ? 0.75f : 1.0f / ((d / (size + 5.0f)) * (d / (size + 5.0f)) + 1.0f);
        const float speed = glm::length(v.velocity);
        const DriveKind drive = e.drive_kind;
        if (v.engine_on || (drive == DriveKind::Balloon && v.rotor_power > 0.0f) ||
            (drive == DriveKind::Animal && speed > 0.5f)) {
            if (const auto loop = engine_loop_sound(e)) {
                const float r = v.rotor_power;
                if (drive == DriveKind::Rotor) {
                    add(*loop, a * (0.35f + 0.6f * r), 0.6f + 0.5f * r);
                } else if (drive == DriveKind::Balloon) {
                    add(*loop, a * r, 1.0f);
                } else if (drive == DriveKind::Animal) {
                    const float k = std::min(speed / std::max(e.stats.top_speed, 1.0f), 1.0f);
                    add(*loop, a * k, 0.7f + 0.6f * k);
                } else {
                    add(*loop, a * (0.3f + 0.55f * v.engine_load), 0.65f + 0.95f * v.engine_load);
                }
            }
        }
        if (v.skid > 3.0f && speed > 5.0f &&
            (drive == DriveKind::Wheels || drive == DriveKind::Bike || drive == DriveKind::Tracks ||
             drive == DriveKind::Legs || drive == DriveKind::Animal))
            add("veh_loop_skid", std::min((v.skid - 3.0f) / 6.0f, 1.0f) * a * 0.7f, 1.0f);
        if (is_burning(v)) add("boat_loop_fire", 0.8f * a, 1.0f);
    }
    return out;
}

}  // namespace mf::game
