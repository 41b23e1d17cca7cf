#include "gpu/models/tree_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <numeric>

#include "base/num.h"
#include "base/panic.h"
#include "gpu/frame/frame.h"
#include "gpu/terrain/geometry.h"
#include "models/animated.h"
#include "models/trees/tree_bake.h"
#include "world/core/block.h"
#include "world/core/switches.h"
#include "world/gen/trees/tree_brush.h"
#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_ground.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::gpu {
namespace {

constexpr size_t kMaxPartMasks = 60000;

// A standing tree's parts carry its footing record in their neighbour matrices, its mark in the
// last float, so that the model vertices rest its roots on the ground (draw_model_footing).
void carry_footing(const world::FootingData* footing, models::PosedPart& p) {
    static_assert(sizeof(p.neighbours) == sizeof(world::FootingData));
    if (!footing || (*footing)[world::footing_field::kMark] != world::kFootingMark) return;
    std::memcpy(&p.neighbours[0][0][0], footing->data(), sizeof(world::FootingData));
}

void push_tree_bones(const world::TreeModel& row, const models::TreeVariant& variant,
                     std::span<const glm::mat4> bones, const glm::vec4& tint, std::optional<size_t> only,
                     std::span<const uint64_t> removed, const world::FootingData* footing,
                     std::vector<models::PosedPart>& out) {
    const models::Model& m = *row.model;
    for (size_t b = 0; b < m.bones.size(); ++b) {
        if (only && b != *only) continue;
        if (b >= variant.present.size() || variant.present[b] != 1) continue;
        if (std::ranges::find(removed, uint64_t{b}) != removed.end()) continue;
        const auto id = models::bone_shape_id(m, b);
        if (!id) continue;
        models::PosedPart p;
        p.model = bones[b];
        p.tint = tint;
        p.packed_material = m.material;
        p.shape = *id;
        carry_footing(footing, p);
        out.push_back(p);
    }
}

void push_shapes(std::span<const uint16_t> ids, const glm::mat4& transform, const glm::vec4& tint,
                 uint32_t material, const world::FootingData* footing, std::vector<models::PosedPart>& out) {
    for (uint16_t id : ids) {
        models::PosedPart p;
        p.model = transform;
        p.tint = tint;
        p.packed_material = material;
        p.shape = id;
        carry_footing(footing, p);
        out.push_back(p);
    }
}

// The right-handed turn by `angle` about `axis` through `pivot`.
glm::mat4 tilt_about(const glm::vec3& pivot, const glm::vec3& axis, float angle) {
    const float l = glm::length(axis);
    if (!(l > 0.0f) || !std::isfinite(l)) return glm::mat4(1.0f);
    return glm::translate(glm::mat4(1.0f), pivot) * glm::rotate(glm::mat4(1.0f), angle, axis / l) *
           glm::translate(glm::mat4(1.0f), -pivot);
}

}  // namespace

float tree_near_radius(float detail_scale) {
    return ((detail_scale - 1.0f) * 0.5f + 1.0f) * 38.0f;
}

TreeBandCounts count_trees_by_band(std::span<const world::PlacedTree> trees, const glm::vec3& point,
                                   float reach, float detail_scale) {
    const float near = tree_near_radius(detail_scale), mid = 82.0f * detail_scale;
    const float r = std::max(reach, near);
    TreeBandCounts out;
    for (const world::PlacedTree& t : trees) {
        const float d = glm::length(glm::vec3(t.x, t.y, t.z) - point);
        // The crown radius is taken without the width factor here.
        const float limit = world::tree_dimensions(t.species).crown_radius * t.scale + r +
                            0.5f * world::placed_tree_height(t);
        if (!(d <= limit)) continue;
        ++(d < near ? out.near : d < mid ? out.mid : out.far);
    }
    return out;
}

uint16_t tree_cut_mask(const world::PlacedTree& tree) {
    const models::RootSectors& sectors =
        world::tree_root_sectors(tree.species, world::tree_variant(tree.size_class));
    const world::TreeScale s = world::tree_scale(tree.scale, tree.size_class);
    return world::tree_part_cut_mask(sectors, tree.x, tree.z, tree.yaw, s.sx,
                                     world::footing_obstacles(tree.footing), world::tree_cut_enabled());
}

