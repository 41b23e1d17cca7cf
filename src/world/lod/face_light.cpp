#include "world/lod/face_light.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "world/core/pos.h"

namespace mf::world {
namespace {

constexpr std::array<float, 4> kOcclusion = {0.62f, 0.75f, 0.88f, 1.0f};

struct Context {
    const OccluderMap& occluders;
    const LodHeightGrid& grid;
};

LodSample occluded(const Context& c, int32_t x, int32_t z) {
    LodSample s = lod_grid_sample(c.grid, x, z);
    if (const auto it = c.occluders.find({x, z}); it != c.occluders.end() && it->second > s.height)
        return {it->second, 0, 0, 0};
    return s;
}

bool solid_at(const LodSample& s, int32_t y) {
    if (y < s.height && !(y >= s.gap_bottom && y < s.gap_top)) return true;
    return y == s.height && s.form != 0;
}

// Splits a quad along the diagonal that keeps the darker corners apart and averages the shade
// of its two triangles; none for a buried face.
std::optional<FarAmbient> quad_shade(const std::array<float, 4>& a, const std::array<float, 4>& e) {
    if ((e[0] + e[1] + e[2] + e[3]) / 4.0f < 0.05f) return std::nullopt;
    std::array<int, 3> t1, t2;
    if (a[1] + a[3] < a[0] + a[2]) {
        t1 = {0, 1, 3};
        t2 = {1, 2, 3};
    } else {
        t1 = {0, 1, 2};
        t2 = {0, 2, 3};
    }
    const auto shade = [&](const std::array<int, 3>& t) {
        return far_ambient_shade({a[t[0]], a[t[1]], a[t[2]]}, {e[t[0]], e[t[1]], e[t[2]]});
    };
    const FarAmbient s1 = shade(t1), s2 = shade(t2);
    return FarAmbient{(s1.shade + s2.shade) / 2.0f, (s1.occlusion + s2.occlusion) / 2.0f,
                      (s1.sky + s2.sky) / 2.0f};
}

void add(FaceLight& f, const FarAmbient& s) {
    f.count += 1.0f;
    f.sum_a += s.shade;
    f.sum_b += s.occlusion;
    f.sum_exposure += s.sky;
}

std::optional<FarAmbient> light_top_face(const Context& c, int32_t x, int32_t z, int32_t y) {
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> kOffsets = {
        {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    const auto solid = [&](int32_t dx, int32_t dz) { return solid_at(occluded(c, x + dx, z + dz), y); };
    std::array<float, 4> a{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [sx, sz] = kOffsets[i];
        a[i] = occlusion_value(solid(sx, 0), solid(0, sz), solid(sx, sz));
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    const std::array<std::array<float, 3>, 4> corners = {
        {{fx, fy, fz}, {fx + 1.0f, fy, fz}, {fx + 1.0f, fy, fz + 1.0f}, {fx, fy, fz + 1.0f}}};
    std::array<float, 4> e{};
    for (std::size_t i = 0; i < 4; ++i)
        e[i] = sky_exposure(corners[i], {0.0f, 1.0f, 0.0f}, c.occluders, c.grid);
    return quad_shade(a, e);
}

void light_column_top(const Context& c, int32_t x, int32_t z, FaceLight& top) {
    const LodSample s = occluded(c, x, z);
    if (s.height == INT32_MIN) return;
    const int32_t h = s.height;
    const bool measured = h > s.gap_bottom ? (h > s.gap_top && s.form == 0) : s.form == 0;
    if (measured)
        if (const auto r = light_top_face(c, x, z, h)) add(top, *r);
    if (s.gap_top > s.gap_bottom && s.gap_bottom <= h)
        if (const auto r = light_top_face(c, x, z, s.gap_bottom)) add(top, *r);
}

// One corner of a wall face at level y between (x, z) and the neighbour `front` at (x + dx, z + dz):
// the column beside the neighbour, b steps along the wall, at y and y + a, and the neighbour at y + a.
float wall_corner(const Context& c, int32_t x, int32_t z, int32_t dx, int32_t dz, const LodSample& front,
                  int32_t y, int32_t b, int32_t a) {
    const int32_t adx = std::abs(dx), adz = std::abs(dz);
    const LodSample side = occluded(c, x + dx + b * adz, z + dz + b * adx);
    return occlusion_value(solid_at(side, y), solid_at(front, y + a), solid_at(side, y + a));
}

struct Wall {
    const Context& c;
    int32_t x, z, dx, dz;
    LodSample s0, s1;
};

void light_wall_level(const Wall& w, int32_t y, FaceLight& wall) {
    const bool solid = y < w.s0.height && !(y >= w.s0.gap_bottom && y < w.s0.gap_top);
    const bool open = y >= w.s1.height || (y >= w.s1.gap_bottom && y < w.s1.gap_top);
    if (!solid || !open) return;
    const int32_t adx = std::abs(w.dx), adz = std::abs(w.dz);
    const float X = static_cast<float>(w.x + std::max(w.dx, 0));
    const float Z = static_cast<float>(w.z + std::max(w.dz, 0));
    const float fy = static_cast<float>(y);
    const float ax = static_cast<float>(adz), az = static_cast<float>(adx);
    const std::array<std::array<float, 3>, 4> corners = {
        {{X, fy, Z}, {X + ax, fy, Z + az}, {X + ax, fy + 1.0f, Z + az}, {X, fy + 1.0f, Z}}};
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> kOffsets = {
        {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    std::array<float, 4> a{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [b, up] = kOffsets[i];
        a[i] = wall_corner(w.c, w.x, w.z, w.dx, w.dz, w.s1, y, b, up);
    }
    const std::array<float, 3> d = {static_cast<float>(w.dx), 0.0f, static_cast<float>(w.dz)};
    std::array<float, 4> e{};
    for (std::size_t i = 0; i < 4; ++i)
        e[i] = sky_exposure(corners[i], d, w.c.occluders, w.c.grid);
    if (const auto r = quad_shade(a, e)) add(wall, *r);
}

void light_column_wall(const Context& c, int32_t x, int32_t z, int32_t dx, int32_t dz, FaceLight& wall) {
    const Wall w{c, x, z, dx, dz, occluded(c, x, z), occluded(c, x + dx, z + dz)};
    const int32_t adx = std::abs(dx), adz = std::abs(dz);
    int64_t H = INT64_MIN;
    const std::array<std::pair<int32_t, int32_t>, 3> near = {
        {{x + dx, z + dz}, {x + dx - adz, z + dz - adx}, {x + dx + adz, z + dz + adx}}};
    for (const auto& [nx, nz] : near) {
        const LodSample s = occluded(c, nx, nz);
        H = std::max<int64_t>(H, int64_t{s.height} + 1 + (s.form != 0 ? 1 : 0));
    }
    const std::array<std::pair<int32_t, int32_t>, 3> far = {{{x + 2 * dx - adz, z + 2 * dz - adx},
                                                             {x + 2 * dx, z + 2 * dz},
                                                             {x + 2 * dx + adz, z + 2 * dz + adx}}};
    for (const auto& [nx, nz] : far) {
        const LodSample s = occluded(c, nx, nz);
        H = std::max<int64_t>(H, int64_t{s.height} + (s.form == 1 ? 1 : 0));
    }
    // A neighbour beyond a finite map's edge stands at kOutsideHeight: the wall beside it reaches
    // down to the world's floor, not half a billion levels below it.
    const int64_t h0 = w.s0.height, h1 = std::max<int64_t>(w.s1.height, kMinY);
    const int64_t top = std::min(H, h0);
    const int64_t L = std::max(top, h1);
    if (L < h0) {
        const int64_t in_gap =
            std::max<int64_t>(0, std::min<int64_t>(w.s0.gap_top, h0) - std::max<int64_t>(w.s0.gap_bottom, L));
        const float n = static_cast<float>((h0 - L) - in_gap);
        if (n > 0.0f) {
            wall.count += n;
            wall.sum_a += n;
            wall.sum_b += n;
            wall.sum_exposure += n;
        }
    }
    for (int64_t y = h1; y < top; ++y)
        light_wall_level(w, static_cast<int32_t>(y), wall);
    const int64_t gap_end = std::min<int64_t>(w.s1.gap_top, h1);
    for (int64_t y = w.s1.gap_bottom; y < gap_end; ++y)
        light_wall_level(w, static_cast<int32_t>(y), wall);
}

}  // namespace

float occlusion_value(bool side1, bool side2, bool corner) {
    if (side1 && side2) return kOcclusion[0];
    return kOcclusion[static_cast<std::size_t>(3 - int{side1} - int{side2} - int{corner})];
}

float sample_lod_column(const OccluderMap& occluders, const LodHeightGrid& grid, int32_t x, int32_t z,
                        int32_t dx, int32_t dz, int32_t y, int32_t b, int32_t a) {
    const Context c{occluders, grid};
    return wall_corner(c, x, z, dx, dz, occluded(c, x + dx, z + dz), y, b, a);
}

float sky_exposure(std::array<float, 3> p, std::array<float, 3> d, const OccluderMap& occluders,
                   const LodHeightGrid& grid) {
    const Context c{occluders, grid};
    const float qx = p[0] + 0.501f * d[0] - 0.5f;
    const float qz = p[2] + 0.501f * d[2] - 0.5f;
    const float x0f = std::floor(qx), z0f = std::floor(qz);
    const float fx = qx - x0f, fz = qz - z0f;
    const auto x0 = static_cast<int32_t>(x0f), z0 = static_cast<int32_t>(z0f);
    const float y = p[1] + 0.035f * d[1];
    const auto open = [&](int32_t x, int32_t z) {
        const LodSample s = occluded(c, x, z);
        const float t = static_cast<float>(s.form == 1 ? int64_t{s.height} + 1 : int64_t{s.height});
        return y >= t - 0.002f;
    };
    float e = 0.0f;
    if (open(x0, z0)) e += (1.0f - fx) * (1.0f - fz);
    if (open(x0, z0 + 1)) e += (1.0f - fx) * fz;
    if (open(x0 + 1, z0)) e += fx * (1.0f - fz);
    if (open(x0 + 1, z0 + 1)) e += fx * fz;
    return e;
}

void light_far_column(const OccluderMap& occluders, int32_t x, int32_t z, const LodHeightGrid& grid,
                      ColumnFaces& faces) {
    if (lod_grid_sample(grid, x, z).height < -268435455) return;
    if (occluders.contains({x, z})) return;
    const Context c{occluders, grid};
    light_column_top(c, x, z, faces[0]);
    light_column_wall(c, x, z, -1, 0, faces[1]);
    light_column_wall(c, x, z, 1, 0, faces[2]);
    light_column_wall(c, x, z, 0, -1, faces[3]);
    light_column_wall(c, x, z, 0, 1, faces[4]);
}

}  // namespace mf::world
