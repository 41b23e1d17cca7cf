#include "app/tree_parts.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/actions/block_items.h"
#include "game/actions/falling_trees.h"
#include "game/items/item_names.h"
#include "game/actions/tree_felling.h"
#include "game/game.h"
#include "world/core/block.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::app {
namespace {

// Plain colours: the boxes stand for the bark and the leaves of the tree models.
constexpr glm::vec4 kBark{0.42f, 0.29f, 0.17f, 1.0f};

models::PosedPart tree_box(const glm::mat4& frame, const glm::vec3& centre, const glm::vec3& size,
                           world::Block block, const glm::vec4& tint) {
    models::PosedPart p;
    p.model = glm::scale(glm::translate(frame, centre), size);
    p.tint = tint;
    p.packed_material = world::block_face_tile(block, 1, 1);
    p.shape = 0;
    return p;
}

// The trunk and crown boxes of a tree in the frame of its foot (yaw applied).
void tree_boxes(const glm::mat4& frame, const world::PlacedTree& tree,
                std::vector<models::PosedPart>& parts) {
    const world::TreeDimensions& d = world::tree_dimensions(tree.species);
    const world::TreeSizeRow& row = world::tree_size_row(tree.size_class);
    const world::TreeSpecies* species = world::tree_species_row(tree.species);
    const float w = row.width * tree.scale, h = row.height * tree.scale;
    const float top = d.model_height * h;
    const float trunk = 2.0f * std::max(d.trunk_half * w, 0.15f);
    const float trunk_top = std::max(std::min(d.trunk_height * h, top), 1.0f);
    parts.push_back(tree_box(frame, {0.0f, 0.5f * trunk_top, 0.0f}, {trunk, trunk_top, trunk},
                             static_cast<world::Block>(species->trunk_block), kBark));
    if (d.leaf_radius <= 0.0f) return;
    const float bottom = std::min(d.leaf_bottom * h, top - 0.5f);
    const float crown = 2.0f * std::max(d.leaf_radius * w, 0.8f);
    const glm::vec4 tint{0.32f * row.tint[0], 0.52f * row.tint[1], 0.22f * row.tint[2], 1.0f};
    parts.push_back(tree_box(frame, {0.0f, 0.5f * (bottom + top), 0.0f}, {crown, top - bottom, crown},
                             world::Block::Leaves, tint));
}

glm::mat4 foot_frame(const world::PlacedTree& tree) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), {tree.x, tree.y, tree.z}), -tree.yaw,
                       {0.0f, 1.0f, 0.0f});
}

}  // namespace

void gather_felled_tree_parts(const game::Game& game, std::vector<models::PosedPart>& parts) {
    for (const game::FallingTree& f : game.hands.falling_trees) {
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), f.pivot) *
                               glm::mat4_cast(glm::angleAxis(f.angle, f.axis)) *
                               glm::translate(glm::mat4(1.0f), -f.pivot);
        tree_boxes(turn * foot_frame(f.tree), f.tree, parts);
    }
    // A toppling block tree: each of its blocks a unit cube turned with the body.
    for (const game::ToppleBody& body : game.hands.toppling) {
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), body.pivot) *
                               glm::mat4_cast(glm::angleAxis(body.angle, body.axis));
        for (const game::ToppleBlock& b : body.blocks)
            parts.push_back(tree_box(turn, b.offset, glm::vec3(1.0f), static_cast<world::Block>(b.block),
                                     glm::vec4(1.0f)));
    }
    // Thrown items: a block item as a small cube of its block, anything else as a slim rod along
    // its long axis (the items have no models of their own yet).
    for (const game::ThrownItem& t : game.hands.thrown) {
        const glm::quat q(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z);
        const glm::mat4 frame = glm::translate(glm::mat4(1.0f), t.position) * glm::mat4_cast(q);
        const uint8_t placed = game::item_block(t.item);
        if (placed != game::kNoBlock)
            parts.push_back(tree_box(frame, glm::vec3(0.0f), glm::vec3(0.25f), static_cast<world::Block>(placed),
                                     glm::vec4(1.0f)));
        else
            parts.push_back(tree_box(frame, {0.0f, t.point_first ? -0.55f : 0.0f, 0.0f}, {0.07f, 1.1f, 0.07f},
                                     world::Block::Planks, kBark));
    }
    for (const game::LooseBlock& b : game.hands.loose_blocks) {
        if (b.item != game::kNoItem) continue;
        const glm::mat4 frame =
            glm::rotate(glm::translate(glm::mat4(1.0f), b.position), b.spin, {0.0f, 1.0f, 0.0f});
        parts.push_back(
            tree_box(frame, glm::vec3(0.0f), glm::vec3(0.25f), static_cast<world::Block>(b.block), kBark));
    }
}

}  // namespace mf::app
