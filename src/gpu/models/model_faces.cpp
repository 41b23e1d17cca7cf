#include "gpu/models/model_faces.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <limits>

#include "base/disjoint_sets.h"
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

// The height in a shape's own space below which a face stands near the foot.
constexpr float kFootClear = 2.0f;

// The faces of one direction near the foot are split by where they stand across: into at most
// kFootPieces × kFootPieces pieces of kFootPieceSide or more on a side.
constexpr size_t kFootPieces = 3;
constexpr float kFootPieceSide = 0.5f;

// The direction of a triangle of normal `normal` (not unit), or none.
uint8_t direction_of(const glm::vec3& normal) {
    const float length = glm::length(normal);
    if (!(length > 0.0f) || !std::isfinite(length)) return kNoDirection;
    const glm::vec3 n = normal / length;
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[axis])) axis = i;
    if (!(std::fabs(n[axis]) >= kAxisCosine)) return kNoDirection;
    return uint8_t(2 * axis + (n[axis] < 0.0f ? 1 : 0));
}

// How many pieces of at most kFootPieceSide cover [low, high], but never more than `most`.
size_t pieces_across(float low, float high, size_t most) {
    const float side = high - low;
    if (!(side > kFootPieceSide)) return 1;
    return std::min(most, size_t(std::ceil(side / kFootPieceSide)));
}

// The directions of the slanted ranges: toward the faces, edges and corners of a cube about the
// origin, so that no face turns more than about 28 degrees from the nearest.
constexpr size_t kSlants = 26;
const std::array<glm::vec3, kSlants>& slant_directions() {
    static const std::array<glm::vec3, kSlants> all = [] {
        std::array<glm::vec3, kSlants> d{};
        size_t n = 0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -1; z <= 1; ++z)
                    if (x != 0 || y != 0 || z != 0)
                        d[n++] = glm::normalize(glm::vec3(float(x), float(y), float(z)));
        return d;
    }();
    return all;
}

// The slanted range nearest to a face of normal `normal` (not unit, not zero).
size_t slant_of(const glm::vec3& normal) {
    const std::array<glm::vec3, kSlants>& d = slant_directions();
    size_t best = 0;
    for (size_t k = 1; k < kSlants; ++k)
        if (glm::dot(normal, d[k]) > glm::dot(normal, d[best])) best = k;
    return best;
}

// The piece of `pieces` over [low, high] that holds `at`.
size_t piece_at(float at, float low, float high, size_t pieces) {
    if (pieces <= 1) return 0;
    const float t = (at - low) / (high - low) * float(pieces);
    return std::min(pieces - 1, size_t(std::max(0.0f, std::floor(t))));
}

