#include "models/trees/tree_bake.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/num.h"
#include "base/panic.h"
#include "base/thread.h"
#include "models/trees/tree_lod_texture.h"
#include "models/trees/tree_physics.h"
#include "world/core/switches.h"

namespace mf::models {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

glm::vec3 pos(const ShapeVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}
glm::vec3 nrm(const ShapeVertex& v) {
    return {v.normal[0], v.normal[1], v.normal[2]};
}

ShapeVertex lerp_vertex(const ShapeVertex& a, const ShapeVertex& b, float t) {
    ShapeVertex v = a;
    for (int k = 0; k < 3; ++k) {
        v.position[k] = a.position[k] + (b.position[k] - a.position[k]) * t;
        v.shade[k] = a.shade[k] + (b.shade[k] - a.shade[k]) * t;
    }
    for (int k = 0; k < 2; ++k)
        v.uv[k] = a.uv[k] + (b.uv[k] - a.uv[k]) * t;
    return v;
}

// Bilinear point of a quad at (s along p0→p1, t along p0→p3); the normal is the first corner's.
ShapeVertex quad_point(const ShapeVertex* c, float s, float t) {
    ShapeVertex v = c[0];
    const float w[4] = {(1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t};
    for (int k = 0; k < 3; ++k) {
        v.position[k] = 0.0f;
        v.shade[k] = 0.0f;
        for (int q = 0; q < 4; ++q) {
            v.position[k] += w[q] * c[q].position[k];
            v.shade[k] += w[q] * c[q].shade[k];
        }
    }
    for (int k = 0; k < 2; ++k) {
        v.uv[k] = 0.0f;
        for (int q = 0; q < 4; ++q)
            v.uv[k] += w[q] * c[q].uv[k];
    }
    return v;
}

bool local_group(const std::vector<uint32_t>& idx, size_t g) {
    for (size_t k = 0; k < 6; ++k)
        if (idx[6 * g + k] < 4 * g || idx[6 * g + k] > 4 * g + 3) return false;
    return true;
}

void need_quad(const OrganicShape& s, size_t g) {
    if (4 * g + 3 >= s.vertices.size()) panic("a tree quad whose vertices are missing");
}

void append_group(OrganicShape& out, const OrganicShape& in, size_t g) {
    const uint32_t base = uint32_t(out.vertices.size());
    for (size_t k = 0; k < 4; ++k)
        out.vertices.push_back(in.vertices[4 * g + k]);
    for (size_t k = 0; k < 6; ++k)
        out.indices.push_back(in.indices[6 * g + k] - uint32_t(4 * g) + base);
}

uint32_t subdivisions(float length, float step) {
    const float n = std::ceil(length / step);
    return std::clamp<uint32_t>(base::saturating_cast<uint32_t>(n), 1, 64);
}

glm::vec3 transform_point(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

glm::vec3 transform_normal(const glm::mat4& m, const glm::vec3& n) {
    const glm::vec3 t = glm::mat3(m) * n;
    const float l = std::sqrt(glm::dot(t, t));
    const float inv = 1.0f / l;
    return std::isfinite(inv) && inv > 0.0f ? t * inv : glm::vec3(0.0f);
}

void transform_into(OrganicShape& out, const OrganicShape& in, const glm::mat4& m) {
    const uint32_t base = uint32_t(out.vertices.size());
    for (uint32_t i : in.indices)
        out.indices.push_back(i + base);
    for (const ShapeVertex& v : in.vertices) {
        ShapeVertex t = v;
        const glm::vec3 p = transform_point(m, pos(v));
        const glm::vec3 n = transform_normal(m, nrm(v));
        t.position = {p.x, p.y, p.z};
        t.normal = {n.x, n.y, n.z};
        out.vertices.push_back(t);
    }
}

OrganicShape placeholder() {
    OrganicShape s;
    ShapeVertex v;
    v.normal = {0.0f, 1.0f, 0.0f};
    v.shade = {1.0f, 1.0f, 1.0f};
    s.vertices.assign(3, v);
    s.indices = {0, 1, 2};
    return s;
}

struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const PositionKey& k) {
        return H::combine(std::move(h), k.x, k.y, k.z);
    }
};
PositionKey key_of(const std::array<float, 3>& p) {
    PositionKey k;
    std::memcpy(&k.x, &p[0], 4);
    std::memcpy(&k.y, &p[1], 4);
    std::memcpy(&k.z, &p[2], 4);
    return k;
}

// (outside, inside): quads whose four corners all lie in the set go inside.
std::pair<OrganicShape, OrganicShape> split_by_set(const OrganicShape& mesh,
                                                   const absl::flat_hash_set<PositionKey>& set) {
    std::pair<OrganicShape, OrganicShape> out;
    const size_t quads = mesh.indices.size() / 6;
    for (size_t q = 0; q < quads; ++q) {
        need_quad(mesh, q);
        bool inside = true;
        for (size_t k = 0; k < 4 && inside; ++k)
            inside = set.contains(key_of(mesh.vertices[4 * q + k].position));
        append_group(inside ? out.second : out.first, mesh, q);
    }
    return out;
}

absl::flat_hash_set<PositionKey> positions_under(const OrganicShape& s, const glm::mat4& m) {
    absl::flat_hash_set<PositionKey> set;
    for (const ShapeVertex& v : s.vertices) {
        const glm::vec3 p = transform_point(m, pos(v));
        set.insert(key_of({p.x, p.y, p.z}));
    }
    return set;
}

// ---- Registries the bake leaves behind ----

struct VariantRecord {
    std::vector<glm::mat4> matrices;  // rest-pose bone matrices
    TreeShadingGrid shading;
};

struct Registries {
    std::mutex build;  // guards the kept roots
    absl::flat_hash_map<uint16_t, OrganicShape> untessellated_roots;
    std::mutex variants;
    std::map<std::string, std::shared_ptr<const VariantRecord>, std::less<>> variant_bakes;
    std::mutex errors;
    std::map<std::pair<std::string, uint8_t>, std::array<float, 3>, std::less<>> lod_errors;
    std::map<std::pair<std::string, uint8_t>, RootSectors, std::less<>> sectors;
};
Registries& registries() {
    static Registries r;
    return r;
}

std::shared_ptr<const VariantRecord> variant_record(std::string_view id) {
    Registries& r = registries();
    std::lock_guard lock(r.variants);
    const auto it = r.variant_bakes.find(id);
    return it == r.variant_bakes.end() ? nullptr : it->second;
}

std::optional<size_t> root_bone_of(const Model& model) {
    return find_bone_index(model, "root");
}

const OrganicShape& atlas_shape(std::span<const OrganicShape> atlas, uint16_t id) {
    if (id == 0 || size_t(id) - 1 >= atlas.size())
        panic("tree shape id " + std::to_string(id) + " beyond the atlas");
    return atlas[id - 1];
}

// The posed mesh of the bones a variant shows.
OrganicShape posed_mesh(std::span<const OrganicShape> atlas, const Model& model,
                        const std::vector<glm::mat4>& w, const std::vector<uint8_t>& present,
                        OrganicShape* coarse, const std::optional<size_t>& root_override_bone,
                        const OrganicShape* root_override) {
    OrganicShape whole;
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const auto id = bone_shape_id(model, i);
        if (!id || i >= present.size() || present[i] != 1) continue;
        const OrganicShape& shape =
            root_override && root_override_bone == i ? *root_override : atlas_shape(atlas, *id);
        const size_t first = whole.vertices.size();
        transform_into(whole, shape, w[i]);
        if (!coarse) continue;
        for (size_t q = 0; 6 * q + 5 < shape.indices.size(); ++q) {
            const ShapeVertex* c = &whole.vertices[first + 4 * q];
            if (first + 4 * q + 3 >= whole.vertices.size()) panic("a tree quad whose vertices are missing");
            const float e1 = glm::length(pos(c[1]) - pos(c[0]));
            const float e3 = glm::length(pos(c[3]) - pos(c[0]));
            const float e2 = glm::length(pos(c[2]) - pos(c[1]));
            const float longer = std::isnan(e3) ? e2 : std::isnan(e2) ? e3 : std::max(e3, e2);
            const float a = e1 * longer;
            if (a < 0.25f) continue;
            const uint32_t base = uint32_t(coarse->vertices.size());
            for (size_t k = 0; k < 4; ++k)
                coarse->vertices.push_back(c[k]);
            for (size_t k = 0; k < 6; ++k)
                coarse->indices.push_back(shape.indices[6 * q + k] - uint32_t(4 * q) + base);
        }
    }
    return whole;
}

