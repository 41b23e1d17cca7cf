#include "gpu/models/model_instances.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/models/model_geometry.h"
#include "models/shape_levels.h"
#include "world/gen/trees/tree_footing.h"
#include "world/mesh/fixture_instances.h"
#include "world/mesh/lighting.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kOutlineMaterial = world::kLightTile;
constexpr uint32_t kStaticMaterial = 63;

uint32_t surface_of(const ActorPose& p) {
    return p.tags.x & 0xFFFFu;
}

float pose_distance2(const ActorPose& p, const glm::vec3& camera) {
    const glm::vec3 d = glm::vec3(p.model[3]) - camera;
    return glm::dot(d, d);
}

bool total_less(float a, float b) {
    return std::strong_order(a, b) < 0;
}

void append_outline(const glm::ivec3& block, std::vector<ActorPose>& out) {
    const glm::vec3 centre = glm::vec3(block) + 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float su : {-0.505f, 0.505f})
            for (float sv : {-0.505f, 0.505f}) {
                ActorPose p{};
                p.model = glm::mat4(1.0f);
                p.model[axis][axis] = 1.025f;
                p.model[u][u] = 0.015f;
                p.model[v][v] = 0.015f;
                glm::vec3 at = centre;
                at[u] += su;
                at[v] += sv;
                p.model[3] = glm::vec4(at, 1.0f);
                p.tint = {0.29f, 0.76f, 0.89f, 1.0f};
                p.tags = {kOutlineMaterial, 0, 0, 0};
                for (glm::mat4& n : p.neighbours)
                    n = glm::mat4(1.0f);
                out.push_back(p);
            }
    }
}

// Compared entry by entry, as the vertex module compares it.
bool is_identity(const glm::mat4& m) {
    bool identity = true;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            identity = identity && m[c][k] == (c == k ? 1.0f : 0.0f);
    return identity;
}

// A standing tree's part carries its footing record, marked in the record's last float, where
// other parts keep their neighbour matrices.
bool holds_footing(const ActorPose& p) {
    return p.neighbours[2][3][3] == 4242.0f;
}

bool box_meets(const Frustum& planes, const models::WorldBox& w) {
    return frustum_has_box(planes, Box3{w.min, w.max});
}

}  // namespace

std::array<float, 48> pack_footing_record(const std::array<float, 48>& record) {
    namespace ff = world::footing_field;
    constexpr int kColumns = 13 * 13;
    std::array<uint32_t, 48> words{};
    for (int k = 0; k < kColumns; ++k) {
        const uint32_t value = static_cast<uint32_t>(record[size_t(k / 5)]);
        const uint32_t nibble = (value >> (4 * (k % 5))) & 15u;
        const size_t word = size_t(k / 8);
        words[word < 21 ? word : kFootingLastWord] |= nibble << (4 * (k % 8));
    }
    words[21] = std::bit_cast<uint32_t>(record[ff::kOriginX]);
    words[22] = std::bit_cast<uint32_t>(record[ff::kOriginZ]);
    words[23] = std::bit_cast<uint32_t>(record[ff::kBaseY]);
    words[ff::kMark] = std::bit_cast<uint32_t>(record[ff::kMark]);
    return std::bit_cast<std::array<float, 48>>(words);
}

ActorPose actor_pose_of(const PosedPart& part) {
    ActorPose p;
    p.model = part.model;
    p.tint = part.tint;
    p.tags = {part.packed_material, uint32_t{part.shape}, std::bit_cast<uint32_t>(part.sway), 0};
    std::array<float, 48> record;
    std::memcpy(record.data(), &part.neighbours[0][0][0], sizeof record);
    if (record[world::footing_field::kMark] == world::kFootingMark) {
        record = pack_footing_record(record);
        p.tags.w = kFootingTag | (std::bit_cast<uint32_t>(record[kFootingLastWord]) & 15u);
    }
    std::memcpy(&p.neighbours[0][0][0], record.data(), sizeof record);
    return p;
}

models::PoseView pose_view_of(const ActorPose& pose) {
    models::PoseView v;
    v.model = pose.model;
    for (int i = 0; i < 3; ++i)
        v.neighbours[i] = pose.neighbours[i];
    v.packed_material = pose.tags.x & 0xFFFFu;
    v.shape = static_cast<uint16_t>(pose.tags.y & 0xFFFFu);
    v.last = pose.neighbours[2][3][3];
    return v;
}