// Widens range `f` by triangle p (normal `normal`, leaf weights `w`).
void add_triangle(FaceRange& f, const glm::vec3 (&p)[3], const glm::vec3& normal, const float (&w)[3]) {
    for (const glm::vec3& q : p)
        for (int i = 0; i < 3; ++i) {
            f.min[size_t(i)] = std::min(f.min[size_t(i)], q[i]);
            f.max[size_t(i)] = std::max(f.max[size_t(i)], q[i]);
        }
    f.leaf_spread = std::max(f.leaf_spread, std::max({w[0], w[1], w[2]}) - std::min({w[0], w[1], w[2]}));
    if (f.direction == kNoDirection) return;
    const float area = glm::length(normal);
    const glm::vec3 n = normal / area;
    if (f.direction == kSlanted) {
        const glm::vec3 u(f.normal[0], f.normal[1], f.normal[2]);
        for (const glm::vec3& q : p)
            f.along = std::min(f.along, glm::dot(u, q));
    }
    // A face turned a right angle or more from the range's direction counts as turned all the way
    // (never left out); none is, as the faces go to the nearest direction.
    const float along = f.direction == kSlanted
                            ? std::max(0.0f, glm::dot(n, glm::vec3(f.normal[0], f.normal[1], f.normal[2])))
                            : std::fabs(n[f.direction / 2]);
    f.tilt = std::max(f.tilt, along > 0.0f ? std::sqrt(std::max(0.0f, 1.0f - along * along)) : 1.0f);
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

// Two faces of one direction whose planes lie within this of each other (in the shape's own
// space) may meet at one depth, where the order they are drawn in picks the one that shows.
constexpr float kTie = 0.01f;

// Whether triangles a and b, seen along an axis (their corners across it), share any area: no edge
// of either parts them (triangles meeting along an edge share none).
bool overlap_across(const std::array<glm::vec2, 3>& a, const std::array<glm::vec2, 3>& b) {
    for (const std::array<glm::vec2, 3>* t : {&a, &b})
        for (size_t e = 0; e < 3; ++e) {
            const glm::vec2 d = (*t)[(e + 1) % 3] - (*t)[e];
            const glm::vec2 n = glm::vec2(-d.y, d.x);
            const float length = glm::length(n);
            if (!(length > 0.0f)) continue;
            float a0 = std::numeric_limits<float>::infinity(), a1 = -a0, b0 = a0, b1 = -a0;
            for (size_t k = 0; k < 3; ++k) {
                const float pa = glm::dot(a[k], n) / length, pb = glm::dot(b[k], n) / length;
                a0 = std::min(a0, pa), a1 = std::max(a1, pa), b0 = std::min(b0, pb), b1 = std::max(b1, pb);
            }
            if (!(std::min(a1, b1) - std::max(a0, b0) > 0.0f)) return false;
        }
    return true;
}

// Puts the faces of one direction that may meet at one depth (planes within kTie, overlapping
// across) into one slot, so that splitting a direction into pieces never changes which of them
// is drawn first. `slot[t]` is triangle t's slot; `direction_of_low[t]` its direction when it is
// split into pieces, else none.
void keep_ties_together(std::span<const ModelVertex> vertices, std::span<const uint32_t> indices,
                        std::span<const uint8_t> direction_of_low, std::vector<uint8_t>& slot) {
    struct Face {
        uint32_t t = 0;
        float plane_low = 0.0f, plane_high = 0.0f;
        float u_low = 0.0f, u_high = 0.0f, v_low = 0.0f, v_high = 0.0f;
        std::array<glm::vec2, 3> across{};
    };
    base::DisjointSets joined(slot.size());
    auto root = [&](uint32_t t) { return joined.root(t); };
    std::vector<Face> faces, cluster;
    for (uint8_t d = 0; d < 6; ++d) {
        const int axis = d / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        faces.clear();
        for (uint32_t t = 0; t < direction_of_low.size(); ++t) {
            if (direction_of_low[t] != d) continue;
            Face f;
            f.t = t;
            f.plane_low = f.u_low = f.v_low = std::numeric_limits<float>::infinity();
            f.plane_high = f.u_high = f.v_high = -f.plane_low;
            for (size_t k = 0; k < 3; ++k) {
                const glm::vec3 p = place_of(vertices[indices[3 * t + k]]);
                f.across[k] = {p[u], p[v]};
                f.plane_low = std::min(f.plane_low, p[axis]), f.plane_high = std::max(f.plane_high, p[axis]);
                f.u_low = std::min(f.u_low, p[u]), f.u_high = std::max(f.u_high, p[u]);
                f.v_low = std::min(f.v_low, p[v]), f.v_high = std::max(f.v_high, p[v]);
            }
            faces.push_back(f);
        }
        std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
            return a.plane_low < b.plane_low || (a.plane_low == b.plane_low && a.t < b.t);
        });
        // Clusters of faces whose planes chain within kTie; within one, a sweep across u.
        for (size_t from = 0; from < faces.size();) {
            size_t to = from + 1;
            float reach = faces[from].plane_high + kTie;
            bool mixed = false;
            while (to < faces.size() && faces[to].plane_low <= reach) {
                reach = std::max(reach, faces[to].plane_high + kTie);
                mixed = mixed || slot[faces[to].t] != slot[faces[from].t];
                ++to;
            }
            // Faces all in one slot keep their order whatever groups they form.
            if (mixed) {
                cluster.assign(faces.begin() + ptrdiff_t(from), faces.begin() + ptrdiff_t(to));
                std::sort(cluster.begin(), cluster.end(), [](const Face& a, const Face& b) {
                    return a.u_low < b.u_low || (a.u_low == b.u_low && a.t < b.t);
                });
                for (size_t i = 0; i < cluster.size(); ++i)
                    for (size_t j = i + 1; j < cluster.size() && cluster[j].u_low < cluster[i].u_high; ++j) {
                        const Face &a = cluster[i], &b = cluster[j];
                        if (root(a.t) == root(b.t)) continue;
                        if (a.plane_low > b.plane_high + kTie || b.plane_low > a.plane_high + kTie) continue;
                        if (a.v_low >= b.v_high || b.v_low >= a.v_high) continue;
                        if (overlap_across(a.across, b.across)) joined.join(a.t, b.t);
                    }
            }
            from = to;
        }
    }
    // Each group takes the first slot among its faces.
    std::vector<uint8_t> first(slot.size(), UINT8_MAX);
    for (uint32_t t = 0; t < slot.size(); ++t)
        first[root(t)] = std::min(first[root(t)], slot[t]);
    for (uint32_t t = 0; t < slot.size(); ++t)
        slot[t] = first[root(t)];
}

}  // namespace

