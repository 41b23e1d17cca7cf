#include "world/mesh/waterfall_mesh.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/vertex.h"
#include "world/gen/column/column_cache.h"

namespace mf::world {
namespace {

constexpr uint32_t kPlungeTile = 28;

// The surface of a column: standing water when it stands above the ground, else the ground.
struct ColumnSurface {
    float surface = 0.0f;
    bool standing = false;
    float depth = 0.0f;
};

ColumnSampler cached_columns(uint64_t seed) {
    return [seed](int32_t x, int32_t z) { return sample_column_cached(seed, x, z); };
}

ColumnSurface surface_at(const ColumnSampler& columns, float x, float z) {
    const Column c = columns(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
    const bool standing = c.has_water && c.water_level > c.height;
    ColumnSurface s;
    s.standing = standing;
    s.surface = static_cast<float>(standing ? c.water_level : c.height);
    s.depth = standing ? static_cast<float>(c.water_level - c.height) : 0.0f;
    return s;
}

float fall_round_half_away(float v) {
    return std::round(v);
}

}  // namespace

float fall_throw(float y) {
    return 2.2f * std::sqrt(2.0f * std::max(y, 0.0f) / 9.81f) + 0.35f;
}

void push_mesh_quad(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                    const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                    uint32_t tile, float attribute) {
    const auto b = static_cast<uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < 4; ++i) {
        mesh.vertices.push_back({corners[i][0], corners[i][1], corners[i][2], normal[0], normal[1], normal[2],
                                 uv[i][0], uv[i][1], tile, attribute});
    }
    mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

int32_t waterfall_sheet_rows(const Waterfall& fall) {
    const auto drop = static_cast<float>(fall.top_level - fall.bottom_level);
    return std::clamp(base::saturating_cast<int32_t>(std::ceil(drop / 2.5f)), 8, 64);
}

std::array<float, 3> waterfall_sheet_point(const Waterfall& fall, float s, float t) {
    const auto drop = static_cast<float>(fall.top_level - fall.bottom_level);
    const float w = fall.half_width + 0.6f;
    const float f = t * drop;
    const float q = 2.0f * s - 1.0f;
    const float out = (1.0f - q * q) * 0.25f + fall_throw(f);
    const float spread = q * w * (1.0f + 0.18f * t);
    return {fall.top_x - fall.dir_z * spread + fall.dir_x * out,
            static_cast<float>(fall.top_level) - f + 0.02f,
            fall.top_z + fall.dir_x * spread + fall.dir_z * out};
}

std::vector<SheetSample> waterfall_sheet_samples(const Waterfall& fall) {
    std::vector<SheetSample> out;
    if (fall.dir_x == 0.0f && fall.dir_z == 0.0f) return out;
    constexpr int32_t kAcross = 28;
    const int32_t rows = waterfall_sheet_rows(fall);
    out.reserve(static_cast<std::size_t>(kAcross * rows));
    for (int32_t r = 0; r < rows; ++r) {
        const float t0 = std::pow(static_cast<float>(r) / static_cast<float>(rows), 1.6f);
        const float t1 = std::pow(static_cast<float>(r + 1) / static_cast<float>(rows), 1.6f);
        for (int32_t c = 0; c < kAcross; ++c) {
            const float s0 = static_cast<float>(c) / static_cast<float>(kAcross);
            const float s1 = static_cast<float>(c + 1) / static_cast<float>(kAcross);
            SheetSample p;
            float weight = 1.0f;
            for (const auto& [s, t] : {std::pair{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}}) {
                const std::array<float, 3> at = waterfall_sheet_point(fall, s, t);
                p.x += at[0] / 4.0f;
                p.y += at[1] / 4.0f;
                p.z += at[2] / 4.0f;
                // The edge corners weigh nothing, so the sheet's rim cells count for nothing.
                const float q = 2.0f * s - 1.0f;
                weight = std::min(weight, std::max(1.0f - q * q, 0.0f));
            }
            p.weight = weight;
            out.push_back(p);
        }
    }
    return out;
}

void waterfall_sheet_mesh(MeshBuffers& mesh, const Waterfall& fall) {
    const auto drop = static_cast<float>(fall.top_level - fall.bottom_level);
    const float w = fall.half_width + 0.6f;
    const int32_t cols = std::clamp(base::saturating_cast<int32_t>(std::ceil(2.0f * w / 1.5f)), 2, 96);
    const int32_t rows = waterfall_sheet_rows(fall);
    const float repeat = std::clamp(fall_round_half_away(2.0f * w * 1.09f), 1.0f, 4095.0f);
    const float d = std::clamp(drop, 1.0f, 4095.0f);
    const float attribute = d + 4096.0f * repeat;
    const auto corner = [&](int32_t i, int32_t j) {
        const float s = static_cast<float>(i) / static_cast<float>(cols);
        const float t = std::pow(static_cast<float>(j) / static_cast<float>(rows), 1.6f);
        const float f = t * drop;
        const std::array<float, 3> at = waterfall_sheet_point(fall, s, t);
        const float a = std::min(2.2f / std::sqrt(19.62f * std::max(f, 0.05f)), 4.0f);
        const float len = std::sqrt(fall.dir_x * fall.dir_x + a * a + fall.dir_z * fall.dir_z);
        return MeshVertex{at[0], at[1], at[2],       fall.dir_x / len, a / len, fall.dir_z / len,
                          s,     t,     kStreamTile, attribute};
    };
    mesh.vertices.reserve(mesh.vertices.size() + static_cast<std::size_t>(rows * cols * 4));
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const auto b = static_cast<uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back(corner(c, r));
            mesh.vertices.push_back(corner(c + 1, r));
            mesh.vertices.push_back(corner(c + 1, r + 1));
            mesh.vertices.push_back(corner(c, r + 1));
            mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
    }
}

WaterfallLanding waterfall_landing(uint64_t seed, const Waterfall& fall, float bx, float bz) {
    return waterfall_landing(cached_columns(seed), fall, bx, bz);
}

WaterfallLanding waterfall_landing(const ColumnSampler& columns, const Waterfall& fall, float bx, float bz) {
    WaterfallLanding best;
    if (!(fall.pool_radius > 0.0f)) return best;
    const float drop = static_cast<float>(std::max(fall.top_level - fall.bottom_level, 0));
    for (const int o : {0, -1, 1, -2, 2, -3, 3, 4, -4, 5}) {
        const float reach = 0.8f * static_cast<float>(o) + fall_throw(drop);
        if (reach < 0.4f) continue;
        const float px = bx + reach * fall.dir_x;
        const float pz = bz + reach * fall.dir_z;
        const ColumnSurface s = surface_at(columns, px, pz);
        if (s.surface > static_cast<float>(fall.top_level) - 1.0f) continue;
        if (s.depth > 0.0f) return {true, px, pz, s.surface, s.depth};
        if (!best.found || s.surface < best.level) best = {true, px, pz, s.surface, 0.0f};
    }
    return best;
}

std::optional<PlungePool> plunge_pool_disc(uint64_t seed, const Waterfall& fall, float w, float bx,
                                           float bz) {
    return plunge_pool_disc(cached_columns(seed), fall, w, bx, bz);
}

std::optional<PlungePool> plunge_pool_disc(const ColumnSampler& columns, const Waterfall& fall, float w,
                                           float bx, float bz) {
    const WaterfallLanding l = waterfall_landing(columns, fall, bx, bz);
    if (!l.found) return std::nullopt;
    PlungePool pool;
    pool.dry = l.depth <= 0.0f;
    const float h = static_cast<float>(fall.top_level - fall.bottom_level) +
                    std::max(static_cast<float>(fall.bottom_level) - l.level, 0.0f);
    const float k = std::clamp(w / 6.0f + 0.35f, 0.35f, 1.0f);
    const float hc = std::min(h, 120.0f);
    const float r = (0.6f * std::sqrt(hc) + 0.09f * hc) * k + w + 1.2f;
    const float m = pool.dry ? 0.45f : 1.0f;
    const float rs = std::max(0.05f * hc + w + 1.0f, 0.8f * r) * m;
    const float rd = 1.35f * r * m;
    const float ru = std::min(0.5f * r, fall_throw(h) + 0.8f) * m;
    pool.vertices.reserve(kPoolRings * kPoolSpokes);
    for (std::size_t i = 0; i < kPoolRings; ++i) {
        const float f = std::pow(static_cast<float>(i) / 10.0f, 1.25f);
        for (std::size_t j = 0; j < kPoolSpokes; ++j) {
            const float a = base::kTwoPi * static_cast<float>(j) / 28.0f;
            const float ca = std::cos(a);
            const float sa = std::sin(a);
            const float along = ca * (ca < 0.0f ? ru : rd) * f;
            const float across = sa * rs * f;
            PoolVertex v;
            v.x = l.x - fall.dir_z * across + fall.dir_x * along;
            v.z = l.z + fall.dir_x * across + fall.dir_z * along;
            const ColumnSurface s = surface_at(columns, v.x, v.z);
            const bool follows = pool.dry ? std::fabs(s.surface - l.level) < 1.6f
                                          : s.standing && std::fabs(s.surface - l.level) < 0.6f;
            v.y = (follows ? s.surface : l.level) + 0.03f;
            v.on_surface = follows ? 1.0f : 0.0f;
            v.u = 0.5f + 0.5f * f * sa;
            v.v = 0.5f + 0.5f * f * ca;
            pool.vertices.push_back(v);
        }
    }
    pool.strength = k * h;
    pool.mean_radius = (rd + rs) / 2.0f;
    return pool;
}

std::vector<PoolPatch> plunge_pool_patches(uint64_t seed, const Waterfall& fall) {
    std::vector<PoolPatch> out;
    const auto pool = plunge_pool_disc(seed, fall, fall.half_width + 0.6f, fall.top_x, fall.top_z);
    if (!pool) return out;
    out.reserve(280);
    const auto& v = pool->vertices;
    for (std::size_t r = 0; r + 1 < kPoolRings; ++r) {
        for (std::size_t k = 0; k + 1 < kPoolSpokes; ++k) {
            const std::array<const PoolVertex*, 4> q{&v[r * kPoolSpokes + k], &v[r * kPoolSpokes + k + 1],
                                                     &v[(r + 1) * kPoolSpokes + k],
                                                     &v[(r + 1) * kPoolSpokes + k + 1]};
            PoolPatch p;
            float edge = 0.0f, on = 0.0f;
            for (const PoolVertex* pv : q) {
                p.x += pv->x / 4.0f;
                p.y += pv->y / 4.0f;
                p.z += pv->z / 4.0f;
                edge += 2.0f * std::hypot(pv->u - 0.5f, pv->v - 0.5f) / 4.0f;
                on += pv->on_surface / 4.0f;
            }
            p.strength = std::max(1.0f - edge, 0.0f) * on;
            out.push_back(p);
        }
    }
    return out;
}

void waterfall_section_fill(uint64_t seed, MeshBuffers& mesh, const Waterfall& fall, float width, float x,
                            float z) {
    waterfall_plunge_mesh(cached_columns(seed), mesh, fall, width, x, z);
}

void waterfall_plunge_mesh(const ColumnSampler& columns, MeshBuffers& mesh, const Waterfall& fall,
                           float width, float x, float z) {
    const auto drop = static_cast<float>(fall.top_level - fall.bottom_level);
    const WaterfallLanding landing = waterfall_landing(columns, fall, x, z);
    float lx = 0.0f, lz = 0.0f, py = 0.0f;
    if (landing.found) {
        lx = landing.x;
        lz = landing.z;
        py = landing.level;
    } else {
        const float r = std::sqrt(2.0f * std::max(drop, 0.0f) / 9.81f) * 2.2f + 0.35f;
        lx = x + fall.dir_x * r;
        lz = z + fall.dir_z * r;
        py = static_cast<float>(fall.bottom_level);
    }
    if (const auto pool = plunge_pool_disc(columns, fall, width, x, z)) {
        const auto b = static_cast<uint32_t>(mesh.vertices.size());
        const float packed = 128.0f * (pool->dry ? 1.0f : 0.0f) +
                             256.0f * std::clamp(fall_round_half_away(pool->strength), 1.0f, 255.0f) +
                             std::clamp(fall_round_half_away(pool->mean_radius), 1.0f, 127.0f);
        for (const PoolVertex& p : pool->vertices) {
            mesh.vertices.push_back({p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, p.u, p.v, kPlungeTile,
                                     packed + 0.99f * std::clamp(p.on_surface, 0.0f, 1.0f)});
        }
        for (uint32_t r = 0; r + 1 < kPoolRings; ++r) {
            for (uint32_t k = 0; k + 1 < kPoolSpokes; ++k) {
                const uint32_t i = b + 29 * r + k;
                mesh.indices.insert(mesh.indices.end(), {i, i + 29, i + 30, i, i + 30, i + 1});
            }
        }
    }
    if (drop < 3.0f) return;
    const float big_h = std::min(std::max(0.42f * drop + 1.2f, 2.0f), 26.0f);
    const float s = std::max(width / 6.0f + 0.35f, 0.35f);
    const float a = s > 1.0f ? 1.0f : 0.4f * s + 0.6f;
    const float h = a * big_h;
    const float span = 0.25f * std::min(drop, 80.0f) + 2.0f * width + 3.0f;
    const float o = 0.25f * std::min(span, 12.0f);
    const float fx = fall.dir_x, fz = fall.dir_z;
    const float qx = -fz, qz = fx;
    const float cx = lx + o * fx, cz = lz + o * fz;
    constexpr float kRoot2 = 1.41421356f;
    const std::array<std::array<float, 2>, 4> dirs{{{qx, qz},
                                                    {(qx - fx) / kRoot2, (qz - fz) / kRoot2},
                                                    {-fx, -fz},
                                                    {(-fx - qx) / kRoot2, (-fz - qz) / kRoot2}}};
    for (const auto& u : dirs) {
        const float half = span / 2.0f;
        const float len = std::sqrt(u[0] * u[0] + u[1] * u[1]);
        const float inv = 1.0f / len;
        std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
        if (std::isnormal(inv)) normal = {-u[1] * inv, 0.0f, u[0] * inv};
        push_mesh_quad(mesh,
                       {{{cx - half * u[0], py, cz - half * u[1]},
                         {cx + half * u[0], py, cz + half * u[1]},
                         {cx + half * u[0], py + h, cz + half * u[1]},
                         {cx - half * u[0], py + h, cz - half * u[1]}}},
                       {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, h}, {0.0f, h}}}, normal, kPlungeTile, h);
    }
    constexpr std::array<std::pair<float, float>, 3> kFoam{{{0.62f, 0.12f}, {0.5f, 0.32f}, {0.38f, 0.58f}}};
    for (const auto& [k, m] : kFoam) {
        const float kw = k * span;
        const float y = py + 0.3f + m * h;
        push_mesh_quad(mesh,
                       {{{cx - kw * fx - kw * qx, y, cz - kw * fz - kw * qz},
                         {cx + kw * fx - kw * qx, y, cz + kw * fz - kw * qz},
                         {cx + kw * fx + kw * qx, y, cz + kw * fz + kw * qz},
                         {cx - kw * fx + kw * qx, y, cz - kw * fz + kw * qz}}},
                       {{{2.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 2.0f}}}, {0.0f, 1.0f, 0.0f},
                       kPlungeTile, h);
    }
}

void waterfall_sheet_fill(MeshBuffers& mesh, const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uv, const std::array<float, 3>& normal,
                          uint32_t width, float /*length*/) {
    push_mesh_quad(mesh, corners, uv, normal, width, 0.0f);
}

}  // namespace mf::world
