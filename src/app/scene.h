#pragma once
// The scene the renderer draws, as plain data: the eye and target of the player (or the free
// camera), the world's curvature, what the player holds and the world's posed parts.
#include "gpu/frame.h"
#include "probe/context.h"

namespace mf::app {

struct OpenWorld;

// The scene of the open world this frame.
gpu::SceneInput build_scene(const OpenWorld& open);

// The player's camera and actors for probe mode's character views, drawn as the frame draws them.
probe::PlayerActors probe_player_actors(const game::Game& game, const world::World& world);

}  // namespace mf::app
