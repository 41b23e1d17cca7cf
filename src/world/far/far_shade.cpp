#include "world/far/far_shade.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

#include "base/num.h"

namespace mf::world {

namespace {

float light_factor(float t) {
    return 0.15f + 0.85f * std::sqrt(std::clamp(t, 0.0f, 1.0f));
}

// A scene: the top level (first air level) of every column.
using TopLevel = std::function<int32_t(int32_t, int32_t)>;

float corner_occlusion(bool side1, bool side2, bool diagonal) {
    if (side1 && side2) return 0.62f;
    switch (int{side1} + int{side2} + int{diagonal}) {
        case 3:
            return 0.62f;
        case 2:
            return 0.75f;
        case 1:
            return 0.88f;
        default:
            return 1.0f;
    }
}

// Share of the four columns around (px, pz) whose top lies at or below height py.
float corner_sky(const TopLevel& top, float px, float pz, float py) {
    const int32_t x0 = base::floor_to<int32_t>(px - 0.5f), z0 = base::floor_to<int32_t>(pz - 0.5f);
    const float fx = px - 0.5f - static_cast<float>(x0), fz = pz - 0.5f - static_cast<float>(z0);
    const float w[4] = {(1.0f - fx) * (1.0f - fz), fx * (1.0f - fz), (1.0f - fx) * fz, fx * fz};
    const int32_t cx[4] = {x0, x0 + 1, x0, x0 + 1}, cz[4] = {z0, z0, z0 + 1, z0 + 1};
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        if (static_cast<float>(top(cx[i], cz[i])) - 0.002f <= py) sum += w[i];
    return sum;
}

// Measures one face from its corners (in corner order) into the sums.
void measure_face(const std::array<float, 4>& o, const std::array<float, 4>& s, FarLightSums& sums) {
    if ((s[0] + s[1] + s[2] + s[3]) / 4.0f < 0.05f) return;
    FarAmbient a, b;
    if (o[0] + o[2] > o[1] + o[3]) {
        a = far_ambient_shade({o[0], o[1], o[3]}, {s[0], s[1], s[3]});
        b = far_ambient_shade({o[1], o[2], o[3]}, {s[1], s[2], s[3]});
    } else {
        a = far_ambient_shade({o[0], o[1], o[2]}, {s[0], s[1], s[2]});
        b = far_ambient_shade({o[0], o[2], o[3]}, {s[0], s[2], s[3]});
    }
    sums[0] += 1.0f;
    sums[1] += (a.shade + b.shade) * 0.5f;
    sums[2] += (a.occlusion + b.occlusion) * 0.5f;
    sums[3] += (a.sky + b.sky) * 0.5f;
}

constexpr int kCornerT[4] = {-1, 1, 1, -1};
constexpr int kCornerU[4] = {-1, -1, 1, 1};

void top_face(const TopLevel& top, int32_t x, int32_t z, int32_t c, FarLightSums& sums) {
    std::array<float, 4> o{}, s{};
    for (int k = 0; k < 4; ++k) {
        const int32_t dx = kCornerT[k], dz = kCornerU[k];
        o[k] = corner_occlusion(c < top(x + dx, z), c < top(x, z + dz), c < top(x + dx, z + dz));
        const float px = static_cast<float>(x + (dx > 0 ? 1 : 0)),
                    pz = static_cast<float>(z + (dz > 0 ? 1 : 0));
        s[k] = corner_sky(top, px, pz, static_cast<float>(c) + 0.035f);
    }
    measure_face(o, s, sums);
}

// The wall block at level k of column (x, z) facing (dx, dz), when it is exposed.
void wall_face(const TopLevel& top, int32_t x, int32_t z, int32_t dx, int32_t dz, int32_t k,
               FarLightSums& sums) {
    const int32_t nx = x + dx, nz = z + dz;
    if (!(k < top(x, z)) || k < top(nx, nz)) return;
    const int32_t ax = std::abs(dz), az = std::abs(dx);  // the step along the wall
    std::array<float, 4> o{}, s{};
    for (int c = 0; c < 4; ++c) {
        const int32_t t = kCornerT[c], u = kCornerU[c];
        const int32_t sx = nx + t * ax, sz = nz + t * az;
        o[c] = corner_occlusion(k < top(sx, sz), k + u < top(nx, nz), k + u < top(sx, sz));
        // The corner on the face, 0.501 out along the face's normal.
        const float fx = static_cast<float>(x) + (dx > 0 ? 1.0f : dx < 0 ? 0.0f : 0.5f);
        const float fz = static_cast<float>(z) + (dz > 0 ? 1.0f : dz < 0 ? 0.0f : 0.5f);
        const float px = fx + 0.5f * static_cast<float>(t * ax) + 0.501f * static_cast<float>(dx);
        const float pz = fz + 0.5f * static_cast<float>(t * az) + 0.501f * static_cast<float>(dz);
        s[c] = corner_sky(top, px, pz, static_cast<float>(k + (u > 0 ? 1 : 0)));
    }
    measure_face(o, s, sums);
}

void add_lit(FarLightSums& sums, int32_t faces) {
    for (float& v : sums)
        v += static_cast<float>(std::max(faces, 0));
}

// The wall of a column towards (dx, dz): faces of the near band one by one, the rest fully lit.
void wall_column(const TopLevel& top, int32_t x, int32_t z, int32_t dx, int32_t dz, FarLightSums& sums) {
    const int32_t g = top(x, z);
    const int32_t xn = x + dx, zn = z + dz;
    const int32_t n = top(xn, zn);
    const int32_t ax = std::abs(dz), az = std::abs(dx);
    const int32_t reach =
        std::max({n + 1, top(xn - ax, zn - az) + 1, top(xn + ax, zn + az) + 1,
                  top(xn + dx - ax, zn + dz - az), top(xn + dx, zn + dz), top(xn + dx + ax, zn + dz + az)});
    const int32_t e = std::max(n, std::min(g, reach));
    for (int32_t k = n; k < e; ++k)
        wall_face(top, x, z, dx, dz, k, sums);
    add_lit(sums, g - e);
}

}  // namespace

uint16_t shade_byte(float shade, float sky) {
    const float s = std::clamp(shade, kFarDarkestShade, 1.0f);
    const float t = std::clamp(sky, 0.0f, 1.0f);
    const float q0 = s / (0.15f + 0.85f * std::sqrt(t));
    float t2 = t;
    if (q0 > 1.0f) {
        const float v = std::max((s - 0.15f) / 0.85f, 0.0f);
        t2 = v * v;
    } else if (q0 < 0.5248f) {
        const float v = std::clamp(((s / 0.5248f) - 0.15f) / 0.85f, 0.0f, 1.0f);
        t2 = v * v;
    }
    int32_t m = base::saturating_cast<int32_t>(std::round(t2 * 255.0f));
    for (int step = 0; step < 32; ++step) {
        const float q = s / light_factor(static_cast<float>(m) / 255.0f);
        if (m <= 254 && q > 1.0f)
            ++m;
        else if (m > 0 && q < 0.5248f)
            --m;
        else
            break;
    }
    m = std::clamp(m, 0, 255);
    const float q = std::clamp(s / light_factor(static_cast<float>(m) / 255.0f), 0.5248f, 1.0f);
    const int32_t k =
        std::clamp(base::saturating_cast<int32_t>(std::round(255.0f * (1.0f - (1.0f - q) / 0.72f))), 87, 255);
    return static_cast<uint16_t>((m << 8) | k);
}

FarAmbient far_ambient_shade(const std::array<float, 3>& a, const std::array<float, 3>& s) {
    const float sky_mean = (s[0] + s[1] + s[2]) / 3.0f;
    if (s[0] == s[1] && s[1] == s[2] && !std::isnan(s[0]) && a[0] >= 0.34f && a[1] >= 0.34f &&
        a[2] >= 0.34f) {
        float r = 0.0f;
        for (float v : a)
            r += 1.0f - 0.72f * (1.0f - std::min(v, 1.0f));
        r /= 3.0f;
        const float sk = std::max(s[0], 0.0f);
        const float l = sk > 1.0f ? 1.0f : 0.15f + 0.85f * std::sqrt(sk);
        return {l * r, r, sky_mean};
    }
    float shade = 0.0f, occ = 0.0f;
    auto add = [&](int p, int q, int r) {
        const float w0 = static_cast<float>(p) / 12.0f, w1 = static_cast<float>(q) / 12.0f,
                    w2 = static_cast<float>(r) / 12.0f;
        const float sk = std::max(w0 * s[0] + w1 * s[1] + w2 * s[2], 0.0f);
        const float oc = std::max(w0 * a[0] + w1 * a[1] + w2 * a[2], 0.34f);
        const float l = sk > 1.0f ? 1.0f : 0.15f + 0.85f * std::sqrt(sk);
        const float f = oc > 1.0f ? 1.0f : 1.0f - 0.72f * (1.0f - oc);
        shade += l * f;
        occ += f;
    };
    for (int p : {1, 4, 7, 10})
        for (int q : {1, 4, 7, 10})
            if (const int r = 12 - p - q; r == 1 || r == 4 || r == 7 || r == 10) add(p, q, r);
    for (int p : {2, 5, 8})
        for (int q : {2, 5, 8})
            if (const int r = 12 - p - q; r == 2 || r == 5 || r == 8) add(p, q, r);
    return {shade / 16.0f, occ / 16.0f, sky_mean};
}

const std::array<uint16_t, 256>& shade_palette() {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int n = 0; n < 256; ++n) {
            const int c = std::max(n - 2, 0);
            const float shade = static_cast<float>(c / 4) * 0.92128f / 61.0f + kFarDarkestShade;
            const float sky = static_cast<float>(c % 4) / 3.0f;
            t[static_cast<size_t>(n)] = shade_byte(shade, sky);
        }
        return t;
    }();
    return table;
}