ShapeFaces sort_faces(std::span<const ModelVertex> vertices, std::vector<uint32_t>& indices) {
    ShapeFaces faces;
    faces.sorted = true;
    const size_t triangles = indices.size() / 3;
    // The slots in order: the six directions clear of the foot, each direction's pieces near the
    // foot, the slanted faces clear of the foot by their nearest slant, the rest. A shape that
    // would fill more ranges than a draw's mask holds splits the faces near the foot 2 × 2 at most,
    // which always fits.
    constexpr size_t kPieces = kFootPieces * kFootPieces;
    constexpr size_t kFirstSlant = 6 + 6 * kPieces;
    constexpr size_t kRest = kFirstSlant + kSlants;
    static_assert(6 + 6 * 4 + kSlants + 1 <= kMostFaceRanges);
    struct Triangle {
        uint8_t direction = kNoDirection;
        bool low = false;
        uint8_t slant = 0;         // clear of the foot and off the axes: its nearest slant
        float x = 0.0f, z = 0.0f;  // its centre across
    };
    std::vector<Triangle> sort(triangles);
    std::array<std::array<float, 4>, 6> across{};  // over the centres near the foot: x, z low and high
    for (auto& a : across)
        a = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    auto corners = [&](size_t t, glm::vec3(&p)[3]) {
        for (size_t k = 0; k < 3; ++k)
            p[k] = place_of(vertices[indices[3 * t + k]]);
    };
    for (size_t t = 0; t < triangles; ++t) {
        glm::vec3 p[3];
        corners(t, p);
        Triangle& s = sort[t];
        const glm::vec3 normal = glm::cross(p[1] - p[0], p[2] - p[0]);
        s.direction = direction_of(normal);
        s.low = std::min({p[0].y, p[1].y, p[2].y}) < kFootClear;
        if (s.direction == kNoDirection && !s.low && glm::length(normal) > 0.0f &&
            std::isfinite(glm::length(normal)))
            s.direction = kSlanted, s.slant = uint8_t(slant_of(normal));
        if (s.direction >= 6 || !s.low) continue;
        s.x = (p[0].x + p[1].x + p[2].x) / 3.0f;
        s.z = (p[0].z + p[1].z + p[2].z) / 3.0f;
        std::array<float, 4>& a = across[s.direction];
        a = {std::min(a[0], s.x), std::min(a[1], s.z), std::max(a[2], s.x), std::max(a[3], s.z)};
    }
    std::array<std::array<size_t, 2>, 6> grid{};
    auto slot_of = [&](const Triangle& s) -> size_t {
        if (s.direction == kNoDirection) return kRest;
        if (s.direction == kSlanted) return kFirstSlant + s.slant;
        if (!s.low) return s.direction;
        const std::array<float, 4>& a = across[s.direction];
        const auto [nx, nz] = grid[s.direction];
        return 6 + kPieces * s.direction + piece_at(s.z, a[1], a[3], nz) * kFootPieces +
               piece_at(s.x, a[0], a[2], nx);
    };
    std::array<FaceRange, kRest + 1> slots{};
    std::array<uint32_t, kRest + 1> count{};
    for (size_t k = 0; k <= kRest; ++k) {
        FaceRange& f = slots[k];
        f.direction = k == kRest         ? kNoDirection
                      : k >= kFirstSlant ? kSlanted
                      : k < 6            ? uint8_t(k)
                                         : uint8_t((k - 6) / kPieces);
        f.low = k >= 6 && k < kFirstSlant;
        f.min = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
        f.max = {-f.min[0], -f.min[1], -f.min[2]};
        if (f.direction == kSlanted) {
            const glm::vec3 u = slant_directions()[k - kFirstSlant];
            f.normal = {u.x, u.y, u.z};
            f.along = std::numeric_limits<float>::infinity();
        }
    }
    std::vector<uint8_t> slot(triangles), split(triangles, kNoDirection);
    for (size_t t = 0; t < triangles; ++t)
        if (sort[t].low) split[t] = sort[t].direction;
    for (const size_t most : {kFootPieces, size_t(2)}) {
        for (size_t d = 0; d < 6; ++d)
            grid[d] = {pieces_across(across[d][0], across[d][2], most),
                       pieces_across(across[d][1], across[d][3], most)};
        for (size_t t = 0; t < triangles; ++t)
            slot[t] = uint8_t(slot_of(sort[t]));
        keep_ties_together(vertices, indices, split, slot);
        std::array<bool, kRest + 1> filled{};
        for (const uint8_t k : slot)
            filled[k] = true;
        if (size_t(std::count(filled.begin(), filled.end(), true)) <= kMostFaceRanges) break;
    }
    for (size_t t = 0; t < triangles; ++t) {
        glm::vec3 p[3];
        corners(t, p);
        count[slot[t]] += 3;
        const ModelVertex* c[3] = {&vertices[indices[3 * t]], &vertices[indices[3 * t + 1]],
                                   &vertices[indices[3 * t + 2]]};
        const float w[3] = {leaf_weight(*c[0]), leaf_weight(*c[1]), leaf_weight(*c[2])};
        add_triangle(slots[slot[t]], p, glm::cross(p[1] - p[0], p[2] - p[0]), w);
    }
    uint32_t first = 0;
    std::array<uint32_t, kRest + 1> at{};
    for (size_t k = 0; k <= kRest; ++k) {
        at[k] = first;
        if (count[k] == 0) continue;
        slots[k].first_index = first;
        slots[k].index_count = count[k];
        faces.ranges.push_back(slots[k]);
        first += count[k];
    }
    std::vector<uint32_t> sorted(indices.size());
    for (size_t t = 0; t < triangles; ++t) {
        std::copy_n(&indices[3 * t], 3, &sorted[at[slot[t]]]);
        at[slot[t]] += 3;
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

// A box in the world: its centre and its three half edges (the shape's axes as the matrix turns
// and stretches them), with its corners' bounds.
struct WorldBox {
    glm::vec3 centre{0.0f};
    std::array<glm::vec3, 3> half{};
    glm::vec3 low{0.0f}, high{0.0f};
};

// Whether the box's shadow on the ground, widened by `shift` across, misses the inner column
// (i, j) of the footing field: split along a line across one of the box's edges.
bool misses_column(const FaceMotion& m, const WorldBox& b, int i, int j, float shift) {
    const glm::vec2 centre(m.ground_origin[0] + float(i) + 0.5f, m.ground_origin[1] + float(j) + 0.5f);
    const glm::vec2 apart = centre - glm::vec2(b.centre.x, b.centre.z);
    for (const glm::vec3& edge : b.half) {
        const glm::vec2 n(-edge.z, edge.x);
        if (!(glm::length(n) > 1e-6f)) continue;
        float reach = (std::fabs(n.x) + std::fabs(n.y)) * (0.5f + shift);
        for (const glm::vec3& h : b.half)
            reach += std::fabs(n.x * h.x + n.y * h.z);
        if (std::fabs(glm::dot(apart, n)) > reach) return true;
    }
    return false;
}

// Whether the footing lowers no point of the world box `b` widened by `shift` across: it stands
// 1.27 or more above the foot (the drop fades out 1.26 above it), or every ground column under
// it lies at the foot's level or higher (the drop then finds no lower ground).
bool footing_leaves(const FaceMotion& m, const WorldBox& b, float shift) {
    if (b.low.y >= m.footing_base + 1.27f) return true;
    // The columns the vertex module reads: floor of the place within the field, clamped to it
    // (an edge column stands for all the ground beyond).
    auto column = [](float a) { return std::clamp(int(std::clamp(std::floor(a), -2.0f, 14.0f)), 0, 12); };
    const int i0 = column(b.low.x - shift - m.ground_origin[0]),
              i1 = column(b.high.x + shift - m.ground_origin[0]);
    const int j0 = column(b.low.z - shift - m.ground_origin[1]),
              j1 = column(b.high.z + shift - m.ground_origin[1]);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            if (m.ground[size_t(j * 13 + i)] >= 8) continue;
            const bool inner = i > 0 && i < 12 && j > 0 && j < 12;
            if (!inner || !misses_column(m, b, i, j, shift)) return false;
        }
    return true;
}

}  // namespace

