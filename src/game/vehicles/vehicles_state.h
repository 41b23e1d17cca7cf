#pragma once
// The vehicles' state: the land vehicles as their saved records until their own code lands.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "game/records/world_objects.h"

namespace mf::game {

// The chase camera of the driven vehicle: placed once, then its offset eases after it.
struct VehicleCamera {
    uint8_t placed = 0;
    glm::vec3 offset{0.0f};
};

struct VehiclesState {
    std::vector<saved::Vehicle> vehicles;
    uint64_t vehicles_seed = 0;
    std::optional<std::pair<uint32_t, uint32_t>> vehicle_seat;  // (vehicle, seat); seat 0 drives
    // Getting in and out: the ride's state (2 none) and where it stands.
    uint8_t ride_state = 2;
    uint8_t ride_door = 0;
    float ride_phase = 0.0f;
    uint32_t ride_vehicle = 0;
    uint32_t ride_seat = 0;
    float ride_time = 0.0f;
    glm::vec3 ride_start{0.0f};
    uint8_t ride_leaving = 0;
    float horn_cooldown = 0.0f;
    uint8_t vehicle_free_look = 0;
    float smoke_timer = 0.0f;
    float spawn_timer = 0.0f;
    uint8_t spawn_paused = 0;
    uint8_t town_spawned = 0;
    VehicleCamera camera;
    // Still to come with the vehicles: the boarding animation record, `drive_input`,
    // `fleeing_drivers`, `vehicle_smoke`, `vehicle_impacts`, `blast_requests` and `spawn_cells`.
};

}  // namespace mf::game
