#pragma once
// What the HUD and the mixer take from the vehicles each frame: on foot the prompt to get into
// the vehicle in reach; riding, the panel values and its one warning; and the looping sounds of
// the vehicles around the listener (engines, skids, fire).
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"

namespace mf::game {

struct Vehicle;
struct VehicleEntry;
struct VehiclesState;

struct VehicleHud {
    bool riding = false;
    std::optional<std::string> prompt;  // on foot: the translated prompt
    std::string name;
    bool driver = false;
    int8_t gear = 0;
    bool air = false;     // rotor, wing or balloon
    float speed = 0.0f;   // km/h
    float health = 0.0f;  // 0..1
    bool has_fuel = false;
    float fuel = 1.0f;    // 0..1
    float boost = -1.0f;  // 0..1, or −1 without a boost
    std::optional<std::string> gauge_key;
    float gauge = 0.0f;
    float altitude = 0.0f;
    float height = 0.0f;
    float climb = 0.0f;
    bool lights = false;
    std::optional<std::string> warning;  // a message key
    float flash = 0.0f;
};
VehicleHud vehicle_hud(const VehiclesState& s, const Player& player);
// The burst tyres on the left (z ≤ 0.01) and on the right (z ≥ −0.01).
std::pair<uint32_t, uint32_t> count_burst_tyres(const Vehicle& v);

// The engine loop an entry plays, by its sound word, else by its drive.
std::optional<std::string_view> engine_loop_sound(const VehicleEntry& e);
struct VehicleLoop {
    std::string_view name;
    float volume = 0.0f;
    float pitch = 1.0f;
};
// One entry per loop name (the loudest request), for the vehicles within 160 of the listener.
std::vector<VehicleLoop> update_vehicle_loop_sounds(const VehiclesState& s, glm::vec3 listener);

}  // namespace mf::game
