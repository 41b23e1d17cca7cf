#pragma once
// A felled tree on its way down: the tree, the pivot it turns about at the foot of the trunk's far
// side, the fall axis and angle, and the contact points that end the fall when they meet the
// ground; and the pieces (trunk blocks, planks, twigs) it leaves once it lies still.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/gen/trees/tree_layout.h"

namespace mf::game {

struct FallingTree {
    world::PlacedTree tree;
    uint64_t settled = 0;             // 1 once it has come to rest
    std::vector<glm::vec3> contacts;  // relative to the pivot
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};  // unit, horizontal
    float angle = 0.0f;                // radians turned so far
    float spin = 0.25f;                // radians per second
    float gain = 1.0f;                 // angular acceleration factor
    uint8_t bounces = 0;
    bool drops = false;  // leaves pickup pieces (Normal mode)
};

struct TreePiece {
    glm::vec3 position{0.0f};
    uint8_t block = 0;
};

// The tree's height: its model height × the height factor of its size class × its scale.
float tree_height(const world::PlacedTree& tree);

// The point `fraction` of the way up the trunk (0: 0.45 above the foot, 1: the top), turned with
// the fall.
glm::vec3 falling_trunk_point(const FallingTree& tree, float fraction);

// The pieces the tree yields along its current trunk: trunk blocks, then planks, then twigs.
std::vector<TreePiece> felled_tree_pieces(const FallingTree& tree);

}  // namespace mf::game
