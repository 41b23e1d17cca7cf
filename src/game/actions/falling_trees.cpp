#include "game/actions/falling_trees.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "world/core/block.h"

namespace mf::game {
namespace {

bool wood(uint8_t block) {
    using world::Block;
    for (Block b : {Block::Log, Block::Birch, Block::Branch, Block::BirchBranch})
        if (block == world::block_id(b)) return true;
    return false;
}

}  // namespace

void falling_tree_loose_blocks(const FallingTree& tree, std::vector<LooseBlock>& out) {
    constexpr float kTwoPi = 6.2831855f;
    const glm::quat turn = glm::angleAxis(tree.angle, tree.axis);
    for (size_t i = 0; i < tree.blocks.size(); ++i) {
        const FallingTreeBlock& b = tree.blocks[i];
        if (!wood(b.block) && i % 5 != 0) continue;
        LooseBlock piece;
        piece.position = tree.pivot + turn * b.offset;
        float spin = std::fmod(3.3f * piece.position.z + 7.1f * piece.position.x, kTwoPi);
        piece.spin = spin < 0.0f ? spin + kTwoPi : spin;
        piece.amount = 1;
        piece.item = kNoItem;
        piece.block = b.block;
        out.push_back(piece);
    }
}

}  // namespace mf::game
