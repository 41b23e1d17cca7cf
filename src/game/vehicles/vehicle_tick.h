#pragma once
// The vehicle stages of the tick, in the system's own terms: the world check, the stepping of
// every vehicle that qualifies (the player's, traffic drivers, the awake ones near the player),
// vehicle against vehicle, strikes on a walking player, fleeing drivers, smoke, despawning and
// doors; then the block impacts and blasts the next stage drains.
#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/vehicle_life.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct RamResult;
struct VehiclesState;

// Drops every vehicle and the riding state when the world's seed is not the list's.
void check_vehicle_world(VehiclesState& state, uint64_t seed);
// The traffic driver's input along its route; `player` on foot or none.
DriveInput traffic_driver_input(Vehicle& v, std::optional<glm::vec3> player, Events& events);
// Steps every vehicle that qualifies, in index order; the events of each, in stepping order.
std::vector<std::pair<size_t, VehicleEvents>> step_vehicles(VehiclesState& state, const world::World& world,
                                                            const Player& player, float gravity, float clock,
                                                            Events& events);
// The first vehicle at 4 or more passing through a walking player at `player`: how it throws
// them and the blow it deals.
std::optional<StruckByVehicle> strike_pedestrian(const VehiclesState& state, const Player& player);
void step_fleeing_drivers(VehiclesState& state, const world::World& world, glm::vec3 player);
// Smoke and fire puffs of damaged vehicles every 0.25 s, and the puffs' own step.
void emit_vehicle_smoke(VehiclesState& state, const world::World& world, glm::vec3 player, float clock,
                        Events& events);
// The pieces and puffs of the vehicles age, fall and go.
void step_vehicle_debris(VehiclesState& state, const world::World& world);
// Vehicles more than 520 from the player go, unless owned or the player's.
void despawn_vehicles(VehiclesState& state, glm::vec3 player);
void ease_vehicle_doors(VehiclesState& state);

// Whether a block impact the vehicles queued rams the blocks: at 2 or faster, and then only at 18
// or faster or against a face that is no floor (a normal under 0.7 up).
bool impact_rams_blocks(const VehicleHit& hit);
// The rammed blocks answer the vehicle of `hit`: when none broke or they still resist by half or
// more, the energy they took is taken off its motion; else it ploughs on through what broke,
// losing speed along its travel. Nothing for a vehicle that is gone.
void take_ram(VehiclesState& state, const VehicleHit& hit, const RamResult& ram);

// Vehicle against vehicle: the candidate pairs near the player (awake vehicle i, any later or
// sleeping vehicle j), then each pair pushed apart and bounced; a crash (closing faster than 4)
// gives each side an impact and a cue.
std::vector<std::pair<size_t, size_t>> vehicle_pairs(const VehiclesState& state, glm::vec3 player);
struct CrashSide {
    size_t index = 0;
    VehicleImpact impact;  // point, normal and impulse
};
struct VehicleCrash {
    std::vector<CrashSide> sides;  // empty without a crash
    glm::vec3 point{0.0f};
    float volume = 0.0f;
};
VehicleCrash resolve_vehicle_pair(VehiclesState& state, size_t i, size_t j);

}  // namespace mf::game