void far_light_accumulate(int32_t x, int32_t z, int32_t dx, int32_t dz, int32_t height, FarLightSums& sums) {
    const int32_t raised = std::max(height, 1) + 64;
    const TopLevel top = [raised](int32_t cx, int32_t cz) {
        return cx >= 0 && cz >= 0 && cz <= 3 ? raised : 64;
    };
    wall_column(top, x, z, dx, dz, sums);
}

const std::array<uint16_t, 97>& wall_height_shades() {
    static const std::array<uint16_t, 97> table = [] {
        std::array<uint16_t, 97> t{};
        for (int32_t h = 0; h <= 96; ++h) {
            FarLightSums sums{};
            for (int32_t z = 0; z < 4; ++z)
                far_light_accumulate(0, z, -1, 0, h, sums);
            if (sums[0] <= 0.0001f) continue;
            const float shade = std::round(sums[1] / sums[0] * 64.0f) / 64.0f;
            const float sky = std::round(sums[3] / sums[0] * 8.0f) / 8.0f;
            t[static_cast<size_t>(h)] = shade_byte(shade, sky);
        }
        return t;
    }();
    return table;
}

SlopeCellLight slope_cell_light(float sx, float sz) {
    FarLightSums tops{}, walls{};
    const float wsx = std::max(sx, 0.03125f);
    for (const float off : {0.13f, 0.38f, 0.63f, 0.88f}) {
        const TopLevel top_scene = [sx, sz, off](int32_t x, int32_t z) {
            return base::floor_to<int32_t>(sx * static_cast<float>(x) + off + sz * static_cast<float>(z)) +
                   64;
        };
        const TopLevel wall_scene = [wsx, sz, off](int32_t x, int32_t z) {
            return base::floor_to<int32_t>(wsx * static_cast<float>(x) + off + sz * static_cast<float>(z)) +
                   64;
        };
        for (int32_t z = 0; z < 24; ++z)
            for (int32_t x = 0; x < 24; ++x) {
                top_face(top_scene, x, z, top_scene(x, z), tops);
                wall_column(wall_scene, x, z, -1, 0, walls);
            }
    }
    SlopeCellLight out;
    if (tops[0] > 0.0f) out.top_shade = tops[1] / tops[0], out.top_sky = tops[3] / tops[0];
    if (walls[0] > 0.0f) out.wall_shade = walls[1] / walls[0], out.wall_sky = walls[3] / walls[0];
    return out;
}

