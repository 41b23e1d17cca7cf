#include "world/gen/trees/tree_brush.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string_view>

namespace mf::world {
namespace {

// Turns bone `b` of the pose by `angle` about the unit axis, on top of its rotation.
void turn_bone(models::Pose& pose, size_t b, const glm::vec3& axis, float angle) {
    if (b >= pose.bones.size()) return;
    const float s = std::sin(angle * 0.5f);
    const glm::quat r(std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
    pose.bones[b].aim = r * pose.bones[b].aim;
}

}  // namespace

void brush_tree_pose(std::array<float, 2> push, const PlacedTree& tree, const models::Model& model,
                     models::Pose& pose) {
    const float g = std::sqrt(push[0] * push[0] + push[1] * push[1]);
    if (g < 0.0001f) return;
    // The push in the tree's own frame: turned by -yaw about +Y.
    const float half = -tree.yaw * 0.5f;
    const glm::quat unturn(std::cos(half), 0.0f, std::sin(half), 0.0f);
    const glm::vec3 t = unturn * glm::vec3(push[0] / g, 0.0f, push[1] / g);
    glm::vec3 axis(t.z, 0.0f, -t.x);
    axis /= std::sqrt(axis.x * axis.x + axis.z * axis.z);
    if (!std::isfinite(axis.x) || !std::isfinite(axis.z)) axis = {1.0f, 0.0f, 0.0f};

    const float k = 1.0f - std::clamp((placed_tree_height(tree) - 4.0f) / 5.0f, 0.0f, 1.0f);
    if (k > 0.0f)
        if (const auto body = models::find_bone_index(model, "body"))
            turn_bone(pose, *body, axis, 0.45f * g * k);
    for (const std::string_view name : {"left_leaf", "right_leaf", "left_vine", "right_vine"})
        if (const auto b = models::find_bone_index(model, name)) turn_bone(pose, *b, axis, g);
}

}  // namespace mf::world
