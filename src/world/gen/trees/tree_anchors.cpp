#include "world/gen/trees/tree_anchors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <mutex>

#include "base/num.h"
#include "base/panic.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {

AnchorTriangle anchor_triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return {a, b - a, c - a, glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))};
}

std::optional<AnchorRayHit> anchor_ray_triangle(const AnchorTriangle& tri, const glm::vec3& origin,
                                                const glm::vec3& direction, float limit) {
    const glm::vec3 p = glm::cross(direction, tri.ac);
    const float det = glm::dot(tri.ab, p);
    if (!(std::abs(det) >= 1e-9f)) return std::nullopt;
    const float inv = 1.0f / det;
    const glm::vec3 s = origin - tri.a;
    const float u = glm::dot(s, p) * inv;
    if (!(u >= -1e-5f && u <= 1.00001f)) return std::nullopt;
    const glm::vec3 q = glm::cross(s, tri.ab);
    const float w = glm::dot(direction, q) * inv;
    if (!(w >= -1e-5f && u + w <= 1.00001f)) return std::nullopt;
    const float t = glm::dot(tri.ac, q) * inv;
    if (!(t > 0.0f && t <= limit)) return std::nullopt;
    const glm::vec3 n = glm::cross(tri.ab, tri.ac);
    const float k = 1.0f / glm::length(n);
    AnchorRayHit hit;
    hit.t = t;
    hit.front = glm::dot(direction, n) < 0.0f;
    hit.normal = k > 0.0f && std::isfinite(k) ? n * k : glm::vec3(0.0f);
    return hit;
}

namespace {

// The hits of a ray on the triangles that `keep` lets through, within `reach`, in order of
// distance (back faces first at one distance) with near-duplicates of one surface merged.
template <class Keep>
std::vector<AnchorRayHit> anchor_ray_hits(const std::vector<AnchorTriangle>& soup, const glm::vec3& o,
                                          const glm::vec3& dir, float reach, Keep keep) {
    std::vector<AnchorRayHit> hits;
    for (const AnchorTriangle& tri : soup) {
        if (!keep(tri)) continue;
        if (const auto h = anchor_ray_triangle(tri, o, dir, reach)) hits.push_back(*h);
    }
    std::ranges::sort(hits, [](const AnchorRayHit& a, const AnchorRayHit& b) {
        if (a.t != b.t) return a.t < b.t;
        return a.front < b.front;
    });
    std::vector<AnchorRayHit> kept;
    for (const AnchorRayHit& h : hits) {
        if (!kept.empty()) {
            const AnchorRayHit& last = kept.back();
            if (std::abs(h.t - last.t) < 0.0001f && h.front == last.front &&
                glm::dot(h.normal, last.normal) > 0.99f)
                continue;
        }
        kept.push_back(h);
    }
    return kept;
}

// The trunk's outer surface where a horizontal ray from R out along `d` towards the axis, at
// height y, last enters the solid it ends in.
std::optional<TrunkSample> trunk_sample(const std::vector<AnchorTriangle>& soup, glm::vec2 d, float y,
                                        float R) {
    const glm::vec3 o{d.x * R, y, d.y * R};
    const std::vector<AnchorRayHit> hits = anchor_ray_hits(
        soup, o, {-d.x, 0.0f, -d.y}, R, [y](const AnchorTriangle& t) { return t.lo.y <= y && y <= t.hi.y; });
    int depth = 0;
    std::optional<AnchorRayHit> outer;
    for (const AnchorRayHit& h : hits) {
        if (!h.front) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            outer = h;
            depth = 1;
        } else {
            ++depth;
        }
    }
    if (!outer || depth == 0) return std::nullopt;
    TrunkSample s;
    s.point = {d.x * (R - outer->t), y, d.y * (R - outer->t)};
    glm::vec2 n{outer->normal.x, outer->normal.z};
    const float l = glm::length(n);
    n = l > 0.0f && std::isfinite(l) ? n / l : d;
    if (glm::dot(n, d) <= 0.2f) n = d;
    s.nx = n.x;
    s.nz = n.y;
    return s;
}

