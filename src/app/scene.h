#pragma once
// The scene the renderer draws, as plain data: the eye and target of the player (or the free
// camera), the world's curvature, what the player holds and the world's posed parts.
#include "gpu/frame.h"

namespace mf::app {

struct OpenWorld;

// The scene of the open world this frame.
gpu::SceneInput build_scene(const OpenWorld& open);

}  // namespace mf::app