// The height of the root shape above its base and the trunk radius of a model.
float root_height(const Model& model, std::span<const OrganicShape> atlas, size_t root) {
    const auto w = pose_world_matrices(model, rest_pose(model), glm::mat4(1.0f));
    const OrganicShape& s = atlas_shape(atlas, *bone_shape_id(model, root));
    if (s.vertices.empty()) return 0.2f;
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (const ShapeVertex& v : s.vertices) {
        const float y = transform_point(w[root], pos(v)).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return std::max(0.2f, hi - std::min(std::max(lo, -0.05f), 0.0f));
}

float trunk_radius(std::string_view id) {
    const Physics* p = find_tree_physics(id);
    const float half = p ? std::min(std::max(p->trunk_half, 0.12f), 1.5f) : 0.12f;
    return half + 0.26923078f - 0.02f;
}

// Darkens one shape's vertices (already posed by `to_model`) by the model's shading grid.
void bake_occlusion_posed(std::vector<ShapeVertex>& vertices, const VariantRecord& record,
                          const glm::mat4& t) {
    for (ShapeVertex& v : vertices) {
        const glm::vec3 p = transform_point(t, pos(v));
        const glm::vec3 n = transform_normal(t, nrm(v));
        shade_vertex_colour(v.shade, tree_occlusion_at(record.shading, p, n));
    }
}

// `bake_shape_occlusion`: vertices posed by A on bone b are brought back to the rest pose.
void bake_shape_occlusion(std::vector<ShapeVertex>& vertices, std::string_view model_id, size_t bone,
                          const glm::mat4& a) {
    const auto record = variant_record(model_id);
    if (!record) return;
    if (bone >= record->matrices.size()) panic("tree bone beyond the variant record");
    bake_occlusion_posed(vertices, *record, record->matrices[bone] * glm::inverse(a));
}

// ---- Level-of-detail colours, meshes and errors ----

using Attr = LodAttributes;
using ColourMap = LodColourMap;

float vertex_shade(const ShapeVertex& v) {
    const auto& c = v.shade;
    if (c[0] < -0.5f) {
        const float q = std::max(0.0f, -c[0] - std::round(-c[0]));
        return 1.0f - std::min(0.66f, q / 0.45f / 0.99f * 0.66f);
    }
    if (c[0] > 1.0001f && c[1] == 1.0f && c[2] == 1.0f) return 1.0f - std::min(c[0] - 1.0f, 0.66f);
    return 1.0f;
}

// The tint a vertex puts on its texture colour: coded and glowing white vertices none.
glm::vec3 vertex_tint(const ShapeVertex& v) {
    const auto& c = v.shade;
    if (c[0] < -0.5f || (c[0] > 1.0001f && c[1] == 1.0f && c[2] == 1.0f)) return glm::vec3(1.0f);
    return {c[0], c[1], c[2]};
}

// Calls f(sample, σ, τ) for the lower and upper centroids of the n² small triangles.
template <class F>
void lattice_samples(const glm::vec3& p0, const glm::vec3& e1, const glm::vec3& e2, uint64_t n, F&& f) {
    const float inv = 1.0f / float(n);
    for (uint64_t a = 0; a < n; ++a) {
        for (uint64_t b = 0; b + a < n; ++b) {
            const float s1 = (float(a) + 1.0f / 3.0f) * inv, t1 = (float(b) + 1.0f / 3.0f) * inv;
            f(p0 + e1 * s1 + e2 * t1, s1, t1);
            if (b + 1 < n - a) {
                const float s2 = (float(a) + 2.0f / 3.0f) * inv, t2 = (float(b) + 2.0f / 3.0f) * inv;
                f(p0 + e1 * s2 + e2 * t2, s2, t2);
            }
        }
    }
}

uint64_t lattice_count(float longest, float spacing) {
    const uint64_t n = base::saturating_cast<uint64_t>(std::ceil(longest / spacing));
    return std::clamp<uint64_t>(n, 1, 512);
}

bool cell_of(const OccupancyGrid& g, const glm::vec3& p, uint64_t& x, uint64_t& y, uint64_t& z) {
    const glm::vec3 f = (p - g.origin) / g.cell;
    const int64_t c[3] = {base::floor_to<int64_t>(f.x), base::floor_to<int64_t>(f.y),
                          base::floor_to<int64_t>(f.z)};
    const uint64_t n[3] = {g.nx, g.ny, g.nz};
    for (int k = 0; k < 3; ++k)
        if (c[k] < 0 || uint64_t(c[k]) >= n[k]) return false;
    x = uint64_t(c[0]), y = uint64_t(c[1]), z = uint64_t(c[2]);
    return true;
}

struct Gathered {
    std::array<ColourMap, 3> maps;
    std::vector<glm::vec3> refs;
    Attr mean;
};

Gathered gather_lod_colours(const OrganicShape& mesh, uint32_t material,
                            const std::array<OccupancyGrid, 3>& grids, float fine) {
    Gathered out;
    const LodTextureRef texture = lod_texture(material_layer(material));
    std::vector<float> shades(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
        shades[i] = vertex_shade(mesh.vertices[i]);
    double total[7] = {};
    uint64_t counter = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (std::max({i0, i1, i2}) >= mesh.vertices.size()) panic("a tree triangle names a missing vertex");
        const glm::vec3 p0 = pos(mesh.vertices[i0]), p1 = pos(mesh.vertices[i1]), p2 = pos(mesh.vertices[i2]);
        const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
        const glm::vec3 cr = glm::cross(e1, e2);
        const float A = glm::length(cr) * 0.5f;
        if (!(A >= 1e-9f)) continue;
        const glm::vec3 N = cr / (2.0f * A);
        int axis = 1;
        if (std::abs(N.x) >= std::abs(N.y) && std::abs(N.x) >= std::abs(N.z))
            axis = 0;
        else if (std::abs(N.z) > std::abs(N.y))
            axis = 2;
        const int slot = 2 * axis + (N[axis] < 0.0f ? 1 : 0);
        const uint64_t n =
            lattice_count(std::max({glm::length(e1), glm::length(e2), glm::length(p2 - p1)}), fine);
        const float a = A / float(n * n);
        const float w = std::abs(N[axis]) * a;
        const glm::vec3 tint = vertex_tint(mesh.vertices[i0]);
        // A page-coded vertex is drawn with the tree page its code names, at its tile coordinates:
        // that page gives its colour, the material texture its surface value.
        const auto& c0 = mesh.vertices[i0].shade;
        const LodTextureRef page =
            c0[0] < -0.5f ? tree_page_texture(base::saturating_cast<int32_t>(std::round(-c0[0])) - 1)
                          : nullptr;
        const auto& c1 = mesh.vertices[i1].shade;
        const auto& c2 = mesh.vertices[i2].shade;
        const auto& uv0 = mesh.vertices[i0].uv;
        const auto& uv1 = mesh.vertices[i1].uv;
        const auto& uv2 = mesh.vertices[i2].uv;
        lattice_samples(p0, e1, e2, n, [&](const glm::vec3& p, float s, float tt) {
            const float l0 = 1.0f - s - tt;
            const float d = l0 * shades[i0] + s * shades[i1] + tt * shades[i2];
            // Without a texture the model takes a fixed bark-like colour.
            LodTexel texel{{0.3f, 0.3f, 0.2f, 1.0f}, 0.85f};
            if (texture)
                texel = sample_lod_texture(*texture, l0 * uv0[0] + s * uv1[0] + tt * uv2[0],
                                           l0 * uv0[1] + s * uv1[1] + tt * uv2[1]);
            if (page)
                texel.colour = sample_tree_page(*page, l0 * c0[1] + s * c1[1] + tt * c2[1],
                                                l0 * c0[2] + s * c1[2] + tt * c2[2]);
            if (++counter % 4 == 0) out.refs.push_back(p);
            const float vals[6] = {texel.colour[0] * tint.x,
                                   texel.colour[1] * tint.y,
                                   texel.colour[2] * tint.z,
                                   texel.colour[3],
                                   texel.value,
                                   d};
            for (int k = 0; k < 6; ++k)
                total[k] += double(a * vals[k]);
            total[6] += double(a);
            uint64_t x, y, z;
            if (!cell_of(grids[0], p, x, y, z)) return;
            auto& e = out.maps[0].try_emplace(grids[0].index(x, y, z)).first->second;
            for (int k = 0; k < 6; ++k)
                e[size_t(slot)][size_t(k)] += w * vals[k];
            e[size_t(slot)][6] += w;
        });
    }
    if (total[6] > 0.0) {
        const double area = std::max(total[6], 1e-12);
        out.mean = {float(total[0] / area), float(total[1] / area), float(total[2] / area),
                    float(total[3] / area), float(total[4] / area), float(total[5] / area)};
    } else {
        out.mean = {0.2f, 0.2f, 0.2f, 1.0f, 0.85f, 1.0f};
    }
    for (int l = 1; l < 3; ++l) {
        const OccupancyGrid& from = grids[size_t(l - 1)];
        const OccupancyGrid& to = grids[size_t(l)];
        // Summed in cell order: the float sums must not depend on the map's iteration order.
        std::vector<uint64_t> cells;
        cells.reserve(out.maps[size_t(l - 1)].size());
        for (const auto& entry : out.maps[size_t(l - 1)])
            cells.push_back(entry.first);
        std::sort(cells.begin(), cells.end());
        for (const uint64_t i : cells) {
            const CellColours& e = out.maps[size_t(l - 1)].at(i);
            const uint64_t x = i % from.nx, y = (i / from.nx) % from.ny, z = i / (from.nx * from.ny);
            const uint64_t px = x / 2, py = y / 2, pz = z / 2;
            if (px >= to.nx || py >= to.ny || pz >= to.nz) continue;
            auto& p = out.maps[size_t(l)].try_emplace(to.index(px, py, pz)).first->second;
            for (size_t s = 0; s < 6; ++s)
                for (size_t k = 0; k < 7; ++k)
                    p[s][k] += e[s][k];
        }
    }
    return out;
}

Attr face_attr(const ColourMap& map, uint64_t cell, int d, const Attr& mean) {
    const auto it = map.find(cell);
    if (it == map.end()) return mean;
    const auto& e = it->second;
    auto from = [](const std::array<float, 7>& s, float w) {
        return Attr{s[0] / w, s[1] / w, s[2] / w, s[3] / w, s[4] / w, s[5] / w};
    };
    if (e[size_t(d)][6] > 0.0f) return from(e[size_t(d)], e[size_t(d)][6]);
    std::array<float, 7> sum{};
    for (const auto& s : e)
        if (s[6] > 0.0f)
            for (size_t k = 0; k < 7; ++k)
                sum[k] += s[k];
    return sum[6] > 0.0f ? from(sum, sum[6]) : mean;
}

bool within(const Attr& a, const Attr& r, float scale) {
    auto sq = [](float c) { return std::sqrt(std::max(0.0f, c)); };
    const float dc =
        std::max({std::abs(sq(a.r) - sq(r.r)), std::abs(sq(a.g) - sq(r.g)), std::abs(sq(a.b) - sq(r.b))});
    return dc < 0.03f * scale && std::abs(a.a - r.a) < 0.08f * scale && std::abs(a.s - r.s) < 0.1f * scale &&
           std::abs(a.d - r.d) < 0.05f * scale;
}

}  // namespace