uint32_t model_vertex_steps(const ActorPose& pose, uint8_t shape_weights, bool foot_down) {
    const uint32_t code = pose.tags.x & 0xFFFFu;
    uint32_t steps = 0;
    if (code >= 168 && code <= 199 && (shape_weights & shape_weighs_leaves)) steps |= draw_model_leaves;
    if (std::bit_cast<float>(pose.tags.z) > 0.0f) steps |= draw_model_sway;
    if (foot_down && (shape_weights & shape_weighs_brush)) steps |= draw_model_brush;
    if (holds_footing(pose))
        steps |= draw_model_footing;
    else if (!is_identity(pose.neighbours[0]) && (shape_weights & shape_weighs_drape))
        steps |= draw_model_drape;
    return steps;
}

uint32_t model_page_steps(ModelPages pages) {
    switch (pages) {
        case ModelPages::TreePage:
        case ModelPages::LevelMark:
            return draw_model_leaves | draw_model_footing;
        case ModelPages::Figure:
        case ModelPages::Legion:
        case ModelPages::Plain:
        case ModelPages::Flame:
        case ModelPages::BlockTile:
            return draw_model_steps & ~draw_model_footing;
        case ModelPages::Any:
        case ModelPages::Animated:
            break;
    }
    return draw_model_steps;
}

bool on_animated_pages(uint32_t packed_material) {
    const uint32_t s = packed_material & 0xFFFFu;
    return (s >= 168 && s <= 199) || (s >= 256 && s <= 319) || (s >= 430 && s <= 493);
}

uint32_t build_part_instances(std::span<const PosedPart> parts, const std::optional<glm::ivec3>& selection,
                              std::vector<ActorPose>& out) {
    out.clear();
    out.reserve(parts.size() + (selection ? 12 : 0));
    // By shape, in the parts' order within one: the indices are sorted, not the large records.
    std::vector<uint32_t> order(parts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return parts[a].shape < parts[b].shape; });
    for (const uint32_t i : order)
        out.push_back(actor_pose_of(parts[i]));
    if (selection) append_outline(*selection, out);
    return static_cast<uint32_t>(out.size());
}

void order_model_instances(std::vector<ActorPose>& list, const glm::vec3& camera) {
    absl::flat_hash_map<uint32_t, float> nearest;
    for (const ActorPose& p : list) {
        const float d = pose_distance2(p, camera);
        auto [it, fresh] = nearest.try_emplace(p.tags.y, d);
        if (!fresh && total_less(d, it->second)) it->second = d;
    }
    // Each record's keys looked up once, and its index sorted rather than the record itself.
    struct Key {
        float shape_nearest;
        uint32_t shape;
        float own;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (const ActorPose& p : list)
        keys.push_back({nearest.at(p.tags.y), p.tags.y, pose_distance2(p, camera)});
    std::vector<uint32_t> order(list.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t ia, uint32_t ib) {
        const Key& a = keys[ia];
        const Key& b = keys[ib];
        if (total_less(a.shape_nearest, b.shape_nearest)) return true;
        if (total_less(b.shape_nearest, a.shape_nearest)) return false;
        if (a.shape != b.shape) return a.shape < b.shape;
        return total_less(a.own, b.own);
    });
    std::vector<ActorPose> sorted;
    sorted.reserve(list.size());
    for (const uint32_t i : order)
        sorted.push_back(list[i]);
    list = std::move(sorted);
}

world::TreeLodState& part_level_state() {
    static world::TreeLodState state;
    return state;
}

uint8_t choose_part_level(world::TreeLodState& state, const models::ShapeLevelSet& set, uint16_t shape,
                          const glm::vec3& place, float scale, float distance) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::array<float, 3> errors{inf, inf, inf};
    for (uint8_t i = 0; i < set.count; ++i)
        errors[i] = set.errors[i] * scale;
    // A part keeps its entry while it stays within its 2 m cell.
    const auto cell = [](float v) { return uint32_t(base::saturating_cast<int32_t>(std::floor(v * 0.5f))); };
    const std::pair<int32_t, int32_t> key{int32_t((uint32_t{shape} << 16) | (cell(place.y) & 0xFFFFu)),
                                          int32_t((cell(place.x) << 16) | (cell(place.z) & 0xFFFFu))};
    // The level switches at once, its error below a pixel on either side of the switch: the clock
    // counts frames, so a change ends its dissolve by the next one.
    return world::choose_tree_lod(state, key, errors, distance, float(state.frame & 1023u)).level;
}

