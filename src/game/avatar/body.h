#pragma once
// The camera move that leaves the player's eyes for the fallen body.
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Plans the fall's camera shot once, on the first call at which the body rests.
void plan_fall_shot(Game& game, const world::World& world);

}  // namespace mf::game