OrganicShape build_lod_level_mesh(const OccupancyGrid& g, const LodColourMap& colours,
                                  const LodAttributes& mean, float tolerance_scale, bool vertical_only) {
    OrganicShape out;
    const uint64_t n[3] = {g.nx, g.ny, g.nz};
    auto solid = [&](int64_t x, int64_t y, int64_t z) {
        if (x < 0 || y < 0 || z < 0 || uint64_t(x) >= g.nx || uint64_t(y) >= g.ny || uint64_t(z) >= g.nz)
            return false;
        return g.solid[g.index(uint64_t(x), uint64_t(y), uint64_t(z))] == 1;
    };
    static constexpr int kU[3] = {1, 2, 0}, kV[3] = {2, 0, 1};
    struct Entry {
        bool on = false;
        bool used = false;
        Attr attr;
    };
    std::vector<Entry> mask;
    for (int d = 0; d < 6; ++d) {
        const int A = d / 2, U = kU[A], V = kV[A];
        const int sign = d % 2 == 0 ? 1 : -1;
        const uint64_t nu = n[U], nv = n[V];
        const uint64_t run_u = vertical_only && U != 1 ? 1 : nu;
        const uint64_t run_v = vertical_only && V != 1 ? 1 : nv;
        for (uint64_t m = 0; m < n[A]; ++m) {
            mask.assign(nu * nv, Entry{});
            bool any = false;
            for (uint64_t k = 0; k < nv; ++k) {
                for (uint64_t j = 0; j < nu; ++j) {
                    int64_t c[3];
                    c[A] = int64_t(m), c[U] = int64_t(j), c[V] = int64_t(k);
                    if (!solid(c[0], c[1], c[2])) continue;
                    int64_t o[3] = {c[0], c[1], c[2]};
                    o[A] += sign;
                    if (solid(o[0], o[1], o[2])) continue;
                    Entry& e = mask[j + nu * k];
                    e.on = true;
                    e.attr =
                        face_attr(colours, g.index(uint64_t(c[0]), uint64_t(c[1]), uint64_t(c[2])), d, mean);
                    any = true;
                }
            }
            if (!any) continue;
            for (uint64_t k = 0; k < nv; ++k) {
                for (uint64_t j = 0; j < nu; ++j) {
                    Entry& ref = mask[j + nu * k];
                    if (!ref.on || ref.used) continue;
                    uint64_t w = 1;
                    while (j + w < nu && w < run_u) {
                        const Entry& e = mask[j + w + nu * k];
                        if (!e.on || e.used || !within(e.attr, ref.attr, tolerance_scale)) break;
                        ++w;
                    }
                    uint64_t h = 1;
                    while (k + h < nv && h < run_v) {
                        bool ok = true;
                        for (uint64_t x = 0; x < w && ok; ++x) {
                            const Entry& e = mask[j + x + nu * (k + h)];
                            ok = e.on && !e.used && within(e.attr, ref.attr, tolerance_scale);
                        }
                        if (!ok) break;
                        ++h;
                    }
                    Attr sum;
                    float count = 0.0f;
                    for (uint64_t y = 0; y < h; ++y) {
                        for (uint64_t x = 0; x < w; ++x) {
                            Entry& e = mask[j + x + nu * (k + y)];
                            e.used = true;
                            sum.r += e.attr.r, sum.g += e.attr.g, sum.b += e.attr.b;
                            sum.a += e.attr.a, sum.s += e.attr.s, sum.d += e.attr.d;
                            count += 1.0f;
                        }
                    }
                    const float inv = 1.0f / std::max(count, 1e-12f);
                    const float alpha = std::max(0.0f, sum.a * inv);
                    const float sigma = std::max(0.15f, sum.s * inv);
                    const float delta = std::max(0.0f, sum.d * inv);
                    ShapeVertex v;
                    v.uv[0] = alpha > 1.0f ? -3.0f : -2.0f - alpha;
                    v.uv[1] = (sigma > 1.0f ? 255.0f : std::round(sigma * 255.0f)) + std::min(0.999f, delta);
                    v.normal = {0.0f, 0.0f, 0.0f};
                    v.normal[size_t(A)] = float(sign);
                    v.shade = {std::clamp(sum.r * inv, 0.0f, 1.0f), std::clamp(sum.g * inv, 0.0f, 1.0f),
                               std::clamp(sum.b * inv, 0.0f, 1.0f)};
                    const float origin[3] = {g.origin.x, g.origin.y, g.origin.z};
                    const float P = origin[A] + float(sign > 0 ? m + 1 : m) * g.cell;
                    const float U0 = origin[U] + float(j) * g.cell, U1 = origin[U] + float(j + w) * g.cell;
                    const float V0 = origin[V] + float(k) * g.cell, V1 = origin[V] + float(k + h) * g.cell;
                    glm::vec3 c[4];
                    const float uv[4][2] = {{U0, V0}, {U1, V0}, {U1, V1}, {U0, V1}};
                    for (int q = 0; q < 4; ++q) {
                        c[q][A] = P;
                        c[q][U] = uv[q][0];
                        c[q][V] = uv[q][1];
                    }
                    glm::vec3 normal(0.0f);
                    normal[A] = float(sign);
                    if (glm::dot(glm::cross(c[1] - c[0], c[2] - c[0]), normal) < 0.0f) std::swap(c[1], c[3]);
                    const uint32_t b = uint32_t(out.vertices.size());
                    for (const glm::vec3& p : c) {
                        v.position = {p.x, p.y, p.z};
                        out.vertices.push_back(v);
                    }
                    out.indices.insert(out.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
                }
            }
        }
    }
    return out;
}

namespace {

LodCell hash_cell(const glm::vec3& p, float V) {
    return {base::floor_to<int32_t>(p.x / V), base::floor_to<int32_t>(p.y / V),
            base::floor_to<int32_t>(p.z / V)};
}

}  // namespace

// ---- Mesh pieces ----

OrganicShape tessellate_shape(const OrganicShape& shape, float step) {
    OrganicShape out;
    const size_t groups = shape.indices.size() / 6;
    for (size_t g = 0; g < groups; ++g) {
        need_quad(shape, g);
        if (!local_group(shape.indices, g)) {
            append_group(out, shape, g);
            continue;
        }
        const ShapeVertex* c = &shape.vertices[4 * g];
        const glm::vec3 p0 = pos(c[0]), p1 = pos(c[1]), p2 = pos(c[2]), p3 = pos(c[3]);
        const uint32_t nu = subdivisions(std::max(glm::length(p1 - p0), glm::length(p2 - p3)), step);
        const uint32_t nv = subdivisions(std::max(glm::length(p3 - p0), glm::length(p2 - p1)), step);
        uint32_t pattern[6];
        for (size_t k = 0; k < 6; ++k)
            pattern[k] = shape.indices[6 * g + k] - uint32_t(4 * g);
        for (uint32_t j = 0; j < nv; ++j) {
            for (uint32_t i = 0; i < nu; ++i) {
                const float s0 = float(i) / float(nu), s1 = float(i + 1) / float(nu);
                const float t0 = float(j) / float(nv), t1 = float(j + 1) / float(nv);
                const uint32_t b = uint32_t(out.vertices.size());
                for (auto [s, t] :
                     {std::pair{s0, t0}, std::pair{s1, t0}, std::pair{s1, t1}, std::pair{s0, t1}}) {
                    ShapeVertex v = quad_point(c, s, t);
                    v.normal = c[0].normal;
                    out.vertices.push_back(v);
                }
                for (uint32_t k : pattern)
                    out.indices.push_back(b + k);
            }
        }
    }
    return out;
}

std::vector<QuadSample> quad_samples(std::span<const glm::vec3> positions,
                                     const std::vector<ShapeVertex>& source,
                                     const std::vector<uint32_t>& indices, size_t quad_count, float radius,
                                     float c) {
    std::vector<QuadSample> out;
    out.reserve(quad_count);
    for (size_t q = 0; q < quad_count; ++q) {
        if (4 * q + 3 >= source.size() || 4 * q + 3 >= positions.size() || 6 * q + 5 >= indices.size())
            panic("a tree quad whose vertices are missing");
        OrganicShape quad;
        float lo = kInf, hi = -kInf, mx = 0.0f, mz = 0.0f;
        bool inside = true;
        for (size_t k = 0; k < 4; ++k) {
            ShapeVertex v = source[4 * q + k];
            const glm::vec3 p = positions[4 * q + k];
            v.position = {p.x, p.y, p.z};
            quad.vertices.push_back(v);
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
            mx += p.x;
            mz += p.z;
            inside = inside && std::sqrt(p.x * p.x + p.z * p.z) <= radius;
        }
        for (size_t k = 0; k < 6; ++k)
            quad.indices.push_back(indices[6 * q + k] - uint32_t(4 * q));
        QuadSample sample;
        sample.quads = tessellate_shape(quad, 0.16f).indices.size() / 6;
        for (const ShapeVertex& v : tessellate_shape(quad, 0.08f).vertices)
            sample.points.push_back(pos(v));
        sample.angle = std::atan2(mz / 4.0f, mx / 4.0f);
        sample.trunk = inside;
        sample.low = !inside && c + 0.1f > 0.76f && hi > 0.76f && c + 0.1f > lo;
        out.push_back(std::move(sample));
    }
    return out;
}

std::vector<ShapeVertex> clip_polygon_at_height(std::span<const ShapeVertex> polygon, float h,
                                                PolygonSide side) {
    const bool below = side == PolygonSide::Below;
    const auto kept = [&](float y) { return below ? y <= h : y >= h; };
    std::vector<ShapeVertex> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const ShapeVertex& p = polygon[i];
        const ShapeVertex& q = polygon[(i + 1) % polygon.size()];
        if (kept(p.position[1])) out.push_back(p);
        if (kept(p.position[1]) != kept(q.position[1]))
            out.push_back(lerp_vertex(p, q, (h - p.position[1]) / (q.position[1] - p.position[1])));
    }
    return out;
}

std::optional<std::vector<ShapeVertex>> PolygonSlices::next() {
    while (true) {
        if (pending < waiting.size()) {
            std::vector<ShapeVertex> p = std::move(waiting[pending++]);
            if (p.size() > 2) return p;
            continue;
        }
        if (at == polygons.size()) return std::nullopt;
        const std::vector<ShapeVertex>& poly = polygons[at++];
        float lo = kInf, hi = -kInf;
        for (const ShapeVertex& v : poly) {
            lo = std::min(lo, v.position[1]);
            hi = std::max(hi, v.position[1]);
        }
        waiting.clear();
        pending = 0;
        // A polygon that only touches the plane, within a tenth of a millimetre, stays whole.
        if (lo < h - 0.0001f && hi > h + 0.0001f) {
            waiting.push_back(clip_polygon_at_height(poly, h, PolygonSide::Below));
            waiting.push_back(clip_polygon_at_height(poly, h, PolygonSide::Above));
        } else {
            waiting.push_back(poly);
        }
    }
}