TreeAnchors build_tree_anchors(uint8_t species, uint8_t variant) {
    const TreeModel& m = tree_model(species);
    if (variant >= m.variants.size()) panic("index out of bounds: a tree variant");
    const models::Model& model = *m.model;
    const models::TreeVariant& tv = m.variants[variant];
    PlacedTree at_rest;
    at_rest.species = species;
    at_rest.size_class = variant;
    const std::vector<glm::mat4> bones = tree_instance_pose(at_rest, glm::mat4(1.0f));
    const auto& atlas = models::shape_atlas().shapes;
    std::vector<AnchorTriangle> soup;
    for (size_t b = 0; b < model.bones.size(); ++b) {
        if (b >= tv.present.size() || tv.present[b] != 1) continue;
        const auto id = models::bone_shape_id(model, b);
        if (!id) continue;
        if (*id == 0 || *id > atlas.size()) panic("tree anchor shape beyond the atlas");
        const models::OrganicShape& shape = atlas[*id - 1];
        std::vector<glm::vec3> p;
        p.reserve(shape.vertex_count());
        for (size_t i = 0; i < shape.vertex_count(); ++i) {
            const std::array<float, 3>& v = shape.place(i);
            p.push_back(glm::vec3(bones[b] * glm::vec4(v[0], v[1], v[2], 1.0f)));
        }
        for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
            const uint32_t a = shape.indices[i], c = shape.indices[i + 1], e = shape.indices[i + 2];
            if (a >= p.size() || c >= p.size() || e >= p.size())
                panic("a tree shape index past its vertices");
            const AnchorTriangle t = anchor_triangle(p[a], p[c], p[e]);
            const glm::vec3 n = glm::cross(t.ab, t.ac);
            if (glm::dot(n, n) < 1e-12f) continue;
            soup.push_back(t);
        }
    }

    TreeAnchors out;
    const float R = 1.3f * m.crown_radius + 3.0f;
    const float top = std::min(1.15f * m.trunk_height, model.height);
    const auto n = size_t(std::ceil(4.0f * top)) + 1;
    const float probe = std::min(std::max(0.35f * m.trunk_height, m.model_height + 0.3f), top) + 0.013f;
    std::vector<glm::vec2> directions;
    for (int k = 0; k < 16; ++k) {
        const float a = base::kTwoPi * (float(k) + 0.37f) / 16.0f;
        glm::vec2 d{std::sin(a), std::cos(a)};
        if (const auto s = trunk_sample(soup, d, probe, R)) d = {s->nx, s->nz};
        if (std::ranges::none_of(directions, [&](const glm::vec2& e) { return glm::dot(d, e) >= 0.9995f; }))
            directions.push_back(d);
    }
    for (const glm::vec2& d : directions) {
        std::vector<std::optional<TrunkSample>> column;
        for (size_t i = 0; i < n; ++i)
            column.push_back(trunk_sample(soup, d, 0.25f * float(i) + 0.013f, R));
        out.columns.push_back(std::move(column));
    }

    const float r_min = m.trunk_half + 0.45f;
    const float r_max = std::max(0.85f * m.crown_radius, r_min + 0.5f);
    for (int k = 0; k < 24; ++k) {
        const float a = base::kTwoPi * (float(k) + 0.21f) / 24.0f;
        for (int j = 0; j < 6; ++j) {
            const float r = r_min + (float(j) + 0.5f) * (r_max - r_min) / 6.0f;
            const float x = r * std::sin(a), z = r * std::cos(a);
            const std::vector<AnchorRayHit> hits = anchor_ray_hits(
                soup, {x, 2.0f, z}, {0.0f, 1.0f, 0.0f}, model.height + 2.0f, [x, z](const AnchorTriangle& t) {
                    return t.lo.x <= x && x <= t.hi.x && t.lo.z <= z && z <= t.hi.z;
                });
            if (hits.empty() || !hits[0].front) continue;
            const float y = hits[0].t + 2.0f;
            if (y > 2.4f && y < 0.9f * model.height) out.hanging_points.push_back({x, y, z});
        }
    }
    return out;
}

