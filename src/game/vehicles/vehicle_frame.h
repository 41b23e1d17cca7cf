#pragma once
// The vehicle's own frame (x forward, y up, z to the right; left doors and wheels at z < 0) and
// the cameras of the ridden vehicle.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct Vehicle;
struct VehicleEntry;
struct VehicleCamera;
struct VehiclesState;

// Ry(π/2 − yaw) · Rz(pitch) · Rx(roll).
glm::quat vehicle_orientation(const Vehicle& v);
// The orientation's rotation with the position as the fourth column.
glm::mat4 vehicle_model_matrix(const Vehicle& v);
glm::vec3 vehicle_point_to_world(const Vehicle& v, glm::vec3 local);
glm::vec3 vehicle_world_to_local(const Vehicle& v, glm::vec3 point);
glm::vec3 vehicle_forward(const Vehicle& v);
// The turn about y alone (π/2 − yaw) applied to a vehicle-frame offset.
glm::vec3 yaw_turned(float yaw, glm::vec3 local);
// The wheel centres of an entry in the vehicle frame (by its drive word).
std::vector<glm::vec3> vehicle_wheel_points(const VehicleEntry& entry);

// The camera of a ride: from the rider's seat (cockpit) or orbiting behind, clear of blocks and
// tree trunks.
struct VehicleView {
    bool active = false;
    glm::vec3 eye{0.0f};
    glm::vec3 look_at{0.0f};
    float fov = 0.0f;  // radians
};

// Which vehicle the cameras follow: the ridden one, else the one being boarded or left.
struct CameraRide {
    std::optional<uint32_t> vehicle;
    bool riding = false;
    uint32_t seat = 0;
    float zoom = 1.0f;
};

// The ridden vehicle with the rider's seat, else the one being boarded or left; the wheel's zoom.
CameraRide vehicle_camera_ride(const VehiclesState& state);

// The chase offset of the orbit (yaw a, pitch p) for an entry.
glm::vec3 chase_offset(const VehicleEntry& entry, float a, float p, float zoom);
// Once per tick: the orbit drifts back behind the vehicle after 1.6 s without look input, and
// the offset is smoothed.
void update_vehicle_chase_camera(VehicleCamera& camera, const std::vector<Vehicle>& vehicles,
                                 const CameraRide& ride, glm::vec2 look);
VehicleView vehicle_camera(const VehicleCamera& camera, const std::vector<Vehicle>& vehicles,
                           const CameraRide& ride, const world::World& world);

}  // namespace mf::game
