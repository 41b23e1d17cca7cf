#include "gpu/models/model_faces.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <limits>

#include "gpu/frame/frame.h"
#include "gpu/models/model_geometry.h"
#include "gpu/models/model_instances.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

// A face within about 2.6 degrees of an axis counts as facing along it.
constexpr float kAxisCosine = 0.999f;

glm::vec3 place_of(const ModelVertex& v) {
    const std::array<float, 3> p = model_vertex_place(v);
    return {p[0], p[1], p[2]};
}

float leaf_weight(const ModelVertex& v) {
    return float(v.detail_in[1]) / 65535.0f;
}

// The height in a shape's own space below which a face goes to the lower six ranges.
constexpr float kFootClear = 2.0f;

// The range of a triangle: 2 × axis + (1 when it faces the axis's negative side), 6 more when
// it reaches below kFootClear, or the rest.
size_t range_of(const glm::vec3& normal, bool low) {
    const float length = glm::length(normal);
    if (!(length > 0.0f) || !std::isfinite(length)) return kRestRange;
    const glm::vec3 n = normal / length;
    size_t axis = 0;
    for (size_t i = 1; i < 3; ++i)
        if (std::fabs(n[int(i)]) > std::fabs(n[int(axis)])) axis = i;
    if (!(std::fabs(n[int(axis)]) >= kAxisCosine)) return kRestRange;
    return 2 * axis + (n[int(axis)] < 0.0f ? 1 : 0) + (low ? 6 : 0);
}

}  // namespace

ShapeFaces sort_faces(std::span<const ModelVertex> vertices, std::vector<uint32_t>& indices) {
    ShapeFaces faces;
    faces.sorted = true;
    const size_t triangles = indices.size() / 3;
    std::vector<uint8_t> range(triangles);
    std::array<uint32_t, kFaceRanges> count{};
    for (FaceRange& r : faces.ranges) {
        r.min = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
        r.max = {-r.min[0], -r.min[1], -r.min[2]};
    }
    for (size_t t = 0; t < triangles; ++t) {
        const ModelVertex* corner[3] = {&vertices[indices[3 * t]], &vertices[indices[3 * t + 1]],
                                        &vertices[indices[3 * t + 2]]};
        const glm::vec3 p[3] = {place_of(*corner[0]), place_of(*corner[1]), place_of(*corner[2])};
        const glm::vec3 normal = glm::cross(p[1] - p[0], p[2] - p[0]);
        const size_t r = range_of(normal, std::min({p[0].y, p[1].y, p[2].y}) < kFootClear);
        range[t] = uint8_t(r);
        count[r] += 3;
        FaceRange& f = faces.ranges[r];
        for (const glm::vec3& q : p)
            for (int i = 0; i < 3; ++i) {
                f.min[size_t(i)] = std::min(f.min[size_t(i)], q[i]);
                f.max[size_t(i)] = std::max(f.max[size_t(i)], q[i]);
            }
        const float w[3] = {leaf_weight(*corner[0]), leaf_weight(*corner[1]), leaf_weight(*corner[2])};
        f.leaf_spread = std::max(f.leaf_spread, std::max({w[0], w[1], w[2]}) - std::min({w[0], w[1], w[2]}));
        if (r == kRestRange) continue;
        const float area = glm::length(normal);
        const glm::vec3 n = normal / area;
        const float along = std::fabs(n[int(r % 6 / 2)]);
        f.tilt = std::max(f.tilt, std::sqrt(std::max(0.0f, 1.0f - along * along)));
        // The widest corner lies opposite the longest side.
        size_t widest = 0;
        float longest = -1.0f;
        for (size_t k = 0; k < 3; ++k) {
            const float side = glm::length(p[(k + 1) % 3] - p[(k + 2) % 3]);
            if (side > longest) longest = side, widest = k;
        }
        const float e1 = glm::length(p[(widest + 1) % 3] - p[widest]);
        const float e2 = glm::length(p[(widest + 2) % 3] - p[widest]);
        f.edge_ratio = std::max(f.edge_ratio, (e1 + e2) / area);
        f.corner_ratio = std::max(f.corner_ratio, e1 * e2 / area);
        f.area_ratio = std::max(f.area_ratio, 1.0f / area);
    }
    uint32_t first = 0;
    std::array<uint32_t, kFaceRanges> at{};
    for (size_t r = 0; r < kFaceRanges; ++r) {
        faces.ranges[r].first_index = first;
        faces.ranges[r].index_count = count[r];
        at[r] = first;
        first += count[r];
        if (count[r] == 0) faces.ranges[r].min = faces.ranges[r].max = {};
    }
    std::vector<uint32_t> sorted(indices.size());
    for (size_t t = 0; t < triangles; ++t) {
        std::copy_n(&indices[3 * t], 3, &sorted[at[range[t]]]);
        at[range[t]] += 3;
    }
    indices = std::move(sorted);
    return faces;
}