PolygonSlices slice_polygons_at_height(std::span<const std::vector<ShapeVertex>> polygons, float h) {
    return PolygonSlices{polygons, h};
}

namespace {

glm::vec3 quad_corner(const OrganicShape& mesh, size_t q, int k) {
    return pos(mesh.vertices[4 * q + size_t(k)]);
}

std::optional<glm::vec3> quad_normal(const OrganicShape& mesh, size_t q) {
    const glm::vec3 c0 = quad_corner(mesh, q, 0);
    const glm::vec3 n = glm::cross(quad_corner(mesh, q, 1) - c0, quad_corner(mesh, q, 3) - c0);
    const float len = glm::length(n);
    if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
    return n / len;
}

glm::vec3 quad_mean(const OrganicShape& mesh, size_t q) {
    glm::vec3 m(0.0f);
    for (int k = 0; k < 4; ++k)
        m += quad_corner(mesh, q, k);
    return m * 0.25f;
}

// The box made of quads i..i + 5, if they make one.
std::optional<MeshBox> mesh_box_at(const OrganicShape& mesh, size_t i) {
    const std::optional<glm::vec3> nf = quad_normal(mesh, i);
    if (!nf) return std::nullopt;
    std::array<std::optional<glm::vec3>, 6> normals;
    std::optional<size_t> opposite;
    for (size_t j = 0; j < 6; ++j) {
        normals[j] = quad_normal(mesh, i + j);
        if (!opposite && normals[j] && glm::dot(*normals[j], *nf) < -0.999f) opposite = i + j;
    }
    if (!opposite) return std::nullopt;
    MeshBox box;
    box.first_quad = i;
    box.corner = quad_corner(mesh, i, 0);
    const glm::vec3 e1 = quad_corner(mesh, i, 1) - box.corner, e2 = quad_corner(mesh, i, 3) - box.corner;
    const glm::vec3 e3 = quad_mean(mesh, *opposite) - quad_mean(mesh, i);
    const glm::mat3 frame(e1, e2, e3);
    if (std::abs(glm::determinant(frame)) < 1e-9f) return std::nullopt;
    box.frame = glm::inverse(frame);
    box.inset = {0.01f / glm::length(e1), 0.01f / glm::length(e2), 0.01f / glm::length(e3)};
    box.min = glm::vec3(kInf);
    box.max = glm::vec3(-kInf);
    uint32_t named = 0;
    for (size_t j = i; j < i + 6; ++j)
        for (int k = 0; k < 4; ++k) {
            const glm::vec3 p = quad_corner(mesh, j, k);
            box.min = glm::min(box.min, p);
            box.max = glm::max(box.max, p);
            const glm::vec3 b = box.frame * (p - box.corner);
            uint32_t corner = 0;
            for (int a = 0; a < 3; ++a) {
                if (std::abs(b[a]) <= box.inset[a]) continue;
                if (!(std::abs(b[a] - 1.0f) <= box.inset[a])) return std::nullopt;
                corner |= 1u << a;
            }
            named |= 1u << corner;
        }
    if (named != 0xFFu) return std::nullopt;
    for (size_t a = 0; a < 6; ++a)
        for (size_t b = a + 1; b < 6; ++b)
            if (!normals[a] || !normals[b] || !(glm::dot(*normals[a], *normals[b]) < 0.999f))
                return std::nullopt;
    return box;
}

}  // namespace

void faces_inside_boxes(std::span<const ShapeVertex> vertices, size_t start, size_t end,
                        std::span<const MeshBox> boxes, std::vector<bool>& inside) {
    constexpr float kMax = std::numeric_limits<float>::max();
    for (size_t q = start; q < end; ++q) {
        if (4 * q + 3 >= vertices.size()) panic("a quad beyond the mesh's vertices");
        std::array<glm::vec3, 4> c;
        glm::vec3 lo(kMax), hi(-kMax);
        for (size_t k = 0; k < 4; ++k) {
            c[k] = pos(vertices[4 * q + k]);
            for (int a = 0; a < 3; ++a) {
                // A NaN coordinate leaves the bounds as they were.
                if (c[k][a] < lo[a]) lo[a] = c[k][a];
                if (c[k][a] > hi[a]) hi[a] = c[k][a];
            }
        }
        const auto buried = [&](const MeshBox& box) {
            if (q >= box.first_quad && q - box.first_quad < 6) return false;
            for (int a = 0; a < 3; ++a)
                if (!(box.min[a] <= lo[a] && hi[a] <= box.max[a])) return false;
            for (const glm::vec3& p : c) {
                const glm::vec3 u = box.frame * (p - box.corner);
                for (int a = 0; a < 3; ++a)
                    if (!(box.inset[a] < u[a] && u[a] < 1.0f - box.inset[a])) return false;
            }
            return true;
        };
        inside.push_back(std::any_of(boxes.begin(), boxes.end(), buried));
    }
}

size_t cull_hidden_quads(OrganicShape& mesh) {
    const size_t quads = mesh.indices.size() / 6;
    if (mesh.indices.size() != 6 * quads || mesh.vertices.size() != 4 * quads) return 0;
    for (size_t q = 0; q < quads; ++q)
        for (size_t k = 0; k < 6; ++k) {
            const uint32_t i = mesh.indices[6 * q + k];
            if (i < 4 * q || i > 4 * q + 3) return 0;
        }
    std::vector<MeshBox> boxes;
    for (size_t i = 0; i + 6 <= quads;) {
        if (std::optional<MeshBox> box = mesh_box_at(mesh, i)) {
            boxes.push_back(*box);
            i += 6;
        } else {
            i += 1;
        }
    }
    std::vector<bool> hidden;
    hidden.reserve(quads);
    faces_inside_boxes(mesh.vertices, 0, quads, boxes, hidden);
    const auto count = size_t(std::count(hidden.begin(), hidden.end(), true));
    if (count == 0) return 0;
    OrganicShape kept;
    kept.vertices.reserve(4 * (quads - count));
    kept.indices.reserve(6 * (quads - count));
    for (size_t q = 0; q < quads; ++q) {
        if (hidden[q]) continue;
        const uint32_t base = uint32_t(kept.vertices.size());
        kept.vertices.insert(kept.vertices.end(), mesh.vertices.begin() + std::ptrdiff_t(4 * q),
                             mesh.vertices.begin() + std::ptrdiff_t(4 * q + 4));
        for (size_t k = 0; k < 6; ++k)
            kept.indices.push_back(base + (mesh.indices[6 * q + k] - uint32_t(4 * q)));
    }
    mesh = std::move(kept);
    return count;
}

OrganicShape split_shape_quads(const std::vector<ShapeVertex>& vertices, const std::vector<uint32_t>& indices,
                               float c, float d) {
    OrganicShape in{vertices, indices};
    OrganicShape out;
    const float heights[8] = {0.055f, 0.07f, 0.085f, 0.1f, 0.12f, 0.15f, 0.18f, c};
    for (size_t g = 0; 6 * g + 5 < indices.size(); ++g) {
        need_quad(in, g);
        const ShapeVertex* q = &vertices[4 * g];
        float lo = kInf, hi = -kInf, r[4];
        for (int k = 0; k < 4; ++k) {
            lo = std::min(lo, q[k].position[1]);
            hi = std::max(hi, q[k].position[1]);
            r[k] = std::sqrt(q[k].position[0] * q[k].position[0] + q[k].position[2] * q[k].position[2]);
        }
        const bool beyond = r[0] > d || r[1] > d || r[2] > d;
        const bool upper =
            beyond ? (c + 0.1f > 0.76f && hi > 0.76f) : (hi > 0.76f && r[3] > d && c + 0.1f > 0.76f);
        const bool local = local_group(indices, g);
        const bool plain = !local || (upper && lo < c + 0.15f);
        if (plain) {
            if (local) {
                OrganicShape one;
                append_group(one, in, g);
                const OrganicShape t = tessellate_shape(one, 0.16f);
                const uint32_t b = uint32_t(out.vertices.size());
                out.vertices.insert(out.vertices.end(), t.vertices.begin(), t.vertices.end());
                for (uint32_t i : t.indices)
                    out.indices.push_back(i + b);
            } else {
                append_group(out, in, g);
            }
            continue;
        }
        std::vector<std::vector<ShapeVertex>> polys = {{q[0], q[1], q[2], q[3]}};
        for (float h : heights) {
            std::vector<std::vector<ShapeVertex>> next;
            PolygonSlices slices = slice_polygons_at_height(polys, h);
            while (std::optional<std::vector<ShapeVertex>> p = slices.next())
                next.push_back(std::move(*p));
            polys = std::move(next);
        }
        for (const auto& p : polys) {
            if (p.size() < 3) continue;
            const uint32_t b = uint32_t(out.vertices.size());
            out.vertices.insert(out.vertices.end(), p.begin(), p.end());
            for (uint32_t j = 1; j + 1 < p.size(); ++j)
                out.indices.insert(out.indices.end(), {b, b + j, b + j + 1});
        }
    }
    return out;
}

void strip_ground_underside(OrganicShape& shape) {
    OrganicShape kept;
    const size_t groups = shape.indices.size() / 6;
    for (size_t g = 0; g < groups; ++g) {
        need_quad(shape, g);
        const ShapeVertex* q = &shape.vertices[4 * g];
        float hi = -kInf;
        for (int k = 0; k < 4; ++k)
            hi = std::max(hi, q[k].position[1]);
        glm::vec3 n = glm::cross(pos(q[1]) - pos(q[0]), pos(q[2]) - pos(q[0]));
        const float l = glm::length(n);
        n = l > 0.0f && std::isfinite(l) ? n / l : glm::vec3(0.0f);
        if (glm::dot(n, nrm(q[0])) < 0.0f) n = -n;
        const bool drop = local_group(shape.indices, g) && hi < 0.05f && n.y < 0.05f;
        if (!drop) append_group(kept, shape, g);
    }
    if (!kept.indices.empty()) shape = std::move(kept);
}

