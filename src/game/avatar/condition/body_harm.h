#pragma once
// The harm the avatar's steps deal to the body through the assembly.
#include <functional>
#include <glm/vec3.hpp>

namespace mf::game {

// What the avatar's steps call when the body is hit, falls or must come back. Each is the
// assembly's glue: a hit meets the shield in hand and a rowed boat first, and a fall or a
// respawn also resets the hands, the aim and the rides.
struct BodyHarm {
    std::function<void(float damage, glm::vec3 direction)> hurt;
    std::function<void(float dir_x, float dir_z)> fall;
    std::function<void()> respawn;
};

}  // namespace mf::game