std::vector<uint32_t> order_for_vertex_fetch(std::vector<uint32_t>& indices, const ShapeFaces& faces,
                                             size_t vertex_count) {
    std::vector<uint32_t> remap(vertex_count);
    if (!faces.sorted) {
        for (size_t k = 0; k < vertex_count; ++k)
            remap[k] = uint32_t(k);
        return remap;
    }
    size_t kept =
        meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), vertex_count);
    for (uint32_t& slot : remap)
        if (slot == ~0u) slot = uint32_t(kept++);
    for (uint32_t& k : indices)
        k = remap[k];
    return remap;
}

namespace {

// Bounds of the largest and the smallest stretch of a matrix (square roots of the extreme
// eigenvalues of MᵀM, by Gershgorin's discs); the smallest is 0 when the discs reach zero.
std::pair<float, float> stretch_bounds(const glm::mat3& m) {
    const glm::mat3 g = glm::transpose(m) * m;
    float largest = 0.0f, smallest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float off = 0.0f;
        for (int j = 0; j < 3; ++j)
            if (j != i) off += std::fabs(g[j][i]);
        largest = std::max(largest, g[i][i] + off);
        smallest = std::min(smallest, g[i][i] - off);
    }
    return {std::sqrt(largest), smallest > 0.0f ? std::sqrt(smallest) : 0.0f};
}

// Whether the footing lowers no point of the world box [low, high] widened by `shift` across:
// it stands 1.27 or more above the foot (the drop fades out 1.26 above it), or every ground
// column under it lies at the foot's level or higher (the drop then finds no lower ground).
bool footing_leaves(const FaceMotion& m, const glm::vec3& low, const glm::vec3& high, float shift) {
    if (low.y >= m.footing_base + 1.27f) return true;
    // The columns the vertex module reads: floor of the place within the field, clamped to it.
    auto column = [](float a) { return std::clamp(int(std::clamp(std::floor(a), -2.0f, 14.0f)), 0, 12); };
    const int i0 = column(low.x - shift - m.ground_origin[0]),
              i1 = column(high.x + shift - m.ground_origin[0]);
    const int j0 = column(low.z - shift - m.ground_origin[1]),
              j1 = column(high.z + shift - m.ground_origin[1]);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            if (m.ground[size_t(j * 13 + i)] < 8) return false;
    return true;
}

}  // namespace

