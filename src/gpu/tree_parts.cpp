#include "gpu/tree_parts.h"

#include <algorithm>
#include <cmath>

#include "gpu/frame.h"
#include "gpu/geometry.h"
#include "models/animated.h"
#include "models/tree_bake.h"
#include "world/gen/tree_layout.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::gpu {
namespace {

void push_tree_bones(const world::TreeModel& row, const models::TreeVariant& variant,
                     std::span<const glm::mat4> bones, const glm::vec4& tint,
                     std::vector<models::PosedPart>& out) {
    const models::Model& m = *row.model;
    for (size_t b = 0; b < m.bones.size(); ++b) {
        if (b >= variant.present.size() || variant.present[b] != 1) continue;
        const auto id = models::bone_shape_id(m, b);
        if (!id) continue;
        models::PosedPart p;
        p.model = bones[b];
        p.tint = tint;
        p.packed_material = m.material;
        p.shape = *id;
        out.push_back(p);
    }
}

}  // namespace

float tree_near_radius(float detail_scale) {
    return ((detail_scale - 1.0f) * 0.5f + 1.0f) * 38.0f;
}

TreeStageCounts update_tree_models(std::span<const world::PlacedTree> trees, world::TreeLodState& lod,
                                   const TreeFrame& f, std::vector<models::PosedPart>& out) {
    TreeStageCounts counts;
    auto lock = world::lock_tree_lod_state(lod);
    const float N = tree_near_radius(f.detail_scale);
    const float R = std::max(f.reach, N);
    const Frustum planes = frustum_planes(f.view_projection);
    const size_t first = out.size();
    for (const world::PlacedTree& t : trees) {
        const world::TreeModel& row = world::tree_model(t.species);
        const world::TreeSizeRow& size = world::tree_size_row(t.size_class);
        const world::TreeScale s = world::tree_scale(t.scale, t.size_class);
        const float height = row.model->height * s.sy;
        const float crown = row.crown_radius * s.sx;
        const glm::vec3 foot{t.x, t.y, t.z};
        const float d = glm::length(foot - f.viewer);
        if (d > 0.5f * height + R + crown) {
            ++counts.out_of_reach;
            continue;
        }
        const float r = std::max(crown, 1.0f);
        const Box3 box{{t.x - r, t.y - 0.5f, t.z - r}, {t.x + r, t.y + height, t.z + r}};
        if (!box_in_frustum(planes, box)) {
            ++counts.outside_view;
            continue;
        }
        // A tree a pixel tall or less is not worth its parts.
        if (std::max(height, 2.0f * crown) <= f.pixel_angle * d) {
            ++counts.below_a_pixel;
            continue;
        }
        const glm::mat4 transform = world::tree_instance_transform({t.x, t.y, t.z}, t.yaw, s);
        const glm::vec4 tint{size.tint[0], size.tint[1], size.tint[2], 1.0f};
        const models::TreeVariant& variant = row.variants[world::tree_variant(t.size_class)];
        if (d < N) {
            ++counts.near;
            models::Pose pose = models::sample_clip(*row.model, *row.wind_clip, f.time + t.variation);
            if (f.wind > 0.0f) {
                const models::Pose gust =
                    models::sample_clip(*row.model, *row.gust_clip, f.time + 0.5f * t.variation);
                models::blend_poses(pose, gust, std::min(1.0f, std::max(0.0f, f.wind)));
            }
            const size_t n = std::min(variant.rotations.size(), variant.scales.size());
            for (size_t i = 0; i < n && i < pose.bones.size(); ++i) {
                pose.bones[i].aim = variant.rotations[i] * pose.bones[i].aim;
                pose.bones[i].scale *= variant.scales[i];
            }
            push_tree_bones(row, variant, models::pose_world_matrices(*row.model, pose, transform), tint,
                            out);
            continue;
        }
        ++counts.far;
        // The level is kept per tree so that it does not flicker; the baked level shapes are not
        // in the atlas yet, so every level draws the variant's rest pose.
        const auto e = models::tree_lod_errors_of(row.model->id, world::tree_variant(t.size_class));
        const float k = std::max(s.sx, s.sy);
        const float dl = std::max(0.5f, glm::length(foot + glm::vec3(0.0f, 0.5f * height, 0.0f) - f.viewer) -
                                            std::max(0.5f * height, crown));
        (void)world::choose_tree_lod(lod, {t.cell_x, t.cell_z}, {e[0] * k, e[1] * k, e[2] * k}, dl, f.time);
        push_tree_bones(row, variant, world::tree_rest_matrices(row, t.size_class, transform), tint, out);
    }
    counts.parts = uint32_t(out.size() - first);
    return counts;
}

}  // namespace mf::gpu
