#include "game/actions/trees/falling_trees.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {

float tree_height(const world::PlacedTree& tree) {
    return world::placed_tree_height(tree);
}

glm::vec3 falling_trunk_point(const FallingTree& f, float fraction) {
    const float h = fraction * (tree_height(f.tree) - 0.45f) + 0.45f;
    const glm::vec3 v = glm::vec3(f.tree.x, f.tree.y + h, f.tree.z) - f.pivot;
    const float s = std::sin(f.angle * 0.5f), c = std::cos(f.angle * 0.5f);
    const glm::quat q(c, f.axis.x * s, f.axis.y * s, f.axis.z * s);
    return f.pivot + q * v;
}

std::vector<TreePiece> felled_tree_pieces(const FallingTree& f) {
    std::vector<TreePiece> out;
    const world::TreeSpecies* species = world::tree_species_row(f.tree.species);
    const float h = tree_height(f.tree);
    uint32_t count = std::min(base::saturating_cast<uint32_t>(std::round(h * 0.7f * 0.55f)), 10u);
    if (h >= 6.0f) count = std::max(count, 3u);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(
            {falling_trunk_point(f, 0.6f * static_cast<float>(i) / static_cast<float>(count) + 0.08f),
             species->trunk_block});
    if (h >= 6.0f) {
        const int64_t planks = (std::llabs(f.tree.cell_x) + std::llabs(f.tree.cell_z)) % 3 + 1;
        for (int64_t i = 0; i < planks; ++i)
            out.push_back({falling_trunk_point(f, 0.15f + 0.2f * static_cast<float>(i)),
                           world::block_id(world::Block::Planks)});
    }
    if (species->twig_block != world::kNoTwigBlock) {
        const int twigs = (f.tree.cell_x & 1) != 0 ? 2 : 1;
        for (int i = 0; i < twigs; ++i)
            out.push_back({falling_trunk_point(f, 0.8f + 0.1f * static_cast<float>(i)), species->twig_block});
    }
    return out;
}

}  // namespace mf::game