uint64_t ranges_turned_away(const ShapeFaces& faces, const glm::mat4& model, const FaceMotion& motion,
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
    uint64_t turned = 0;
    for (size_t r = 0; r < faces.ranges.size() && r < kMostFaceRanges; ++r) {
        const FaceRange& f = faces.ranges[r];
        if (f.direction == kNoDirection) continue;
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
        if (motion.footing) {
            WorldBox b;
            b.centre = m * (0.5f * (glm::vec3(f.min[0], f.min[1], f.min[2]) +
                                    glm::vec3(f.max[0], f.max[1], f.max[2]))) +
                       origin;
            for (int i = 0; i < 3; ++i)
                b.half[size_t(i)] = m[i] * (0.5f * (f.max[size_t(i)] - f.min[size_t(i)]));
            b.low = low;
            b.high = high;
            // A vertex on a column's border may fall on either side of it as the vertex module rounds.
            if (!footing_leaves(motion, b, leaf_shift + sway_shift + rounding)) continue;
        }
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
        if (f.direction == kSlanted) {
            // The eye lies beyond every corner's plane across the direction by more than the lean
            // times its distance from the farthest corner, which bounds its reach across.
            const glm::vec3 u(f.normal[0], f.normal[1], f.normal[2]);
            const float gap = (f.along - moved) - glm::dot(u, e);
            float farthest = 0.0f;
            for (size_t i = 0; i < 3; ++i) {
                const float reach = std::max(std::fabs(e[int(i)] - (f.min[i] - moved)),
                                             std::fabs(e[int(i)] - (f.max[i] + moved)));
                farthest += reach * reach;
            }
            if (gap > 0.0f && gap > lean * std::sqrt(farthest)) turned |= uint64_t{1} << r;
            continue;
        }
        const size_t axis = f.direction / 2;
        const float gap =
            (f.direction & 1) ? e[int(axis)] - (f.max[axis] + moved) : (f.min[axis] - moved) - e[int(axis)];
        float across = 0.0f;
        for (size_t i = 0; i < 3; ++i) {
            if (i == axis) continue;
            const float reach = std::max(std::fabs(e[int(i)] - (f.min[i] - moved)),
                                         std::fabs(e[int(i)] - (f.max[i] + moved)));
            across += reach * reach;
        }
        if (gap > 0.0f && gap > lean * std::sqrt(across)) turned |= uint64_t{1} << r;
    }
    return turned;
}

