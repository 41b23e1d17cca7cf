#pragma once
// The body box test many stages share, and the camera move that leaves the player's eyes for
// the fallen body.
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Player, Rirarod and Thornhound body boxes (half width, height).
inline constexpr float kPlayerHalfWidth = 0.28f;
inline constexpr float kPlayerHeight = 1.78f;
inline constexpr float kPlayerCrouchHeight = 1.25f;

// Whether an upright box (shrunk by 0.0005 on every face) overlaps anything solid.
bool box_hits_solid(float half_width, float height, const world::World& world, glm::vec3 feet);
// Whether a body of this box stands on ground: the box lowered by 0.025 hits.
bool stands_on_ground(float half_width, float height, const world::World& world, glm::vec3 feet);

// Plans the fall's camera shot once, on the first call at which the body rests.
void plan_fall_shot(Game& game, const world::World& world);

}  // namespace mf::game