uint16_t ranges_turned_away(const ShapeFaces& faces, const glm::mat4& model, const FaceMotion& motion,
                            const glm::vec3& eye, float k) {
    if (!faces.sorted) return 0;
    const glm::mat3 m(model);
    if (!(glm::determinant(m) > 0.0f)) return 0;
    const auto [stretch, least] = stretch_bounds(m);
    if (!(least > 0.0f) || !std::isfinite(stretch)) return 0;
    const float shrink = 1.0f / least;  // bounds the inverse's stretch
    const glm::mat3 inverse = glm::inverse(m);
    const glm::vec3 origin(model[3]);
    // Rounding of the vertex module's arithmetic, in world metres.
    const float rounding = 1e-3f + 1e-6f * (glm::length(origin) + glm::length(eye));
    uint16_t turned = 0;
    for (size_t r = 0; r < kRestRange; ++r) {
        const FaceRange& f = faces.ranges[r];
        if (f.index_count == 0) continue;
        // The range's box in the world: its lowest point and its horizontal reach from its centre.
        glm::vec3 low(std::numeric_limits<float>::infinity()), high(-std::numeric_limits<float>::infinity());
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 local((c & 1) ? f.max[0] : f.min[0], (c & 2) ? f.max[1] : f.min[1],
                                  (c & 4) ? f.max[2] : f.min[2]);
            const glm::vec3 w = m * local + origin;
            low = glm::min(low, w);
            high = glm::max(high, w);
        }
        const float leaf_shift = motion.leaf_push * std::sqrt(2.0f);
        const float sway_shift = motion.sway_slope * std::max(f.max[1], 0.0f);
        if (motion.footing && !footing_leaves(motion, low, high, leaf_shift + sway_shift)) continue;
        float shift = motion.shift + leaf_shift + sway_shift + rounding;
        float slope = motion.slope + motion.leaf_push * stretch * shrink + motion.sway_slope * shrink;
        glm::vec3 seen_from = eye;
        if (k > 0.0f) {
            // The bend is nearly an upright shear over the box: drawing through the shear that
            // matches it at the box's centre is the same as lowering the eye, and what the bend
            // does beyond that shear moves points by at most k × the box's horizontal reach².
            const glm::vec3 centre = 0.5f * (low + high);
            const float dx = centre.x - eye.x, dz = centre.z - eye.z;
            seen_from.y -= k * (dx * dx + dz * dz);
            const float reach = glm::length(glm::vec2(high.x - low.x, high.z - low.z)) * 0.5f + shift;
            shift += k * reach * reach;
            slope += 2.0f * k * reach * (stretch * (1.0f + motion.leaf_push) + motion.sway_slope) * shrink;
        }
        // In the shape's own space: how far a corner moves, smoothly and on its own.
        const float moved = shift * shrink;
        const float alone = 0.5f * leaf_shift * f.leaf_spread * shrink;
        const float turn = 2.0f * alone * (1.0f + slope) * f.edge_ratio +
                           (2.0f * slope + slope * slope) * f.corner_ratio +
                           4.0f * alone * alone * f.area_ratio;
        const float angle = std::asin(std::min(f.tilt, 1.0f)) + std::asin(std::min(turn, 1.0f));
        if (!(angle < 1.5f)) continue;
        const float lean = std::tan(angle) + 1.0f / 1024.0f;
        const glm::vec3 e = inverse * (seen_from - origin);
        const size_t axis = r % 6 / 2;
        const float gap =
            (r & 1) ? e[int(axis)] - (f.max[axis] + moved) : (f.min[axis] - moved) - e[int(axis)];
        float across = 0.0f;
        for (size_t i = 0; i < 3; ++i) {
            if (i == axis) continue;
            const float reach = std::max(std::fabs(e[int(i)] - (f.min[i] - moved)),
                                         std::fabs(e[int(i)] - (f.max[i] + moved)));
            across += reach * reach;
        }
        if (gap > 0.0f && gap > lean * std::sqrt(across)) turned |= uint16_t(1u << r);
    }
    return turned;
}

bool culls_back_faces(const ActorPose& pose, ModelPages pages, const ModelGeometry& geometry) {
    const uint32_t shape = pose.tags.y;
    return pages == ModelPages::TreePage && shape < geometry.closed.size() && geometry.closed[shape] != 0 &&
           pose.tint.w >= 1.0f && glm::determinant(glm::mat3(pose.model)) > 0.0f;
}

