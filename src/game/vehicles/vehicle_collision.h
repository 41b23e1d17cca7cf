#pragma once
// A vehicle's body against the blocks (clearance and the sliding move), the damage one impact
// does to it and its parts, the rubble a moving vehicle shoves, and what damaged rotors and wings
// leave of its lift.
#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/vehicles/vehicle.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct RubblePiece;
struct VehicleEntry;

// The first solid point of the body outline of `entry` standing at `position` with `yaw`, from
// just above the bottom clearance `c`; none when the body is clear.
std::optional<glm::vec3> vehicle_clearance_hit(const world::World& world, const VehicleEntry& entry,
                                               glm::vec3 position, float yaw, float c);
// Moves the vehicle by (dx, dz): whole when clear, else axis by axis, bouncing off a blocking
// face with an impact; true when an axis was blocked.
bool move_vehicle_with_collision(Vehicle& v, const world::World& world, const VehicleEntry& entry, float dx,
                                 float dz, float c, std::vector<VehicleImpact>& impacts);
// The vehicle's xorshift draw in 0..1.
float vehicle_draw(Vehicle& v);

// One impact's damage to the vehicle and its parts, with the part events it raises.
void apply_impact_damage(Vehicle& v, const VehicleEntry& entry, const VehicleImpact& impact,
                         VehicleEvents& events);
VehicleEvents impact_damage_events(Vehicle& v, const VehicleEntry& entry, const VehicleImpact& impact);
// Pushes the loose rubble out of a moving sphere; how many pieces were pushed.
size_t push_rubble_from_sphere(std::vector<RubblePiece>& pieces, glm::vec3 centre, float radius,
                               glm::vec3 velocity);

// (lift factor, roll bias) from the main rotor and a pair of wings.
std::pair<float, float> airframe_lift(std::span<const Part> parts);
// The healths of the Wing parts in order.
std::vector<float> wing_healths(std::span<const Part> parts);

}  // namespace mf::game
