#include "app/play/free_camera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"

namespace mf::app {
namespace {

// Just short of vertical, so the view's up vector stays meaningful.
constexpr float kMaxPitch = 1.55f;
constexpr float kFastFactor = 6.0f;

}  // namespace

glm::vec3 look_direction(const FreeCamera& camera) {
    const float c = std::cos(camera.pitch);
    return {std::sin(camera.yaw) * c, std::sin(camera.pitch), -std::cos(camera.yaw) * c};
}

void turn_camera(FreeCamera& camera, float dx, float dy) {
    camera.yaw = std::remainder(camera.yaw + dx * kMouseRadiansPerPixel, base::kTwoPi);
    camera.pitch = std::clamp(camera.pitch - dy * kMouseRadiansPerPixel, -kMaxPitch, kMaxPitch);
}

void fly_camera(FreeCamera& camera, const FlightInput& input, float seconds) {
    if (!(seconds > 0.0f)) return;
    // Long stalls (loading, a dragged window) must not fling the camera.
    seconds = std::min(seconds, 0.25f);
    const glm::vec3 forward{std::sin(camera.yaw), 0.0f, -std::cos(camera.yaw)};
    const glm::vec3 right{std::cos(camera.yaw), 0.0f, std::sin(camera.yaw)};
    glm::vec3 move = forward * input.forward + right * input.right + glm::vec3(0.0f, input.up, 0.0f);
    const float length = glm::length(move);
    if (length <= 0.0f) return;
    move /= length;
    const float speed = camera.speed * (input.fast ? kFastFactor : 1.0f);
    camera.position += move * (speed * seconds);
}

FlightInput held_flight_input() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto held = [&](SDL_Scancode code) { return keys[code] ? 1.0f : 0.0f; };
    FlightInput input;
    input.forward = held(SDL_SCANCODE_W) - held(SDL_SCANCODE_S);
    input.right = held(SDL_SCANCODE_D) - held(SDL_SCANCODE_A);
    input.up = held(SDL_SCANCODE_SPACE) - held(SDL_SCANCODE_LSHIFT);
    input.fast = keys[SDL_SCANCODE_LCTRL] != 0;
    return input;
}

}  // namespace mf::app