bool culls_back_faces(const ActorPose& pose, ModelPages pages, const ModelGeometry& geometry) {
    const uint32_t shape = pose.tags.y;
    const bool kept_whole = pose.tint.w >= 1.0f && glm::determinant(glm::mat3(pose.model)) > 0.0f;
    if (pages == ModelPages::Figure) {
        // The leaf push, the brush bend and the drape move each corner by weights of its own, and
        // may fold a face over; the sway shears the whole part, which turns no face over.
        const uint8_t weights = shape < geometry.weights.size() ? geometry.weights[shape] : 0xFF;
        const uint32_t folding = draw_model_leaves | draw_model_brush | draw_model_drape;
        const bool closing = (shape < geometry.closes.size() && geometry.closes[shape] != 0) ||
                             closed_runs_of(geometry, shape) != nullptr;
        return closing && kept_whole && (model_vertex_steps(pose, weights, true) & folding) == 0;
    }
    return (pages == ModelPages::TreePage || pages == ModelPages::Animated) &&
           shape < geometry.closed.size() && geometry.closed[shape] != 0 && kept_whole;
}

bool outside_near_plane(const glm::mat4& view_projection, const Box3& box) {
    for (int c = 0; c < 8; ++c) {
        const glm::vec4 p =
            view_projection * glm::vec4((c & 1) ? box.max[0] : box.min[0], (c & 2) ? box.max[1] : box.min[1],
                                        (c & 4) ? box.max[2] : box.min[2], 1.0f);
        if (!(p.w > p.z)) return false;
    }
    return true;
}

