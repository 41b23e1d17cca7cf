#pragma once
// A vehicle's life: made from its catalogue entry, restored from its save, its parts, and the
// consequences of one physics step's events (sounds, chat lines, debris, glass, torn doors,
// fire, riders thrown out, explosions).
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/events.h"
#include "game/vehicles/vehicle.h"

namespace mf::game {

struct VehicleDoor;
struct VehicleEntry;
struct VehiclesState;

std::vector<Part> vehicle_parts_from_entry(const VehicleEntry& entry);
Vehicle new_vehicle(uint16_t index, const VehicleEntry& entry, glm::vec3 position, float yaw);
// The saved vehicle rebuilt, or none when a position, yaw or velocity number is not finite.
std::optional<Vehicle> restore_vehicle(const saved::Vehicle& saved, uint16_t index,
                                       const VehicleEntry& entry);
// Every saved vehicle whose id is in the catalogue and whose numbers are sound, in order.
std::vector<Vehicle> restore_vehicles(std::span<const saved::Vehicle> saved);

// Whether a door has a panel that can swing or be torn off (an "opening" is only a gap).
bool door_has_panel(const VehicleDoor& door);
// The door's outward normal in the vehicle frame.
glm::vec3 door_normal(const VehicleDoor& door);
// Where a rider of seat `seat` steps out, in the vehicle frame.
glm::vec3 door_exit_point(const VehicleEntry& entry, size_t seat);

void push_loose_piece(PiecePool& pool, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                      glm::vec3 colour);
void spawn_explosion_puffs(VehicleSmoke& smoke, glm::vec3 centre, float radius, uint32_t count);

// Awake vehicles within 220 of the point, by index.
std::vector<size_t> awake_vehicles_near(std::span<const Vehicle> vehicles, glm::vec3 point);
struct MovingSphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    glm::vec3 velocity{0.0f};
};
// Awake vehicles faster than 0.5 within 220 of the point, as spheres around their bodies.
std::vector<MovingSphere> moving_vehicle_spheres(std::span<const Vehicle> vehicles, glm::vec3 point);

// What the player takes from a vehicle's events, dealt in order as the player's blows.
using PlayerHarm = HurtPlayer;

// The townspeople aboard leave through their doors and townsperson driving stops.
void throw_out_riders(VehiclesState& state, size_t index);
// Puts the player beside vehicle `index` with velocity `w`, on foot.
void eject_player(VehiclesState& state, Player& player, size_t index, glm::vec3 w);
// Clears the riding state; the seat and vehicle that were held.
std::optional<std::pair<uint32_t, uint32_t>> leave_vehicle(VehiclesState& state);

// The events of vehicle `index` turned into their consequences; `clock` is the game time. The
// debris they throw goes on `aftermath`; the harms come back for the caller to deal after it.
std::vector<PlayerHarm> apply_vehicle_events(VehiclesState& state, size_t index, const VehicleEvents& events,
                                             Events& out, VehicleAftermath& aftermath, Player& player,
                                             float clock);

}  // namespace mf::game
