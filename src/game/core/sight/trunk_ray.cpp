#include "game/core/sight/trunk_ray.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/sight/world_probes.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {

std::optional<TrunkHit> trunk_ray_hit(std::span<const world::PlacedTree> trees, glm::vec3 o, glm::vec3 dir,
                                      float max_t) {
    const float d = dir.x * dir.x + dir.z * dir.z;
    if (d < 1e-8f) return std::nullopt;
    std::optional<TrunkHit> best;
    for (const world::PlacedTree& tree : trees) {
        const world::TreeDimensions& dims = world::tree_dimensions(tree.species);
        const world::TreeSizeRow& row = world::tree_size_row(tree.size_class);
        const float r = world::trunk_half_width(tree) + 0.08f;
        const float ex = o.x - tree.x, ez = o.z - tree.z;
        const float b = dir.x * ex + dir.z * ez, c = ex * ex + ez * ez - r * r;
        const float disc = b * b - d * c;
        if (disc < 0.0f) continue;
        float t = (-b - std::sqrt(disc)) / d;
        if (c < 0.0f && t < 0.0f) t = 0.0f;
        if (t < 0.0f || t > max_t || (best && best->distance <= t)) continue;
        const float y = o.y + dir.y * t;
        const float trunk = std::clamp(dims.trunk_height, 1.2f, 6.0f) * tree.scale * row.height;
        if (y < tree.y - 0.1f || y > tree.y + std::max(trunk, 2.2f)) continue;
        best = TrunkHit{{tree.cell_x, tree.cell_z}, t};
    }
    return best;
}

std::optional<TrunkHit> tree_trunk_hit(const world::World& world, glm::vec3 o, glm::vec3 dir, float max_t) {
    return trunk_ray_hit(world::tree_feed_of(world).standing, o, dir, max_t);
}

glm::vec3 clear_camera_eye(const world::World& world, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 past_blocks = approach_point(world, from, to);
    const glm::vec3 d = past_blocks - from;
    const float len = glm::length(d);
    if (len < 0.01f) return past_blocks;
    const glm::vec3 u = d / len;
    // The same bundle as the block rays.
    const auto& trees = world::tree_feed_of(world).standing;
    float allowed = len;
    for (const glm::vec3 offset : ray_bundle_offsets(u))
        if (const auto hit = trunk_ray_hit(trees, from + offset, u, len))
            allowed = std::min(allowed, std::max(hit->distance - 0.12f, 0.035f));
    return from + u * allowed;
}

}  // namespace mf::game