std::vector<uint16_t> far_tree_shapes(const world::PlacedTree& tree, uint16_t mask, bool whole_only) {
    const world::TreeModel& row = world::tree_model(tree.species);
    const uint8_t v = world::tree_variant(tree.size_class);
    if (whole_only) return {uint16_t(row.shape_base + 2 * v)};
    const uint16_t parts = uint16_t(row.extra_base + 11 * v);
    std::vector<uint16_t> s{parts};
    const models::RootSectors& sectors = world::tree_root_sectors(tree.species, v);
    for (uint16_t k = 0; k < 5; ++k)
        if (!sectors[k].empty()) s.push_back(uint16_t(parts + 1 + 2 * k + ((mask >> k) & 1u)));
    return s;
}

void append_falling_tree(const world::PlacedTree& t, const glm::mat4& placed,
                         std::vector<models::PosedPart>& out) {
    const world::TreeModel& row = world::tree_model(t.species);
    // The root bone stays behind as the stump.
    world::draw_tree_variant(t, world::tree_instance_pose(t, placed), out,
                             row.root_has_shape ? std::optional<size_t>(row.root_bone) : std::nullopt);
}

TreeStageCounts update_tree_models(std::span<const world::PlacedTree> trees, world::TreeLodState& lod,
                                   const TreeFrame& f, std::vector<models::PosedPart>& out) {
    TreeStageCounts counts;
    auto lock = world::lock_tree_lod_state(lod);
    if (lod.part_masks.size() > kMaxPartMasks) lod.part_masks.clear();
    const float N = tree_near_radius(f.detail_scale);
    const float R = std::max(f.reach, N);
    const Frustum planes = frustum_planes(f.view_projection);
    const bool whole_only = world::tree_lod_override() != 255;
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
        if (!frustum_has_box(planes, box)) {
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
        const uint8_t v = world::tree_variant(t.size_class);
        const models::TreeVariant& variant = row.variants[v];
        if (d < N) {
            ++counts.near;
            const bool struck = f.shake && f.shake->cell_x == t.cell_x && f.shake->cell_z == t.cell_z;
            const float m = struck ? f.shake->shake : 0.0f;
            models::Pose pose = models::sample_clip(*row.model, *row.wind_clip, f.time + t.variation);
            if (f.wind > 0.0f || m > 0.0f) {
                const models::Pose gust = models::sample_clip(
                    *row.model, *row.gust_clip, (2.0f * m + 1.0f) * f.time + 0.5f * t.variation);
                models::blend_poses(pose, gust, std::min(1.0f, std::max(0.0f, std::max(f.wind, m))));
            }
            const size_t n = std::min(variant.rotations.size(), variant.scales.size());
            if (pose.bones.size() < n) panic("a tree pose shorter than its variant");
            for (size_t i = 0; i < n; ++i) {
                pose.bones[i].aim = variant.rotations[i] * pose.bones[i].aim;
                pose.bones[i].scale *= variant.scales[i];
            }
            if (f.bend)
                if (const auto push = f.bend(t.cell_x, t.cell_z))
                    world::brush_tree_pose(*push, t, *row.model, pose);
            std::vector<glm::mat4> bones = models::pose_world_matrices(*row.model, pose, transform);
            if (struck) {
                // Every bone but the root turns about a point a little above the foot.
                const glm::mat4 turn =
                    tilt_about({t.x, t.y + 0.45f * t.scale, t.z}, f.shake->axis, f.shake->angle);
                for (size_t b = 0; b < bones.size(); ++b)
                    if (b != row.root_bone) bones[b] = turn * bones[b];
            }
            std::span<const uint64_t> removed;
            if (f.removed_bones) removed = f.removed_bones(t.cell_x, t.cell_z);
            push_tree_bones(row, variant, bones, tint, std::nullopt, removed, &t.footing, out);
            continue;
        }
        ++counts.far;
        const std::array<float, 3>& e = world::tree_detail_errors(t.species, v);
        const float k = std::max(s.sx, s.sy);
        const float dl = std::max(0.5f, glm::length(foot + glm::vec3(0.0f, 0.5f * height, 0.0f) - f.viewer) -
                                            std::max(0.5f * height, crown));
        const world::TreeLodChoice choice =
            world::choose_tree_lod(lod, {t.cell_x, t.cell_z}, {e[0] * k, e[1] * k, e[2] * k}, dl, f.time);
        uint16_t mask = 0;
        if (!whole_only) {
            // The cut mask is costly: it is kept per tree until the tree under the key changes.
            auto [it, fresh] = lod.part_masks.try_emplace({t.cell_x, t.cell_z});
            if (fresh || it->second.species != t.species || it->second.size != t.size_class)
                it->second = {t.species, t.size_class, tree_cut_mask(t)};
            mask = it->second.mask;
        }
        const std::vector<uint16_t> full = far_tree_shapes(t, mask, whole_only);
        const std::vector<uint16_t> a = world::tree_lod_shapes(choice.level, full, row, v);
        if (!choice.fading) {
            push_shapes(a, transform, tint, row.model->material, &t.footing, out);
            continue;
        }
        const std::vector<uint16_t> b = world::tree_lod_shapes(choice.previous, full, row, v);
        if (a == b) {
            push_shapes(a, transform, tint, row.model->material, &t.footing, out);
            continue;
        }
        const float fade = 2.0f + std::min(0.999f, std::max(0.0f, choice.fraction));
        push_shapes(a, transform, {tint.x, tint.y, tint.z, fade}, row.model->material, &t.footing, out);
        push_shapes(b, transform, {tint.x, tint.y, tint.z, -fade}, row.model->material, &t.footing, out);
    }
    // What felled trees leave: their root bone, in the rest pose of their variant.
    const float stump_reach = f.detail_scale * 60.0f;
    for (const world::PlacedTree& t : f.felled) {
        const glm::vec3 off = glm::vec3(t.x, t.y, t.z) - f.viewer;
        if (glm::dot(off, off) > stump_reach * stump_reach) continue;
        const world::TreeModel& row = world::tree_model(t.species);
        if (!row.root_has_shape) continue;
        const world::TreeSizeRow& size = world::tree_size_row(t.size_class);
        const glm::mat4 transform = world::tree_instance_transform(t);
        const glm::vec4 tint{size.tint[0], size.tint[1], size.tint[2], 1.0f};
        const world::FootingData stump = world::hug_footing(t.footing);
        push_tree_bones(row, row.variants[world::tree_variant(t.size_class)],
                        world::tree_instance_pose(t, transform), tint, size_t(row.root_bone), {}, &stump,
                        out);
        ++counts.stumps;
    }
    counts.parts = uint32_t(out.size() - first);
    return counts;
}

