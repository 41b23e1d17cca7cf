#pragma once
// What a standing tree's roots grip: the ground blocks its species takes, its trunk and root
// measures at its size, and whether it stands on level ground all around its roots.
#include <vector>

#include "world/core/block.h"

namespace mf::world {

struct PlacedTree;

struct TreeGroundProfile {
    std::vector<Block> ground;
    float trunk_radius = 0.0f;
    float root_reach = 0.0f;
    float root_height = 0.0f;
};

// The ground blocks of the tree's species and its trunk radius, root reach and root height, each
// the model's measure times the tree's scale and size factor (width, or height for the last).
TreeGroundProfile tree_ground_profile(const PlacedTree& tree);

// Whether the tree has a footing record that does not hug a slope and every footing cell within
// its root reach + 1.5 of the trunk holds ground at the tree's own level.
bool tree_on_level_ground(const PlacedTree& tree);

}  // namespace mf::world
