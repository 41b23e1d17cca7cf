#pragma once
// What the hands leave moving among the trees, drawn by the actions (game/actions/hands_draw.h) with the
// renderer's models of the falling trees, and the crowns the light field bakes around. Standing trees and
// stumps are drawn by the renderer's tree stage.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct HandsState;
}
namespace mf::gpu {
struct LightFieldRequest;
}
namespace mf::app {

// The actions' notch, felled trees and the block trees toppling within range of `eye`, the falling
// trees from the renderer's tree models.
void gather_felled_tree_parts(const game::HandsState& hands, glm::vec3 eye,
                              std::vector<models::PosedPart>& parts);

// A leaf drifting down under each of the game's leaf emitters at the clock `t` (seconds): it falls
// from the emitter for 2.4 m at the emitter's pitch in metres a second, swaying and turning, then
// starts again; its phase staggers the leaves.
void gather_falling_leaf_parts(const game::HandsState& hands, float t, std::vector<models::PosedPart>& parts);

// Hands the light field the foliage of the standing trees within 36 m of the eye (x, crown bottom,
// z, crown top, radius each), nearest first; a changed set of crowns asks for a new bake.
void hand_tree_crowns(const world::World& world, const glm::vec3& eye, gpu::LightFieldRequest& occluders);

}  // namespace mf::app
