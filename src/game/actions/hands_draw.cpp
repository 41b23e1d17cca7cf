#include "game/actions/hands_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/trees/tree_felling.h"
#include "models/instances.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"

namespace mf::game {

void draw_felled_trees(const HandsState& hands, glm::vec3 eye, FallingTreeParts falling_tree,
                       std::vector<models::PosedPart>& parts) {
    // The notch in the trunk being felled.
    if (hands.felling.active) push_chop_marks(hands.felling, parts);
    for (const FallingTree& f : hands.falling_trees)
        falling_tree(f.tree, world::tree_prop_matrix(f.tree, f.pivot, f.axis, f.angle), parts);
    // A toppling block tree near the eye: each of its blocks a unit cube turned with the body.
    for (const ToppleBody& body : hands.toppling) {
        const glm::vec3 d = body.pivot - eye;
        if (glm::dot(d, d) > kToppleDrawRange * kToppleDrawRange) continue;
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), body.pivot) *
                               glm::mat4_cast(glm::angleAxis(body.angle, body.axis));
        for (const ToppleBlock& b : body.blocks)
            parts.push_back(models::block_tile_cube(glm::translate(turn, b.offset), world::Block(b.block)));
    }
}

void draw_falling_leaves(std::span<const world::LeafEmitter> emitters, float t,
                         std::vector<models::PosedPart>& parts) {
    constexpr float kDrop = 2.4f;
    for (const world::LeafEmitter& e : emitters) {
        const float fall = kDrop / std::max(e.pitch, 0.1f);  // seconds of one fall
        const float u = std::fmod(t / fall + e.phase, 1.0f);
        const float sway = std::sin(base::kTwoPi * (1.5f * u + e.phase));
        const glm::vec3 at{e.x + 0.45f * sway, e.y - kDrop * u,
                           e.z + 0.3f * std::cos(base::kTwoPi * (u + e.phase))};
        glm::mat4 frame = glm::translate(glm::mat4(1.0f), at);
        frame = glm::rotate(frame, base::kTwoPi * (u + e.phase), glm::vec3(0.0f, 1.0f, 0.0f));
        frame = glm::rotate(frame, 0.6f * sway, glm::vec3(1.0f, 0.0f, 0.0f));
        // Sparse foliage drops smaller leaves.
        const float size = 0.08f + 0.1f * std::clamp(e.leafiness, 0.0f, 1.0f);
        parts.push_back(models::block_cube_part(glm::scale(frame, glm::vec3(size, 0.012f, 0.7f * size)),
                                                world::Block::Leaves));
    }
}

}  // namespace mf::game
