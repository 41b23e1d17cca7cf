#include "game/vehicles/vehicle_frame.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/camera/chase_camera.h"
#include "game/core/sight/trunk_ray.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {
namespace {

constexpr float kHalfPi = 1.5707963267948966f;

glm::quat turn(float angle, glm::vec3 axis) {
    return glm::angleAxis(angle, axis);
}

}  // namespace

glm::quat vehicle_orientation(const Vehicle& v) {
    return turn(kHalfPi - v.yaw, {0.0f, 1.0f, 0.0f}) * turn(v.pitch, {0.0f, 0.0f, 1.0f}) *
           turn(v.roll, {1.0f, 0.0f, 0.0f});
}

glm::mat4 vehicle_model_matrix(const Vehicle& v) {
    const glm::quat q = vehicle_orientation(v);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    glm::mat4 m(1.0f);
    m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0.0f};
    m[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0.0f};
    m[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0.0f};
    m[3] = {v.position, 1.0f};
    return m;
}

glm::vec3 vehicle_point_to_world(const Vehicle& v, glm::vec3 local) {
    return v.position + vehicle_orientation(v) * local;
}

glm::vec3 vehicle_world_to_local(const Vehicle& v, glm::vec3 point) {
    return glm::inverse(vehicle_orientation(v)) * (point - v.position);
}

glm::vec3 vehicle_forward(const Vehicle& v) {
    return vehicle_orientation(v) * glm::vec3(1.0f, 0.0f, 0.0f);
}

glm::vec3 yaw_turned(float yaw, glm::vec3 local) {
    return turn(kHalfPi - yaw, {0.0f, 1.0f, 0.0f}) * local;
}

std::vector<glm::vec3> vehicle_wheel_points(const VehicleEntry& e) {
    const float L = e.length(), W = e.width(), H = e.height();
    const float rw = std::clamp(0.18f * H, 0.2f, 0.7f);
    std::vector<glm::vec3> out;
    const auto quad = [&](float fx, float fz) {
        for (const float x : {fx, -fx})
            for (const float z : {-fz, fz})
                out.push_back({x * L, rw, z * W});
    };
    if (e.drive == "bike") {
        out = {{0.38f * L, rw, 0.0f}, {-0.38f * L, rw, 0.0f}};
    } else if (e.drive == "tracks" || e.drive == "legs") {
        quad(0.38f, 0.4f);
    } else if (e.drive == "hover" || e.drive == "propeller" || e.drive == "rotor" || e.drive == "wing" ||
               e.drive == "balloon") {
        quad(0.35f, 0.35f);
    } else {
        // "wheels", "animal", none, and any other word.
        quad(0.33f, 0.42f);
        if (L > 7.0f) {
            out.push_back({-0.132f * L, rw, -0.42f * W});
            out.push_back({-0.132f * L, rw, 0.42f * W});
        }
    }
    return out;
}

glm::vec3 chase_offset(const VehicleEntry& e, float a, float p, float zoom) {
    const float h = std::min(e.height(), 8.0f) * 0.55f + 1.3f;
    const float d = std::max(e.length(), 0.6f * e.width()) * 0.95f + 3.4f;
    return chase_orbit_offset(d, h, a, p, std::max(zoom, 0.4f), 0.02f, 1.3f);
}

void update_vehicle_chase_camera(VehicleCamera& cam, const std::vector<Vehicle>& vehicles,
                                 const CameraRide& ride, glm::vec2 look) {
    if (!ride.vehicle || *ride.vehicle >= vehicles.size()) return;
    const Vehicle& v = vehicles[*ride.vehicle];
    drift_chase_view(cam.idle, cam.orbit_yaw, cam.orbit_pitch, look, v.yaw, ride.riding && !cam.cockpit,
                     {0.021666666f, -0.1f});
    const glm::vec3 offset = chase_offset(vehicle_entry(v.entry), cam.orbit_yaw, cam.orbit_pitch, ride.zoom);
    if (cam.placed)
        cam.offset += (offset - cam.offset) * 0.07995558f;
    else
        cam.offset = offset;
    cam.placed = 1;
}

VehicleView vehicle_camera(const VehicleCamera& cam, const std::vector<Vehicle>& vehicles,
                           const CameraRide& ride, const world::World& world) {
    if (!ride.vehicle || *ride.vehicle >= vehicles.size()) return {};
    const Vehicle& v = vehicles[*ride.vehicle];
    const VehicleEntry& e = vehicle_entry(v.entry);
    const glm::vec3 base =
        v.position + glm::vec3(0.0f, e.drive == "balloon" ? 2.5f : 0.65f * e.height(), 0.0f);
    const float g = std::min(glm::length(v.velocity) / 40.0f, 1.0f) * 14.0f + (v.boosting ? 6.0f : 0.0f);
    VehicleView out;
    out.active = true;
    if (cam.cockpit && ride.riding) {
        const glm::vec3 seat = ride.seat < e.seats.size()
                                   ? e.seats[ride.seat].pos + glm::vec3(0.0f, 0.72f, 0.0f)
                                   : glm::vec3(0.0f, 1.72f, 0.0f);
        out.eye = vehicle_point_to_world(v, seat);
        const glm::quat look = vehicle_orientation(v) * turn(v.yaw - cam.orbit_yaw, {0.0f, 1.0f, 0.0f}) *
                               turn(cam.orbit_pitch, {0.0f, 0.0f, 1.0f});
        out.look_at = out.eye + 10.0f * (look * glm::vec3(1.0f, 0.0f, 0.0f));
        out.fov = (70.0f + 0.6f * g) * base::kPi / 180.0f;
        return out;
    }
    const glm::vec3 offset =
        cam.placed ? cam.offset : chase_offset(e, cam.orbit_yaw, cam.orbit_pitch, ride.zoom);
    out.eye = clear_camera_eye(world, base, base + offset);
    out.look_at = chase_look_at(base, cam.orbit_yaw);
    out.fov = (62.0f + g) * base::kPi / 180.0f;
    return out;
}

CameraRide vehicle_camera_ride(const VehiclesState& s) {
    CameraRide ride;
    ride.zoom = s.vehicle_zoom;
    if (s.vehicle_seat) {
        ride.vehicle = s.vehicle_seat->first;
        ride.riding = true;
        ride.seat = s.vehicle_seat->second;
    } else if (ride_under_way(s)) {
        ride.vehicle = s.ride_vehicle;
    }
    return ride;
}

}  // namespace mf::game
