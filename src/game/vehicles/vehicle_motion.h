#pragma once
// One 1/60 s step of a vehicle: its fire and wreck, fuel, engine, stalls and boost, the motion
// model of its drive (wheels, bike, tracks, legs and draught animals on the ground; hover, boats,
// rotors, wings and balloons), and the common tail (gear, engine level, hit damage, the guard).
#include <optional>

#include "game/vehicles/vehicle.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct VehicleEntry;

// `gravity` is the place's (18.4 at home), `clock` the game clock (the balloon's wind).
VehicleEvents step_vehicle(Vehicle& v, const world::World& world, const VehicleEntry& entry,
                           const std::optional<DriveInput>& input, float gravity, float clock);

}  // namespace mf::game
