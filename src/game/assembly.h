#pragma once
// The glue between the game's systems: the few steps that read one system and call another, used
// from more than one place. Grouped by the system they serve.
#include "game/weapons/weapons_camera.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// --- weapons

// The camera of the frame: the avatar's view with the zoom of the weapon in hand; during a paired
// finish it steps out beside the pair when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);

}  // namespace mf::game