namespace {

// The larger axis scale of a record's matrix.
float pose_scale(const ActorPose& p) {
    return std::max({glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
                     glm::length(glm::vec3(p.model[2]))});
}

float box_distance(const glm::vec3& eye, const models::WorldBox& b) {
    glm::vec3 d{0.0f};
    for (int a = 0; a < 3; ++a)
        d[a] = std::max({b.min[a] - eye[a], 0.0f, eye[a] - b.max[a]});
    return glm::length(d);
}

// The shape_weighs bits of shape n in `weights`; none for a shape past the table.
std::optional<uint8_t> weights_of(std::span<const uint8_t> weights, uint32_t shape) {
    if (shape >= weights.size()) return std::nullopt;
    return weights[shape];
}

// The box a part record's vertices can reach, its shape weighing `weights` (unknown: it may take
// every step); none for a shape without a box or a box that is not a number.
std::optional<models::WorldBox> pose_reach_box(const ActorPose& pose, const glm::vec3& camera, float k,
                                               const std::vector<models::ShapeBox>& bounds,
                                               std::optional<uint8_t> weights = std::nullopt) {
    const models::PoseView view = pose_view_of(pose);
    if (view.shape >= bounds.size()) return std::nullopt;
    const models::ShapeBox& shape = bounds[view.shape];
    models::WorldBox b = models::actor_pose_bounds(view, bounds);
    // A draped vertex moves toward its place under the first neighbour's matrix.
    const models::WorldBox hung = is_identity(pose.neighbours[0]) || holds_footing(pose)
                                      ? b
                                      : models::box_under(shape, pose.neighbours[0]);
    // The leaf push moves a vertex up to 0.04 m, the brush bend 0.3 m (the foot may come down), the
    // sway 0.06 × sway × the vertex's height in the shape. A part whose shape's weights are unknown,
    // or a tree part on its footing, is given the first two whatever its steps.
    const uint32_t steps = weights ? model_vertex_steps(pose, *weights, true) : 0;
    const bool footing = !weights || (steps & draw_model_footing) != 0;
    const float sway = std::max(std::bit_cast<float>(pose.tags.z), 0.0f);
    const float top = std::max(shape.centre[1] + shape.half[1], 0.0f);
    const float reach = ((steps & draw_model_leaves) || footing ? 0.04f : 0.0f) +
                        ((steps & draw_model_brush) || footing ? 0.3f : 0.0f) + 0.06f * sway * top + 0.01f;
    for (int i = 0; i < 3; ++i) {
        b.min[i] = std::min(b.min[i], hung.min[i]) - reach;
        b.max[i] = std::max(b.max[i], hung.max[i]) + reach;
    }
    // On a curved world the far points drop below the box: lower it to match.
    if (k > 0.0f) {
        const float dx = std::max(std::abs(camera.x - b.min[0]), std::abs(camera.x - b.max[0]));
        const float dz = std::max(std::abs(camera.z - b.min[2]), std::abs(camera.z - b.max[2]));
        b.min[1] -= k * (dx * dx + dz * dz);
    }
    if (!(b.min[0] <= b.max[0] && b.min[1] <= b.max[1] && b.min[2] <= b.max[2])) return std::nullopt;
    return b;
}

void stamp_sky_light(ActorPose& pose, const std::vector<models::ShapeBox>& bounds,
                     const std::map<world::ChunkKey, ChunkGpu>* chunks) {
    const models::PoseView view = pose_view_of(pose);
    uint8_t light = 255;
    if (view.shape < bounds.size()) {
        const models::WorldBox b = models::actor_pose_bounds(view, bounds);
        light = sky_light_byte(
            0.5f * (glm::vec3(b.min[0], b.min[1], b.min[2]) + glm::vec3(b.max[0], b.max[1], b.max[2])),
            chunks);
    }
    pose.tags.x = (pose.tags.x & ~0xFF0000u) | (uint32_t{light} << 16);
}

// The reach box of the root blocks of a far tree's level shape, when the record draws one.
std::optional<models::WorldBox> level_root_reach_box(const ActorPose& pose, const glm::vec3& camera,
                                                     float k) {
    const world::TreeLevelRoot* root = world::tree_level_root(pose_view_of(pose).shape);
    if (!root) return std::nullopt;
    ActorPose blocks = pose;
    blocks.tags.y = (blocks.tags.y & ~0xFFFFu);
    return pose_reach_box(blocks, camera, k, std::vector<models::ShapeBox>{root->blocks});
}

// Appends, in order, the records whose reach box meets the frustum `planes` (a shape without a box
// always does) and does not lie wholly behind the `ground`, stamped with their sky light; answers
// the farthest horizontal distance from `camera` the boxes in the frustum reach.
float collect_frustum_shapes(std::span<const ActorPose> instances, const Frustum& planes,
                             const glm::vec3& camera, float k, const std::vector<models::ShapeBox>& bounds,
                             std::span<const FarGroundSquare> ground,
                             const std::map<world::ChunkKey, ChunkGpu>* chunks, const LandDepth* land,
                             const PartLevels& levels, std::span<const uint8_t> weights,
                             std::vector<ActorPose>& out) {
    float farthest = 0.0f;
    // The reach boxes of the parts in view, and which of them the ground hides.
    std::vector<std::optional<models::WorldBox>> boxes(instances.size());
    // A far tree level's root blocks: where none can be seen the part draws its upper tree alone.
    std::vector<std::optional<models::WorldBox>> roots(instances.size());
    std::vector<FarTileCandidate> candidates;
    const size_t n = instances.size();
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = pose_reach_box(instances[i], camera, k, bounds,
                                  weights_of(weights, pose_view_of(instances[i]).shape));
        if (!ground.empty() && boxes[i] && frustum_has_box(planes, Box3{boxes[i]->min, boxes[i]->max}))
            candidates.push_back({{0, int32_t(i), 0}, boxes[i]->min, boxes[i]->max, far_no_top});
        roots[i] = level_root_reach_box(instances[i], camera, k);
        if (!ground.empty() && roots[i] && frustum_has_box(planes, Box3{roots[i]->min, roots[i]->max}))
            candidates.push_back({{0, int32_t(n + i), 0}, roots[i]->min, roots[i]->max, far_no_top});
    }
    const std::vector<uint8_t> behind =
        hidden_behind_ground(std::move(candidates), 2 * n, {camera.x, camera.y, camera.z}, k, ground);
    // keep_visible_lit's rule, on the boxes already made: the frustum test, then (after the
    // farthest reach, which counts hidden parts too) the stamp for the parts the ground leaves.
    for (size_t i = 0; i < instances.size(); ++i) {
        const std::optional<models::WorldBox>& b = boxes[i];
        if (b && !frustum_has_box(planes, Box3{b->min, b->max})) continue;
        const float inf = std::numeric_limits<float>::infinity();
        const float dx = b ? std::max(std::abs(camera.x - b->min[0]), std::abs(camera.x - b->max[0])) : inf;
        const float dz = b ? std::max(std::abs(camera.z - b->min[2]), std::abs(camera.z - b->max[2])) : inf;
        farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
        if (behind[i] || (land && b && land_hides(*land, Box3{b->min, b->max}))) continue;
        ActorPose kept = instances[i];
        if (roots[i] && (behind[n + i] || !frustum_has_box(planes, Box3{roots[i]->min, roots[i]->max}) ||
                         (land && land_hides(*land, Box3{roots[i]->min, roots[i]->max}))))
            kept.tags.y = (kept.tags.y & ~0xFFFFu) | world::tree_level_root(pose_view_of(kept).shape)->upper;
        const uint16_t shape = uint16_t(kept.tags.y & 0xFFFFu);
        if (const models::ShapeLevelSet* set = levels.table ? levels.table->find(shape) : nullptr; set && b) {
            // The level is chosen at the nearest point of the box widened by every step, as the
            // levels' thresholds were set.
            const std::optional<models::WorldBox> widest = pose_reach_box(instances[i], camera, k, bounds);
            const uint8_t level =
                choose_part_level(*levels.state, *set, shape, glm::vec3(kept.model[3]), pose_scale(kept),
                                  box_distance(camera, widest ? *widest : *b));
            kept.tags.y = (kept.tags.y & ~0xFFFFu) | models::shape_level_id(*set, shape, level);
        }
        stamp_sky_light(kept, bounds, chunks);
        out.push_back(kept);
    }
    return farthest;
}

}  // namespace

