#include "world/stream/plants/tree_leaves.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <string_view>

#include "base/panic.h"
#include "models/shapes.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {
namespace {

constexpr float kGatherReach = 12.0f;
constexpr float kBig = 3.4028235e38f;

const models::ShapeBox& bone_box(const TreeModel& row, uint64_t bone) {
    const auto id = models::bone_shape_id(*row.model, bone);
    if (!id) panic("a foliage bone of a tree carries no shape");
    const auto& bounds = models::shape_bounds();
    if (*id >= bounds.size()) panic("a tree shape past the shape bounds");
    return bounds[*id];
}

// The slab test of the ray against the box: the entry distance (0 from inside), or none.
std::optional<float> ray_box(const glm::vec3& o, const glm::vec3& d, const models::ShapeBox& box) {
    float tmin = -kBig, tmax = kBig;
    for (int a = 0; a < 3; ++a) {
        const float lo = box.centre[a] - box.half[a], hi = box.centre[a] + box.half[a];
        if (std::abs(d[a]) < 1e-8f) {
            if (o[a] < lo || o[a] > hi) return std::nullopt;
            continue;
        }
        const float t1 = (lo - o[a]) / d[a], t2 = (hi - o[a]) / d[a];
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
    }
    if (!(tmax >= 0.0f && tmax >= tmin)) return std::nullopt;
    return std::max(tmin, 0.0f);
}

}  // namespace

std::vector<uint64_t> leaf_bones_of_tree(const PlacedTree& tree) {
    const TreeModel& row = tree_model(tree.species);
    const models::Model& m = *row.model;
    std::vector<uint64_t> out;
    auto add = [&](std::string_view name) {
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (m.bones[b].name == name) {
                out.push_back(b);
                return;
            }
    };
    for (const std::string_view name : {"left_leaf", "right_leaf", "left_vine", "right_vine"})
        add(name);
    if (m.height * tree_size_row(tree.size_class).height * tree.scale <= 6.0f) add("head");
    std::erase_if(out, [&](uint64_t b) { return !models::bone_shape_id(m, b); });
    return out;
}

std::optional<LeafHit> tree_leaves_ray_hit(const World& world, std::array<float, 3> origin,
                                           std::array<float, 3> direction, float reach) {
    std::optional<LeafHit> result;
    float best = reach;
    const glm::vec3 o{origin[0], origin[1], origin[2]};
    const glm::vec3 d{direction[0], direction[1], direction[2]};
    const float gather = kGatherReach + reach;
    for (const PlacedTree& t : state_of(world).trees.standing) {
        const float dx = t.x - o.x, dz = t.z - o.z;
        if (!(dx * dx + dz * dz <= gather * gather)) continue;
        const TreeModel& row = tree_model(t.species);
        const std::span<const uint64_t> removed = removed_tree_bones(world, {t.cell_x, t.cell_z});
        const std::vector<glm::mat4> bones = tree_instance_pose(t, tree_instance_transform(t));
        const models::TreeVariant& variant = row.variants[tree_variant(t.size_class)];
        for (const uint64_t b : leaf_bones_of_tree(t)) {
            if (b >= variant.present.size() || variant.present[b] == 0) continue;
            if (std::ranges::find(removed, b) != removed.end()) continue;
            if (b >= bones.size()) panic("a foliage bone past the tree's pose");
            const glm::mat4 inv = glm::inverse(bones[b]);
            const glm::vec3 lo = glm::vec3(inv * glm::vec4(o, 1.0f));
            const glm::vec3 ld = glm::vec3(inv * glm::vec4(d, 0.0f));
            const std::optional<float> hit = ray_box(lo, ld, bone_box(row, b));
            if (!hit || !(*hit <= best)) continue;
            best = *hit;
            result = LeafHit{{t.cell_x, t.cell_z}, b, *hit};
        }
    }
    return result;
}

std::optional<std::array<float, 3>> remove_tree_bone(World& world, int32_t x, int32_t z, uint64_t bone) {
    WorldState& ws = state_of(world);
    const auto& standing = ws.trees.standing;
    const auto it =
        std::ranges::find_if(standing, [&](const PlacedTree& t) { return t.cell_x == x && t.cell_z == z; });
    if (it == standing.end()) return std::nullopt;
    std::vector<uint64_t>& removed = ws.removed_bones[{x, z}];
    if (std::ranges::find(removed, bone) != removed.end()) return std::nullopt;
    removed.push_back(bone);
    const TreeModel& row = tree_model(it->species);
    if (bone >= row.model->bones.size()) panic("a removed tree bone past its model's bones");
    if (!models::bone_shape_id(*row.model, bone)) return std::nullopt;
    const models::ShapeBox& box = bone_box(row, bone);
    const std::vector<glm::mat4> bones = tree_instance_pose(*it, tree_instance_transform(*it));
    const glm::vec4 c = bones[bone] * glm::vec4(box.centre[0], box.centre[1], box.centre[2], 1.0f);
    return std::array<float, 3>{c.x, c.y, c.z};
}

std::optional<CrownHit> drop_tree_leaves(const World& world, std::array<float, 3> origin,
                                         std::array<float, 3> direction, float reach) {
    const auto hit = tree_leaves_ray_hit(world, origin, direction, reach);
    if (!hit) return std::nullopt;
    for (const PlacedTree& t : state_of(world).trees.standing)
        if (t.cell_x == hit->key.first && t.cell_z == hit->key.second)
            return CrownHit{hit->t, hit->key, {t.x, t.y, t.z}};
    return std::nullopt;
}

bool fell_tree_model(World& world, TreeKey key) {
    WorldState& ws = state_of(world);
    const auto& standing = ws.trees.standing;
    const auto it = std::ranges::find_if(
        standing, [&](const PlacedTree& t) { return t.cell_x == key.first && t.cell_z == key.second; });
    if (it == standing.end()) return false;
    const TreeModel& row = tree_model(it->species);
    const models::TreeVariant& variant = row.variants[tree_variant(it->size_class)];
    bool stripped = false;
    for (const uint64_t b : leaf_bones_of_tree(*it)) {
        if (b >= variant.present.size() || variant.present[b] == 0) continue;
        std::vector<uint64_t>& removed = ws.removed_bones[key];
        if (std::ranges::find(removed, b) != removed.end()) continue;
        removed.push_back(b);
        stripped = true;
    }
    return stripped;
}

std::span<const uint64_t> removed_tree_bones(const World& world, TreeKey key) {
    const auto& map = state_of(world).removed_bones;
    const auto it = map.find(key);
    if (it == map.end()) return {};
    return it->second;
}

}  // namespace mf::world
