#pragma once
// A tree giving way to something brushing through it: its body leans (less the taller it is) and
// its leaves and vines swing further, about the axis across the push.
#include <array>

#include "models/animated.h"
#include "world/gen/trees/tree_layout.h"

namespace mf::world {

// Bends the pose of `tree` (a pose of `model`, the tree's animated model) in place by the
// horizontal world push (x, z), whose length is the bend in radians; a push shorter than 0.0001
// changes nothing.
void brush_tree_pose(std::array<float, 2> push, const PlacedTree& tree, const models::Model& model,
                     models::Pose& pose);

}  // namespace mf::world