// ---- Variants ----

TreeVariant tree_variant(const Model& model, uint8_t v) {
    const size_t n = model.bones.size();
    TreeVariant t{std::vector<glm::quat>(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)),
                  std::vector<glm::vec3>(n, glm::vec3(1.0f)), std::vector<uint8_t>(n, 1)};
    auto find = [&](std::string_view name) { return find_bone_index(model, name); };
    // (x, y, z, w) as quaternions w, x, y, z.
    auto turn = [&](std::string_view name, glm::quat r, float s) {
        const auto b = find(name);
        if (!b) return;
        t.rotations[*b] = r * t.rotations[*b];
        t.scales[*b] *= s;
    };
    const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
    if (v == 1) {
        turn("body", glm::quat(0.99955f, 0.0f, 0.0f, 0.0299955f), 1.0f);
        turn("left_leaf", glm::quat(0.9978883f, 0.0f, 0.0f, 0.0649542f), 1.12f);
        turn("right_leaf", glm::quat(0.9984879f, 0.0f, 0.0f, -0.0549723f), 1.08f);
        turn("right_vine", none, 1.1f);
        turn("head", none, 0.9f);
    } else if (v == 2) {
        turn("body", glm::quat(0.9996875f, -0.0249974f, 0.0f, 0.0f), 1.0f);
        turn("stem_3", none, 1.08f);
        turn("head", glm::quat(0.9800666f, 0.0f, 0.1986693f, 0.0f), 1.12f);
        turn("left_leaf", glm::quat(0.9987503f, 0.0499792f, 0.0f, 0.0f), 0.9f);
        turn("right_leaf", glm::quat(0.9982005f, -0.059964f, 0.0f, 0.0f), 1.0f);
        if (const auto b = find("left_vine")) {
            const BoneMask mask = bone_subtree_mask(model, *b);
            for (size_t i = 0; i < n; ++i)
                if (mask[i]) t.present[i] = 0;
        }
    }
    return t;
}

Pose tree_variant_pose(const Model& model, const TreeVariant& variant) {
    Pose p = rest_pose(model);
    const size_t n = std::min(variant.rotations.size(), variant.scales.size());
    if (p.bones.size() < n) panic("a tree pose shorter than its variant");
    for (size_t i = 0; i < n; ++i) {
        p.bones[i].aim = variant.rotations[i] * p.bones[i].aim;
        p.bones[i].scale *= variant.scales[i];
    }
    return p;
}

std::vector<const Model*> tree_models_of_archive(const std::vector<Model>& archive) {
    std::vector<const Model*> out;
    for (const Model& m : archive)
        if (m.id.size() > 4 && m.id.starts_with("tree-")) out.push_back(&m);
    return out;
}

std::vector<uint8_t> tree_built_shapes(const std::vector<Model>& archive, const FirstShapeIds& first,
                                       size_t count) {
    std::vector<uint8_t> built(count, 0);
    for (const Model* m : tree_models_of_archive(archive))
        for (size_t b = 0; b < m->bones.size(); ++b)
            if (const std::optional<uint16_t> id = bone_shape_id(*m, b); id && *id != 0 && *id < count)
                built[*id] = 1;
    for (size_t id = first.first_tree_shape; id < first.first_cave_prop_shape && id < count; ++id)
        built[id] = 1;
    return built;
}

// ---- Voxel grids ----

OccupancyGrid voxelize_surface(const OrganicShape& mesh, float height) {
    glm::vec3 lo(kInf), hi(-kInf);
    for (const ShapeVertex& v : mesh.vertices)
        for (int a = 0; a < 3; ++a) {
            if (v.position[a] < lo[a]) lo[a] = v.position[a];
            if (v.position[a] > hi[a]) hi[a] = v.position[a];
        }
    if (mesh.vertices.empty() || !(lo.x <= hi.x)) lo = glm::vec3(0.0f), hi = glm::vec3(1.0f);
    const float h = height / 128.0f;
    const float pad = 8.0f * h;
    const float c = h * 0.5f;
    OccupancyGrid g;
    g.origin = lo - glm::vec3(pad);
    g.cell = c;
    uint64_t n[3];
    for (int a = 0; a < 3; ++a)
        n[a] = uint64_t(base::saturating_cast<uint32_t>(std::ceil((hi[a] + pad - (lo[a] - pad)) / c))) + 1;
    g.nx = n[0], g.ny = n[1], g.nz = n[2];
    g.bits.assign((g.nx * g.ny * g.nz + 63) / 64, 0);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (std::max({i0, i1, i2}) >= mesh.vertices.size()) panic("a tree triangle names a missing vertex");
        const glm::vec3 p0 = pos(mesh.vertices[i0]), p1 = pos(mesh.vertices[i1]), p2 = pos(mesh.vertices[i2]);
        const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
        if (!(glm::length(glm::cross(e1, e2)) * 0.5f >= 1e-9f)) continue;
        const uint64_t k =
            lattice_count(std::max({glm::length(e1), glm::length(e2), glm::length(p2 - p1)}), 0.7f * c);
        lattice_samples(p0, e1, e2, k, [&](const glm::vec3& p, float, float) {
            uint64_t x, y, z;
            if (!cell_of(g, p, x, y, z)) return;
            const uint64_t i = g.index(x, y, z);
            g.bits[i / 64] |= uint64_t(1) << (i % 64);
        });
    }
    return g;
}

OccupancyGrid coarsen_occupancy(const OccupancyGrid& fine, uint64_t k, float threshold) {
    OccupancyGrid g;
    g.nx = (fine.nx + k - 1) / k, g.ny = (fine.ny + k - 1) / k, g.nz = (fine.nz + k - 1) / k;
    g.origin = fine.origin;
    g.cell = float(k) * fine.cell;
    g.solid.assign(g.nx * g.ny * g.nz, 0);
    // Candidates: coarse cells holding a set fine voxel, with their set voxels.
    absl::flat_hash_map<uint64_t, std::vector<uint32_t>> candidates;
    for (uint64_t w = 0; w < fine.bits.size(); ++w) {
        uint64_t word = fine.bits[w];
        while (word) {
            const uint64_t i = w * 64 + uint64_t(std::countr_zero(word));
            word &= word - 1;
            const uint64_t x = i % fine.nx, y = (i / fine.nx) % fine.ny, z = i / (fine.nx * fine.ny);
            const uint64_t local = (x % k) + k * ((y % k) + k * (z % k));
            candidates[g.index(x / k, y / k, z / k)].push_back(uint32_t(local));
        }
    }
    const float need = threshold * float(k * k);
    std::vector<uint8_t> yz(k * k), xz(k * k), xy(k * k);
    for (const auto& [cell, voxels] : candidates) {
        std::fill(yz.begin(), yz.end(), 0);
        std::fill(xz.begin(), xz.end(), 0);
        std::fill(xy.begin(), xy.end(), 0);
        for (uint32_t l : voxels) {
            const uint64_t x = l % k, y = (l / k) % k, z = l / (k * k);
            yz[y + k * z] = 1, xz[x + k * z] = 1, xy[x + k * y] = 1;
        }
        auto count = [](const std::vector<uint8_t>& m) { return float(std::count(m.begin(), m.end(), 1)); };
        if (std::max({count(yz), count(xz), count(xy)}) >= need) g.solid[cell] = 1;
    }
    // Fill pockets the outside cannot reach.
    std::vector<uint8_t> reached(g.solid.size(), 0);
    std::vector<uint64_t> stack;
    for (uint64_t z = 0; z < g.nz; ++z)
        for (uint64_t y = 0; y < g.ny; ++y)
            for (uint64_t x = 0; x < g.nx; ++x) {
                const bool edge =
                    x == 0 || y == 0 || z == 0 || x + 1 == g.nx || y + 1 == g.ny || z + 1 == g.nz;
                const uint64_t i = g.index(x, y, z);
                if (edge && !g.solid[i]) reached[i] = 1, stack.push_back(i);
            }
    while (!stack.empty()) {
        const uint64_t i = stack.back();
        stack.pop_back();
        const int64_t x = int64_t(i % g.nx), y = int64_t((i / g.nx) % g.ny), z = int64_t(i / (g.nx * g.ny));
        const int64_t d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (const auto& s : d) {
            const int64_t a = x + s[0], b = y + s[1], c = z + s[2];
            if (a < 0 || b < 0 || c < 0 || a >= int64_t(g.nx) || b >= int64_t(g.ny) || c >= int64_t(g.nz))
                continue;
            const uint64_t j = g.index(uint64_t(a), uint64_t(b), uint64_t(c));
            if (g.solid[j] || reached[j]) continue;
            reached[j] = 1;
            stack.push_back(j);
        }
    }
    for (size_t i = 0; i < g.solid.size(); ++i)
        if (g.solid[i] || !reached[i]) g.solid[i] = 1;
    return g;
}

// ---- Shading ----

namespace {

struct SkyRay {
    glm::vec3 d;
    float w;
};
const std::vector<SkyRay>& sky_rays() {
    static const std::vector<SkyRay> rays = [] {
        std::vector<SkyRay> r;
        for (int i = 0; i < 48 && r.size() < 30; ++i) {
            const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 48.0f;
            const float w = std::max(0.0f, y + 0.25f);
            if (w <= 0.0f) continue;
            const float phi = float(i) * 2.3999631f;
            const float rad = std::sqrt(std::max(0.0f, 1.0f - y * y));
            r.push_back({{std::cos(phi) * rad, y, std::sin(phi) * rad}, w});
        }
        return r;
    }();
    return rays;
}

bool grid_cell(const OccupancyGrid& g, const glm::vec3& p, int64_t& x, int64_t& y, int64_t& z) {
    const glm::vec3 f = (p - g.origin) / g.cell;
    x = base::floor_to<int64_t>(f.x), y = base::floor_to<int64_t>(f.y), z = base::floor_to<int64_t>(f.z);
    return x >= 0 && y >= 0 && z >= 0 && x < int64_t(g.nx) && y < int64_t(g.ny) && z < int64_t(g.nz);
}

}  // namespace

