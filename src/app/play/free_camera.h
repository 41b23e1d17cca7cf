#pragma once
// A free-flying camera for looking at the world until the avatar exists: mouse look and
// WASD flight (Space up, Left Shift down, Left Ctrl faster).
#include <glm/vec3.hpp>

namespace mf::app {

struct FreeCamera {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;     // radians; 0 looks along −z, growing turns toward +x
    float pitch = 0.0f;   // radians, clamped short of straight up and down
    float speed = 12.0f;  // blocks per second
};

// What the player holds this frame, each −1, 0 or 1.
struct FlightInput {
    float forward = 0.0f;
    float right = 0.0f;
    float up = 0.0f;
    bool fast = false;
};

// Radians turned per pixel of mouse motion.
inline constexpr float kMouseRadiansPerPixel = 0.0025f;

// Unit look direction.
glm::vec3 look_direction(const FreeCamera& camera);
// Applies relative mouse motion in pixels (right and down positive).
void turn_camera(FreeCamera& camera, float dx, float dy);
// Moves the camera for `seconds` of held input; forward and right stay level.
void fly_camera(FreeCamera& camera, const FlightInput& input, float seconds);

// The keyboard's flight input as SDL reports it now.
FlightInput held_flight_input();

}  // namespace mf::app
