#include "app/tree_parts.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/actions/falling_trees.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/tree_felling.h"
#include "game/game.h"
#include "gpu/tree_parts.h"
#include "world/core/block.h"

namespace mf::app {

void gather_felled_tree_parts(const game::Game& game, std::vector<models::PosedPart>& parts) {
    for (const game::FallingTree& f : game.hands.falling_trees) {
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), f.pivot) *
                               glm::mat4_cast(glm::angleAxis(f.angle, f.axis)) *
                               glm::translate(glm::mat4(1.0f), -f.pivot);
        gpu::append_falling_tree(f.tree, turn, parts);
    }
    // The pieces it left: small blocks of their own kind.
    for (const game::LooseBlock& b : game.hands.loose_blocks) {
        if (b.item != game::kNoItem) continue;
        const glm::mat4 frame =
            glm::rotate(glm::translate(glm::mat4(1.0f), b.position), b.spin, {0.0f, 1.0f, 0.0f});
        models::PosedPart p;
        p.model = glm::scale(frame, glm::vec3(0.25f));
        p.tint = glm::vec4(1.0f);
        p.packed_material = world::block_face_tile(static_cast<world::Block>(b.block), 1, 1);
        p.shape = 0;
        parts.push_back(p);
    }
}

}  // namespace mf::app
