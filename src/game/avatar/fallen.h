#pragma once
// The fallen player, and death in a vacuum.
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// Whether the point lies in the lunar region of the overworld sky.
bool in_lunar_region(glm::vec3 p);
// Death in a vacuum: a living, standing player in Normal mode who is above the air (height over
// 1000 on the home world), in the lunar region, on the Moon or on an airless outer body dies at
// once and floats (in space) or tips over (on the Moon) as a frozen body.
void advance_orbit(Game& game, const world::World& world);

// The fallen player's branch: body motion, thud, quicksand pinning, respawn offer.
void fallen_player(Game& game, world::World& world, FrameInput& input);

}  // namespace mf::game