float sky_visibility(const OccupancyGrid& g, int64_t x, int64_t y, int64_t z) {
    const float c = g.cell;
    const float reach = float(std::max({g.nx, g.ny, g.nz})) * 1.8f * c;
    const float step = 0.45f * c;
    if (step >= reach) return 1.0f;
    const glm::vec3 start = g.origin + c * glm::vec3(float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f);
    float open = 0.0f, all = 0.0f;
    for (const SkyRay& r : sky_rays()) {
        all += r.w;
        for (float t = step;;) {
            int64_t a, b, d;
            if (!grid_cell(g, start + r.d * t, a, b, d)) {
                open += r.w;
                break;
            }
            if (g.solid[g.index(uint64_t(a), uint64_t(b), uint64_t(d))]) break;
            t += step;
            if (t >= reach) {
                open += r.w;
                break;
            }
        }
    }
    if (sky_rays().empty()) return 0.0f;
    return open / std::max(all, 1e-6f);
}

TreeShadingGrid build_tree_shading_grid(const OrganicShape& mesh, float height) {
    TreeShadingGrid s;
    s.grid = coarsen_occupancy(voxelize_surface(mesh, height), 8, 0.6f);
    const OccupancyGrid& g = s.grid;
    s.visibility.assign(g.solid.size(), kNaN);
    for (uint64_t z = 0; z < g.nz; ++z)
        for (uint64_t y = 0; y < g.ny; ++y)
            for (uint64_t x = 0; x < g.nx; ++x) {
                const uint64_t i = g.index(x, y, z);
                if (g.solid[i]) continue;
                bool shell = false;
                const int64_t d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
                for (const auto& o : d) {
                    const int64_t a = int64_t(x) + o[0], b = int64_t(y) + o[1], c = int64_t(z) + o[2];
                    if (a < 0 || b < 0 || c < 0 || a >= int64_t(g.nx) || b >= int64_t(g.ny) ||
                        c >= int64_t(g.nz))
                        continue;
                    if (g.solid[g.index(uint64_t(a), uint64_t(b), uint64_t(c))]) shell = true;
                }
                if (shell) s.visibility[i] = sky_visibility(g, int64_t(x), int64_t(y), int64_t(z));
            }
    return s;
}

float tree_occlusion_at(const TreeShadingGrid& s, const glm::vec3& p, const glm::vec3& n) {
    const OccupancyGrid& g = s.grid;
    float V = 0.35f;
    for (float k : {0.55f, 1.05f, 1.55f, 2.05f, 2.55f}) {
        int64_t x, y, z;
        if (!grid_cell(g, p + n * (g.cell * k), x, y, z)) {
            V = 1.0f;
            break;
        }
        const uint64_t i = g.index(uint64_t(x), uint64_t(y), uint64_t(z));
        if (g.solid[i]) continue;
        V = std::isnan(s.visibility[i]) ? sky_visibility(g, x, y, z) : s.visibility[i];
        break;
    }
    const float S = world::tree_ao_strength();
    return std::min(1.0f, std::max(0.34f, 1.0f - S * (1.0f - V) / 0.72f));
}

void shade_vertex_colour(std::array<float, 3>& c, float s) {
    const float a = std::clamp(1.0f - s, 0.0f, 0.66f);
    if (c[0] < -0.5f)
        c[0] = -(std::round(-c[0]) + a * 0.45f / 0.66f * 0.99f);
    else if (c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f)
        c[0] = 1.0f + a;
}

// ---- Levels of detail ----

float nearest_box_distance(const LodBoxCells& cells, std::span<const LodBox> boxes, const glm::vec3& p,
                           const LodCell& cell, float m) {
    const auto it = cells.find(cell);
    if (it == cells.end()) return m;
    for (uint32_t i : it->second) {
        if (i >= boxes.size()) panic("index out of bounds: a level box");
        const float d = glm::length(p - glm::clamp(p, boxes[i].lo, boxes[i].hi));
        if (!std::isnan(d)) m = std::min(m, d);
    }
    return m;
}

float nearest_point_distance(const LodPointCells& cells, const glm::vec3& q, float m, const LodCell& cell) {
    const auto it = cells.find(cell);
    if (it == cells.end()) return m;
    for (const glm::vec3& p : it->second) {
        const float d = glm::length(q - p);
        if (std::isnan(m) || d < m) m = d;
    }
    return m;
}

float measure_lod_error(const OrganicShape& level, const std::vector<glm::vec3>& refs, float V) {
    if (refs.empty() || level.indices.empty()) return kInf;
    std::vector<LodBox> boxes;
    LodBoxCells quad_cells;
    for (size_t q = 0; 6 * q + 5 < level.indices.size(); ++q) {
        LodBox b{glm::vec3(kInf), glm::vec3(-kInf)};
        for (size_t k = 0; k < 6; ++k) {
            const uint32_t i = level.indices[6 * q + k];
            if (i >= level.vertices.size()) panic("a level quad names a missing vertex");
            b.lo = glm::min(b.lo, pos(level.vertices[i]));
            b.hi = glm::max(b.hi, pos(level.vertices[i]));
        }
        const LodCell a = hash_cell(b.lo - glm::vec3(0.01f * V), V),
                      z = hash_cell(b.hi + glm::vec3(0.01f * V), V);
        for (int32_t x = a.x; x <= z.x; ++x)
            for (int32_t y = a.y; y <= z.y; ++y)
                for (int32_t w = a.z; w <= z.z; ++w)
                    quad_cells[{x, y, w}].push_back(uint32_t(boxes.size()));
        boxes.push_back(b);
    }
    std::vector<float> distances;
    LodPointCells buckets;
    // The running minimum over the 27 cells around the point's cell. A cell whose box lies no
    // nearer than the minimum so far cannot lower it and is skipped: the result is the same.
    auto fold = [&](const glm::vec3& p, auto&& near) {
        float best = 2.0f * V;
        const LodCell c = hash_cell(p, V);
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    const LodCell h{c.x + i, c.y + j, c.z + k};
                    const glm::vec3 lo = glm::vec3(float(h.x), float(h.y), float(h.z)) * V;
                    const glm::vec3 gap =
                        glm::max(glm::max(lo - p, p - (lo + glm::vec3(V))), glm::vec3(0.0f));
                    if ((i | j | k) != 0 && glm::length(gap) >= best * 1.0001f + 1e-6f) continue;
                    const float d = near(p, h);
                    if (d < best) best = d;
                }
        return best;
    };
    for (const glm::vec3& p : refs) {
        distances.push_back(fold(p, [&](const glm::vec3& q, const LodCell& c) {
            return nearest_box_distance(quad_cells, boxes, q, c, kInf);
        }));
        auto& bucket = buckets[hash_cell(p, V)];
        if (bucket.size() <= 47) bucket.push_back(p);
    }
    for (size_t t = 0; t + 2 < level.indices.size(); t += 3) {
        const glm::vec3 p0 = pos(level.vertices[level.indices[t]]),
                        p1 = pos(level.vertices[level.indices[t + 1]]),
                        p2 = pos(level.vertices[level.indices[t + 2]]);
        const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
        if (!(glm::length(glm::cross(e1, e2)) * 0.5f >= 1e-9f)) continue;
        const uint64_t n =
            lattice_count(std::max({glm::length(e1), glm::length(e2), glm::length(p2 - p1)}), 0.5f * V);
        lattice_samples(p0, e1, e2, n, [&](const glm::vec3& p, float, float) {
            distances.push_back(fold(p, [&](const glm::vec3& q, const LodCell& c) {
                return nearest_point_distance(buckets, q, kInf, c);
            }));
        });
    }
    const size_t at =
        std::min(base::saturating_cast<size_t>(float(distances.size() - 1) * 0.99f), distances.size() - 1);
    // Only the element at the percentile's place is needed, not the whole order.
    std::nth_element(distances.begin(), distances.begin() + ptrdiff_t(at), distances.end());
    const float q = distances[at];
    return std::isnan(q) ? 0.5f * V : std::max(q, 0.5f * V);
}

TreeLod build_tree_lod(const OrganicShape& mesh, uint32_t material, float height) {
    const OccupancyGrid fine = voxelize_surface(mesh, height);
    std::array<OccupancyGrid, 3> grids;
    for (int i = 0; i < 3; ++i)
        grids[size_t(i)] = coarsen_occupancy(fine, uint64_t(1) << (i + 2), 0.6f);
    const Gathered colours = gather_lod_colours(mesh, material, grids, fine.cell);
    TreeLod lod;
    for (size_t i = 0; i < 3; ++i) {
        lod.levels[i] = build_lod_level_mesh(grids[i], colours.maps[i], colours.mean, 2.0f, true);
        lod.errors[i] = measure_lod_error(lod.levels[i], colours.refs, grids[i].cell);
    }
    return lod;
}

// ---- The bake ----

OrganicShape concat_meshes(const OrganicShape& a, const OrganicShape& b) {
    OrganicShape out = a;
    const uint32_t base = uint32_t(a.vertices.size());
    out.vertices.insert(out.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint32_t i : b.indices)
        out.indices.push_back(i + base);
    return out;
}

void push_placeholder_pair(std::vector<OrganicShape>& list) {
    list.push_back(placeholder());
    list.push_back(placeholder());
}

std::pair<OrganicShape, OrganicShape> split_quads_by_positions(
    const OrganicShape& mesh, std::span<const std::array<float, 3>> positions) {
    absl::flat_hash_set<PositionKey> set;
    for (const auto& p : positions)
        set.insert(key_of(p));
    return split_by_set(mesh, set);
}

