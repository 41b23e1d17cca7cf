#pragma once
// Stand-in for the felling code: the record of a tree cut loose and toppling as one body, and the
// loose blocks it leaves when the player is carried out of the world while it still falls.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/actions/hands_state.h"

namespace mf::game {

struct FallingTreeBlock {
    glm::vec3 offset{0.0f};  // from the pivot to the block's centre
    uint8_t block = 0;
};

struct FallingTree {
    std::vector<FallingTreeBlock> blocks;  // wood first, then foliage
    uint8_t landed = 0;                    // 0 while turning
    float landed_time = 0.0f;
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};  // unit, horizontal
    float angle = 0.0f;                // radians turned so far
    float angular_speed = 0.32f;
    float fall_rate = 0.0f;
    bool yields = false;
    uint8_t bounces = 0;
};

// Appends the tree's wood blocks and every fifth of the others (counted over all its blocks), each
// an amount of 1 of its own item, where the fall has turned them.
void falling_tree_loose_blocks(const FallingTree& tree, std::vector<LooseBlock>& out);

}  // namespace mf::game
