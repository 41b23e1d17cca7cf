#include "world/gen/tree_pose.h"

#include "models/animated.h"
#include "models/tree_bake.h"
#include "world/gen/tree_layout.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {

glm::mat4 tree_instance_transform(const PlacedTree& tree) {
    return tree_instance_transform({tree.x, tree.y, tree.z}, tree.yaw,
                                   tree_scale(tree.scale, tree.size_class));
}

std::vector<glm::mat4> tree_instance_pose(const PlacedTree& tree, const glm::mat4& transform) {
    const TreeModel& row = tree_model(tree.species);
    const models::TreeVariant& variant = row.variants[tree_variant(tree.size_class)];
    return models::pose_world_matrices(*row.model, models::tree_variant_pose(*row.model, variant), transform);
}

float trunk_half_width(const PlacedTree& tree) {
    return tree.scale * tree_size_row(tree.size_class).width * tree_model(tree.species).trunk_half;
}

std::string_view tree_species_name(const PlacedTree& tree) {
    return tree_model(tree.species).display_name;
}

}  // namespace mf::world