namespace {

struct RootBand {
    uint64_t trees = 0, whole = 0, far = 0, level = 0, parts = 0;
};

uint64_t shape_triangles(uint16_t id) {
    return world::tree_shape_cost(id) / 3;
}

}  // namespace

base::json::Value tree_roots_report(std::span<const world::PlacedTree> trees, const glm::vec3& viewer,
                                    float reach, float detail_scale) {
    using base::json::Value;
    const float N = tree_near_radius(detail_scale);
    const float M = detail_scale * 82.0f;
    std::array<RootBand, 4> bands{};
    // All root triangles, by face, by 2, 4 and 8 sectors, whole tree, core.
    uint64_t all = 0, by_face = 0, by_sectors[3] = {0, 0, 0}, whole_tree = 0, core = 0;
    for (const world::PlacedTree& t : trees) {
        const world::TreeModel& row = world::tree_model(t.species);
        const world::TreeScale s = world::tree_scale(t.scale, t.size_class);
        const float height = row.model->height * s.sy;
        const float crown = row.crown_radius * s.sx;
        const float d = glm::length(glm::vec3(t.x, t.y, t.z) - viewer);
        if (d < N || d > 0.5f * height + std::max(reach, N) + crown) continue;
        const uint8_t v = world::tree_variant(t.size_class);
        int band = -1;
        if (d >= N && d < M)
            band = 0;
        else if (d >= M && d < 120.0f)
            band = 1;
        else if (d >= 120.0f && d < 240.0f)
            band = 2;
        else if (d >= 240.0f && d < 1e9f)
            band = 3;
        if (band >= 0) {
            RootBand& b = bands[size_t(band)];
            ++b.trees;
            const auto whole = uint16_t(row.shape_base + 2 * v);
            b.whole += shape_triangles(whole);
            b.far += shape_triangles(uint16_t(whole + (d >= M ? 1 : 0)));
            if (world::tree_on_level_ground(t)) ++b.level;
            for (uint16_t id : far_tree_shapes(t, tree_cut_mask(t), false))
                b.parts += shape_triangles(id);
        }
        // Root pieces: a footprint lets go when its placed quad stays clear of the footing.
        const models::RootSectors& sectors = world::tree_root_sectors(t.species, v);
        const std::optional<world::TreeFootingShape> footing = world::footing_obstacles(t.footing);
        struct Piece {
            uint64_t triangles;
            float angle;
            bool core;
            bool flag;
        };
        std::vector<Piece> pieces;
        for (size_t k = 0; k < sectors.size(); ++k)
            for (const models::RootFootprint& f : sectors[k]) {
                const float cx = 0.25f * (f[0] + f[2] + f[4] + f[6]),
                            cz = 0.25f * (f[1] + f[3] + f[5] + f[7]);
                const bool flag = !footing || footing->rects.empty() ||
                                  world::root_footprint_clear(f, t.x, t.z, t.yaw, s.sx, *footing);
                pieces.push_back({2, std::atan2(cz, cx), k == 0, flag});
            }
        bool every = true;
        for (const Piece& p : pieces) {
            all += p.triangles;
            if (p.flag) by_face += p.triangles;
            if (p.core) core += p.triangles;
            every = every && p.flag;
        }
        if (every)
            whole_tree += std::accumulate(pieces.begin(), pieces.end(), uint64_t{0},
                                          [](uint64_t a, const Piece& p) { return a + p.triangles; });
        const uint32_t groups[3] = {2, 4, 8};
        for (size_t g = 0; g < 3; ++g) {
            const uint32_t P = groups[g];
            std::vector<uint8_t> open(P + 1, 1);
            std::vector<uint32_t> group_of(pieces.size());
            for (size_t i = 0; i < pieces.size(); ++i) {
                const float u = (pieces[i].angle / base::kTwoPi + 0.5f) * float(P);
                group_of[i] = pieces[i].core ? P : (u < 0.0f ? 0u : uint32_t(u) % P);
                if (group_of[i] > P) panic("a root piece group past its bits");
                open[group_of[i]] = uint8_t(open[group_of[i]] & (pieces[i].flag ? 1 : 0));
            }
            for (size_t i = 0; i < pieces.size(); ++i)
                if (open[group_of[i]]) by_sectors[g] += pieces[i].triangles;
        }
    }
    const auto four = [&](auto field) {
        Value::Array a;
        for (const RootBand& b : bands)
            a.push_back(Value(b.*field));
        return Value(std::move(a));
    };
    const auto pair = [](double a, double b) { return Value(Value::Array{Value(a), Value(b)}); };
    Value::Object o;
    o["bands_m"] = Value(
        Value::Array{pair(N, std::min(M, 9999.0f)), pair(M, 120.0), pair(120.0, 240.0), pair(240.0, 9999.0)});
    o["trees"] = four(&RootBand::trees);
    o["level0_triangles"] = four(&RootBand::whole);
    o["v0111_triangles"] = four(&RootBand::far);
    o["on_level_ground"] = four(&RootBand::level);
    o["level0_in_pieces_triangles"] = four(&RootBand::parts);
    o["root_grid_triangles"] = Value(all);
    Value::Object shift;
    shift["by_face"] = Value(by_face);
    shift["by_2_sectors"] = Value(by_sectors[0]);
    shift["by_4_sectors"] = Value(by_sectors[1]);
    shift["by_8_sectors"] = Value(by_sectors[2]);
    shift["whole_tree"] = Value(whole_tree);
    o["plain_shift"] = Value(std::move(shift));
    o["core_triangles"] = Value(core);
    return Value(std::move(o));
}

}  // namespace mf::gpu
