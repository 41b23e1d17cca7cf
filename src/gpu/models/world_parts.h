#pragma once
// The parts an open world shows around the viewer on its own, without the game tick: planted
// wheat and the gulls of a Biomes world, the fires of Hell. The frame routines (the game's, the
// world tool's) gather them into the scene's part list each frame.
#include <glm/vec3.hpp>
#include <vector>

#include "gpu/models/tree_parts.h"
#include "models/posed_part.h"

namespace mf::world {
struct ResidentLights;
struct SceneView;
}  // namespace mf::world

namespace mf::gpu {

// Appends the world's own parts around `viewer` at time `t` (seconds of the clock that drives
// the animations).
void gather_world_parts(const world::SceneView& world, const glm::vec3& viewer, float t,
                        std::vector<models::PosedPart>& parts);

// Appends the parts of the world's live trees seen from `eye` towards `target` with a vertical
// field of view `fov_y` in a `width` × `height` picture, animated at time `t`, with the struck
// tree shaking.
TreeStageCounts gather_tree_parts(const world::SceneView& world, const glm::vec3& eye,
                                  const glm::vec3& target, float fov_y, uint32_t width, uint32_t height,
                                  float t, std::vector<models::PosedPart>& parts,
                                  const std::optional<TreeShake>& shake = std::nullopt);

// Appends the torches and lanterns of the held chunks within `distance` of the camera: near ones
// in full (fixture shape and flame; lit ones burn with embers and smoke), far lanterns as three
// plain boxes. `projection_scale` is the render height over 2·tan(fov/2). Answers the lit count.
uint32_t gather_lantern_poses(const world::ResidentLights& resident, const glm::vec3& camera, float distance,
                              float projection_scale, bool software, float t,
                              std::vector<models::PosedPart>& parts);

}  // namespace mf::gpu