struct AnchorSlots {
    std::array<std::once_flag, kTreeSpeciesCount * 3> once;
    std::array<TreeAnchors, kTreeSpeciesCount * 3> anchors;
};

AnchorSlots& anchor_slots() {
    static AnchorSlots slots;
    return slots;
}

// The placed tree's model-to-world map of points and horizontal normals.
struct AnchorPlacement {
    glm::vec3 origin;
    float c, s, w, h;

    glm::vec3 point(const glm::vec3& p) const {
        return origin + glm::vec3(p.x * w * c + p.z * w * s, p.y * h, -p.x * w * s + p.z * w * c);
    }
    // (1, 0) when it cannot be normalised.
    glm::vec2 normal(float nx, float nz) const {
        const glm::vec2 r{nx * w * c + nz * w * s, -nx * w * s + nz * w * c};
        const float l = glm::length(r);
        return l > 0.0f && std::isfinite(l) ? r / l : glm::vec2(1.0f, 0.0f);
    }
};

AnchorPlacement placement_of(const PlacedTree& t) {
    const TreeSizeRow& row = tree_size_row(t.size_class);
    return {{t.x, t.y, t.z}, std::cos(t.yaw), std::sin(t.yaw), row.width * t.scale, row.height * t.scale};
}

size_t anchor_pick(float f, size_t count) {
    if (!(f > 0.0f)) return 0;
    return std::min(count - 1, size_t(std::floor(f * float(count))));
}

using AnchorColumn = std::vector<std::optional<TrunkSample>>;

float sample_radius(const TrunkSample& s) {
    return std::sqrt(s.point.x * s.point.x + s.point.z * s.point.z);
}

// The run of present samples of even thickness through the first present one from `start` up.
std::optional<std::pair<size_t, size_t>> trunk_run(const AnchorColumn& column, int64_t start) {
    if (column.empty()) return std::nullopt;
    size_t i = size_t(std::clamp<int64_t>(start, 0, int64_t(column.size()) - 1));
    while (i < column.size() && !column[i])
        ++i;
    if (i == column.size()) return std::nullopt;
    size_t first = i, last = i;
    while (first > 0 && column[first - 1] &&
           std::abs(sample_radius(*column[first - 1]) - sample_radius(*column[first])) < 0.3f)
        --first;
    while (last + 1 < column.size() && column[last + 1] &&
           std::abs(sample_radius(*column[last + 1]) - sample_radius(*column[last])) < 0.3f)
        ++last;
    return std::pair{first, last};
}

// A rotation whose +Y is `y` and whose +Z is `z` made square to it ((0, 0, 1) when that fails).
glm::quat frame_rotation(const glm::vec3& y, const glm::vec3& z_hint) {
    glm::vec3 z = z_hint - glm::dot(z_hint, y) * y;
    const float l = glm::length(z);
    z = l > 1e-6f && std::isfinite(l) ? z / l : glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 x = glm::cross(y, z);
    return glm::quat_cast(glm::mat3(x, y, z));
}

const AnchorColumn* anchor_column(const PlacedTree& tree, float f) {
    const TreeAnchors& a = tree_anchors(tree.species, tree_variant(tree.size_class));
    if (a.columns.empty()) return nullptr;
    return &a.columns[anchor_pick(f, a.columns.size())];
}

}  // namespace

