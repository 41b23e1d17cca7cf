#pragma once
// The body box test every moving body shares: the player's, a creature's, a thrown body's.
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

// Player, Rirarod and Thornhound body boxes (half width, height).
inline constexpr float kPlayerHalfWidth = 0.28f;
inline constexpr float kPlayerHeight = 1.78f;
inline constexpr float kPlayerCrouchHeight = 1.25f;

// Whether an upright box (shrunk by 0.0005 on every face) overlaps anything solid: blocks, tree
// trunks and the taller cave props.
bool box_hits_solid(float half_width, float height, const world::World& world, glm::vec3 feet);
// Whether a body of this box stands on ground: the box lowered by 0.025 hits.
bool stands_on_ground(float half_width, float height, const world::World& world, glm::vec3 feet);

}  // namespace mf::game