std::optional<FaceMotion> face_motion(const ActorPose& pose, uint8_t shape_weights, bool foot_down) {
    const uint32_t steps = model_vertex_steps(pose, shape_weights, foot_down);
    if (steps & (draw_model_brush | draw_model_drape)) return std::nullopt;
    FaceMotion m;
    // The leaf push moves a vertex by 0.04 × its leaf weight along x and along z.
    if (steps & draw_model_leaves) m.leaf_push = 0.04f;
    // The sway moves it by 0.06 × the sway × its height in the shape along x and along z.
    if (steps & draw_model_sway) m.sway_slope = 0.06f * std::bit_cast<float>(pose.tags.z) * std::sqrt(2.0f);
    if (steps & draw_model_footing) {
        // The packed footing record: 169 height nibbles eight to a word in words 0-20 (the last
        // in the tags), the field's origin x and z and the foot's level in words 21-23.
        uint32_t words[48];
        std::memcpy(words, &pose.neighbours[0][0][0], sizeof words);
        m.footing = true;
        for (uint32_t k = 0; k < 168; ++k)
            m.ground[k] = uint8_t((words[k / 8] >> (4 * (k % 8))) & 15u);
        m.ground[168] = uint8_t(pose.tags.w & 15u);
        m.ground_origin = {std::bit_cast<float>(words[21]), std::bit_cast<float>(words[22])};
        m.footing_base = std::bit_cast<float>(words[23]);
        if (!std::isfinite(m.footing_base) || !std::isfinite(m.ground_origin[0]) ||
            !std::isfinite(m.ground_origin[1]))
            return std::nullopt;
    }
    return m;
}

void mark_turned_away(ModelInstances& instances, const ModelGeometry& geometry, const glm::vec3& eye, float k,
                      bool foot_down) {
    std::vector<ActorPose>& list = instances.list;
    instances.turned.assign(list.size(), 0);
    auto turned_of = [&](const ActorPose& pose) -> uint16_t {
        const uint32_t shape = pose.tags.y;
        const ShapeFaces* faces = faces_of(geometry, shape);
        if (!faces) return 0;
        const ShapeMarks marks = shape < geometry.marks.size() ? geometry.marks[shape] : ShapeMarks::Mixed;
        if (!culls_back_faces(pose, part_pages_of(pose.tags.x, marks, world::kFlameSurface), geometry))
            return 0;
        const uint8_t weights = shape < geometry.weights.size() ? geometry.weights[shape] : 0xFF;
        const std::optional<FaceMotion> motion = face_motion(pose, weights, foot_down);
        if (!motion) return 0;
        return ranges_turned_away(*faces, pose.model, *motion, eye, k);
    };
    std::vector<uint32_t> order;
    std::vector<ActorPose> poses;
    std::vector<Box3> reach;
    auto group = [&](uint32_t from, uint32_t to) {
        to = std::min<uint32_t>(to, uint32_t(list.size()));
        for (uint32_t i = from; i < to; ++i)
            instances.turned[i] = turned_of(list[i]);
        for (uint32_t start = from; start < to;) {
            uint32_t end = start + 1;
            bool mixed = false;
            while (end < to && list[end].tags.y == list[start].tags.y) {
                mixed = mixed || instances.turned[end] != instances.turned[start];
                ++end;
            }
            if (mixed) {
                order.resize(end - start);
                for (uint32_t i = 0; i < order.size(); ++i)
                    order[i] = start + i;
                std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                    return instances.turned[a] < instances.turned[b];
                });
                const bool reached = end <= instances.reach.size();
                poses.clear();
                reach.clear();
                std::vector<uint16_t> turned;
                for (const uint32_t i : order) {
                    poses.push_back(list[i]);
                    turned.push_back(instances.turned[i]);
                    if (reached) reach.push_back(instances.reach[i]);
                }
                std::copy(poses.begin(), poses.end(), list.begin() + start);
                std::copy(turned.begin(), turned.end(), instances.turned.begin() + start);
                if (reached) std::copy(reach.begin(), reach.end(), instances.reach.begin() + start);
            }
            start = end;
        }
    };
    group(0, instances.a);
    group(instances.c, instances.d);
}

size_t kept_index_runs(const ShapeFaces& faces, uint16_t turned, std::array<IndexRun, kMostIndexRuns>& out) {
    size_t n = 0;
    for (size_t r = 0; r < kFaceRanges; ++r) {
        const FaceRange& f = faces.ranges[r];
        if (f.index_count == 0 || (r < kRestRange && ((turned >> r) & 1u))) continue;
        if (n > 0 && out[n - 1].first + out[n - 1].count == f.first_index)
            out[n - 1].count += f.index_count;
        else
            out[n++] = {f.first_index, f.index_count};
    }
    return n;
}

}  // namespace mf::gpu