uint8_t sky_light_byte(const glm::vec3& point, const std::map<world::ChunkKey, ChunkGpu>* chunks) {
    if (!chunks) return 255;
    const auto cell = [](float v) { return base::saturating_cast<int32_t>(std::floor(v)); };
    const world::ChunkKey key{base::floor_div(cell(point.x), int32_t{24}),
                              base::floor_div(cell(point.z), int32_t{24})};
    const auto it = chunks->find(key);
    if (it == chunks->end()) return 255;
    const float s = world::sky_exposure_at(it->second.light, {point.x, point.y, point.z}, {0.0f, 0.0f, 0.0f});
    return uint8_t(std::clamp(std::lround(s * 255.0f), 0l, 255l));
}

bool keep_visible_lit(ActorPose& pose, const std::array<glm::vec4, 6>& planes, const glm::vec3& viewer,
                      float k, const std::vector<models::ShapeBox>& bounds,
                      const std::map<world::ChunkKey, ChunkGpu>* chunks) {
    const std::optional<models::WorldBox> b = pose_reach_box(pose, viewer, k, bounds);
    if (b && !frustum_has_box(planes, Box3{b->min, b->max})) return false;
    stamp_sky_light(pose, bounds, chunks);
    return true;
}

bool casts_near_shadow(const ActorPose& pose, const std::array<glm::vec4, 6>& planes,
                       const std::vector<models::ShapeBox>& bounds) {
    const uint32_t s = surface_of(pose);
    if (s == 14 || s == 37 || s == 38 || s == 41 || s == 63 || s == 500) return false;
    if (on_animated_pages(s) && pose.tint.w < -1.5f) return false;
    return box_meets(planes, models::actor_pose_bounds(pose_view_of(pose), bounds));
}