TreeVariantMeshes build_tree_variant_meshes(std::span<const OrganicShape> atlas, const Model& model,
                                            uint8_t variant, bool split) {
    const TreeVariant tv = tree_variant(model, variant);
    const auto w = pose_world_matrices(model, tree_variant_pose(model, tv), glm::mat4(1.0f));
    TreeVariantMeshes out;
    out.whole = posed_mesh(atlas, model, w, tv.present, &out.whole_coarse, std::nullopt, nullptr);
    if (!split) return out;
    // Quads buried inside another box of the same mesh are never seen: they go before the root is
    // split off, so that neither the levels' root nor the upper tree keeps a face hidden in the other.
    cull_hidden_quads(out.whole);
    cull_hidden_quads(out.whole_coarse);

    const auto root = root_bone_of(model);
    const bool root_in = root && tv.present[*root] != 0 && model.bones[*root].shape.has_value();
    OrganicShape upper, root_piece, whole_root;
    Registries& reg = registries();
    if (root_in) {
        const uint16_t id = *bone_shape_id(model, *root);
        OrganicShape kept;
        {
            std::lock_guard lock(reg.build);
            const auto it = reg.untessellated_roots.find(id);
            if (it == reg.untessellated_roots.end()) panic("root bone kept before tessellation");
            kept = it->second;
        }
        OrganicShape c = posed_mesh(atlas, model, w, tv.present, nullptr, root, &kept);
        cull_hidden_quads(c);
        std::tie(upper, root_piece) = split_by_set(c, positions_under(kept, w[*root]));
        // The tessellated root as the whole mesh holds it.
        whole_root = split_by_set(out.whole, positions_under(atlas_shape(atlas, id), w[*root])).second;
    } else {
        upper = out.whole;
    }

    // The levels replace the finely tessellated root by block meshes of it; the rest of the tree
    // stays as it is. Without a root piece the errors are 0: the upper tree alone is exact.
    TreeLod lod;
    if (!whole_root.indices.empty()) lod = build_tree_lod(whole_root, model.material, model.height);
    {
        std::lock_guard lock(reg.errors);
        reg.lod_errors[{model.id, variant}] = lod.errors;
    }
    for (const OrganicShape& level : lod.levels) {
        OrganicShape m = concat_meshes(upper, level);
        out.lods.push_back(m.indices.empty() ? placeholder() : std::move(m));
    }

    RootSectors footprints;
    if (root_in && !root_piece.indices.empty()) {
        const float h = root_height(model, atlas, *root);
        const float r = trunk_radius(model.id);
        OrganicShape cut = split_shape_quads(root_piece.vertices, root_piece.indices, h, r);
        bake_shape_occlusion(cut.vertices, model.id, *root, w[*root]);
        out.lods.push_back(concat_meshes(upper, cut));

        out.parts.push_back(upper);
        std::array<OrganicShape, 5> sectors;
        for (size_t q = 0; 6 * q + 5 < root_piece.indices.size(); ++q) {
            need_quad(root_piece, q);
            const ShapeVertex* c = &root_piece.vertices[4 * q];
            bool core = true;
            float mx = 0.0f, mz = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float d =
                    std::sqrt(c[k].position[0] * c[k].position[0] + c[k].position[2] * c[k].position[2]);
                core = core && d <= r;
                mx += c[k].position[0] * 0.25f;
                mz += c[k].position[2] * 0.25f;
            }
            size_t sector = 0;
            if (!core) {
                const float t = (std::atan2(mz, mx) / base::kTwoPi + 0.5f) * 4.0f;
                const int64_t k = base::floor_to<int64_t>(t);
                sector = size_t(std::max<int64_t>(k, 0) % 4) + 1;
            }
            append_group(sectors[sector], root_piece, q);
            footprints[sector].push_back({c[0].position[0], c[0].position[2], c[1].position[0],
                                          c[1].position[2], c[2].position[0], c[2].position[2],
                                          c[3].position[0], c[3].position[2]});
        }
        for (size_t k = 0; k < 5; ++k) {
            if (sectors[k].indices.empty()) {
                push_placeholder_pair(out.parts);
                continue;
            }
            OrganicShape intact = tessellate_shape(sectors[k], 0.16f);
            OrganicShape cut_piece = split_shape_quads(sectors[k].vertices, sectors[k].indices, h, r);
            bake_shape_occlusion(intact.vertices, model.id, *root, w[*root]);
            bake_shape_occlusion(cut_piece.vertices, model.id, *root, w[*root]);
            if (!intact.indices.empty()) {
                // The piece loses the faces the upper tree buries (where the root runs into the
                // trunk), then is taken back out of the merged tree by its own corners.
                OrganicShape merged = concat_meshes(upper, intact);
                cull_hidden_quads(merged);
                std::vector<std::array<float, 3>> corners;
                corners.reserve(intact.vertices.size());
                for (const ShapeVertex& v : intact.vertices)
                    corners.push_back(v.position);
                intact = split_quads_by_positions(merged, corners).second;
            }
            out.parts.push_back(intact.indices.empty() ? placeholder() : intact);
            out.parts.push_back(cut_piece.indices.empty() ? placeholder() : cut_piece);
        }
    } else {
        out.lods.push_back(upper);
        out.parts.push_back(upper);
        for (int k = 0; k < 5; ++k)
            push_placeholder_pair(out.parts);
    }
    {
        std::lock_guard lock(reg.errors);
        reg.sectors[{model.id, variant}] = std::move(footprints);
    }
    if (out.whole.indices.empty()) out.whole = placeholder();
    if (out.whole_coarse.indices.empty()) out.whole_coarse = placeholder();
    // A level's root blocks and the cut root lose what the upper tree buries of them.
    for (OrganicShape& m : out.lods)
        cull_hidden_quads(m);
    return out;
}

void tree_mesh_worker(std::atomic<size_t>& counter, std::span<const TreeMeshJob> jobs,
                      const TreeMeshShared& shared, TreeMeshResults& results) {
    for (size_t i = counter.fetch_add(1); i < jobs.size(); i = counter.fetch_add(1)) {
        TreeVariantMeshes r =
            build_tree_variant_meshes(shared.atlas, *jobs[i].model, jobs[i].variant, shared.split);
        std::lock_guard lock(results.lock);
        if (i >= results.slots.size()) panic("a tree mesh job without its result slot");
        results.slots[i] = std::move(r);
    }
}

