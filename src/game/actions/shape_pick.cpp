#include "game/actions/shape_pick.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "game/core/sight/ray_box.h"
#include "models/instances.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

struct PickBox {
    glm::vec3 centre{0.0f}, half{0.0f};
};

// The part's box in its model space: the shape's own box, or for a bent part the box of the
// shape under each of its neighbour matrices.
PickBox part_pick_box(const models::PosedPart& part, const models::ShapeBox& box) {
    if (!models::is_neighbour_bent(part.packed_material))
        return {{box.centre[0], box.centre[1], box.centre[2]}, {box.half[0], box.half[1], box.half[2]}};
    const models::WorldBox b = models::shape_instance_bounds(box, glm::mat4(1.0f), part.neighbours);
    const glm::vec3 lo{b.min[0], b.min[1], b.min[2]}, hi{b.max[0], b.max[1], b.max[2]};
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// The entry parameter of the ray into the box over [0, ∞), or a negative value on a miss.
float box_entry(const PickBox& box, glm::vec3 o, glm::vec3 d) {
    return ray_box_entry(o, d, box.centre - box.half, box.centre + box.half).value_or(-1.0f);
}

// Möller–Trumbore; answers the nearer of the triangle's hit and `best`.
float triangle_hit(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c, float best) {
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) <= 1e-9f) return best;
    const glm::vec3 s = o - a;
    const float u = glm::dot(s, p) / det;
    if (u < 0.0f || u > 1.0f) return best;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) / det;
    if (v < 0.0f || u + v > 1.0f) return best;
    const float t = glm::dot(e2, q) / det;
    return t >= 0.0f && t < best ? t : best;
}

glm::vec3 rest_of(const models::OrganicShape& mesh, size_t k) {
    const std::array<float, 3>& p = mesh.place(k);
    return {p[0], p[1], p[2]};
}

// Rest places moved towards the neighbouring bones by their weights.
std::vector<glm::vec3> posed_places(const models::OrganicShape& mesh,
                                    std::span<const std::array<float, 3>> weights,
                                    const models::PosedPart& part) {
    std::vector<glm::vec3> out;
    out.reserve(mesh.vertex_count());
    for (size_t i = 0; i < mesh.vertex_count(); ++i) {
        const glm::vec3 r = rest_of(mesh, i);
        glm::vec3 p = r;
        if (i < weights.size()) {
            for (int k = 0; k < 3; ++k) {
                const float w = weights[i][k];
                if (w > 0.0f) p += w * (glm::vec3(part.neighbours[k] * glm::vec4(r, 1.0f)) - r);
            }
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace

ShapeMeshes atlas_meshes() {
    const models::ShapeAtlas& atlas = models::shape_atlas();
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    // The atlas's vertex records carry no bone weights: bent parts keep their rest shape.
    return {atlas.shapes, bounds, nullptr};
}

std::vector<glm::vec3> posed_shape_vertices(std::span<const models::ShapeVertex> vertices,
                                            std::span<const std::array<float, 3>> weights,
                                            const models::PosedPart& part) {
    models::OrganicShape mesh;
    mesh.vertices.assign(vertices.begin(), vertices.end());
    return posed_places(mesh, weights, part);
}

ShapePick pick_creature_shape(std::span<const models::PosedPart> parts, glm::vec3 origin, glm::vec3 dir,
                              float limit, const ShapeMeshes& meshes) {
    float best = limit;
    for (const models::PosedPart& part : parts) {
        if (std::fabs(glm::determinant(part.model)) < 1e-12f) continue;
        const glm::mat4 inverse = glm::inverse(part.model);
        const glm::vec3 o{inverse * glm::vec4(origin, 1.0f)};
        const glm::vec3 d{inverse * glm::vec4(dir, 0.0f)};
        if (part.shape >= meshes.bounds.size()) continue;
        const float enter = box_entry(part_pick_box(part, meshes.bounds[part.shape]), o, d);
        if (enter < 0.0f || !(enter < best) || part.shape == 0) continue;
        if (part.shape > meshes.shapes.size()) continue;
        const models::OrganicShape& mesh = meshes.shapes[part.shape - 1];
        std::vector<glm::vec3> posed;
        const bool bent = models::is_neighbour_bent(part.packed_material);
        if (bent) {
            const auto weights = meshes.bone_weights ? meshes.bone_weights(part.shape)
                                                     : std::span<const std::array<float, 3>>{};
            posed = posed_places(mesh, weights, part);
        }
        const auto at = [&](uint32_t k) { return bent ? posed[k] : rest_of(mesh, k); };
        const size_t n = mesh.vertex_count();
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            if (a >= n || b >= n || c >= n) continue;
            best = triangle_hit(o, d, at(a), at(b), at(c), best);
        }
    }
    return {best < limit, best};
}

ShapePick pick_creature_shape(std::span<const models::PosedPart> parts, glm::vec3 origin, glm::vec3 dir,
                              float limit) {
    return pick_creature_shape(parts, origin, dir, limit, atlas_meshes());
}

}  // namespace mf::game
