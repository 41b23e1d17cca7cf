#include "app/scene/tree_parts.h"

#include "game/actions/actions_view.h"
#include "gpu/lights/lights.h"
#include "gpu/models/tree_parts.h"
#include "world/stream/feeds/tree_feed.h"

namespace mf::app {

void gather_falling_leaf_parts(const game::HandsState& hands, float t,
                               std::vector<models::PosedPart>& parts) {
    game::draw_falling_leaves(hands.leaf_emitters, t, parts);
}

void hand_tree_crowns(const world::World& world, const glm::vec3& eye, gpu::LightFieldRequest& occluders) {
    gpu::light_field_key(occluders, world::crown_rows_within_radius(world, {eye.x, eye.y, eye.z}, 36.0f));
}

void gather_felled_tree_parts(const game::HandsState& hands, glm::vec3 eye,
                              std::vector<models::PosedPart>& parts) {
    game::draw_felled_trees(hands, eye, gpu::append_falling_tree, parts);
}

}  // namespace mf::app
