#include "world/far/far_mesh.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/num.h"
#include "world/far/far_map.h"

namespace mf::world {

namespace {

int32_t snap_down(int64_t v, int32_t m) {
    return static_cast<int32_t>(m * base::floor_div<int64_t>(v - 48, m) + 48);
}

int32_t snap_up(int64_t v, int32_t m) {
    return static_cast<int32_t>(48 - m * base::floor_div<int64_t>(48 - v, m));
}

float geomorph_amount(const FarMorphContext& context, const FarMeshRing& ring, float x, float z) {
    const float d = std::max(std::fabs(x - context.ref_x), std::fabs(z - context.ref_z));
    const float near = context.bake->near_radius;
    float lo = 0.0f, hi = 0.0f;
    bool band = true;
    switch (ring.cell) {
        case 4:
            lo = near - 88.0f, hi = near - 52.0f;
            break;
        case 8: {
            const float e = std::max(near + 40.0f, 460.0f);
            lo = std::max(e + 20.0f, 480.0f), hi = std::max(e + 160.0f, 620.0f);
            break;
        }
        case 16:
            lo = 1100.0f, hi = 1290.0f;
            break;
        case 32:
            lo = 2300.0f, hi = 2630.0f;
            break;
        case 64:
            lo = 4700.0f, hi = 5300.0f;
            break;
        default:
            band = false;
    }
    float t = band ? std::clamp((d - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
    const float v = context.bake->inner_radius;
    if (ring.flag && v > 0.0f) t = std::max(t, std::clamp(((v + 88.0f) - d) / 36.0f, 0.0f, 1.0f));
    return t;
}

float morph_axis(float p, float t, int32_t cell) {
    const float c = static_cast<float>(cell);
    float r = std::fmod(p - 48.0f, 2.0f * c);
    if (r < 0.0f) r += 2.0f * c;
    return std::fabs(r - c) < 0.01f ? p - t * c : p;
}

// Barycentric weights of (px, pz) in the triangle, when it holds the point.
std::optional<std::pair<float, float>> in_triangle(float px, float pz, const FarVertex& a, const FarVertex& b,
                                                   const FarVertex& c) {
    const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (std::fabs(area) < 0.000001f) return std::nullopt;
    const float u = ((px - a.x) * (c.z - a.z) - (c.x - a.x) * (pz - a.z)) / area;
    const float v = ((b.x - a.x) * (pz - a.z) - (px - a.x) * (b.z - a.z)) / area;
    if (u >= -0.0001f && v >= -0.0001f && u + v <= 1.0001f) return std::pair{u, v};
    return std::nullopt;
}

}  // namespace

bool FarMeshRing::has_quad(int32_t a, int32_t b) const {
    const int32_t nx = (x1 - x0) / cell, nz = (z1 - z0) / cell;
    if (a < 0 || b < 0 || a >= nx || b >= nz) return false;
    if (!has_inner) return true;
    const int32_t qx0 = x0 + a * cell, qx1 = qx0 + cell, qz0 = z0 + b * cell, qz1 = qz0 + cell;
    return qx0 < inner_x0 || qx1 > inner_x1 || qz0 < inner_z0 || qz1 > inner_z1;
}

std::vector<FarMeshRing> far_mesh_rings(int32_t x, int32_t z, float limit, float near, float inner) {
    struct Entry {
        int32_t cell;
        float radius;
        bool flag;
    };
    std::vector<Entry> list;
    if (inner > 0.0f) list.push_back({8, inner, false});
    const float e = std::max(near + 40.0f, 460.0f);
    const float f = std::max(e + 160.0f, 620.0f);
    const float r8 = std::max(std::ceil((f + 52.0f) / 16.0f) * 16.0f, 672.0f);
    const Entry defaults[] = {
        {4, near, false}, {8, r8, false}, {16, 1344.0f, false}, {32, 2688.0f, false}, {64, 5376.0f, false}};
    for (const Entry& d : defaults) {
        if (!list.empty() && list.back().radius >= limit) break;
        list.push_back({d.cell, std::min(d.radius, limit), inner > 0.0f && d.cell == 4});
    }
    if (list.empty() || list.back().radius < limit) list.push_back({128, limit, false});

    std::vector<FarMeshRing> rings;
    for (size_t k = 0; k < list.size(); ++k) {
        const int32_t m = k + 1 < list.size() ? std::max(list[k].cell, list[k + 1].cell) : list[k].cell;
        const auto R = static_cast<int64_t>(std::ceil(list[k].radius));
        FarMeshRing ring;
        ring.x0 = snap_down(x - R, m);
        ring.z0 = snap_down(z - R, m);
        ring.x1 = snap_up(int64_t{x} + R, m);
        ring.z1 = snap_up(int64_t{z} + R, m);
        ring.cell = list[k].cell;
        ring.flag = list[k].flag;
        if (k > 0) {
            const FarMeshRing& prev = rings.back();
            ring.has_inner = 1;
            std::tie(ring.inner_x0, ring.inner_z0, ring.inner_x1, ring.inner_z1) =
                std::tuple(prev.x0, prev.z0, prev.x1, prev.z1);
        }
        rings.push_back(ring);
    }
    return rings;
}

FarVertex morph_far_vertex(const FarMorphContext& context, const FarMeshRing& ring, int32_t a, int32_t b) {
    FarVertex v;
    v.x = static_cast<float>(ring.x0 + a * ring.cell);
    v.z = static_cast<float>(ring.z0 + b * ring.cell);
    if (context.geomorph) {
        const float t = geomorph_amount(context, ring, v.x, v.z);
        if (t > 0.0f) {
            v.x = morph_axis(v.x, t, ring.cell);
            v.z = morph_axis(v.z, t, ring.cell);
        }
    }
    if (const auto h = far_map_sample_blended(*context.bake, v.x, v.z, context.ref_x, context.ref_z)) {
        v.found = true;
        v.height = *h;
    }
    return v;
}

std::optional<float> far_mesh_height_at(const FarMorphContext& context, float px, float pz) {
    for (const FarMeshRing& ring : context.rings) {
        const float c = static_cast<float>(ring.cell);
        const int32_t i = base::floor_to<int32_t>((px - static_cast<float>(ring.x0)) / c);
        const int32_t j = base::floor_to<int32_t>((pz - static_cast<float>(ring.z0)) / c);
        for (int32_t b = j; b <= j + 1; ++b)
            for (int32_t a = i; a <= i + 1; ++a) {
                if (!ring.has_quad(a, b)) continue;
                const FarVertex A = morph_far_vertex(context, ring, a, b);
                const FarVertex B = morph_far_vertex(context, ring, a + 1, b);
                const FarVertex C = morph_far_vertex(context, ring, a, b + 1);
                const FarVertex D = morph_far_vertex(context, ring, a + 1, b + 1);
                if (!A.found || !B.found || !C.found || !D.found) return std::nullopt;
                if (const auto w = in_triangle(px, pz, A, B, C))
                    return A.height + w->first * (B.height - A.height) + w->second * (C.height - A.height);
                if (const auto w = in_triangle(px, pz, B, D, C))
                    return B.height + w->first * (D.height - B.height) + w->second * (C.height - B.height);
            }
    }
    return std::nullopt;
}

bool far_mesh_covers(const FarMorphContext& context, float px, float pz) {
    return far_mesh_height_at(context, px, pz).has_value();
}

int32_t far_ring_vertices(std::span<const FarMeshRing> rings) {
    int64_t total = 0;
    for (const FarMeshRing& r : rings) {
        if (r.cell <= 0) continue;
        const int64_t nx = (int64_t(r.x1) - r.x0) / r.cell;
        const int64_t nz = (int64_t(r.z1) - r.z0) / r.cell;
        if (nx > 2147483646 || nz > 2147483646 || nx < 0 || nz < 0) continue;
        if (!r.has_inner) {
            total += (nx + 1) * (nz + 1);
            continue;
        }
        for (int64_t i = 0; i <= nz; ++i)
            for (int64_t j = 0; j <= nx; ++j) {
                const int64_t x = r.x0 + j * r.cell, z = r.z0 + i * r.cell;
                if (x <= r.inner_x0 || x >= r.inner_x1 || z <= r.inner_z0 || z >= r.inner_z1) ++total;
            }
    }
    return static_cast<int32_t>(total);
}

}  // namespace mf::world