namespace {

void bake_tree_meshes(const std::vector<Model>& archive, std::span<OrganicShape> shapes) {
    const auto models = tree_models_of_archive(archive);
    Registries& reg = registries();
    {
        std::lock_guard lock(reg.build);
        for (const Model* m : models) {
            const auto root = root_bone_of(*m);
            if (!root || !m->bones[*root].shape) continue;
            const uint16_t id = *bone_shape_id(*m, *root);
            if (id == 0 || size_t(id) - 1 >= shapes.size()) panic("tree root shape beyond the atlas");
            OrganicShape& s = shapes[id - 1];
            strip_ground_underside(s);
            reg.untessellated_roots[id] = s;
            s = tessellate_shape(s, 0.16f);
        }
    }
    // The rest meshes and their shading grids, one thread per model.
    std::vector<std::shared_ptr<const VariantRecord>> records(models.size());
    {
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> failed(models.size());
        for (size_t k = 0; k < models.size(); ++k) {
            threads.emplace_back([&, k] {
                try {
                    const Model& m = *models[k];
                    const TreeVariant v0 = tree_variant(m, 0);
                    auto rec = std::make_shared<VariantRecord>();
                    rec->matrices = pose_world_matrices(m, tree_variant_pose(m, v0), glm::mat4(1.0f));
                    const OrganicShape rest =
                        posed_mesh(shapes, m, rec->matrices, v0.present, nullptr, std::nullopt, nullptr);
                    rec->shading = build_tree_shading_grid(rest, m.height);
                    records[k] = std::move(rec);
                } catch (...) {
                    failed[k] = std::current_exception();
                }
            });
        }
        for (auto& t : threads)
            t.join();
        for (auto& f : failed)
            if (f) std::rethrow_exception(f);
    }
    std::lock_guard lock(reg.variants);
    for (size_t k = 0; k < models.size(); ++k)
        reg.variant_bakes[models[k]->id] = records[k];
    absl::flat_hash_set<uint16_t> baked;
    for (size_t k = 0; k < models.size(); ++k) {
        const Model& m = *models[k];
        const VariantRecord& rec = *records[k];
        for (size_t b = 0; b < rec.matrices.size(); ++b) {
            if (b >= m.bones.size()) panic("tree bone beyond the model");
            const auto id = bone_shape_id(m, b);
            if (!id || !baked.insert(*id).second) continue;
            if (size_t(*id) - 1 >= shapes.size()) panic("tree shape beyond the atlas");
            OrganicShape& s = shapes[*id - 1];
            bake_occlusion_posed(s.vertices, rec, rec.matrices[b]);
        }
    }
}

std::vector<OrganicShape> bake_tree_shapes(const std::vector<Model>& archive,
                                           std::span<const OrganicShape> shapes) {
    std::vector<TreeMeshJob> jobs;
    for (const Model* m : tree_models_of_archive(archive))
        for (uint8_t v = 0; v < 3; ++v)
            jobs.push_back({m, v});
    const size_t items = jobs.size();
    const TreeMeshShared shared{shapes, true};
    TreeMeshResults results;
    results.slots.resize(items);
    std::atomic<size_t> counter{0};
    unsigned p = std::thread::hardware_concurrency();
    p = p == 0 ? 4 : std::min(p, 16u);
    const size_t workers = std::min<size_t>(p, items);
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> failed(workers);
    for (size_t t = 0; t < workers; ++t) {
        threads.emplace_back([&, t] {
            try {
                tree_mesh_worker(counter, jobs, shared, results);
            } catch (...) {
                failed[t] = std::current_exception();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (auto& f : failed)
        if (f) std::rethrow_exception(f);
    auto& slots = results.slots;
    std::vector<OrganicShape> out;
    out.reserve(items * 17);
    for (auto& s : slots) {
        if (!s) panic("a tree bake item left empty");
        if (s->lods.size() != 4 || s->parts.size() != 11) panic("a tree bake item of the wrong size");
        out.push_back(std::move(s->whole));
        out.push_back(std::move(s->whole_coarse));
    }
    for (auto& s : slots)
        for (auto& m : s->lods)
            out.push_back(std::move(m));
    for (auto& s : slots)
        for (auto& m : s->parts)
            out.push_back(std::move(m));
    return out;
}

}  // namespace

TreeBakes tree_bakes(const std::vector<Model>& archive) {
    TreeBakes b;
    b.bake_tree_meshes = [&archive](std::span<OrganicShape> s) { bake_tree_meshes(archive, s); };
    b.bake_tree_shapes = [&archive](std::span<const OrganicShape> s) { return bake_tree_shapes(archive, s); };
    return b;
}

TreeBakes tree_bakes() {
    return tree_bakes(animated_models());
}

std::array<float, 3> tree_lod_errors_of(std::string_view model_id, uint8_t variant) {
    Registries& r = registries();
    std::lock_guard lock(r.errors);
    const auto it = r.lod_errors.find(std::pair<std::string, uint8_t>{std::string(model_id), variant});
    return it == r.lod_errors.end() ? std::array<float, 3>{kInf, kInf, kInf} : it->second;
}

RootSectors tree_root_sectors_of(std::string_view model_id, uint8_t variant) {
    Registries& r = registries();
    std::lock_guard lock(r.errors);
    const auto it = r.sectors.find(std::pair<std::string, uint8_t>{std::string(model_id), variant});
    return it == r.sectors.end() ? RootSectors{} : it->second;
}

}  // namespace mf::models

// ---- The bakes as bytes ----

namespace mf::models {
namespace {

static_assert(sizeof(ShapeVertex) == 44, "a shape vertex is eleven floats");
constexpr char kTreeBakeMagic[4] = {'M', 'F', 'T', 'B'};
constexpr uint32_t kTreeBakeVersion = 1;

struct Writer {
    std::vector<std::byte> out;
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const std::byte*>(p);
        out.insert(out.end(), b, b + n);
    }
    void u32(uint32_t v) { raw(&v, 4); }
    void u16(uint16_t v) { raw(&v, 2); }
    void text(std::string_view t) {
        u32(uint32_t(t.size()));
        raw(t.data(), t.size());
    }
    void shape(const OrganicShape& s) {
        u32(uint32_t(s.vertices.size()));
        u32(uint32_t(s.indices.size()));
        raw(s.vertices.data(), s.vertices.size() * sizeof(ShapeVertex));
        raw(s.indices.data(), s.indices.size() * 4);
    }
};

// Reads the bytes in order from wherever `pull` takes them (a span, or a zstd frame decompressed
// a little at a time so that the whole never sits in memory beside what is read from it).
struct Reader {
    std::function<void(std::byte*, size_t)> pull;
    uint64_t size = 0;
    uint64_t at = 0;
    uint64_t left() const { return size - at; }
    void raw(void* p, size_t n) {
        if (n > left()) panic("the embedded tree shapes are damaged");
        pull(static_cast<std::byte*>(p), n);
        at += n;
    }
    uint32_t u32() {
        uint32_t v;
        raw(&v, 4);
        return v;
    }
    uint16_t u16() {
        uint16_t v;
        raw(&v, 2);
        return v;
    }
    std::string text() {
        std::string t(u32(), '\0');
        raw(t.data(), t.size());
        return t;
    }
    OrganicShape shape() {
        OrganicShape s;
        const uint32_t nv = u32(), ni = u32();
        if (uint64_t(nv) * sizeof(ShapeVertex) + uint64_t(ni) * 4 > left())
            panic("the embedded tree shapes are damaged");
        s.vertices.resize(nv);
        s.indices.resize(ni);
        raw(s.vertices.data(), size_t(nv) * sizeof(ShapeVertex));
        raw(s.indices.data(), size_t(ni) * 4);
        return s;
    }
};

// The ids of the tree models' own bone shapes, ascending.
std::vector<uint16_t> tree_model_shape_ids(const std::vector<Model>& archive) {
    std::vector<uint16_t> ids;
    for (const Model* m : tree_models_of_archive(archive))
        for (size_t b = 0; b < m->bones.size(); ++b)
            if (const auto id = bone_shape_id(*m, b)) ids.push_back(*id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

struct Replay {
    std::vector<std::pair<uint16_t, OrganicShape>> model_shapes;
    std::vector<std::pair<uint16_t, OrganicShape>> roots;
    struct Variant {
        std::string model;
        uint8_t variant = 0;
        std::array<float, 3> errors{};
        RootSectors sectors;
    };
    std::vector<Variant> variants;
    std::vector<OrganicShape> shapes;
};

}  // namespace

std::optional<OrganicShape> untessellated_root(uint16_t id) {
    Registries& r = registries();
    std::lock_guard lock(r.build);
    const auto it = r.untessellated_roots.find(id);
    if (it == r.untessellated_roots.end()) return std::nullopt;
    return it->second;
}

std::vector<std::byte> write_tree_bakes(const AtlasSources& sources, const std::vector<Model>& archive) {
    const TreeBakes inner = tree_bakes(archive);
    const std::vector<uint16_t> ids = tree_model_shape_ids(archive);
    Writer w;
    w.raw(kTreeBakeMagic, 4);
    w.u32(kTreeBakeVersion);
    std::vector<OrganicShape> baked;
    TreeBakes record;
    record.bake_tree_meshes = [&](std::span<OrganicShape> shapes) {
        inner.bake_tree_meshes(shapes);
        w.u32(uint32_t(ids.size()));
        for (uint16_t id : ids) {
            if (size_t(id) - 1 >= shapes.size()) panic("tree shape beyond the atlas");
            w.u16(id);
            w.shape(shapes[id - 1]);
        }
    };
    record.bake_tree_shapes = [&](std::span<const OrganicShape> shapes) {
        baked = inner.bake_tree_shapes(shapes);
        return baked;
    };
    (void)assemble_shape_atlas(sources, record);

    Registries& reg = registries();
    {
        std::lock_guard lock(reg.build);
        std::vector<uint16_t> roots;
        for (const auto& entry : reg.untessellated_roots)
            roots.push_back(entry.first);
        std::sort(roots.begin(), roots.end());
        w.u32(uint32_t(roots.size()));
        for (uint16_t id : roots) {
            w.u16(id);
            w.shape(reg.untessellated_roots.at(id));
        }
    }
    {
        std::lock_guard lock(reg.errors);
        w.u32(uint32_t(reg.lod_errors.size()));
        for (const auto& [key, errors] : reg.lod_errors) {
            w.text(key.first);
            w.raw(&key.second, 1);
            w.raw(errors.data(), 12);
            const auto it = reg.sectors.find(key);
            for (size_t k = 0; k < 5; ++k) {
                const std::vector<RootFootprint> none;
                const auto& list = it == reg.sectors.end() ? none : it->second[k];
                w.u32(uint32_t(list.size()));
                w.raw(list.data(), list.size() * sizeof(RootFootprint));
            }
        }
    }
    w.u32(uint32_t(baked.size()));
    for (const OrganicShape& s : baked)
        w.shape(s);
    return std::move(w.out);
}

namespace {

TreeBakes replay_tree_bakes(Reader& r) {
    auto replay = std::make_shared<Replay>();
    char magic[4];
    r.raw(magic, 4);
    if (std::memcmp(magic, kTreeBakeMagic, 4) != 0 || r.u32() != kTreeBakeVersion)
        panic("the embedded tree shapes are not tree bakes");
    for (uint32_t n = r.u32(); n > 0; --n) {
        const uint16_t id = r.u16();
        replay->model_shapes.emplace_back(id, r.shape());
    }
    for (uint32_t n = r.u32(); n > 0; --n) {
        const uint16_t id = r.u16();
        replay->roots.emplace_back(id, r.shape());
    }
    for (uint32_t n = r.u32(); n > 0; --n) {
        Replay::Variant v;
        v.model = r.text();
        r.raw(&v.variant, 1);
        r.raw(v.errors.data(), 12);
        for (auto& list : v.sectors) {
            const uint32_t count = r.u32();
            if (uint64_t(count) * sizeof(RootFootprint) > r.left())
                panic("the embedded tree shapes are damaged");
            list.resize(count);
            r.raw(list.data(), count * sizeof(RootFootprint));
        }
        replay->variants.push_back(std::move(v));
    }
    for (uint32_t n = r.u32(); n > 0; --n)
        replay->shapes.push_back(r.shape());
    if (r.left() != 0) panic("the embedded tree shapes have trailing bytes");

    TreeBakes b;
    b.bake_tree_meshes = [replay](std::span<OrganicShape> shapes) {
        for (auto& [id, shape] : replay->model_shapes) {
            if (id == 0 || size_t(id) - 1 >= shapes.size()) panic("tree shape beyond the atlas");
            shapes[id - 1] = std::move(shape);
        }
        Registries& reg = registries();
        {
            std::lock_guard lock(reg.build);
            for (auto& [id, shape] : replay->roots)
                reg.untessellated_roots[id] = std::move(shape);
        }
        std::lock_guard lock(reg.errors);
        for (auto& v : replay->variants) {
            reg.lod_errors[{v.model, v.variant}] = v.errors;
            reg.sectors[{v.model, v.variant}] = std::move(v.sectors);
        }
    };
    b.bake_tree_shapes = [replay](std::span<const OrganicShape>) { return std::move(replay->shapes); };
    return b;
}

}  // namespace

TreeBakes tree_bakes_from_bytes(std::span<const std::byte> bytes) {
    Reader r;
    r.size = bytes.size();
    r.pull = [&](std::byte* p, size_t n) { std::memcpy(p, bytes.data() + r.at, n); };
    return replay_tree_bakes(r);
}

TreeBakes tree_bakes_from_packed(std::span<const std::byte> packed) {
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ull << 30))
        panic("the embedded tree shapes are damaged");
    std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    std::vector<std::byte> staged(1 << 20);
    size_t have = 0, used = 0;
    Reader r;
    r.size = size;
    r.pull = [&](std::byte* p, size_t n) {
        while (n > 0) {
            if (used == have) {
                ZSTD_outBuffer out{staged.data(), staged.size(), 0};
                const size_t rc = ZSTD_decompressStream(stream.get(), &out, &in);
                if (ZSTD_isError(rc) || out.pos == 0) panic("the embedded tree shapes are damaged");
                have = out.pos, used = 0;
            }
            const size_t k = std::min(n, have - used);
            std::memcpy(p, staged.data() + used, k);
            p += k, used += k, n -= k;
        }
    };
    return replay_tree_bakes(r);
}

}  // namespace mf::models
