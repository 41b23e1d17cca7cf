#pragma once
// What the hands leave moving in the world, for the frame's objects: the notch cut into the tree
// being felled, the felled trees turning about their pivots as they fall, the toppling block trees,
// and the leaves falling under the trees. Standing trees and stumps are drawn by the renderer's tree
// stage; thrown items and pickups by the application's item drawing.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {
struct LeafEmitter;
struct PlacedTree;
}  // namespace mf::world

namespace mf::game {

struct HandsState;

// Appends a felled tree's parts at rest, but its root, placed by its root transform `placed`
// (world::tree_prop_matrix: stood, then turned about its fall's pivot; the renderer's tree models
// draw it).
using FallingTreeParts = void (*)(const world::PlacedTree& tree, const glm::mat4& placed,
                                  std::vector<models::PosedPart>& parts);

// Toppling block trees farther than this from the eye (from their pivot) are not drawn.
inline constexpr float kToppleDrawRange = 96.0f;

// In order: the notch, the falling trees (through `falling_tree`) and each block of a toppling block
// tree within range of `eye` as a unit cube in its own tile, turned with its body.
void draw_felled_trees(const HandsState& hands, glm::vec3 eye, FallingTreeParts falling_tree,
                       std::vector<models::PosedPart>& parts);

// A leaf drifting down under each emitter at the clock `t` (seconds): it falls from the emitter for
// 2.4 m at the emitter's pitch in metres a second, swaying and turning, then starts again; its
// phase staggers the leaves.
void draw_falling_leaves(std::span<const world::LeafEmitter> emitters, float t,
                         std::vector<models::PosedPart>& parts);

}  // namespace mf::game
