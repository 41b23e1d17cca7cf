#pragma once
// The sky Moon drawn as a ball at its place over the overworld once the viewer is near it: the
// sky pass traces the sphere and shades it from the Moon's relief map.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>

namespace mf::gpu {

// The ball the sky draws: centre (x, y, z) and radius w of the Moon's relief surface, when the
// open world is the overworld (dimension byte 8) and the viewer's place in the solar frame lies
// in the Moon's zone of 4000 m; none otherwise.
std::optional<glm::vec4> sky_moon_ball(uint8_t dimension, const std::optional<glm::vec3>& space_position);

// The frame's `globe.z`: 0 without a ball, 1 for a ball of plain rock, else the Moon's surface
// period, naming its relief map (on the device when `relief_on_device`).
float sky_moon_ball_code(bool ball, bool relief_on_device);

}  // namespace mf::gpu
