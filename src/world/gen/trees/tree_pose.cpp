#include "world/gen/trees/tree_pose.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>

#include "base/panic.h"
#include "models/animated.h"
#include "models/bones.h"
#include "models/trees/tree_bake.h"
#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_layout.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {

glm::mat4 tree_instance_transform(const PlacedTree& tree) {
    return tree_instance_transform({tree.x, tree.y, tree.z}, tree.yaw,
                                   tree_scale(tree.scale, tree.size_class));
}

glm::mat4 tree_prop_matrix(const PlacedTree& tree, const glm::vec3& pivot, const glm::vec3& fall_axis,
                           float fall_angle) {
    const glm::mat4 fall = glm::translate(glm::mat4(1.0f), pivot) *
                           glm::mat4_cast(glm::angleAxis(fall_angle, fall_axis)) *
                           glm::translate(glm::mat4(1.0f), -pivot);
    return fall * tree_instance_transform(tree);
}

std::vector<glm::mat4> tree_instance_pose(const PlacedTree& tree, const glm::mat4& transform) {
    const TreeModel& row = tree_model(tree.species);
    const models::TreeVariant& variant = row.variants[tree_variant(tree.size_class)];
    return models::pose_world_matrices(*row.model, models::tree_variant_pose(*row.model, variant), transform);
}

void draw_tree_variant(const PlacedTree& tree, std::span<const glm::mat4> bones,
                       std::vector<models::PosedPart>& out, std::optional<size_t> skipped) {
    const TreeModel& row = tree_model(tree.species);
    const TreeSizeRow& size = tree_size_row(tree.size_class);
    models::append_bone_shapes_except(*row.model, bones, out,
                                      {size.tint[0], size.tint[1], size.tint[2], 1.0f},
                                      row.variants[tree_variant(tree.size_class)].present, skipped);
}

float trunk_half_width(const PlacedTree& tree) {
    return tree.scale * tree_size_row(tree.size_class).width * tree_model(tree.species).trunk_half;
}

std::string_view tree_species_name(const PlacedTree& tree) {
    return tree_model(tree.species).display_name;
}

std::optional<TreeFootingCheck> tree_footing_check(const PlacedTree& tree) {
    namespace ff = footing_field;
    const FootingData& f = tree.footing;
    if (f[ff::kMark] != kFootingMark) return std::nullopt;
    const TreeModel& row = tree_model(tree.species);
    const std::vector<glm::mat4> bones = tree_instance_pose(tree, tree_instance_transform(tree));
    // The foot stands 0.06 into the ground of its column; the record keeps the others relative to it.
    const float level = f[ff::kBaseY] + 0.06f;
    TreeFootingCheck check;
    for (const TrunkProfileEntry& e : row.trunk_profile) {
        if (e.bone >= bones.size()) panic("a root base vertex past the tree's bones");
        const glm::vec4 p = bones[e.bone] * glm::vec4(e.x, e.y, e.z, 1.0f);
        // Measured where the root is drawn: lowered onto lower ground as the model vertices are.
        const float drop = footing_root_drop(f, p.x, p.y, p.z);
        const float drawn = p.y + drop;
        check.lowered = std::max(check.lowered, -drop);
        const float above = drawn - (level + footing_ground_at(f, p.x, p.z));
        check.hang = std::max(check.hang, above);
        check.sink = std::max(check.sink, -above);
    }
    return check;
}

}  // namespace mf::world
