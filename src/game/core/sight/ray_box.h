#pragma once
// A ray against an axis-aligned box, as the picks of ships, crafts and shapes test their boxes.
#include <glm/vec3.hpp>
#include <optional>

namespace mf::game {

// The entry distance (≥ 0, in units of `d`) of the ray from `o` along `d` into the box from `lo`
// to `hi`, none when it misses; a ray starting inside enters at 0, and a direction component
// under 1e-6 runs parallel to that pair of faces.
std::optional<float> ray_box_entry(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi);

}  // namespace mf::game