void collect_visible_shapes(std::span<const ActorPose> instances, const std::array<glm::vec4, 6>& planes,
                            float view_scale, uint32_t viewport_height,
                            const std::vector<models::ShapeBox>& bounds, std::vector<ActorPose>& out,
                            const models::ShapeLevelTable* levels) {
    // The size of a pixel per unit of instance scale; none for an empty view.
    const float pixel =
        viewport_height > 0 && view_scale > 0.0f ? 2.0f * view_scale / float(viewport_height) : 0.0f;
    for (const ActorPose& instance : instances) {
        if (!casts_near_shadow(instance, planes, bounds)) continue;
        ActorPose p = instance;
        if (on_animated_pages(surface_of(p))) {
            if (p.tint.w > 1.5f) p.tint.w = 1.0f;
            if (pixel > 0.0f) {
                const float scale =
                    std::max(glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])));
                if (const auto lod = world::tree_lod_shape(uint16_t(p.tags.y), pixel, scale))
                    p.tags.y = (p.tags.y & ~0xFFFFu) | *lod;
            }
        }
        const uint16_t shape = uint16_t(p.tags.y & 0xFFFFu);
        if (const models::ShapeLevelSet* set = levels && pixel > 0.0f ? levels->find(shape) : nullptr)
            p.tags.y =
                (p.tags.y & ~0xFFFFu) |
                models::shape_level_id(*set, shape, models::shape_level_step(*set, pixel, pose_scale(p)));
        out.push_back(p);
    }
}

