#pragma once
// The harm the avatar's steps deal to the body, as their caller answers it.
#include <functional>
#include <glm/vec3.hpp>

namespace mf::game {

// What the avatar's steps call when the body is hit, falls or must come back: a hit meets the
// shield in hand and a rowed boat first, a fall also stops the hands and clears the aim, and a
// respawn has every system let go of the player.
struct BodyHarm {
    std::function<void(float damage, glm::vec3 direction)> hurt;
    std::function<void(float dir_x, float dir_z)> fall;
    std::function<void()> respawn;
};

}  // namespace mf::game
