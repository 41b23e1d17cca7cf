#pragma once
// The vehicles' state: the live vehicles in creation order (addressed by index), the riding
// state, traffic spawning, and the lists the tick's vehicle stages fill and drain.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "game/core/carried.h"
#include "game/records/wreck_effects.h"
#include "game/vehicles/boarding.h"
#include "game/vehicles/vehicle.h"

namespace mf::game {

// The chase camera of the ridden vehicle: its orbit, the smoothed offset (valid once placed)
// and the cockpit toggle.
struct VehicleCamera {
    uint8_t placed = 0;
    glm::vec3 offset{0.0f};
    float orbit_yaw = 0.0f;
    float orbit_pitch = 0.0f;
    float idle = 0.0f;
    uint8_t cockpit = 0;
};

// Where a ride's getting in or out stands: under way, with or without the door's opening
// animation, or none under way (the player is then in the seat or on foot).
enum class RideState : uint8_t { Doorless = 0, ThroughDoor = 1, None = 2 };

struct VehiclesState {
    std::vector<Vehicle> vehicles;
    std::optional<uint64_t> vehicles_seed;                      // the world the list belongs to
    std::optional<std::pair<uint32_t, uint32_t>> vehicle_seat;  // (vehicle, seat); seat 0 drives
    // Getting in and out: the ride's state and where it stands.
    RideState ride_state = RideState::None;
    uint8_t ride_door = 0;
    float ride_phase = 0.0f;
    uint32_t ride_vehicle = 0;
    uint32_t ride_seat = 0;
    float ride_time = 0.0f;
    float seated_time = 0.0f;  // seconds in the seat, for the rider's breathing
    glm::vec3 ride_start{0.0f};
    uint8_t ride_leaving = 0;
    uint8_t ride_stolen = 0;     // the seat was taken from a townsperson on the way in
    int32_t boarding_kind = -1;  // the boarding animation under way; -1 none
    // Getting in or out after the walk: the boarding stages, and the door fraction they ask of
    // the vehicle's door.
    Boarding boarding;
    float boarding_door = 0.0f;
    // A bail-out under way: the tumble in the frame the vehicle had when the player let go,
    // carried on at the bail-out speed.
    Boarding tumble;
    glm::mat4 tumble_frame{1.0f};
    float horn_cooldown = 0.0f;
    uint8_t vehicle_free_look = 0;
    float smoke_timer = 0.0f;
    float spawn_timer = 0.0f;
    uint8_t spawn_paused = 0;
    uint8_t town_spawned = 0;
    uint32_t townsperson_counter = 0;
    std::set<std::pair<int32_t, int32_t>> spawn_cells;  // traffic cells already visited
    VehicleCamera camera;
    std::optional<DriveInput> drive_input;
    std::vector<FleeingDriver> fleeing_drivers;
    std::vector<ThrownRider> thrown_riders;
    std::optional<VehicleSmoke> vehicle_smoke;
    WreckEffects wreck_effects;  // the fireballs of vehicles blowing up
    float vehicle_zoom = 1.0f;   // the chase camera's zoom factor, stepped by the wheel
    std::vector<VehicleHit> vehicle_impacts;
    std::vector<VehicleBlast> blast_requests;
    PiecePool pieces;
};

// Getting into or out of a vehicle is under way.
inline bool ride_under_way(const VehiclesState& s) {
    return s.ride_state != RideState::None;
}
// What of the vehicles carries the player (game/core/carried.h): a seat, or getting in or out.
inline uint8_t vehicles_carry(const VehiclesState& s) {
    return static_cast<uint8_t>((s.vehicle_seat ? carried::Seat : 0) |
                                (ride_under_way(s) ? carried::Boarding : 0));
}
// Neither seated in a vehicle nor getting into or out of one: the vehicles' own part of the game's
// on-foot question (`on_foot` with `carried::ForTheVehicles`), for the vehicles' inner steps.
inline bool player_on_foot(const VehiclesState& s) {
    return vehicles_carry(s) == 0;
}

}  // namespace mf::game