ModelInstances prepare_model_instances(
    std::span<const PosedPart> parts, const std::optional<glm::ivec3>& selection, const glm::vec3& camera,
    const std::optional<glm::mat4>& shadow_matrix, const std::vector<models::ShapeBox>& bounds,
    uint32_t shadow_height, const std::optional<glm::mat4>& view_matrix, float k,
    std::span<const FarGroundSquare> ground, const std::map<world::ChunkKey, ChunkGpu>* chunks,
    const LandDepth* land, const PartLevels& levels, std::span<const uint8_t> shape_weights) {
    ModelInstances m;
    std::vector<ActorPose>& list = m.list;
    build_part_instances(parts, selection, list);
    for (size_t i = 0; i < parts.size(); ++i)
        if (list[i].tags.x != kStaticMaterial) ++m.moving_actors;

    // Shadow casters come from the part records only, before the frame order.
    std::vector<ActorPose> casters;
    if (shadow_matrix) {
        // The map spans 2 / |row y| metres over its height: its view scale is 1 / |row y|.
        const glm::mat4& m = *shadow_matrix;
        const float row_y = glm::length(glm::vec3(m[0][1], m[1][1], m[2][1]));
        collect_visible_shapes(std::span(list).first(std::min(parts.size(), list.size())),
                               frustum_planes(*shadow_matrix), row_y > 0.0f ? 1.0f / row_y : 0.0f,
                               shadow_height, bounds, casters, levels.table);
    }

    // Parts outside the camera's view cost their vertices for nothing.
    if (view_matrix) {
        const size_t part_count = std::min(parts.size(), list.size());
        std::vector<ActorPose> shown;
        shown.reserve(list.size());
        // The levels' state is held for the frame: each call counts one.
        std::unique_lock<std::mutex> held;
        PartLevels chosen = levels;
        if (!chosen.state) chosen.table = nullptr;
        if (chosen.table) held = world::lock_tree_lod_state(*chosen.state);
        float farthest =
            collect_frustum_shapes(std::span(list).first(part_count), frustum_planes(*view_matrix), camera, k,
                                   bounds, ground, chunks, land, chosen, shape_weights, shown);
        shown.insert(shown.end(), list.begin() + std::ptrdiff_t(part_count), list.end());
        list = std::move(shown);
        // The outline's boxes hug the selected block.
        if (selection) {
            const float dx = std::max(std::abs(camera.x - float(selection->x)),
                                      std::abs(camera.x - float(selection->x + 1)));
            const float dz = std::max(std::abs(camera.z - float(selection->z)),
                                      std::abs(camera.z - float(selection->z + 1)));
            farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz) + 0.1f);
        }
        m.farthest = farthest;
    } else {
        for (size_t i = 0; i < std::min(parts.size(), list.size()); ++i)
            stamp_sky_light(list[i], bounds, chunks);
    }
    // The outline stands in the open air of the aimed-at block's face.
    for (size_t i = list.size() - (selection ? 12 : 0); i < list.size(); ++i)
        list[i].tags.x |= 0xFF0000u;

    order_model_instances(list, camera);
    const bool any_glass = std::any_of(list.begin(), list.end(), [](const ActorPose& p) {
        return models::is_glass_material(surface_of(p));
    });
    if (any_glass) {
        std::stable_sort(list.begin(), list.end(), [&](const ActorPose& a, const ActorPose& b) {
            return models::translucent_pose_order(camera, pose_view_of(a), pose_view_of(b), bounds);
        });
    }
    const auto glass = std::find_if(list.begin(), list.end(), [](const ActorPose& p) {
        return models::is_glass_material(surface_of(p));
    });
    const auto fading = std::stable_partition(list.begin(), glass, [](const ActorPose& p) {
        return !(std::abs(p.tint.w) > 1.5f && on_animated_pages(p.tags.x));
    });
    m.a = static_cast<uint32_t>(fading - list.begin());
    m.b = static_cast<uint32_t>(glass - list.begin());
    m.c = static_cast<uint32_t>(list.size());
    if (view_matrix) {
        m.reach.reserve(list.size());
        for (const ActorPose& p : list) {
            const std::optional<models::WorldBox> b =
                pose_reach_box(p, camera, k, bounds, weights_of(shape_weights, pose_view_of(p).shape));
            m.reach.push_back(b ? Box3{b->min, b->max} : empty_box());
        }
    }
    // Lantern fixtures come with the chunk entries' lanterns; none are recorded yet.
    m.d = m.c;
    list.insert(list.end(), casters.begin(), casters.end());
    m.e = static_cast<uint32_t>(list.size());
    return m;
}

}  // namespace mf::gpu