const TreeAnchors& tree_anchors(uint8_t species, uint8_t variant) {
    if (species >= kTreeSpeciesCount) panic("index out of bounds: a tree species");
    if (variant >= 3) panic("index out of bounds: a tree variant");
    AnchorSlots& slots = anchor_slots();
    const size_t k = size_t(species) * 3 + variant;
    std::call_once(slots.once[k], [&] { slots.anchors[k] = build_tree_anchors(species, variant); });
    return slots.anchors[k];
}

std::optional<glm::vec3> hanging_anchor(const PlacedTree& tree, float f) {
    const TreeAnchors& a = tree_anchors(tree.species, tree_variant(tree.size_class));
    if (a.hanging_points.empty()) return std::nullopt;
    return placement_of(tree).point(a.hanging_points[anchor_pick(f, a.hanging_points.size())]);
}

std::optional<ClimbAnchor> climb_anchor(const PlacedTree& tree, float f, float max_rise) {
    const AnchorColumn* column = anchor_column(tree, f);
    if (!column) return std::nullopt;
    const AnchorPlacement place = placement_of(tree);
    const float mh = tree_model(tree.species).model_height;
    const auto run = trunk_run(*column, std::max<int64_t>(0, int64_t(std::ceil(4.0f * 0.9f * mh))));
    if (!run) return std::nullopt;
    const size_t j = run->first;
    size_t e = run->second;
    const glm::vec3 w0 = place.point((*column)[j]->point);
    while (e > j) {
        if (!(*column)[e]) return std::nullopt;
        if (place.point((*column)[e]->point).y - w0.y <= max_rise) break;
        --e;
    }
    if (e <= j + 2) return std::nullopt;
    const glm::vec3 w1 = place.point((*column)[e]->point);
    const glm::vec2 u2 = place.normal((*column)[j]->nx, (*column)[j]->nz);
    const glm::vec3 u{u2.x, 0.0f, u2.y};
    float gap = 0.0f, min_diameter = INFINITY;
    for (size_t k = j; k <= e; ++k) {
        if (!(*column)[k]) return std::nullopt;
        const glm::vec3 wk = place.point((*column)[k]->point);
        const float t = std::clamp((wk.y - w0.y) / std::max(w1.y - w0.y, 0.001f), 0.0f, 1.0f);
        const glm::vec3 l = w0 + t * (w1 - w0);
        gap = std::max(gap, glm::dot(l - wk, u));
        min_diameter = std::min(min_diameter, 2.0f * std::hypot(wk.x - tree.x, wk.z - tree.z));
    }
    const float offset = std::max(0.0f, gap) + 0.03f;
    ClimbAnchor c;
    c.start = w0 - offset * u;
    c.end = w1 - offset * u;
    c.orientation = frame_rotation(glm::normalize(w1 - w0), u);
    c.min_diameter = min_diameter;
    return c;
}

std::optional<TrunkAnchor> trunk_anchor(const PlacedTree& tree, float f, float g) {
    const AnchorColumn* column = anchor_column(tree, f);
    if (!column) return std::nullopt;
    const AnchorPlacement place = placement_of(tree);
    const float mh = tree_model(tree.species).model_height;
    const auto run = trunk_run(*column, std::max<int64_t>(0, int64_t(std::ceil(4.0f * (mh + 0.5f)))));
    if (!run) return std::nullopt;
    const auto [j, e] = *run;
    const size_t at = j + size_t(std::round(std::clamp(g, 0.0f, 1.0f) * float(e - j)));
    if (at >= column->size()) panic("index out of bounds: a trunk sample");
    if (!(*column)[at]) return std::nullopt;
    const glm::vec2 u2 = place.normal((*column)[at]->nx, (*column)[at]->nz);
    const glm::vec3 u{u2.x, 0.0f, u2.y};
    TrunkAnchor a;
    a.position = place.point((*column)[at]->point) - 0.03f * u;
    a.orientation = frame_rotation({0.0f, 1.0f, 0.0f}, u);
    return a;
}

}  // namespace mf::world