bool part_outside_near_plane(const glm::mat4& view_projection, const ActorPose& pose, const Box3& box,
                             uint8_t shape_weights, const glm::vec3& eye, float k) {
    if ((model_vertex_steps(pose, shape_weights, true) & ~draw_model_sway) != 0) return false;
    // Clip w − z, a linear function of the world point: above 0 beyond the plane.
    const glm::vec4 r = glm::vec4(
        view_projection[0][3] - view_projection[0][2], view_projection[1][3] - view_projection[1][2],
        view_projection[2][3] - view_projection[2][2], view_projection[3][3] - view_projection[3][2]);
    const glm::vec3 n(r);
    const glm::vec3 centre(pose.model * glm::vec4(0.5f * (box.min[0] + box.max[0]),
                                                  0.5f * (box.min[1] + box.max[1]),
                                                  0.5f * (box.min[2] + box.max[2]), 1.0f));
    // The least over the box under the matrix, and the box's world extent about its centre.
    float least = glm::dot(n, centre) + r.w;
    glm::vec3 extent(0.0f);
    for (int a = 0; a < 3; ++a) {
        const glm::vec3 axis = glm::vec3(pose.model[a]) * (0.5f * (box.max[a] - box.min[a]));
        least -= std::abs(glm::dot(n, axis));
        extent += glm::abs(axis);
    }
    const float sway = std::bit_cast<float>(pose.tags.z);
    if (sway > 0.0f) {
        const float s = 0.06f * sway * std::max(box.max[1], 0.0f);
        least -= (std::abs(n.x) + std::abs(n.z)) * s;
        extent.x += s;
        extent.z += s;
    }
    if (k > 0.0f && n.y > 0.0f) {
        const float dx = std::abs(centre.x - eye.x) + extent.x, dz = std::abs(centre.z - eye.z) + extent.z;
        least -= n.y * k * (dx * dx + dz * dz);
    }
    return least > 0.0f;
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
    auto turned_of = [&](const ActorPose& pose) -> uint64_t {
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
            // Faces all in one slot keep their order whatever groups they form.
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
                std::vector<uint64_t> turned;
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

size_t kept_index_runs(const ShapeFaces& faces, uint64_t turned, std::array<IndexRun, kMostIndexRuns>& out) {
    size_t n = 0;
    for (size_t r = 0; r < faces.ranges.size(); ++r) {
        const FaceRange& f = faces.ranges[r];
        if (f.index_count == 0 || (r < kMostFaceRanges && ((turned >> r) & 1u))) continue;
        if (n > 0 && (out[n - 1].first + out[n - 1].count == f.first_index || n == out.size()))
            // Beyond the last run the draw takes the ranges between as well: more than it needs.
            out[n - 1].count = f.first_index + f.index_count - out[n - 1].first;
        else
            out[n++] = {f.first_index, f.index_count};
    }
    return n;
}

}  // namespace mf::gpu