namespace {

struct SlopeTable {
    std::array<std::once_flag, 33 * 33> once;
    std::array<SlopeCellLight, 33 * 33> cells;
};

const SlopeCellLight& slope_cell(int i, int j) {
    static SlopeTable* const table = new SlopeTable();
    const size_t at = static_cast<size_t>(i + 33 * j);
    std::call_once(table->once[at], [&] {
        table->cells[at] = slope_cell_light(static_cast<float>(i) * 0.125f, static_cast<float>(j) * 0.125f);
    });
    return table->cells[at];
}

uint16_t slope_lookup(float x, float z, bool wall) {
    const int i = std::min(base::saturating_cast<int32_t>(std::floor(x)), 31);
    const int j = std::min(base::saturating_cast<int32_t>(std::floor(z)), 31);
    const float fx = x - static_cast<float>(i), fz = z - static_cast<float>(j);
    auto pair = [&](int a, int b) {
        const SlopeCellLight& c = slope_cell(std::max(a, 0), std::max(b, 0));
        return wall ? std::array<float, 2>{c.wall_shade, c.wall_sky}
                    : std::array<float, 2>{c.top_shade, c.top_sky};
    };
    const auto c00 = pair(i, j), c10 = pair(i + 1, j), c01 = pair(i, j + 1), c11 = pair(i + 1, j + 1);
    std::array<float, 2> v{};
    for (int k = 0; k < 2; ++k) {
        const float a = c00[k] + (c10[k] - c00[k]) * fx;
        const float b = c01[k] + (c11[k] - c01[k]) * fx;
        v[k] = a + (b - a) * fz;
    }
    const int32_t p = std::clamp(base::saturating_cast<int32_t>(std::round(
                                     std::clamp((v[0] - kFarDarkestShade) / 0.92128f, 0.0f, 1.0f) * 61.0f)),
                                 0, 255);
    const int32_t u =
        std::clamp(base::saturating_cast<int32_t>(std::round(std::clamp(v[1], 0.0f, 1.0f) * 3.0f)), 0, 255);
    return shade_palette()[static_cast<size_t>((4 * p + u + 2) % 256)];
}

}  // namespace

uint16_t slope_shade(float a, float b, bool across_is_a) {
    const float x = std::min(std::fabs(across_is_a ? a : b), 4.0f) * 8.0f;
    const float z = std::min(std::fabs(across_is_a ? b : a), 4.0f) * 8.0f;
    return slope_lookup(x, z, true);
}

uint16_t slope_top_shade(float a, float b) {
    return slope_lookup(std::min(std::fabs(a), 4.0f) * 8.0f, std::min(std::fabs(b), 4.0f) * 8.0f, false);
}

}  // namespace mf::world
