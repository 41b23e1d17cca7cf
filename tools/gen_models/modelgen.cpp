#include "modelgen.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/hash.h"
#include "base/json.h"
#include "base/num.h"
#include "crafts.h"
#include "embedded/vehicle_shapes.h"
#include "arsenal.h"
#include "furnace.h"
#include "gun_models.h"
#include "models/animated.h"
#include "models/creatures/builtin_species.h"
#include "models/held/energy_models.h"
#include "models/held/held_energy_pose.h"
#include "rig.h"
#include "ship_models.h"
#include "shippart_models.h"

namespace mf::modelgen {

namespace {

// ------------------------------------------------------------------------------------------
// Randomness: a splitmix64 stream per purpose, so one change does not shift everything else.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        s += 0x9e3779b97f4a7c15ull;
        return base::splitmix64(s);
    }
    float uniform() { return float(next() >> 40) / 16777216.0f; }
    float range(float a, float b) { return a + (b - a) * uniform(); }
    int below(int n) { return int(next() % uint64_t(n)); }
};

// ------------------------------------------------------------------------------------------
// Meshes

struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

glm::vec3 apply(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

// Rotation taking +y to `d`.
glm::mat4 align_y(const glm::vec3& d) {
    const glm::vec3 y{0.0f, 1.0f, 0.0f};
    // A part of no length (the grapple's barrel, whose hook starts at the body's front) stands
    // upright: its ends' rounding alone.
    if (glm::dot(d, d) == 0.0f) return glm::mat4(1.0f);
    const glm::vec3 n = glm::normalize(d);
    const float c = glm::dot(y, n);
    if (c > 0.9999f) return glm::mat4(1.0f);
    if (c < -0.9999f) return glm::rotate(glm::mat4(1.0f), base::kPi, {1.0f, 0.0f, 0.0f});
    return glm::rotate(glm::mat4(1.0f), std::acos(c), glm::normalize(glm::cross(y, n)));
}

// Smooth normals over the triangles added since `first_vertex`.
void smooth_normals(Mesh& m, size_t first_vertex, size_t first_index) {
    for (size_t k = first_vertex; k < m.v.size(); ++k)
        m.v[k].n = glm::vec3(0.0f);
    for (size_t k = first_index; k + 2 < m.i.size(); k += 3) {
        Vert& a = m.v[m.i[k]];
        Vert& b = m.v[m.i[k + 1]];
        Vert& c = m.v[m.i[k + 2]];
        const glm::vec3 f = glm::cross(b.p - a.p, c.p - a.p);
        a.n += f;
        b.n += f;
        c.n += f;
    }
    for (size_t k = first_vertex; k < m.v.size(); ++k) {
        const float l = glm::length(m.v[k].n);
        m.v[k].n = l > 1e-12f ? m.v[k].n / l : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

// The angle of step `s` of `seg` around a lathe. The last step closes the ring at the angle of
// the first, so the seam's two vertices (the texture wraps there) lie at one place: simplifying
// the shape then keeps the seam shut, where two places a rounding apart would let it open.
float lathe_angle(int s, int seg) {
    return s == seg ? 0.0f : base::kTwoPi * float(s) / float(seg);
}

// A surface of revolution about +y: profile points (radius, height) from bottom to top, then
// transformed. Triangles wind counter-clockwise seen from outside.
void lathe(Mesh& m, const std::vector<glm::vec2>& profile, int seg, const glm::mat4& xf,
           const glm::vec3& shade, UvRect uv = {}, float wobble = 0.0f, Rng* rng = nullptr) {
    const size_t fv = m.v.size(), fi = m.i.size();
    const int rings = int(profile.size());
    std::vector<float> jitter(size_t(seg) * size_t(rings), 0.0f);
    if (rng && wobble > 0.0f)
        for (auto& j : jitter)
            j = rng->range(-wobble, wobble);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s <= seg; ++s) {
            const float a = lathe_angle(s, seg);
            const float rad =
                profile[size_t(r)].x * (1.0f + jitter[size_t(r) * size_t(seg) + size_t(s % seg)]);
            Vert v;
            v.p = apply(xf, {rad * std::cos(a), profile[size_t(r)].y, rad * std::sin(a)});
            v.uv = {uv.u0 + (uv.u1 - uv.u0) * float(s) / float(seg),
                    uv.v1 - (uv.v1 - uv.v0) * float(r) / float(std::max(rings - 1, 1))};
            v.s = shade;
            m.v.push_back(v);
        }
    }
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < seg; ++s) {
            const uint32_t a = uint32_t(fv + size_t(r) * size_t(seg + 1) + size_t(s));
            const uint32_t b = a + 1;
            const uint32_t c = a + uint32_t(seg + 1);
            const uint32_t d = c + 1;
            m.i.insert(m.i.end(), {a, c, b, b, c, d});
        }
    }
    smooth_normals(m, fv, fi);
}

// A flat disc closing the end of a lathe at profile point `ring` (radius, height), facing +y when
// `up` and -y else before the transform. Its rim lies on the lathe's ring vertex for vertex, so
// the two meet edge to edge, with normals of its own so the lathe's shading stays as it was.
void lathe_cap(Mesh& m, const glm::vec2& ring, int seg, const glm::mat4& xf, bool up, const glm::vec3& shade,
               float v) {
    const size_t fv = m.v.size(), fi = m.i.size();
    Vert centre;
    centre.p = apply(xf, {0.0f, ring.y, 0.0f});
    centre.uv = {0.5f, v};
    centre.s = shade;
    m.v.push_back(centre);
    for (int s = 0; s <= seg; ++s) {
        const float a = lathe_angle(s, seg);
        Vert rim;
        rim.p = apply(xf, {ring.x * std::cos(a), ring.y, ring.x * std::sin(a)});
        rim.uv = {float(s) / float(seg), v};
        rim.s = shade;
        m.v.push_back(rim);
    }
    const auto c = uint32_t(fv);
    for (uint32_t s = 0; s < uint32_t(seg); ++s) {
        if (up)
            m.i.insert(m.i.end(), {c, c + 2 + s, c + 1 + s});
        else
            m.i.insert(m.i.end(), {c, c + 1 + s, c + 2 + s});
    }
    smooth_normals(m, fv, fi);
}

void ellipsoid(Mesh& m, const glm::vec3& c, const glm::vec3& r, int seg, int rings, const glm::vec3& shade,
               UvRect uv = {}, float wobble = 0.0f, Rng* rng = nullptr) {
    std::vector<glm::vec2> prof;
    for (int k = 0; k <= rings; ++k) {
        const float t = base::kPi * float(k) / float(rings);
        // The poles at radius 0 exactly (the sine of π rounds above it): each is one place.
        prof.push_back({k == rings ? 0.0f : std::sin(t), -std::cos(t)});
    }
    lathe(m, prof, seg, glm::scale(glm::translate(glm::mat4(1.0f), c), r), shade, uv, wobble, rng);
}

// A tapered limb from a to b with rounded ends.
void limb(Mesh& m, const glm::vec3& a, const glm::vec3& b, float ra, float rb, int seg,
          const glm::vec3& shade, UvRect uv = {}) {
    const float len = glm::length(b - a);
    std::vector<glm::vec2> prof = {
        {0.0f, -ra * 0.4f}, {ra * 0.8f, -ra * 0.15f},      {ra, len * 0.1f},
        {rb, len * 0.9f},   {rb * 0.8f, len + rb * 0.15f}, {0.0f, len + rb * 0.4f}};
    lathe(m, prof, seg, glm::translate(glm::mat4(1.0f), a) * align_y(b - a), shade, uv);
}

void cone(Mesh& m, const glm::vec3& a, const glm::vec3& b, float r, int seg, const glm::vec3& shade,
          UvRect uv = {}) {
    const float len = glm::length(b - a);
    lathe(m, {{0.0f, 0.0f}, {r, 0.0f}, {r * 0.5f, len * 0.5f}, {0.0f, len}}, seg,
          glm::translate(glm::mat4(1.0f), a) * align_y(b - a), shade, uv);
}

// A box's six faces, each four corners given as which end (0 low, 1 high) on x, y and z, wound
// counter-clockwise seen from outside: +x, -x, +y, -y, +z, -z.
constexpr int kBoxFaces[6][4][3] = {
    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}},
    {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
    {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};

void box(Mesh& m, const glm::vec3& lo, const glm::vec3& hi, const glm::vec3& shade) {
    static const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const uint32_t b = uint32_t(m.v.size());
        for (int k = 0; k < 4; ++k) {
            Vert v;
            for (int a = 0; a < 3; ++a)
                v.p[a] = kBoxFaces[f][k][a] ? hi[a] : lo[a];
            v.n = {normals[f][0], normals[f][1], normals[f][2]};
            v.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            v.s = shade;
            m.v.push_back(v);
        }
        m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
}

// A box whose +z end is drawn in by `inset` on every side: a bevelled end. Flat faces, each with
// its own normal.
void bevelled_box(Mesh& m, const glm::vec3& lo, const glm::vec3& hi, float inset, const glm::vec3& shade) {
    const auto corner = [&](const int* k) {
        glm::vec3 p;
        for (int a = 0; a < 3; ++a)
            p[a] = k[a] ? hi[a] : lo[a];
        if (k[2])
            for (int a = 0; a < 2; ++a)
                p[a] += k[a] ? -inset : inset;
        return p;
    };
    for (int f = 0; f < 6; ++f) {
        const uint32_t b = uint32_t(m.v.size());
        const glm::vec3 p0 = corner(kBoxFaces[f][0]), p1 = corner(kBoxFaces[f][1]),
                        p2 = corner(kBoxFaces[f][2]);
        const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
        for (int k = 0; k < 4; ++k) {
            Vert v;
            v.p = corner(kBoxFaces[f][k]);
            v.n = n;
            v.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            v.s = shade;
            m.v.push_back(v);
        }
        m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
}

// A flat two-sided quad.
void card(Mesh& m, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
          const glm::vec3& shade) {
    const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    for (int side = 0; side < 2; ++side) {
        const uint32_t b = uint32_t(m.v.size());
        const glm::vec3 ps[4] = {p0, p1, p2, p3};
        for (int k = 0; k < 4; ++k) {
            Vert v;
            v.p = ps[k];
            v.n = side ? -n : n;
            v.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            v.s = shade;
            m.v.push_back(v);
        }
        if (side == 0)
            m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        else
            m.i.insert(m.i.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}
void put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put_u32(out, v);
}

std::vector<uint8_t> write_archive(const std::vector<Mesh>& shapes) {
    std::vector<uint8_t> out = {'M', 'F', 'O', '2'};
    put_u32(out, uint32_t(shapes.size()));
    for (const Mesh& m : shapes) {
        put_u32(out, uint32_t(m.v.size()));
        put_u32(out, uint32_t(m.i.size()));
        for (const Vert& v : m.v) {
            for (float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.uv.x, v.uv.y, v.s.x, v.s.y, v.s.z})
                put_f32(out, f);
        }
        for (uint32_t i : m.i)
            put_u32(out, i);
    }
    return out;
}

// ------------------------------------------------------------------------------------------
// Palettes

glm::vec3 hsv(float h, float s, float v) {
    h = h - std::floor(h);
    const float c = v * s;
    const float x = c * (1.0f - std::abs(std::fmod(h * 6.0f, 2.0f) - 1.0f));
    glm::vec3 rgb;
    switch (int(h * 6.0f) % 6) {
        case 0:
            rgb = {c, x, 0};
            break;
        case 1:
            rgb = {x, c, 0};
            break;
        case 2:
            rgb = {0, c, x};
            break;
        case 3:
            rgb = {0, x, c};
            break;
        case 4:
            rgb = {x, 0, c};
            break;
        default:
            rgb = {c, 0, x};
            break;
    }
    return rgb + glm::vec3(v - c);
}

// ------------------------------------------------------------------------------------------
// Props

// A colour picked by eye (display values) as the linear value the shading multiplies: every
// animated model but the trees (whose vertices carry page codes) is authored in display values
// and converted once as the archive is written.
glm::vec3 linear(const glm::vec3& c) {
    return glm::pow(c, glm::vec3(2.2f));
}

// The same for every vertex of a prop mesh drawn on the plain prop surface, whose vertex colours
// are the colours shown.
void to_linear(Mesh& m) {
    for (Vert& v : m.v)
        v.s = linear(v.s);
}

glm::vec3 grey(float g) {
    return {g, g, g};
}

Mesh rock(Rng& r, float size) {
    Mesh m;
    const glm::vec3 radii{size * r.range(0.8f, 1.3f), size * r.range(0.5f, 0.8f), size * r.range(0.8f, 1.2f)};
    const float g = r.range(0.38f, 0.6f);
    ellipsoid(m, {0.0f, radii.y * 0.7f, 0.0f}, radii, 7, 5, {g, g * 0.97f, g * 0.92f}, {}, 0.18f, &r);
    return m;
}

Mesh mushroom(Rng& r, float size, const glm::vec3& cap) {
    Mesh m;
    const float stem_h = size * r.range(0.6f, 1.0f);
    const float stem_r = size * r.range(0.08f, 0.14f);
    lathe(m,
          {{0.0f, 0.0f},
           {stem_r * 1.2f, 0.0f},
           {stem_r, stem_h * 0.5f},
           {stem_r * 0.9f, stem_h},
           {0.0f, stem_h}},
          8, glm::mat4(1.0f), {0.92f, 0.88f, 0.78f});
    const float cr = size * r.range(0.35f, 0.55f);
    lathe(m,
          {{0.0f, stem_h * 0.92f},
           {cr * 0.6f, stem_h * 0.9f},
           {cr, stem_h * 0.95f},
           {cr * 0.95f, stem_h + cr * 0.25f},
           {cr * 0.6f, stem_h + cr * 0.55f},
           {0.0f, stem_h + cr * 0.65f}},
          10, glm::mat4(1.0f), cap);
    return m;
}

Mesh crystal(Rng& r, float size) {
    Mesh m;
    const glm::vec3 c = hsv(r.range(0.45f, 0.85f), 0.5f, 0.95f);
    const int n = 1 + r.below(4);
    for (int k = 0; k < n; ++k) {
        const float a = r.range(0.0f, base::kTwoPi);
        const glm::vec3 base{std::cos(a) * size * 0.2f * float(k), 0.0f,
                             std::sin(a) * size * 0.2f * float(k)};
        const glm::vec3 tip =
            base + glm::vec3(r.range(-0.3f, 0.3f), 1.0f, r.range(-0.3f, 0.3f)) * size * r.range(0.6f, 1.2f);
        const float rad = size * r.range(0.1f, 0.2f);
        lathe(m,
              {{0.0f, 0.0f},
               {rad, 0.0f},
               {rad, glm::length(tip - base) * 0.75f},
               {0.0f, glm::length(tip - base)}},
              6, glm::translate(glm::mat4(1.0f), base) * align_y(tip - base), c);
    }
    return m;
}

Mesh stalagmite(Rng& r, float size) {
    Mesh m;
    const float h = size * r.range(1.0f, 2.5f);
    lathe(m,
          {{0.0f, 0.0f}, {size * 0.4f, 0.0f}, {size * 0.25f, h * 0.4f}, {size * 0.1f, h * 0.8f}, {0.0f, h}},
          7, glm::mat4(1.0f), grey(r.range(0.45f, 0.6f)), {}, 0.12f, &r);
    return m;
}

Mesh barrel(Rng& r) {
    Mesh m;
    const float h = r.range(0.8f, 1.0f), w = r.range(0.3f, 0.4f);
    lathe(m, {{0.0f, 0.0f}, {w * 0.85f, 0.0f}, {w, h * 0.5f}, {w * 0.85f, h}, {0.0f, h}}, 12, glm::mat4(1.0f),
          {0.55f, 0.36f, 0.2f});
    return m;
}

Mesh pot(Rng& r) {
    Mesh m;
    const float h = r.range(0.4f, 0.8f), w = r.range(0.2f, 0.35f);
    lathe(
        m,
        {{0.0f, 0.0f}, {w * 0.6f, 0.0f}, {w, h * 0.4f}, {w * 0.5f, h * 0.85f}, {w * 0.6f, h}, {w * 0.45f, h}},
        12, glm::mat4(1.0f), {0.7f, 0.42f, 0.3f});
    return m;
}

Mesh crate(Rng& r) {
    Mesh m;
    const float s = r.range(0.35f, 0.5f);
    box(m, {-s, 0.0f, -s}, {s, 2.0f * s, s}, {0.62f, 0.46f, 0.28f});
    return m;
}

Mesh coral(Rng& r, float size) {
    Mesh m;
    const glm::vec3 c = hsv(r.range(-0.1f, 0.12f), 0.6f, 0.9f);
    std::function<void(glm::vec3, glm::vec3, float, int)> branch = [&](glm::vec3 a, glm::vec3 dir, float len,
                                                                       int depth) {
        const glm::vec3 b = a + glm::normalize(dir) * len;
        limb(m, a, b, len * 0.12f, len * 0.08f, 5, c);
        if (depth == 0) return;
        for (int k = 0; k < 2; ++k) {
            const glm::vec3 d = dir + glm::vec3(r.range(-0.8f, 0.8f), 0.3f, r.range(-0.8f, 0.8f));
            branch(b, d, len * 0.7f, depth - 1);
        }
    };
    branch({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, size * 0.5f, 2);
    return m;
}

Mesh kelp(Rng& r, float size) {
    Mesh m;
    const glm::vec3 c{0.25f, 0.45f, 0.18f};
    const int blades = 2 + r.below(3);
    for (int k = 0; k < blades; ++k) {
        const float a = r.range(0.0f, base::kPi);
        const glm::vec3 side{std::cos(a) * 0.12f, 0.0f, std::sin(a) * 0.12f};
        const float h = size * r.range(1.5f, 3.0f);
        const glm::vec3 lean{r.range(-0.3f, 0.3f), 0.0f, r.range(-0.3f, 0.3f)};
        card(m, -side, side, side + glm::vec3(0, h, 0) + lean, -side + glm::vec3(0, h, 0) + lean, c);
    }
    return m;
}

Mesh shell(Rng& r) {
    Mesh m;
    const float s = r.range(0.15f, 0.3f);
    ellipsoid(m, {0.0f, s * 0.3f, 0.0f}, {s, s * 0.45f, s * 0.8f}, 10, 4,
              hsv(r.range(0.0f, 0.12f), 0.3f, 0.95f));
    return m;
}

// A flat-ended cylinder of radius r from a to b.
void drum(Mesh& m, const glm::vec3& a, const glm::vec3& b, float r, int seg, const glm::vec3& shade) {
    const float len = glm::length(b - a);
    lathe(m, {{0.0f, 0.0f}, {r, 0.0f}, {r, len}, {0.0f, len}}, seg,
          glm::translate(glm::mat4(1.0f), a) * align_y(b - a), shade, {});
}

// A gadget, laid out as it is held (the grip at the origin, pointing along -z; the pack, boots and
// pad as they are carried): each has its own form, whose front reaches the plane of the point its
// table row gives as its muzzle (where the hook leaves, where the drone looks) and whose bounds
// hold that point.
Mesh gadget_shape(const EnergyRecord& e, glm::vec3 mz) {
    Mesh m;
    const glm::vec3 grip{0.025f, 0.027f, 0.03f}, metal{0.09f, 0.095f, 0.11f}, steel{0.55f, 0.57f, 0.6f};
    // The handheld ones: a grip under a rounded body whose front stands 3 cm behind the muzzle.
    const auto handheld = [&](float half, float length) {
        const float bottom = mz.y - half, front = mz.z + 0.03f;
        box(m, {-0.0135f, -0.055f, -0.0025f}, {0.0135f, bottom + 0.01f, 0.0425f}, grip);
        box(m, {-half, bottom, front}, {half, mz.y + half, front + length - 0.012f}, metal);
        bevelled_box(m, {-half, bottom, front + length - 0.012f}, {half, mz.y + half, front + length},
                     0.006f, metal);
        // The trigger under the body, in front of the grip.
        box(m, {-0.004f, bottom - 0.026f, -0.04f}, {0.004f, bottom, -0.032f}, grip);
        return front;
    };
    // The carried ones are built where they stand and then moved so that their front is the
    // muzzle's plane.
    bool carried = false;
    const std::string& id = e.id;
    if (id == "gadget-grapple") {
        const float front = handheld(0.028f, 0.22f);
        // The barrel to the hook, the three prongs spreading from its tip to the muzzle's plane,
        // the reel at the side with its line wound on.
        limb(m, {0.0f, mz.y, front}, {0.0f, mz.y, mz.z + 0.03f}, 0.014f, 0.012f, 8, steel);
        for (int k = 0; k < 3; ++k) {
            const float a = 2.0943951f * float(k);
            const glm::vec3 out{0.028f * std::cos(a), 0.028f * std::sin(a), 0.0f};
            cone(m, glm::vec3(0.0f, mz.y, mz.z + 0.03f) + 0.3f * out, glm::vec3(0.0f, mz.y, mz.z) + out, 0.006f,
                 6, steel);
        }
        drum(m, {0.028f, mz.y - 0.01f, -0.05f}, {0.05f, mz.y - 0.01f, -0.05f}, 0.032f, 12, {0.4f, 0.3f, 0.15f});
        drum(m, {0.0275f, mz.y - 0.01f, -0.05f}, {0.0505f, mz.y - 0.01f, -0.05f}, 0.026f, 12,
             {0.62f, 0.55f, 0.4f});
    } else if (id == "gadget-teleporter") {
        const float front = handheld(0.03f, 0.22f);
        // A violet lens in a collar, and two coils behind it.
        drum(m, {0.0f, mz.y, front}, {0.0f, mz.y, mz.z + 0.006f}, 0.036f, 12, metal);
        ellipsoid(m, {0.0f, mz.y, mz.z + 0.006f}, {0.028f, 0.028f, 0.006f}, 12, 6, {0.55f, 0.15f, 1.0f});
        for (int k = 0; k < 2; ++k) {
            const float z = front + 0.04f + 0.03f * float(k);
            drum(m, {0.0f, mz.y, z + 0.006f}, {0.0f, mz.y, z - 0.006f}, 0.034f, 12, {0.36f, 0.1f, 0.66f});
        }
    } else if (id == "gadget-teleport-pad") {
        carried = true;
        // A round plate, the glowing disc set in it, four feet and a handle to carry it by.
        drum(m, {0.0f, -0.02f, -0.05f}, {0.0f, 0.02f, -0.05f}, 0.15f, 20, metal);
        drum(m, {0.0f, 0.012f, -0.05f}, {0.0f, 0.028f, -0.05f}, 0.11f, 20, {0.1f, 0.85f, 1.0f});
        for (const glm::vec2 f : {glm::vec2(-0.1f, -0.15f), glm::vec2(0.1f, -0.15f), glm::vec2(-0.1f, 0.05f),
                                  glm::vec2(0.1f, 0.05f)})
            box(m, {f.x - 0.02f, -0.035f, f.y - 0.02f}, {f.x + 0.02f, -0.015f, f.y + 0.02f}, grip);
        for (const float x : {-0.06f, 0.06f})
            box(m, {x - 0.008f, 0.028f, -0.058f}, {x + 0.008f, mz.y + 0.01f, -0.042f}, steel);
        box(m, {-0.068f, mz.y - 0.006f, -0.058f}, {0.068f, mz.y + 0.01f, -0.042f}, grip);
    } else if (id == "gadget-jetpack" || id == "gadget-glider") {
        carried = true;
        const bool glider = id == "gadget-glider";
        // The pack with its straps, two tanks with domed tops and a nozzle under each.
        bevelled_box(m, {-0.09f, 0.0f, 0.0f}, {0.09f, 0.24f, 0.1f}, 0.012f, metal);
        for (const float x : {-0.075f, 0.075f})
            box(m, {x - 0.012f, 0.02f, -0.012f}, {x + 0.012f, 0.22f, 0.0f}, grip);
        for (const float x : {-0.06f, 0.06f}) {
            limb(m, {x, -0.01f, 0.13f}, {x, 0.18f, 0.13f}, 0.032f, 0.032f, 12, steel);
            cone(m, {x, -0.06f, 0.13f}, {x, -0.01f, 0.13f}, 0.028f, 12,
                 glider ? glm::vec3{1.0f, 0.6f, 0.15f} : glm::vec3{1.0f, 0.45f, 0.08f});
        }
        if (glider) {
            // The folded wing across the top: two swept halves on a hinge.
            for (const float s : {-1.0f, 1.0f}) {
                const glm::vec3 root{0.0f, 0.25f, 0.02f}, tip{0.26f * s, 0.235f, 0.09f};
                const glm::vec3 lo = glm::min(root, tip) - glm::vec3(0.0f, 0.008f, 0.0f);
                const glm::vec3 hi = glm::max(root, tip) + glm::vec3(0.0f, 0.008f, 0.06f);
                box(m, lo, hi, {0.9f, 0.45f, 0.1f});
            }
            limb(m, {-0.03f, 0.245f, 0.05f}, {0.03f, 0.245f, 0.05f}, 0.018f, 0.018f, 8, steel);
        }
    } else if (id == "gadget-gravity-boots") {
        carried = true;
        for (const float s : {-1.0f, 1.0f}) {
            const float x = 0.06f * s;
            // The shaft, the sole reaching forward to a rounded toe, a glowing strip under it and a
            // band round the ankle.
            box(m, {x - 0.04f, 0.02f, -0.05f}, {x + 0.04f, 0.16f, 0.05f}, metal);
            box(m, {x - 0.04f, -0.02f, -0.13f}, {x + 0.04f, 0.02f, 0.05f}, grip);
            ellipsoid(m, {x, 0.02f, -0.11f}, {0.04f, 0.035f, 0.05f}, 10, 5, metal);
            box(m, {x - 0.035f, -0.03f, -0.12f}, {x + 0.035f, -0.02f, 0.04f}, {0.2f, 0.5f, 1.0f});
            box(m, {x - 0.043f, 0.13f, -0.053f}, {x + 0.043f, 0.15f, 0.053f}, {0.2f, 0.5f, 1.0f});
        }
    } else if (id == "gadget-shield") {
        const float front = handheld(0.03f, 0.2f);
        // A round emitter dish on the front, a rim of steel and its glowing face.
        drum(m, {0.0f, mz.y, front}, {0.0f, mz.y, mz.z + 0.012f}, 0.08f, 20, metal);
        drum(m, {0.0f, mz.y, mz.z + 0.012f}, {0.0f, mz.y, mz.z + 0.006f}, 0.084f, 20, steel);
        drum(m, {0.0f, mz.y, mz.z + 0.012f}, {0.0f, mz.y, mz.z}, 0.06f, 20, {0.25f, 0.65f, 1.0f});
    } else if (id == "gadget-scanner") {
        // Binoculars: two lens tubes joined by a bridge, green lenses at the front.
        box(m, {-0.0135f, -0.055f, -0.0025f}, {0.0135f, mz.y - 0.02f, 0.0425f}, grip);
        box(m, {-0.02f, mz.y - 0.02f, -0.1f}, {0.02f, mz.y + 0.02f, 0.0f}, metal);
        for (const float x : {-0.032f, 0.032f}) {
            limb(m, {x, mz.y, 0.02f}, {x, mz.y, mz.z + 0.03f}, 0.024f, 0.026f, 12, grip);
            drum(m, {x, mz.y, mz.z + 0.03f}, {x, mz.y, mz.z + 0.004f}, 0.029f, 12, metal);
            drum(m, {x, mz.y, mz.z + 0.004f}, {x, mz.y, mz.z}, 0.022f, 12, {0.25f, 1.0f, 0.35f});
        }
    } else if (id == "gadget-magnet") {
        const float front = handheld(0.03f, 0.2f);
        // A red horseshoe magnet with steel pole tips.
        const glm::vec3 red{0.75f, 0.05f, 0.04f};
        box(m, {-0.05f, mz.y - 0.03f, front - 0.025f}, {0.05f, mz.y + 0.03f, front}, red);
        for (const float x : {-0.035f, 0.035f}) {
            box(m, {x - 0.0125f, mz.y - 0.03f, mz.z + 0.015f}, {x + 0.0125f, mz.y + 0.03f, front - 0.025f}, red);
            box(m, {x - 0.0125f, mz.y - 0.03f, mz.z}, {x + 0.0125f, mz.y + 0.03f, mz.z + 0.015f}, steel);
        }
    } else if (id == "gadget-portal") {
        const float front = handheld(0.036f, 0.24f);
        // A pale sleeve round the body, the blue emitter at the front and the orange one behind.
        limb(m, {0.0f, mz.y, front + 0.05f}, {0.0f, mz.y, front + 0.17f}, 0.042f, 0.042f, 14,
             {0.8f, 0.82f, 0.85f});
        drum(m, {0.0f, mz.y, front}, {0.0f, mz.y, mz.z + 0.022f}, 0.024f, 12, metal);
        ellipsoid(m, {0.0f, mz.y, mz.z + 0.022f}, glm::vec3(0.022f), 12, 6, {0.1f, 0.4f, 1.0f});
        ellipsoid(m, {0.0f, mz.y + 0.045f, front + 0.2f}, glm::vec3(0.014f), 10, 5, {1.0f, 0.35f, 0.05f});
    } else if (id == "gadget-drone") {
        // A rounded hull, four arms to ducted rotors, the eye forward on a short boom.
        ellipsoid(m, {0.0f, 0.08f, -0.05f}, {0.06f, 0.028f, 0.065f}, 14, 6, steel);
        for (const glm::vec2 r : {glm::vec2(-0.1f, -0.125f), glm::vec2(0.1f, -0.125f), glm::vec2(-0.1f, 0.045f),
                                  glm::vec2(0.1f, 0.045f)}) {
            limb(m, {0.0f, 0.085f, -0.04f}, {r.x, 0.095f, r.y}, 0.008f, 0.008f, 6, metal);
            drum(m, {r.x, 0.09f, r.y}, {r.x, 0.1f, r.y}, 0.045f, 14, grip);
            limb(m, {r.x, 0.092f, r.y}, {r.x, 0.11f, r.y}, 0.006f, 0.006f, 6, steel);
        }
        limb(m, {0.0f, mz.y + 0.008f, -0.1f}, {0.0f, mz.y + 0.002f, mz.z + 0.014f}, 0.012f, 0.01f, 8, metal);
        ellipsoid(m, {0.0f, mz.y, mz.z + 0.012f}, glm::vec3(0.01f), 10, 6, {0.3f, 0.95f, 1.0f});
        drum(m, {0.0f, mz.y, mz.z + 0.006f}, {0.0f, mz.y, mz.z}, 0.008f, 10, {0.3f, 0.95f, 1.0f});
    } else {
        // A gadget this generator has no form for: the handheld body and a plain emitter.
        const float front = handheld(0.03f, 0.22f);
        box(m, {-0.02f, mz.y - 0.02f, mz.z}, {0.02f, mz.y + 0.02f, front}, metal);
    }
    if (carried) {
        float lowest = 1e9f;
        for (const Vert& v : m.v)
            lowest = std::min(lowest, v.p.z);
        for (Vert& v : m.v)
            v.p.z += mz.z - lowest;
    }
    return m;
}

// An energy weapon, laid out as it is held (the grip at the origin, pointing along -z, the muzzle
// where its table row puts it): the grip, the body, the barrel to a glowing emitter, a stock on
// the long classes and the family's own fittings (coils, tanks, vents, prongs).
Mesh weapon_shape(const EnergyRecord& e, glm::vec3 mz) {
    Mesh m;
    const glm::vec3 glow{e.rgb[0], e.rgb[1], e.rgb[2]};
    const glm::vec3 grip{0.025f, 0.027f, 0.03f}, dark{0.09f, 0.095f, 0.11f}, steel{0.55f, 0.57f, 0.6f};
    const bool pistol = e.class_name == "pistol";
    const float h = e.class_name == "heavy" ? 0.07f : 0.045f;  // slim: it is seen from a hand-width away
    const float top = mz.y + 0.015f, bottom = std::max(mz.y - h, 0.03f);
    const float front = std::min(mz.z * 0.55f, -0.04f);
    // The back end: just past the grip on a pistol, bevelled, so that the eye behind it
    // sees a slim slide and not a slab; a short stock on the others (held before the eye, a
    // longer one would fill the view); within 0.9 m as held.
    const bool short_back = pistol;
    const float back = short_back ? 0.047f : std::max(std::min(mz.z + 0.9f, 0.12f), 0.08f);
    const float run = mz.z - front;  // negative: from the body's front to the muzzle
    const float side = pistol ? 0.014f : 0.018f;
    const glm::vec3 body = e.tier == 2 ? steel : dark;
    box(m, {-0.0135f, -0.055f, -0.0025f}, {0.0135f, bottom + 0.01f, 0.0425f}, grip);
    if (short_back) {
        box(m, {-side, bottom, front}, {side, top, back - 0.016f}, body);
        bevelled_box(m, {-side, bottom, back - 0.016f}, {side, top, back}, 0.006f, body);
        if (pistol) {
            // The sights: a notched rear sight over the bevel and a blade at the front.
            for (const float x : {-0.0085f, 0.0045f})
                box(m, {x, top, back - 0.024f}, {x + 0.004f, top + 0.008f, back - 0.016f}, steel);
            box(m, {-0.002f, top, front + 0.004f}, {0.002f, top + 0.007f, front + 0.014f}, steel);
            // The trigger guard: a bar under the body in front of the grip and a post down to it.
            box(m, {-0.004f, bottom - 0.032f, -0.045f}, {0.004f, bottom - 0.026f, -0.0025f}, grip);
            box(m, {-0.004f, bottom - 0.032f, -0.051f}, {0.004f, bottom, -0.045f}, grip);
        }
    } else {
        box(m, {-side, bottom, front}, {side, top, std::min(back, 0.1f)}, body);
    }
    limb(m, {0.0f, mz.y, front}, {0.0f, mz.y, mz.z + 0.02f}, 0.016f, 0.014f, 8, dark);
    box(m, {side, bottom + 0.25f * (top - bottom), front * 0.8f},
        {side + 0.006f, bottom + 0.7f * (top - bottom), 0.0f}, glow);
    // The emitter: a glowing collar at the muzzle, a little wider than the body.
    box(m, {-side - 0.002f, mz.y - 0.02f, mz.z}, {side + 0.002f, mz.y + 0.02f, mz.z + 0.02f}, glow);
    if (!pistol) box(m, {-0.02f, bottom - 0.02f, 0.08f}, {0.02f, top - 0.03f, back}, grip);
    const auto along = [&](float t) { return front + t * run; };  // 0 at the body, 1 at the muzzle
    const std::string& f = e.family;
    if (f == "rail" || f == "arc") {
        // Coils round the barrel, glowing on the arc guns.
        const int coils = f == "rail" ? 4 : 2;
        for (int k = 0; k < coils; ++k) {
            const float z = along(0.2f + 0.55f * float(k) / float(std::max(coils - 1, 1)));
            limb(m, {0.0f, mz.y, z + 0.012f}, {0.0f, mz.y, z - 0.012f}, 0.026f, 0.026f, 10,
                 f == "arc" ? glow : steel);
        }
        if (f == "rail")
            for (const float x : {-0.022f, 0.022f})
                box(m, {x - 0.005f, mz.y - 0.012f, mz.z + 0.025f}, {x + 0.005f, mz.y + 0.03f, front}, steel);
    } else if (f == "plasma") {
        // The core: a block glowing in the weapon's colour round the middle of the body, wider
        // and taller than it, and a dark plate behind the emitter.
        const float half = 0.6f * (top - bottom), mid = 0.5f * (top + bottom);
        box(m, {-side - 0.012f, mid - half, 0.5f * front - half},
            {side + 0.012f, mid + half, 0.5f * front + half}, glow);
        box(m, {-0.03f, mz.y - 0.03f, mz.z + 0.02f}, {0.03f, mz.y + 0.03f, mz.z + 0.035f}, dark);
    } else if (f == "cryo") {
        // Two frost tubes down the lower edges of the body.
        const glm::vec3 frost{0.75f, 0.85f, 0.95f};
        for (const float x : {-side - 0.004f, side + 0.004f})
            limb(m, {x, bottom, std::min(back, 0.1f) - 0.01f}, {x, bottom, front + 0.01f}, 0.011f, 0.011f, 8,
                 frost);
    } else if (f == "charge") {
        // The capacitor: a glowing block under the barrel.
        box(m, {-0.018f, mz.y - 0.045f, along(0.6f)}, {0.018f, mz.y - 0.016f, front}, glow);
    } else if (f == "disintegrator") {
        // Two prongs beside the emitter.
        for (const float x : {-0.03f, 0.03f})
            box(m, {x - 0.006f, mz.y - 0.01f, mz.z}, {x + 0.006f, mz.y + 0.01f, along(0.3f)}, steel);
    } else if (f == "graviton") {
        // A wide ring short of the muzzle.
        limb(m, {0.0f, mz.y, along(0.6f) + 0.01f}, {0.0f, mz.y, along(0.6f) - 0.01f}, 0.04f, 0.04f, 12, glow);
    } else if (f == "scatter") {
        // The emitter flares open.
        cone(m, {0.0f, mz.y, along(0.5f)}, {0.0f, mz.y, mz.z + 0.02f}, 0.035f, 10, dark);
    } else if (f == "pulse" || f == "beam") {
        // Cooling fins along the top of the body.
        for (int k = 0; k < 3; ++k) {
            const float z = front * (0.25f + 0.25f * float(k));
            box(m, {-side, top, z - 0.006f}, {side, top + 0.015f, z + 0.006f}, f == "beam" ? steel : glow);
        }
    }
    return m;
}

// An energy weapon or gadget, built as it is held and then turned into the frame the hand draws
// it from: along +x, within its span.
Mesh energy_shape(const EnergyRecord& e) {
    const std::array<float, 3> muzzle = energy_muzzle(e);
    const glm::vec3 mz{muzzle[0], muzzle[1], muzzle[2]};
    const bool gadget = e.family.empty();
    Mesh m = gadget ? gadget_shape(e, mz) : weapon_shape(e, mz);
    // Into the mesh frame: undo the hand's pose, so the hand's pose brings it back exactly.
    const glm::mat4 to_mesh =
        glm::inverse(models::held_energy_pose(models::held_energy_span(e.units, gadget)));
    const glm::mat3 turn(to_mesh);
    for (Vert& v : m.v) {
        v.p = glm::vec3(to_mesh * glm::vec4(v.p, 1.0f));
        v.n = glm::normalize(turn * v.n);
    }
    return m;
}

Mesh wheat(int stage) {
    Mesh m;
    const float h = stage == 0 ? 0.3f : stage == 1 ? 0.75f : 0.95f;
    const glm::vec3 stalk = stage == 2 ? glm::vec3(0.85f, 0.72f, 0.3f) : glm::vec3(0.35f, 0.65f, 0.2f);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * base::kTwoPi / 5.0f;
        const glm::vec3 p{std::cos(a) * 0.22f, 0.0f, std::sin(a) * 0.22f};
        const glm::vec3 top = p + glm::vec3(std::cos(a) * 0.05f, h, std::sin(a) * 0.05f);
        limb(m, p, top, 0.015f, 0.01f, 4, stalk);
        if (stage > 0) ellipsoid(m, top + glm::vec3(0, 0.06f, 0), {0.03f, 0.09f, 0.03f}, 5, 3, stalk * 1.1f);
    }
    return m;
}

Mesh distant_gull() {
    Mesh m;
    const glm::vec3 white{0.95f, 0.95f, 0.93f};
    ellipsoid(m, {0.0f, 0.0f, 0.0f}, {0.08f, 0.08f, 0.25f}, 6, 4, white);
    card(m, {0.0f, 0.0f, -0.08f}, {0.0f, 0.0f, 0.08f}, {-0.55f, 0.12f, 0.1f}, {-0.55f, 0.12f, -0.02f}, white);
    card(m, {0.0f, 0.0f, 0.08f}, {0.0f, 0.0f, -0.08f}, {0.55f, 0.12f, -0.02f}, {0.55f, 0.12f, 0.1f}, white);
    return m;
}

Mesh lantern() {
    Mesh m;
    box(m, {-0.15f, 0.0f, -0.15f}, {0.15f, 0.05f, 0.15f}, {0.2f, 0.2f, 0.22f});
    box(m, {-0.12f, 0.05f, -0.12f}, {0.12f, 0.4f, 0.12f}, {1.0f, 0.85f, 0.5f});
    lathe(m, {{0.17f, 0.4f}, {0.0f, 0.55f}}, 4, glm::mat4(1.0f), {0.2f, 0.2f, 0.22f});
    return m;
}

// The lantern carried in the hand: a round foot, a glass chimney with the flame's glow, four
// posts and a domed cap, within the plain lantern's bounds (0.3 wide, 0.55 tall) so that its
// light and its place in the hand stay where they were.
Mesh held_lantern() {
    Mesh m;
    const glm::vec3 iron{0.2f, 0.2f, 0.22f}, glow{1.0f, 0.85f, 0.5f};
    const glm::mat4 id(1.0f);
    lathe(m, {{0.0f, 0.0f}, {0.15f, 0.0f}, {0.15f, 0.05f}, {0.12f, 0.055f}}, 16, id, iron);
    lathe(m, {{0.11f, 0.05f}, {0.118f, 0.15f}, {0.12f, 0.25f}, {0.11f, 0.4f}}, 16, id, glow);
    for (int k = 0; k < 4; ++k) {
        const float a = base::kPi * 0.25f + float(k) * base::kPi * 0.5f;
        const glm::vec3 at{0.125f * std::cos(a), 0.0f, 0.125f * std::sin(a)};
        limb(m, at + glm::vec3(0.0f, 0.05f, 0.0f), at + glm::vec3(0.0f, 0.4f, 0.0f), 0.012f, 0.012f, 6, iron);
    }
    lathe(m, {{0.16f, 0.4f}, {0.15f, 0.43f}, {0.08f, 0.5f}, {0.03f, 0.54f}, {0.0f, 0.55f}}, 16, id, iron);
    return m;
}

Mesh fish_small(Rng& r) {
    Mesh m;
    const glm::vec3 c = hsv(r.range(0.0f, 1.0f), 0.6f, 0.85f);
    const float l = r.range(0.15f, 0.35f);
    ellipsoid(m, {0, 0, 0}, {l * 0.2f, l * 0.35f, l * 0.5f}, 8, 5, c);
    card(m, {0, 0, l * 0.4f}, {0, l * 0.3f, l * 0.8f}, {0, -l * 0.3f, l * 0.8f}, {0, 0, l * 0.4f}, c * 0.8f);
    return m;
}

Mesh starfish(Rng& r) {
    Mesh m;
    const glm::vec3 c = hsv(r.range(0.0f, 0.1f), 0.7f, 0.9f);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * base::kTwoPi / 5.0f;
        limb(m, {0, 0.03f, 0}, {std::cos(a) * 0.25f, 0.03f, std::sin(a) * 0.25f}, 0.05f, 0.015f, 5, c);
    }
    return m;
}

Mesh misc_prop(int k, Rng& r) {
    switch (k % 8) {
        case 0:
            return rock(r, r.range(0.3f, 1.2f));
        case 1:
            return barrel(r);
        case 2:
            return crate(r);
        case 3:
            return pot(r);
        case 4:
            return mushroom(r, r.range(0.3f, 0.8f), hsv(r.range(0.0f, 0.1f), 0.8f, 0.85f));
        case 5:
            return crystal(r, r.range(0.3f, 0.8f));
        case 6:
            return lantern();
        default:
            return stalagmite(r, r.range(0.3f, 0.6f));
    }
}

// ------------------------------------------------------------------------------------------
// Ground props: each kind's own look, fitted into the box its stone of the same seed fills, so
// that the sizes, footprints and placements measured from the atlas are those of before.

struct PropBox3 {
    float hx, hz, top;
};

PropBox3 box_of(const Mesh& m) {
    PropBox3 b{0.0f, 0.0f, -1e30f};
    for (const Vert& v : m.v) {
        b.hx = std::max(b.hx, std::abs(v.p.x));
        b.hz = std::max(b.hz, std::abs(v.p.z));
        b.top = std::max(b.top, v.p.y);
    }
    return b;
}

// Stretches `m` so that its widest |x|, widest |z| and top equal the box's exactly.
void fit_to_box(Mesh& m, const PropBox3& want) {
    const PropBox3 have = box_of(m);
    const glm::vec3 s{want.hx / have.hx, want.top / have.top, want.hz / have.hz};
    for (Vert& v : m.v) {
        v.p *= s;
        v.n = glm::normalize(v.n / s);
        v.p.x = std::clamp(v.p.x, -want.hx, want.hx);
        v.p.z = std::clamp(v.p.z, -want.hz, want.hz);
        v.p.y = std::min(v.p.y, want.top);
    }
    // The rounding of a product may leave the widest vertex one step short.
    auto widest = [&](auto key) {
        return std::max_element(m.v.begin(), m.v.end(),
                                [&](const Vert& a, const Vert& b) { return key(a) < key(b); });
    };
    Vert& wx = *widest([](const Vert& v) { return std::abs(v.p.x); });
    wx.p.x = wx.p.x < 0.0f ? -want.hx : want.hx;
    Vert& wz = *widest([](const Vert& v) { return std::abs(v.p.z); });
    wz.p.z = wz.p.z < 0.0f ? -want.hz : want.hz;
    widest([](const Vert& v) { return v.p.y; })->p.y = want.top;
}

glm::vec3 jitter(Rng& r, const glm::vec3& c, float amount) {
    return glm::clamp(c * r.range(1.0f - amount, 1.0f + amount), glm::vec3(0.0f), glm::vec3(1.0f));
}

// A point on the ground within the box, kept `margin` (a share) from its edge.
glm::vec3 spot(Rng& r, const PropBox3& b, float margin) {
    return {r.range(-1.0f, 1.0f) * b.hx * (1.0f - margin), 0.0f,
            r.range(-1.0f, 1.0f) * b.hz * (1.0f - margin)};
}

// Rock kinds: the stone itself, with moss, snow or lichen on its upper faces.
void coat_rock(Mesh& m, Rng& r, const glm::vec3& coat, float min_up) {
    for (Vert& v : m.v)
        if (v.n.y > min_up + r.range(-0.15f, 0.15f)) v.s = coat;
}

Mesh pebbles(Rng& r, const PropBox3& b, const glm::vec3& tone) {
    Mesh m;
    const int n = 5 + r.below(4);
    for (int k = 0; k < n; ++k) {
        const glm::vec3 c = spot(r, b, 0.3f);
        const float s = r.range(0.18f, 0.3f) * std::min(b.hx, b.hz);
        ellipsoid(m, c + glm::vec3(0, s * 0.35f, 0), {s, s * 0.6f, s * r.range(0.7f, 1.0f)}, 7, 4,
                  jitter(r, tone, 0.15f), {}, 0.1f, &r);
    }
    return m;
}

// A log lying across the box's diagonal; a hollow one shows a dark bore at both ends.
Mesh fallen_log(Rng& r, const PropBox3& b, const glm::vec3& bark, const glm::vec3& cut, bool hollow) {
    Mesh m;
    const float rad = b.top * 0.5f;
    const glm::vec3 d = glm::normalize(glm::vec3(b.hx, 0.0f, b.hz * r.range(-1.0f, 1.0f)));
    const float half = std::max(std::hypot(b.hx, b.hz) - rad, rad);
    const glm::vec3 a = -d * half + glm::vec3(0, rad, 0), e = d * half + glm::vec3(0, rad, 0);
    lathe(m, {{rad * 0.97f, 0.0f}, {rad, 0.3f}, {rad * 0.94f, 0.7f}, {rad * 0.98f, 1.0f}}, 10,
          glm::translate(glm::mat4(1.0f), a) * align_y(e - a) * glm::scale(glm::mat4(1.0f), {1, 2 * half, 1}),
          bark, {}, 0.06f, &r);
    for (const float end : {0.0f, 1.0f}) {
        const glm::vec3 at = a + (e - a) * end;
        const glm::mat4 xf = glm::translate(glm::mat4(1.0f), at) * align_y(end > 0.5f ? d : -d);
        lathe(m, {{rad * 0.97f, 0.0f}, {rad * 0.6f, 0.0f}, {0.0f, hollow ? -rad * 0.8f : 0.0f}}, 10, xf,
              hollow ? glm::vec3(0.12f, 0.09f, 0.06f) : cut);
    }
    // A stub of a branch.
    limb(m, a + (e - a) * 0.6f,
         a + (e - a) * 0.7f + glm::vec3(0, rad * 1.6f, 0) + glm::cross(d, {0, 1, 0}) * rad, rad * 0.22f,
         rad * 0.12f, 5, bark);
    return m;
}

Mesh stump(Rng& r, const PropBox3& b, const glm::vec3& bark, const glm::vec3& cut) {
    Mesh m;
    const float rr = std::min(b.hx, b.hz) * 0.55f;
    lathe(m, {{rr * 1.45f, 0.0f}, {rr * 1.1f, b.top * 0.2f}, {rr, b.top * 0.6f}, {rr * 0.98f, b.top}}, 12,
          glm::mat4(1.0f), bark, {}, 0.08f, &r);
    lathe(m, {{rr * 0.98f, b.top}, {rr * 0.85f, b.top}, {0.0f, b.top * 0.97f}}, 12, glm::mat4(1.0f), cut);
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * base::kPi * 0.5f + r.range(0.0f, 0.8f);
        const glm::vec3 out{std::cos(a) * b.hx, 0.0f, std::sin(a) * b.hz};
        limb(m, glm::vec3(0, b.top * 0.25f, 0) + out * 0.4f, out * 0.95f, rr * 0.3f, rr * 0.1f, 5, bark);
    }
    return m;
}

Mesh twigs(Rng& r, const PropBox3& b, const glm::vec3& wood, int n, float thick) {
    Mesh m;
    for (int k = 0; k < n; ++k) {
        const glm::vec3 a = spot(r, b, 0.0f), e = spot(r, b, 0.0f);
        const float ya = r.range(0.05f, 0.7f) * b.top, ye = r.range(0.05f, 1.0f) * b.top;
        limb(m, a + glm::vec3(0, ya, 0), e + glm::vec3(0, ye, 0), thick, thick * 0.6f, 5,
             jitter(r, wood, 0.15f));
    }
    return m;
}

// Leaf masses; `dots` are berries or blossoms scattered over them.
Mesh bush(Rng& r, const PropBox3& b, const glm::vec3& leaf, const glm::vec3& dots, int dot_count) {
    Mesh m;
    limb(m, {0, 0, 0}, {0, b.top * 0.5f, 0}, std::min(b.hx, b.hz) * 0.08f, std::min(b.hx, b.hz) * 0.05f, 5,
         {0.35f, 0.25f, 0.15f});
    const int n = 5 + r.below(4);
    std::vector<glm::vec3> centres;
    for (int k = 0; k < n; ++k) {
        glm::vec3 c = spot(r, b, 0.45f);
        c.y = r.range(0.4f, 0.62f) * b.top;
        const glm::vec3 rad{b.hx * r.range(0.35f, 0.5f), b.top * r.range(0.3f, 0.38f),
                            b.hz * r.range(0.35f, 0.5f)};
        ellipsoid(m, c, rad, 8, 5, jitter(r, leaf, 0.18f), {}, 0.22f, &r);
        centres.push_back(c + glm::vec3(0, rad.y * 0.6f, 0));
    }
    for (int k = 0; k < dot_count; ++k) {
        const glm::vec3 c = centres[size_t(r.below(int(centres.size())))] +
                            glm::vec3(r.range(-0.3f, 0.3f) * b.hx, r.range(-0.1f, 0.25f) * b.top,
                                      r.range(-0.3f, 0.3f) * b.hz);
        const float s = std::min(b.hx, b.hz) * 0.07f;
        ellipsoid(m, c, {s, s, s}, 5, 3, jitter(r, dots, 0.1f));
    }
    return m;
}

// Arching fronds of two-sided leaf strips.
Mesh fern(Rng& r, const PropBox3& b, const glm::vec3& leaf) {
    Mesh m;
    const int fronds = 6 + r.below(4);
    for (int f = 0; f < fronds; ++f) {
        const float a = float(f) * base::kTwoPi / float(fronds) + r.range(0.0f, 0.4f);
        const glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
        const glm::vec3 side{-dir.z, 0.0f, dir.x};
        const glm::vec3 c = jitter(r, leaf, 0.15f);
        const int seg = 6;
        auto at = [&](float t) {
            return glm::vec3(dir.x * t * b.hx, b.top * std::sin(t * 2.4f) / std::sin(1.2f) * 0.95f,
                             dir.z * t * b.hz);
        };
        for (int k = 0; k < seg; ++k) {
            const float t0 = float(k) / float(seg), t1 = float(k + 1) / float(seg);
            const float w0 = 0.16f * std::min(b.hx, b.hz) * (1.0f - 0.8f * t0),
                        w1 = 0.16f * std::min(b.hx, b.hz) * (1.0f - 0.8f * t1);
            card(m, at(t0) - side * w0, at(t0) + side * w0, at(t1) + side * w1, at(t1) - side * w1, c);
        }
    }
    return m;
}

// Stems with blossoms of the given colours over a few leaves; `spikes` stacks the blossoms up the
// stem's top third (lupins), `cups` makes them wider and flatter (marigolds).
Mesh flowers(Rng& r, const PropBox3& b, std::span<const glm::vec3> colours, int stems, bool spikes,
             bool cups) {
    Mesh m;
    const glm::vec3 stem{0.3f, 0.55f, 0.2f}, leaf{0.28f, 0.5f, 0.2f};
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * base::kTwoPi / 5.0f + r.range(0.0f, 0.5f);
        const glm::vec3 d{std::cos(a) * b.hx * 0.7f, 0.0f, std::sin(a) * b.hz * 0.7f};
        const glm::vec3 s{-std::sin(a) * unit * 0.14f, 0.0f, std::cos(a) * unit * 0.14f};
        card(m, -s * 0.3f, s * 0.3f, d + s + glm::vec3(0, b.top * 0.18f, 0),
             d - s + glm::vec3(0, b.top * 0.18f, 0), jitter(r, leaf, 0.15f));
    }
    for (int k = 0; k < stems; ++k) {
        const glm::vec3 foot = spot(r, b, 0.35f);
        const float h = r.range(0.6f, 0.9f) * b.top;
        const glm::vec3 head =
            foot + glm::vec3(r.range(-0.15f, 0.15f) * b.hx, h, r.range(-0.15f, 0.15f) * b.hz);
        limb(m, foot, head, unit * 0.025f, unit * 0.018f, 4, jitter(r, stem, 0.1f));
        const glm::vec3 c = colours[size_t(r.below(int(colours.size())))];
        if (spikes) {
            for (int j = 0; j < 5; ++j) {
                const float t = float(j) / 5.0f;
                const float s = unit * 0.075f * (1.0f - 0.5f * t);
                ellipsoid(m, head + glm::vec3(0, (t - 0.3f) * 0.3f * b.top, 0), {s, s * 0.8f, s}, 5, 3,
                          jitter(r, c, 0.1f));
            }
        } else {
            const float s = unit * (cups ? 0.16f : 0.12f);
            ellipsoid(m, head, {s, s * (cups ? 0.35f : 0.25f), s}, 8, 3, jitter(r, c, 0.08f));
            ellipsoid(m, head + glm::vec3(0, s * 0.2f, 0), glm::vec3(s * 0.3f), 5, 3, {0.95f, 0.78f, 0.2f});
        }
    }
    return m;
}

Mesh mushrooms(Rng& r, const PropBox3& b, const glm::vec3& cap, int n, bool spots, bool ring) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < n; ++k) {
        glm::vec3 at = spot(r, b, n == 1 ? 1.0f : 0.45f);
        if (ring) {
            const float a = float(k) * base::kTwoPi / float(n);
            at = {std::cos(a) * b.hx * 0.75f, 0.0f, std::sin(a) * b.hz * 0.75f};
        }
        const float h = (n == 1 ? 0.72f : r.range(0.35f, 0.75f)) * b.top;
        const float cr = (n == 1 ? 0.95f : r.range(0.2f, 0.3f)) * unit;
        const float sr = cr * 0.22f;
        lathe(m, {{0.0f, 0.0f}, {sr * 1.3f, 0.0f}, {sr, h * 0.5f}, {sr * 0.9f, h}, {0.0f, h}}, 8,
              glm::translate(glm::mat4(1.0f), at), {0.92f, 0.88f, 0.78f});
        const glm::vec3 c = jitter(r, cap, 0.1f);
        lathe(m,
              {{0.0f, h * 0.92f},
               {cr, h * 0.95f},
               {cr * 0.95f, h + cr * 0.2f},
               {cr * 0.6f, h + cr * 0.4f},
               {0.0f, h + cr * 0.48f}},
              10, glm::translate(glm::mat4(1.0f), at), c);
        if (spots)
            for (int j = 0; j < 7; ++j) {
                const float a = r.range(0.0f, base::kTwoPi), t = r.range(0.25f, 0.75f);
                const glm::vec3 p = at + glm::vec3(std::cos(a) * cr * t, h + cr * (0.42f - 0.35f * t * t),
                                                   std::sin(a) * cr * t);
                ellipsoid(m, p, {cr * 0.08f, cr * 0.04f, cr * 0.08f}, 5, 3, {0.97f, 0.95f, 0.9f});
            }
    }
    return m;
}

// Flat leaves strewn over a low mound, and a twig sticking out of it.
Mesh leaf_pile(Rng& r, const PropBox3& b, std::span<const glm::vec3> colours) {
    Mesh m;
    ellipsoid(m, {0.0f, 0.0f, 0.0f}, {b.hx * 0.85f, b.top * 0.35f, b.hz * 0.85f}, 10, 5,
              jitter(r, colours[0], 0.1f), {}, 0.1f, &r);
    limb(m, {-b.hx * 0.3f, b.top * 0.2f, b.hz * 0.2f}, {b.hx * 0.45f, b.top, -b.hz * 0.1f},
         std::min(b.hx, b.hz) * 0.04f, std::min(b.hx, b.hz) * 0.025f, 5, {0.4f, 0.3f, 0.2f});
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 26; ++k) {
        const float a = r.range(0.0f, base::kTwoPi), t = std::sqrt(r.uniform());
        const glm::vec3 c{std::cos(a) * t * b.hx * 0.9f, 0.0f, std::sin(a) * t * b.hz * 0.9f};
        const float y = b.top * 0.37f * std::sqrt(std::max(0.0f, 1.0f - t * t)) + 0.01f;
        const float s = unit * 0.14f, o = r.range(0.0f, base::kPi);
        const glm::vec3 u{std::cos(o) * s, 0.0f, std::sin(o) * s},
            v{-std::sin(o) * s * 0.6f, 0.0f, std::cos(o) * s * 0.6f};
        const glm::vec3 at = c + glm::vec3(0, y, 0);
        card(m, at - u, at - v, at + u, at + v,
             jitter(r, colours[size_t(r.below(int(colours.size())))], 0.12f));
    }
    return m;
}

// Roots arching out of the ground and back in.
Mesh roots(Rng& r, const PropBox3& b, const glm::vec3& wood) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * base::kTwoPi / 5.0f + r.range(0.0f, 0.6f);
        const glm::vec3 d{std::cos(a) * b.hx, 0.0f, std::sin(a) * b.hz};
        const glm::vec3 p0 = d * 0.1f, p1 = d * 0.5f + glm::vec3(0, b.top * r.range(0.7f, 1.0f), 0),
                        p2 = d * 0.98f;
        limb(m, p0, p1, unit * 0.12f, unit * 0.09f, 6, jitter(r, wood, 0.1f));
        limb(m, p1, p2, unit * 0.09f, unit * 0.05f, 6, jitter(r, wood, 0.1f));
    }
    return m;
}

Mesh cairn(Rng& r, const PropBox3& b, const glm::vec3& tone) {
    Mesh m;
    const int n = 4;
    float y = 0.0f;
    for (int k = 0; k < n; ++k) {
        const float w = 1.0f - 0.2f * float(k), h = b.top / 3.2f * (1.0f - 0.12f * float(k));
        ellipsoid(m, {r.range(-0.05f, 0.05f) * b.hx, y + h * 0.5f, r.range(-0.05f, 0.05f) * b.hz},
                  {b.hx * 0.8f * w, h * 0.55f, b.hz * 0.8f * w}, 8, 4, jitter(r, tone, 0.15f), {}, 0.12f, &r);
        y += h * 0.95f;
    }
    return m;
}

Mesh log_stack(Rng& r, const PropBox3& b, const glm::vec3& bark, const glm::vec3& cut) {
    Mesh m;
    const float rad = b.top / 5.0f;
    const int rows[3] = {3, 2, 1};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < rows[row]; ++k) {
            const float z = (float(k) - float(rows[row] - 1) * 0.5f) * 2.0f * rad;
            const float y = rad + float(row) * rad * 1.75f;
            const glm::vec3 a{-b.hx * 0.9f, y, z}, e{b.hx * 0.9f, y, z};
            lathe(m, {{rad, 0.0f}, {rad * 0.97f, 1.0f}}, 8,
                  glm::translate(glm::mat4(1.0f), a) * align_y(e - a) *
                      glm::scale(glm::mat4(1.0f), {1, glm::length(e - a), 1}),
                  jitter(r, bark, 0.1f));
            for (const glm::vec3& end : {a, e})
                lathe(m, {{rad, 0.0f}, {0.0f, 0.0f}}, 8,
                      glm::translate(glm::mat4(1.0f), end) *
                          align_y(end.x < 0.0f ? glm::vec3(-1, 0, 0) : glm::vec3(1, 0, 0)),
                      cut);
        }
    return m;
}

Mesh ruined_wall(Rng& r, const PropBox3& b, const glm::vec3& tone) {
    Mesh m;
    const int courses = 4, per = 4;
    const float ch = b.top / float(courses), bw = 2.0f * b.hx / float(per), t = b.hz * 0.45f;
    for (int c = 0; c < courses; ++c)
        for (int k = 0; k < per; ++k) {
            if (c > 0 && r.uniform() < 0.2f + 0.2f * float(c)) continue;
            const float x0 = -b.hx + bw * (float(k) + (c % 2 ? 0.5f : 0.0f)),
                        x1 = std::min(x0 + bw * 0.96f, b.hx);
            if (x1 - x0 < bw * 0.3f) continue;
            box(m, {x0, ch * float(c), -t}, {x1, ch * float(c + 1) * 0.98f, t}, jitter(r, tone, 0.12f));
        }
    // Fallen blocks beside it.
    for (int k = 0; k < 2; ++k) {
        const float x = r.range(-0.6f, 0.6f) * b.hx;
        box(m, {x, 0.0f, t * 1.1f}, {x + bw * 0.8f, ch * 0.8f, b.hz * 0.95f}, jitter(r, tone, 0.12f));
    }
    return m;
}

Mesh broken_column(Rng& r, const PropBox3& b, const glm::vec3& tone) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz), rr = unit * 0.32f;
    box(m, {-unit * 0.5f, 0.0f, -unit * 0.5f}, {unit * 0.5f, b.top * 0.12f, unit * 0.5f}, tone * 0.92f);
    lathe(m,
          {{rr * 1.05f, b.top * 0.12f},
           {rr, b.top * 0.4f},
           {rr * 0.96f, b.top * 0.85f},
           {rr * 0.95f, b.top},
           {rr * 0.3f, b.top * 0.9f},
           {0.0f, b.top * 0.93f}},
          12, glm::mat4(1.0f), jitter(r, tone, 0.05f), {}, 0.05f, &r);
    const glm::vec3 a{b.hx * 0.35f, rr * 0.9f, -b.hz * 0.5f}, e{b.hx * 0.9f, rr * 0.9f, b.hz * 0.6f};
    lathe(m, {{rr * 0.9f, 0.0f}, {rr * 0.9f, 1.0f}}, 10,
          glm::translate(glm::mat4(1.0f), a) * align_y(e - a) *
              glm::scale(glm::mat4(1.0f), {1, glm::length(e - a), 1}),
          jitter(r, tone, 0.05f));
    return m;
}

Mesh broken_fence(Rng& r, const PropBox3& b, const glm::vec3& wood) {
    Mesh m;
    const float pw = std::min(b.hx, b.hz) * 0.09f;
    const float xs[3] = {-b.hx * 0.9f, 0.0f, b.hx * 0.9f};
    for (int k = 0; k < 3; ++k) {
        const float h = b.top * (k == 2 ? 0.55f : r.range(0.85f, 1.0f));
        box(m, {xs[k] - pw, 0.0f, -pw}, {xs[k] + pw, h, pw}, jitter(r, wood, 0.1f));
    }
    box(m, {-b.hx * 0.95f, b.top * 0.62f, -pw * 0.6f}, {b.hx * 0.1f, b.top * 0.72f, pw * 0.6f},
        jitter(r, wood, 0.1f));
    box(m, {-b.hx * 0.95f, b.top * 0.28f, -pw * 0.6f}, {b.hx * 0.45f, b.top * 0.38f, pw * 0.6f},
        jitter(r, wood, 0.1f));
    // The broken rail on the ground.
    const glm::vec3 a{b.hx * 0.05f, pw, b.hz * 0.3f}, e{b.hx * 0.85f, pw, b.hz * 0.9f};
    limb(m, a, e, pw * 0.8f, pw * 0.7f, 4, jitter(r, wood, 0.1f));
    return m;
}

Mesh bones(Rng& r, const PropBox3& b, const glm::vec3& bone, bool skull_only) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    // The skull: a cranium, a muzzle and, on a beast's skull, horns.
    const glm::vec3 sk{b.hx * (skull_only ? 0.0f : 0.5f), 0.0f, 0.0f};
    const float s = skull_only ? unit * 0.45f : unit * 0.25f;
    ellipsoid(m, sk + glm::vec3(0, s * 0.8f, 0), {s, s * 0.8f, s * 0.9f}, 8, 5, bone);
    ellipsoid(m, sk + glm::vec3(-s * 1.1f, s * 0.5f, 0), {s * 0.8f, s * 0.45f, s * 0.5f}, 7, 4, bone * 0.95f);
    ellipsoid(m, sk + glm::vec3(-s * 0.2f, s * 0.95f, s * 0.45f), glm::vec3(s * 0.18f), 5, 3,
              {0.15f, 0.12f, 0.1f});
    ellipsoid(m, sk + glm::vec3(-s * 0.2f, s * 0.95f, -s * 0.45f), glm::vec3(s * 0.18f), 5, 3,
              {0.15f, 0.12f, 0.1f});
    for (const float side : {-1.0f, 1.0f})
        limb(m, sk + glm::vec3(s * 0.3f, s * 1.3f, side * s * 0.5f),
             sk + glm::vec3(s * 1.2f, b.top, side * (b.hz * 0.85f)), s * 0.14f, s * 0.05f, 5, bone * 0.9f);
    if (skull_only) return m;
    // Ribs arching over the spine, and a leg bone.
    limb(m, {-b.hx * 0.1f, unit * 0.06f, 0.0f}, {-b.hx * 0.9f, unit * 0.06f, 0.0f}, unit * 0.05f,
         unit * 0.05f, 5, bone);
    for (int k = 0; k < 4; ++k) {
        const float x = -b.hx * (0.25f + 0.17f * float(k));
        for (const float side : {-1.0f, 1.0f})
            limb(m, {x, unit * 0.06f, 0.0f}, {x - unit * 0.05f, b.top * 0.55f, side * b.hz * 0.55f},
                 unit * 0.03f, unit * 0.025f, 4, jitter(r, bone, 0.05f));
    }
    limb(m, {b.hx * 0.1f, unit * 0.04f, b.hz * 0.6f}, {b.hx * 0.7f, unit * 0.04f, b.hz * 0.8f}, unit * 0.04f,
         unit * 0.035f, 5, bone);
    return m;
}

Mesh beehive(Rng& r, const PropBox3& b, bool on_stump) {
    Mesh m;
    const glm::vec3 bark{0.4f, 0.3f, 0.2f}, wax{0.85f, 0.68f, 0.32f};
    const float unit = std::min(b.hx, b.hz);
    float y0 = 0.0f;
    if (on_stump) {
        y0 = b.top * 0.45f;
        lathe(m, {{unit * 0.85f, 0.0f}, {unit * 0.62f, y0 * 0.3f}, {unit * 0.6f, y0}}, 10, glm::mat4(1.0f),
              bark, {}, 0.08f, &r);
        lathe(m, {{unit * 0.6f, y0}, {0.0f, y0}}, 10, glm::mat4(1.0f), {0.7f, 0.58f, 0.4f});
    }
    const float h = b.top - y0, w = unit * 0.5f;
    for (int k = 0; k < 5; ++k) {
        const float t0 = float(k) / 5.0f, t1 = float(k + 1) / 5.0f;
        auto rad = [&](float t) { return w * std::sin(base::kPi * (0.15f + 0.85f * t)) + w * 0.08f; };
        lathe(m,
              {{rad(t0), y0 + h * t0}, {rad(t0) * 1.06f, y0 + h * (t0 + t1) * 0.5f}, {rad(t1), y0 + h * t1}},
              10, glm::mat4(1.0f), k % 2 ? wax : wax * 0.85f);
    }
    ellipsoid(m, {w * 0.7f, y0 + h * 0.3f, 0.0f}, glm::vec3(w * 0.15f), 5, 3, {0.1f, 0.08f, 0.05f});
    return m;
}

// Tall stems; `heads` puts a brown cattail head on each, `joints` rings them like horsetails.
Mesh reeds(Rng& r, const PropBox3& b, const glm::vec3& green, bool heads, bool joints, int n) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < n; ++k) {
        const glm::vec3 foot = spot(r, b, 0.5f);
        const float h = r.range(0.65f, 1.0f) * b.top;
        const glm::vec3 tip = foot + glm::vec3(r.range(-0.4f, 0.4f) * b.hx, h, r.range(-0.4f, 0.4f) * b.hz);
        const glm::vec3 c = jitter(r, green, 0.15f);
        limb(m, foot, tip, unit * 0.03f, unit * 0.015f, 4, c);
        if (heads && k % 2 == 0)
            limb(m, foot + (tip - foot) * 0.72f, foot + (tip - foot) * 0.9f, unit * 0.06f, unit * 0.06f, 6,
                 {0.4f, 0.25f, 0.13f});
        if (joints)
            for (int j = 1; j < 5; ++j)
                ellipsoid(m, foot + (tip - foot) * (float(j) / 5.0f),
                          {unit * 0.045f, unit * 0.015f, unit * 0.045f}, 5, 2, c * 0.6f);
    }
    // A few flat blades among the stems.
    for (int k = 0; k < n / 2; ++k) {
        const glm::vec3 foot = spot(r, b, 0.5f);
        const float a = r.range(0.0f, base::kPi);
        const glm::vec3 s{std::cos(a) * unit * 0.04f, 0.0f, std::sin(a) * unit * 0.04f};
        const glm::vec3 lean{r.range(-0.5f, 0.5f) * b.hx, r.range(0.5f, 0.85f) * b.top,
                             r.range(-0.5f, 0.5f) * b.hz};
        card(m, foot - s, foot + s, foot + lean + s * 0.2f, foot + lean - s * 0.2f,
             jitter(r, green * 1.1f, 0.15f));
    }
    return m;
}

Mesh grass_blades(Rng& r, const PropBox3& b, const glm::vec3& green, int n) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < n; ++k) {
        const glm::vec3 foot = spot(r, b, 0.4f);
        const float a = r.range(0.0f, base::kPi);
        const glm::vec3 s{std::cos(a) * unit * 0.035f, 0.0f, std::sin(a) * unit * 0.035f};
        const glm::vec3 lean{r.range(-0.6f, 0.6f) * b.hx, r.range(0.5f, 1.0f) * b.top,
                             r.range(-0.6f, 0.6f) * b.hz};
        card(m, foot - s, foot + s, foot + lean, foot + lean - s * 0.1f, jitter(r, green, 0.15f));
    }
    return m;
}

Mesh shells(Rng& r, const PropBox3& b, bool starfish_too) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 5; ++k) {
        const glm::vec3 c = spot(r, b, 0.35f);
        const float s = unit * r.range(0.15f, 0.25f);
        const glm::vec3 tone = hsv(r.range(0.0f, 0.1f), r.range(0.1f, 0.4f), 0.95f);
        lathe(
            m, {{0.0f, 0.0f}, {s, s * 0.1f}, {s * 0.8f, s * 0.5f}, {s * 0.3f, s * 0.9f}, {0.0f, s * 1.1f}}, 8,
            glm::translate(glm::mat4(1.0f), c) * glm::rotate(glm::mat4(1.0f), r.range(0.8f, 1.4f), {0, 0, 1}),
            tone);
    }
    if (starfish_too)
        for (int k = 0; k < 5; ++k) {
            const float a = float(k) * base::kTwoPi / 5.0f;
            limb(m, {0, unit * 0.05f, 0},
                 {std::cos(a) * b.hx * 0.6f, unit * 0.05f, std::sin(a) * b.hz * 0.6f}, unit * 0.09f,
                 unit * 0.03f, 5, {0.9f, 0.45f, 0.25f});
        }
    // The tallest shell stands on its end.
    lathe(m, {{0.0f, 0.0f}, {unit * 0.16f, b.top * 0.2f}, {unit * 0.1f, b.top * 0.7f}, {0.0f, b.top}}, 8,
          glm::mat4(1.0f), {0.95f, 0.88f, 0.8f});
    return m;
}

Mesh sapling(Rng& r, const PropBox3& b, const glm::vec3& stem, const glm::vec3& leaf, bool conifer) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    limb(m, {0, 0, 0}, {0, b.top * 0.95f, 0}, unit * 0.06f, unit * 0.03f, 6, stem);
    if (conifer) {
        for (int k = 0; k < 3; ++k) {
            const float y = b.top * (0.25f + 0.22f * float(k)), w = 1.0f - 0.28f * float(k);
            cone(m, {0, y, 0}, {0, y + b.top * 0.4f, 0}, unit * 0.9f * w, 8, jitter(r, leaf, 0.1f));
        }
        return m;
    }
    for (int k = 0; k < 4; ++k) {
        glm::vec3 c = spot(r, b, 0.55f);
        c.y = b.top * r.range(0.55f, 0.75f);
        ellipsoid(m, c, {b.hx * 0.42f, b.top * 0.22f, b.hz * 0.42f}, 8, 4, jitter(r, leaf, 0.15f), {}, 0.2f,
                  &r);
    }
    return m;
}

// Low cushions with fine stalks standing out of them (moss capsules, lichen fruits).
Mesh mound(Rng& r, const PropBox3& b, const glm::vec3& tone, const glm::vec3& flecks, int fleck_count) {
    Mesh m;
    const float low = b.top * 0.45f, unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 c = k == 0 ? glm::vec3(0.0f) : spot(r, b, 0.5f);
        const float s = k == 0 ? 1.0f : 0.55f;
        ellipsoid(m, c, {b.hx * 0.8f * s, low * s, b.hz * 0.8f * s}, 9, 5, jitter(r, tone, 0.12f), {}, 0.15f,
                  &r);
    }
    for (int k = 0; k < fleck_count; ++k) {
        const float a = r.range(0.0f, base::kTwoPi), t = r.range(0.0f, 0.7f);
        const glm::vec3 p{std::cos(a) * t * b.hx * 0.8f, low * std::sqrt(1.0f - t * t) * 0.95f,
                          std::sin(a) * t * b.hz * 0.8f};
        ellipsoid(m, p, glm::vec3(unit * 0.07f), 5, 3, flecks);
    }
    for (int k = 0; k < 7; ++k) {
        const float a = r.range(0.0f, base::kTwoPi), t = r.range(0.0f, 0.6f);
        const glm::vec3 foot{std::cos(a) * t * b.hx * 0.8f, low * std::sqrt(1.0f - t * t) * 0.9f,
                             std::sin(a) * t * b.hz * 0.8f};
        const glm::vec3 tip{foot.x, k == 0 ? b.top : r.range(foot.y + (b.top - foot.y) * 0.5f, b.top),
                            foot.z};
        limb(m, foot, tip, unit * 0.015f, unit * 0.01f, 3, jitter(r, tone * 0.8f, 0.1f));
        ellipsoid(m, tip, glm::vec3(unit * 0.03f), 4, 2, flecks);
    }
    return m;
}

Mesh saguaro(Rng& r, const PropBox3& b) {
    Mesh m;
    const glm::vec3 green{0.3f, 0.5f, 0.25f};
    const float unit = std::min(b.hx, b.hz), rr = unit * 0.22f;
    limb(m, {0, 0, 0}, {0, b.top - rr * 0.4f, 0}, rr, rr * 0.9f, 10, green);
    for (const float side : {-1.0f, 1.0f}) {
        const float y = b.top * r.range(0.3f, 0.45f);
        const glm::vec3 elbow{side * b.hx * 0.8f, y, 0.0f};
        limb(m, {0, y, 0}, elbow, rr * 0.6f, rr * 0.6f, 8, green);
        limb(m, elbow, elbow + glm::vec3(0, b.top * 0.35f, 0), rr * 0.6f, rr * 0.55f, 8, green * 0.95f);
    }
    return m;
}

Mesh barrel_cactus(Rng& r, const PropBox3& b) {
    Mesh m;
    const glm::vec3 green{0.32f, 0.52f, 0.28f};
    std::vector<glm::vec2> prof;
    for (int k = 0; k <= 6; ++k) {
        const float t = float(k) / 6.0f;
        prof.push_back({std::sin(base::kPi * (0.5f + 0.5f * t)) * 0.8f + 0.2f, t * 0.85f});
    }
    prof.push_back({0.0f, 0.9f});
    lathe(m, prof, 14, glm::scale(glm::mat4(1.0f), {b.hx * 0.8f, b.top, b.hz * 0.8f}), green, {}, 0.06f, &r);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * base::kTwoPi / 5.0f;
        ellipsoid(m, {std::cos(a) * b.hx * 0.12f, b.top * 0.93f, std::sin(a) * b.hz * 0.12f},
                  glm::vec3(std::min(b.hx, b.hz) * 0.08f), 5, 3, {0.95f, 0.4f, 0.55f});
    }
    return m;
}

Mesh prickly_pear(Rng& r, const PropBox3& b) {
    Mesh m;
    const glm::vec3 green{0.35f, 0.55f, 0.3f};
    const float unit = std::min(b.hx, b.hz);
    const glm::vec3 base_pads[3] = {{0, 0, 0}, {-b.hx * 0.45f, 0, 0}, {b.hx * 0.45f, 0, b.hz * 0.2f}};
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 c = base_pads[k] + glm::vec3(0, b.top * 0.28f, 0);
        ellipsoid(m, c, {unit * 0.4f, b.top * 0.28f, unit * 0.1f}, 8, 4, jitter(r, green, 0.1f));
        const glm::vec3 up = c + glm::vec3(r.range(-0.2f, 0.2f) * b.hx, b.top * 0.45f, 0);
        ellipsoid(m, up, {unit * 0.3f, b.top * 0.22f, unit * 0.08f}, 8, 4, jitter(r, green, 0.1f));
        ellipsoid(m, up + glm::vec3(0, b.top * 0.22f, 0), glm::vec3(unit * 0.07f), 5, 3,
                  {0.75f, 0.2f, 0.35f});
    }
    return m;
}

Mesh agave(Rng& r, const PropBox3& b, const glm::vec3& tone) {
    Mesh m;
    const int n = 12;
    for (int k = 0; k < n; ++k) {
        const float a = float(k) * base::kTwoPi / float(n) + r.range(0.0f, 0.3f);
        const float up = k % 3 == 0 ? 1.0f : r.range(0.45f, 0.8f);
        const glm::vec3 d{std::cos(a) * b.hx * (1.05f - up * 0.5f), b.top * up,
                          std::sin(a) * b.hz * (1.05f - up * 0.5f)};
        const glm::vec3 s{-std::sin(a) * std::min(b.hx, b.hz) * 0.12f, 0.0f,
                          std::cos(a) * std::min(b.hx, b.hz) * 0.12f};
        card(m, -s, s, d, d, jitter(r, tone, 0.1f));
    }
    return m;
}

Mesh tumbleweed(Rng& r, const PropBox3& b, const glm::vec3& wood) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    const glm::vec3 c{0.0f, b.top * 0.5f, 0.0f};
    for (int k = 0; k < 24; ++k) {
        auto on_ball = [&] {
            const float a = r.range(0.0f, base::kTwoPi), y = r.range(-1.0f, 1.0f),
                        s = std::sqrt(1.0f - y * y);
            return c + glm::vec3(std::cos(a) * s * b.hx, y * b.top * 0.5f, std::sin(a) * s * b.hz);
        };
        limb(m, on_ball(), on_ball(), unit * 0.02f, unit * 0.015f, 3, jitter(r, wood, 0.15f));
    }
    return m;
}

Mesh nest(Rng& r, const PropBox3& b) {
    Mesh m;
    const glm::vec3 twig{0.45f, 0.33f, 0.2f};
    lathe(m,
          {{b.hx * 0.5f, 0.0f},
           {b.hx * 0.95f, b.top * 0.5f},
           {b.hx * 0.8f, b.top},
           {b.hx * 0.6f, b.top * 0.8f},
           {0.0f, b.top * 0.3f}},
          12, glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, b.hz / b.hx}), twig, {}, 0.12f, &r);
    for (int k = 0; k < 3; ++k)
        ellipsoid(m, {r.range(-0.25f, 0.25f) * b.hx, b.top * 0.45f, r.range(-0.25f, 0.25f) * b.hz},
                  glm::vec3(std::min(b.hx, b.hz) * 0.14f, std::min(b.hx, b.hz) * 0.12f,
                            std::min(b.hx, b.hz) * 0.14f),
                  6, 4, {0.7f, 0.85f, 0.9f});
    return m;
}

Mesh rock_heap(Rng& r, const PropBox3& b, const glm::vec3& tone, const glm::vec3& cap, bool sharp) {
    Mesh m;
    const int n = 3 + r.below(2);
    for (int k = 0; k < n; ++k) {
        const glm::vec3 c = k == 0 ? glm::vec3(0.0f) : spot(r, b, 0.45f);
        const float s = k == 0 ? 1.0f : r.range(0.4f, 0.6f);
        const size_t first = m.v.size();
        if (sharp)
            cone(m, c, c + glm::vec3(r.range(-0.2f, 0.2f) * b.hx, b.top * s, r.range(-0.2f, 0.2f) * b.hz),
                 std::min(b.hx, b.hz) * 0.5f * s, 5, jitter(r, tone, 0.08f));
        else
            ellipsoid(m, c + glm::vec3(0, b.top * 0.35f * s, 0),
                      {b.hx * 0.6f * s, b.top * 0.65f * s, b.hz * 0.6f * s}, 7, 5, jitter(r, tone, 0.12f), {},
                      0.18f, &r);
        if (cap != tone)
            for (size_t v = first; v < m.v.size(); ++v)
                if (m.v[v].n.y > 0.45f) m.v[v].s = cap;
    }
    return m;
}

Mesh lily_pads(Rng& r, const PropBox3& b) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 c = k == 0 ? glm::vec3(0.0f) : spot(r, b, 0.5f);
        const float s = k == 0 ? 0.55f : r.range(0.3f, 0.45f);
        ellipsoid(m, c, {b.hx * s, 0.01f, b.hz * s}, 12, 2, jitter(r, {0.25f, 0.5f, 0.2f}, 0.1f));
    }
    // One open flower standing up from the largest pad.
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * base::kTwoPi / 6.0f;
        const glm::vec3 d{std::cos(a), 0.0f, std::sin(a)};
        card(m, {0, 0.01f, 0},
             d * unit * 0.18f + glm::vec3(0, b.top * 0.6f, 0) + glm::cross(d, {0, 1, 0}) * unit * 0.08f,
             d * unit * 0.22f + glm::vec3(0, b.top, 0),
             d * unit * 0.18f + glm::vec3(0, b.top * 0.6f, 0) - glm::cross(d, {0, 1, 0}) * unit * 0.08f,
             {0.97f, 0.78f, 0.85f});
    }
    return m;
}

Mesh thistles(Rng& r, const PropBox3& b) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    const glm::vec3 stem{0.45f, 0.55f, 0.4f};
    for (int k = 0; k < 5; ++k) {
        const glm::vec3 foot = spot(r, b, 0.4f);
        const float h = r.range(0.7f, 0.88f) * b.top;
        const glm::vec3 head =
            foot + glm::vec3(r.range(-0.15f, 0.15f) * b.hx, h, r.range(-0.15f, 0.15f) * b.hz);
        limb(m, foot, head, unit * 0.03f, unit * 0.02f, 4, stem);
        ellipsoid(m, head, glm::vec3(unit * 0.09f), 6, 4, {0.45f, 0.55f, 0.35f});
        lathe(m, {{unit * 0.07f, unit * 0.05f}, {unit * 0.1f, unit * 0.16f}, {0.0f, unit * 0.2f}}, 8,
              glm::translate(glm::mat4(1.0f), head), jitter(r, {0.62f, 0.3f, 0.7f}, 0.1f));
        card(m, foot + glm::vec3(0, h * 0.3f, 0), foot + glm::vec3(unit * 0.3f, h * 0.45f, unit * 0.08f),
             foot + glm::vec3(unit * 0.45f, h * 0.35f, 0),
             foot + glm::vec3(unit * 0.3f, h * 0.3f, -unit * 0.08f), stem);
    }
    return m;
}

Mesh strawberries(Rng& r, const PropBox3& b) {
    Mesh m = grass_blades(r, b, {0.25f, 0.5f, 0.2f}, 0);
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 9; ++k) {
        const glm::vec3 c = spot(r, b, 0.3f) + glm::vec3(0, b.top * r.range(0.35f, 0.6f), 0);
        ellipsoid(m, c, {unit * 0.2f, b.top * 0.12f, unit * 0.2f}, 7, 3,
                  jitter(r, {0.25f, 0.5f, 0.2f}, 0.15f));
    }
    for (int k = 0; k < 7; ++k) {
        const glm::vec3 c = spot(r, b, 0.3f) + glm::vec3(0, b.top * r.range(0.6f, 0.95f), 0);
        const bool berry = k % 3 != 0;
        ellipsoid(m, c,
                  glm::vec3(unit * (berry ? 0.07f : 0.08f), unit * (berry ? 0.09f : 0.03f),
                            unit * (berry ? 0.07f : 0.08f)),
                  6, 3, berry ? glm::vec3(0.85f, 0.12f, 0.12f) : glm::vec3(0.97f, 0.97f, 0.92f));
    }
    return m;
}

Mesh anthill(Rng& r, const PropBox3& b) {
    Mesh m;
    lathe(m,
          {{b.hx * 0.95f, 0.0f}, {b.hx * 0.7f, b.top * 0.35f}, {b.hx * 0.35f, b.top * 0.8f}, {0.0f, b.top}},
          12, glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, b.hz / b.hx}), {0.45f, 0.33f, 0.22f}, {}, 0.1f, &r);
    return m;
}

Mesh pine_cones(Rng& r, const PropBox3& b) {
    Mesh m;
    const float unit = std::min(b.hx, b.hz);
    for (int k = 0; k < 6; ++k) {
        const glm::vec3 c = spot(r, b, 0.3f);
        const float a = r.range(0.0f, base::kTwoPi);
        const glm::vec3 d{std::cos(a) * unit * 0.25f, 0.0f, std::sin(a) * unit * 0.25f};
        limb(m, c - d + glm::vec3(0, unit * 0.1f, 0), c + d + glm::vec3(0, unit * 0.1f, 0), unit * 0.1f,
             unit * 0.06f, 6, jitter(r, {0.45f, 0.3f, 0.17f}, 0.12f));
    }
    limb(m, {0, 0, 0}, {0, b.top, 0}, unit * 0.02f, unit * 0.01f, 3,
         {0.4f, 0.3f, 0.2f});  // a fallen twig upright in the litter
    return m;
}

// The shape of ground-prop kind `kind` (0..28 loose props, 41..94 surface props), from the stone
// of the same seed that fixes its box.
Mesh ground_prop_shape(int kind, uint64_t seed, float stone_size) {
    Rng stone_rng(seed);
    Mesh stone = rock(stone_rng, stone_size);
    const PropBox3 b = box_of(stone);
    Rng r(seed ^ 0x67726f756e64ull);
    const glm::vec3 bark{0.42f, 0.3f, 0.2f}, cut{0.78f, 0.64f, 0.44f}, moss{0.35f, 0.52f, 0.22f};
    const glm::vec3 leaf{0.3f, 0.52f, 0.22f}, dark_leaf{0.2f, 0.38f, 0.2f}, grey_wood{0.62f, 0.58f, 0.52f};
    const glm::vec3 bone{0.92f, 0.9f, 0.82f}, stone_tone{0.6f, 0.58f, 0.55f};
    static const glm::vec3 meadow[] = {{0.97f, 0.97f, 0.95f},
                                       {0.97f, 0.85f, 0.2f},
                                       {0.92f, 0.45f, 0.65f},
                                       {0.6f, 0.4f, 0.85f},
                                       {0.4f, 0.55f, 0.95f}};
    static const glm::vec3 lupin[] = {{0.45f, 0.35f, 0.9f}, {0.7f, 0.4f, 0.85f}, {0.9f, 0.5f, 0.7f}};
    static const glm::vec3 marigold[] = {{0.98f, 0.8f, 0.1f}};
    static const glm::vec3 litter[] = {
        {0.5f, 0.34f, 0.18f}, {0.72f, 0.42f, 0.15f}, {0.62f, 0.5f, 0.2f}, {0.55f, 0.25f, 0.12f}};
    static const glm::vec3 red_litter[] = {{0.55f, 0.2f, 0.12f}, {0.8f, 0.25f, 0.12f}, {0.9f, 0.4f, 0.15f}};
    Mesh m;
    switch (kind) {
        case 0:
            m = pebbles(r, b, {0.72f, 0.7f, 0.66f});
            break;  // beach pebbles
        case 1:
        case 2:
        case 3:
            return stone;  // small, weathered rock, boulder
        case 4:
            coat_rock(stone, r, moss, 0.35f);
            return stone;  // mossy rock
        case 16:
            coat_rock(stone, r, {0.78f, 0.7f, 0.35f}, 0.6f);
            return stone;  // lichen slab
        case 28:
            coat_rock(stone, r, {0.95f, 0.96f, 0.98f}, 0.3f);
            return stone;  // snowy rock
        case 5:
            m = fallen_log(r, b, bark, cut, false);
            break;
        case 6:
            m = fallen_log(r, b, bark * 0.85f, cut, true);
            break;
        case 7:
            m = stump(r, b, bark, cut * 0.85f);
            break;  // old stump
        case 8:
            m = twigs(r, b, {0.45f, 0.34f, 0.22f}, 9, std::min(b.hx, b.hz) * 0.08f);
            break;
        case 9:
            m = bush(r, b, leaf, leaf, 0);
            break;
        case 10:
            m = fern(r, b, {0.3f, 0.58f, 0.22f});
            break;
        case 11:
            m = flowers(r, b, meadow, 11, false, false);
            break;  // wildflowers
        case 12:
            m = mushrooms(r, b, {0.7f, 0.52f, 0.32f}, 5, false, false);
            break;
        case 13:
            m = mushrooms(r, b, {0.85f, 0.15f, 0.1f}, 1, true, false);
            break;  // giant toadstool
        case 14:
            m = leaf_pile(r, b, litter);
            break;
        case 15:
            m = roots(r, b, bark);
            break;
        case 17:
            m = cairn(r, b, stone_tone);
            break;
        case 18:
            m = stump(r, b, bark, cut);
            break;  // felled stump
        case 19:
            m = log_stack(r, b, bark, cut);
            break;
        case 20:
            m = ruined_wall(r, b, stone_tone);
            break;
        case 21:
            m = broken_column(r, b, {0.85f, 0.82f, 0.75f});
            break;
        case 22:
            m = broken_fence(r, b, {0.5f, 0.4f, 0.3f});
            break;
        case 23:
            m = bones(r, b, bone, false);
            break;
        case 24:
            m = beehive(r, b, true);
            break;
        case 25:
            m = reeds(r, b, {0.4f, 0.55f, 0.25f}, true, false, 14);
            break;
        case 26:
            m = fallen_log(r, b, grey_wood, grey_wood * 1.1f, false);
            break;  // driftwood
        case 27:
            m = shells(r, b, false);
            break;
        case 41:
            m = bush(r, b, leaf, {0.75f, 0.1f, 0.2f}, 14);
            break;  // bramble berries
        case 42:
            m = bush(r, b, dark_leaf, {0.25f, 0.3f, 0.7f}, 14);
            break;  // blueberry
        case 43:
            m = bush(r, b, leaf, leaf, 0);
            break;  // hazel
        case 44:
            m = bush(r, b, {0.15f, 0.32f, 0.18f}, {0.85f, 0.1f, 0.1f}, 10);
            break;  // holly
        case 45:
            m = bush(r, b, {0.22f, 0.38f, 0.32f}, {0.35f, 0.4f, 0.6f}, 8);
            break;  // juniper
        case 46:
            m = bush(r, b, dark_leaf, {0.98f, 0.82f, 0.1f}, 20);
            break;  // gorse
        case 47:
            m = bush(r, b, {0.7f, 0.15f, 0.1f}, {0.7f, 0.15f, 0.1f}, 0);
            break;
        case 48:
            m = bush(r, b, {0.85f, 0.62f, 0.15f}, {0.85f, 0.62f, 0.15f}, 0);
            break;
        case 49:
        case 50:
        case 54:
            m = bush(r, b, kind == 54 ? glm::vec3(0.3f, 0.42f, 0.2f) : leaf, leaf, 0);
            break;
        case 51:
            m = sapling(r, b, bark, leaf, false);
            break;
        case 52:
            m = sapling(r, b, bark, {0.15f, 0.35f, 0.22f}, true);
            break;
        case 53:
            m = sapling(r, b, {0.9f, 0.9f, 0.85f}, {0.45f, 0.65f, 0.25f}, false);
            break;
        case 55:
            m = fern(r, b, {0.3f, 0.6f, 0.22f});
            break;
        case 56:
            m = fern(r, b, {0.45f, 0.5f, 0.2f});
            break;  // bracken
        case 57:
            m = mound(r, b, moss, moss, 0);
            break;  // moss cushion
        case 58:
            m = mushrooms(r, b, {0.85f, 0.78f, 0.65f}, 8, false, true);
            break;
        case 59:
            m = mushrooms(r, b, {0.95f, 0.65f, 0.15f}, 6, false, false);
            break;  // chanterelles
        case 60:
            m = mushrooms(r, b, {0.85f, 0.12f, 0.1f}, 4, true, false);
            break;  // fly agarics
        case 61: {  // log with bracket fungi
            m = fallen_log(r, b, bark, cut, false);
            for (int k = 0; k < 4; ++k)
                ellipsoid(
                    m,
                    {r.range(-0.5f, 0.5f) * b.hx, b.top * r.range(0.4f, 0.8f), r.range(-0.5f, 0.5f) * b.hz},
                    {std::min(b.hx, b.hz) * 0.2f, b.top * 0.05f, std::min(b.hx, b.hz) * 0.2f}, 7, 3,
                    {0.85f, 0.7f, 0.45f});
            break;
        }
        case 62:
            m = fallen_log(r, b, bark, cut, false);
            coat_rock(m, r, moss, 0.4f);
            break;  // mossy log
        case 63:
            m = fallen_log(r, b, {0.92f, 0.9f, 0.85f}, cut, false);
            break;  // birch
        case 64:
            m = stump(r, b, bark * 0.8f, {0.5f, 0.38f, 0.25f});
            coat_rock(m, r, moss, 0.55f);
            break;
        case 65:
            m = twigs(r, b, {0.4f, 0.32f, 0.22f}, 5, std::min(b.hx, b.hz) * 0.09f);
            break;  // dead branch
        case 66:
            m = leaf_pile(r, b, red_litter);
            break;
        case 67:
            m = pine_cones(r, b);
            break;
        case 68:
            m = strawberries(r, b);
            break;
        case 69:
            m = flowers(r, b, lupin, 7, true, false);
            break;  // lupins
        case 70:
            m = thistles(r, b);
            break;
        case 71:
            m = reeds(r, b, {0.4f, 0.55f, 0.25f}, true, false, 12);
            break;  // cattails
        case 72:
            m = lily_pads(r, b);
            break;
        case 73:
            m = flowers(r, b, marigold, 9, false, true);
            break;  // marsh marigolds
        case 74:
            m = reeds(r, b, {0.35f, 0.55f, 0.28f}, false, true, 12);
            break;  // horsetails
        case 75:
            m = saguaro(r, b);
            break;
        case 76:
            m = barrel_cactus(r, b);
            break;
        case 77:
            m = prickly_pear(r, b);
            break;
        case 78:
            m = agave(r, b, {0.4f, 0.58f, 0.55f});
            break;
        case 79:
            m = twigs(r, b, {0.55f, 0.45f, 0.33f}, 12, std::min(b.hx, b.hz) * 0.04f);
            break;  // dead bush
        case 80:
            m = bones(r, b, bone, true);
            break;  // bleached skull
        case 81:
            m = bush(r, b, {0.55f, 0.6f, 0.5f}, {0.55f, 0.6f, 0.5f}, 0);
            break;  // sagebrush
        case 82:
            m = tumbleweed(r, b, {0.7f, 0.6f, 0.4f});
            break;
        case 83:
            m = rock_heap(r, b, {0.7f, 0.4f, 0.28f}, {0.7f, 0.4f, 0.28f}, false);
            break;
        case 84:
            m = bush(r, b, dark_leaf, {0.95f, 0.96f, 0.98f}, 0);
            coat_rock(m, r, {0.95f, 0.96f, 0.98f}, 0.5f);
            break;
        case 85:
            m = rock_heap(r, b, stone_tone, {0.95f, 0.96f, 0.98f}, false);
            break;
        case 86:
            m = rock_heap(r, b, {0.75f, 0.88f, 0.95f}, {0.75f, 0.88f, 0.95f}, true);
            break;  // ice chunks
        case 87:
            m = bush(r, b, {0.6f, 0.72f, 0.75f}, {0.6f, 0.72f, 0.75f}, 0);
            break;  // frosted shrub
        case 88:
            m = mound(r, b, {0.62f, 0.66f, 0.55f}, {0.85f, 0.55f, 0.2f}, 6);
            break;  // tundra lichen
        case 89:
            m = log_stack(r, b, grey_wood, grey_wood * 1.1f);
            break;  // driftwood pile
        case 90:
            m = shells(r, b, true);
            break;
        case 91:
            m = grass_blades(r, b, {0.6f, 0.65f, 0.4f}, 22);
            break;  // dune grass
        case 92:
            m = beehive(r, b, true);
            break;
        case 93:
            m = anthill(r, b);
            break;
        case 94:
            m = nest(r, b);
            break;
        default:
            return stone;
    }
    fit_to_box(m, b);
    return m;
}

// ------------------------------------------------------------------------------------------
// Flora quad table

struct Quad {
    glm::vec3 n;
    glm::vec3 c[4];
    glm::vec2 uv[4];
};

void quad_pair(std::vector<Quad>& q, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
               const glm::vec3& d) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    q.push_back({n, {a, b, c, d}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}});
}

// The plant kind drawn for a flora layer: 0 grass tuft, 1 flower, 2 fern, 3 mushroom, 4 bush,
// 5 reeds, 6 lump (a low box: rocks, logs, stumps, floating pads).
int flora_kind_of_layer(std::string_view layer) {
    if (layer == "grass" || layer == "ground") return 0;
    if (layer == "flower" || layer == "herb") return 1;
    if (layer == "fern") return 2;
    if (layer == "fungus") return 3;
    if (layer == "sapling" || layer == "shrub") return 4;
    if (layer == "vine" || layer == "epiphyte" || layer == "liana") return 5;
    if (layer == "log" || layer == "stump" || layer == "rock" || layer == "float") return 6;
    return int(layer.size() % 6);
}

// The full model of flora record p of the given kind.
std::vector<Quad> flora_model(int p, int kind, bool flat) {
    Rng r(0xF10A0000ull + uint64_t(p));
    std::vector<Quad> q;
    const float size = r.range(0.4f, 1.4f);
    auto blade = [&](float a, float h, float w, float lean) {
        const glm::vec3 s{std::cos(a) * w, 0, std::sin(a) * w};
        const glm::vec3 l{std::cos(a + base::kHalfPi) * lean, 0, std::sin(a + base::kHalfPi) * lean};
        quad_pair(q, -s, s, s * 0.3f + glm::vec3(0, h, 0) + l, -s * 0.3f + glm::vec3(0, h, 0) + l);
    };
    switch (kind) {
        case 0: {  // grass tuft
            const int n = 6 + r.below(20);
            for (int k = 0; k < n; ++k)
                blade(r.range(0.0f, base::kPi), size * r.range(0.4f, 1.0f), 0.06f, r.range(-0.3f, 0.3f));
            break;
        }
        case 1: {  // flower: crossed stem cards and a ring of petals
            for (int k = 0; k < 4; ++k)
                blade(float(k) * base::kQuarterPi, size, 0.03f, 0.0f);
            const int petals = 5 + r.below(6);
            for (int k = 0; k < petals; ++k) {
                const float a = float(k) * base::kTwoPi / float(petals);
                const glm::vec3 c{0, size, 0};
                const glm::vec3 d{std::cos(a), 0.15f, std::sin(a)};
                const glm::vec3 s{-std::sin(a), 0, std::cos(a)};
                quad_pair(q, c - s * 0.04f, c + s * 0.04f, c + d * 0.2f * size + s * 0.07f,
                          c + d * 0.2f * size - s * 0.07f);
            }
            break;
        }
        case 2: {  // fern: arching fronds of small leaflets
            const int fronds = 3 + r.below(4);
            for (int f = 0; f < fronds; ++f) {
                const float a = float(f) * base::kTwoPi / float(fronds) + r.range(0.0f, 0.5f);
                const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
                const glm::vec3 side{-dir.z, 0, dir.x};
                const int seg = 4 + r.below(6);
                for (int k = 0; k < seg; ++k) {
                    const float t0 = float(k) / float(seg), t1 = float(k + 1) / float(seg);
                    auto at = [&](float t) {
                        return dir * t * size + glm::vec3(0, std::sin(t * 2.2f) * size * 0.6f, 0);
                    };
                    const float w = 0.12f * size * (1 - t0);
                    quad_pair(q, at(t0) - side * w, at(t0) + side * w, at(t1) + side * w * 0.7f,
                              at(t1) - side * w * 0.7f);
                }
            }
            break;
        }
        case 3: {  // mushroom: a stem box and a cap of tilted quads
            const float h = size * 0.5f, rs = 0.05f * size, rc = 0.25f * size;
            for (int k = 0; k < 4; ++k) {
                const float a0 = float(k) * base::kHalfPi, a1 = a0 + base::kHalfPi;
                const glm::vec3 p0{std::cos(a0) * rs, 0, std::sin(a0) * rs},
                    p1{std::cos(a1) * rs, 0, std::sin(a1) * rs};
                quad_pair(q, p1, p0, p0 + glm::vec3(0, h, 0), p1 + glm::vec3(0, h, 0));
            }
            const int n = 8;
            for (int k = 0; k < n; ++k) {
                const float a0 = float(k) * base::kTwoPi / n, a1 = float(k + 1) * base::kTwoPi / n;
                auto rim = [&](float a, float rr, float y) {
                    return glm::vec3(std::cos(a) * rr, y, std::sin(a) * rr);
                };
                quad_pair(q, rim(a1, rc, h), rim(a0, rc, h), rim(a0, rc * 0.5f, h + rc * 0.5f),
                          rim(a1, rc * 0.5f, h + rc * 0.5f));
                quad_pair(q, rim(a1, rc * 0.5f, h + rc * 0.5f), rim(a0, rc * 0.5f, h + rc * 0.5f),
                          rim(a0, 0.0f, h + rc * 0.6f), rim(a1, 0.0f, h + rc * 0.6f));
            }
            break;
        }
        case 4: {  // bush: many leaf cards in a ball
            const int n = 40 + r.below(p % 50 == 4 ? 470 : 160);
            for (int k = 0; k < n; ++k) {
                glm::vec3 c{r.range(-1, 1), r.range(0, 1), r.range(-1, 1)};
                c *= size * 0.6f;
                c.y += size * 0.3f;
                const glm::vec3 u{r.range(-1, 1), r.range(-0.3f, 0.3f), r.range(-1, 1)};
                const glm::vec3 v = glm::normalize(glm::cross(u, glm::vec3(0, 1, 0)) + glm::vec3(0, 0.5f, 0));
                const glm::vec3 uu = glm::normalize(u) * 0.12f, vv = v * 0.12f;
                quad_pair(q, c - uu - vv, c + uu - vv, c + uu + vv, c - uu + vv);
            }
            break;
        }
        case 6: {  // lump: a low box, flatter for a floating pad
            const float hx = size * 0.45f, hz = size * r.range(0.3f, 0.45f);
            const float h = flat ? 0.04f : size * r.range(0.25f, 0.5f);
            const glm::vec3 c[8] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz},
                                    {-hx, h, -hz}, {hx, h, -hz}, {hx, h, hz}, {-hx, h, hz}};
            quad_pair(q, c[4], c[7], c[6], c[5]);  // top
            quad_pair(q, c[0], c[1], c[5], c[4]);
            quad_pair(q, c[1], c[2], c[6], c[5]);
            quad_pair(q, c[2], c[3], c[7], c[6]);
            quad_pair(q, c[3], c[0], c[4], c[7]);
            quad_pair(q, c[4], c[5], c[6], c[7]);  // the top seen from below the water
            break;
        }
        default: {  // reeds
            const int n = 6 + r.below(14);
            for (int k = 0; k < n; ++k) {
                const glm::vec3 base{r.range(-0.3f, 0.3f), 0, r.range(-0.3f, 0.3f)};
                const float a = r.range(0.0f, base::kPi), h = size * r.range(1.0f, 2.0f);
                const glm::vec3 s{std::cos(a) * 0.02f, 0, std::sin(a) * 0.02f};
                quad_pair(q, base - s, base + s, base + s + glm::vec3(0, h, 0),
                          base - s + glm::vec3(0, h, 0));
            }
        }
    }
    while (q.size() < 6)
        blade(r.range(0.0f, base::kPi), size * 0.5f, 0.05f, 0.0f);
    if (q.size() > 520) q.resize(520);
    return q;
}

// Entry e is level e mod 3 of record e / 3: the full model, then every second and every fourth
// of its quads, so that a farther level is never heavier than a nearer one.
std::vector<Quad> flora_entry(int e, std::span<const std::string> layers) {
    const int p = e / 3;
    const std::string_view layer = size_t(p) < layers.size() ? std::string_view(layers[size_t(p)]) : "";
    const std::vector<Quad> full = flora_model(p, flora_kind_of_layer(layer), layer == "float");
    const size_t stride = size_t(1) << (e % 3);
    std::vector<Quad> q;
    for (size_t k = 0; k < full.size(); k += stride)
        q.push_back(full[k]);
    return q;
}

std::vector<uint8_t> write_quad_table(std::span<const std::string> layers) {
    std::vector<uint8_t> out;
    auto i16 = [](float v) { return int16_t(std::clamp(std::lround(v * 2048.0f), -32768L, 32767L)); };
    auto u16 = [](float v) { return uint16_t(std::clamp(std::lround(v * 65535.0f), 0L, 65535L)); };
    for (int e = 0; e < quad_table_entries; ++e) {
        const auto q = flora_entry(e, layers);
        put_u32(out, uint32_t(q.size()));
        for (const Quad& x : q) {
            for (int a = 0; a < 3; ++a)
                out.push_back(uint8_t(int8_t(std::clamp(std::lround(x.n[a] * 127.0f), -127L, 127L))));
            out.push_back(0);
            for (int k = 0; k < 4; ++k)
                for (int a = 0; a < 3; ++a) {
                    const int16_t v = i16(x.c[k][a]);
                    out.push_back(uint8_t(uint16_t(v)));
                    out.push_back(uint8_t(uint16_t(v) >> 8));
                }
            for (int k = 0; k < 4; ++k)
                for (int a = 0; a < 2; ++a) {
                    const uint16_t v = u16(x.uv[k][a]);
                    out.push_back(uint8_t(v));
                    out.push_back(uint8_t(v >> 8));
                }
        }
    }
    return out;
}

// ------------------------------------------------------------------------------------------
// Rigs and clips

// A model under construction: the archive record and, per bone, the mesh of its shape (relative
// to the pivot; the meshes go to a shape archive, the record to a JSON archive).
glm::vec3 pivot_of(const Rig& m, int bone) {
    const auto& p = m.model.bones[size_t(bone)].pivot;
    return {p[0], p[1], p[2]};
}

// A key arriving and leaving with the same value, eased.
models::ClipKey key_at(float t, glm::vec3 v) {
    return {t, 1.0f, {v.x, v.y, v.z}, {v.x, v.y, v.z}};
}

void scale_key(models::ClipKey& k, glm::vec3 s) {
    for (int a = 0; a < 3; ++a) {
        k.arrive[size_t(a)] *= s[a];
        k.leave[size_t(a)] *= s[a];
    }
}

using models::ChannelKind;
constexpr ChannelKind kRotation = ChannelKind::Rotation, kPosition = ChannelKind::Position,
                      kScale = ChannelKind::Scale;

int add_bone(Rig& m, std::string name, int parent, glm::vec3 pivot, std::optional<Mesh> mesh = std::nullopt) {
    models::Bone b;
    b.name = std::move(name);
    b.parent = parent;
    b.pivot = {pivot.x, pivot.y, pivot.z};
    if (mesh) b.shape = uint16_t(m.shaped());
    m.model.bones.push_back(std::move(b));
    m.meshes.push_back(std::move(mesh));
    return int(m.model.bones.size()) - 1;
}

// A cosine wave base + amp·cos(2π(t/L − phase)) as keys at the start, crest, trough and end,
// eased between (an eased half cycle is close to a cosine).
void wave(models::Clip& c, int bone, ChannelKind kind, glm::vec3 amp, float phase,
          glm::vec3 base = glm::vec3(0.0f)) {
    if (bone < 0) return;
    const float L = c.length;
    auto value = [&](float t) { return base + amp * std::cos(base::kTwoPi * (t / L - phase)); };
    std::set<float> times = {0.0f, L};
    const float crest = (phase - std::floor(phase)) * L;
    const float trough = std::fmod(crest + L * 0.5f, L);
    times.insert(crest);
    times.insert(trough);
    models::Channel ch{uint32_t(bone), kind, {}};
    float last = -1.0f;
    for (float t : times) {
        if (t - last < L * 0.02f && last >= 0.0f) continue;
        ch.keys.push_back(key_at(t, value(t)));
        last = t;
    }
    c.channels.push_back(std::move(ch));
}

struct KeyAt {
    float t;
    glm::vec3 v;
};

void keys(models::Clip& c, int bone, ChannelKind kind, std::initializer_list<KeyAt> k) {
    if (bone < 0) return;
    models::Channel ch{uint32_t(bone), kind, {}};
    for (const KeyAt& x : k)
        ch.keys.push_back(key_at(x.t, x.v));
    c.channels.push_back(std::move(ch));
}

struct Roles {
    int root = 0, body = -1, head = -1, neck = -1;
    std::vector<std::pair<int, float>> legs_upper, legs_lower;  // bone, phase
    std::vector<int> arms, forearms;                            // arms: left, right
    std::vector<int> wings, wing_tips;                          // left, right
    std::vector<int> tail;                                      // chain from the body backwards
    std::vector<int> fins;
    bool swims = false, flies = false, floats = false, squashes = false;
};

void make_clips(Rig& m, const Roles& r, const std::vector<std::string>& extra_attacks, float h) {
    const float s = std::max(h, 0.3f);
    {  // idle: breathing, a glance about
        models::Clip c{"idle", 2.0f, 0, {}, {}};
        wave(c, r.body, kScale, {0.03f, 0.03f, 0.03f}, 0.0f, glm::vec3(1.0f));
        wave(c, r.head, kRotation, {0.05f, 0.2f, 0.0f}, 0.25f);
        if (r.floats || r.flies) wave(c, r.root, kPosition, {0, 0.05f * s, 0}, 0.0f);
        for (size_t k = 0; k < r.tail.size(); ++k)
            wave(c, r.tail[k], kRotation, {0, 0.12f, 0}, 0.1f * float(k));
        for (size_t k = 0; k < r.wings.size(); ++k)
            wave(c, r.wings[k], kRotation, {0, 0, 0.08f * (k ? -1.0f : 1.0f)}, 0.0f,
                 {0, 0, 0.9f * (k ? -1.0f : 1.0f)});
        m.model.clips.push_back(std::move(c));
    }
    {  // walk: legs in their phases, or a body wave for swimmers and crawlers
        models::Clip c{"walk", r.swims ? 1.2f : 1.0f, 0, {}, {}};
        for (auto [b, ph] : r.legs_upper)
            wave(c, b, kRotation, {0.5f, 0, 0}, ph);
        for (auto [b, ph] : r.legs_lower)
            wave(c, b, kRotation, {0.35f, 0, 0}, ph + 0.25f, {0.3f, 0, 0});
        for (size_t k = 0; k < r.arms.size(); ++k)
            wave(c, r.arms[k], kRotation, {0.4f, 0, 0}, k ? 0.0f : 0.5f);
        wave(c, r.body, kPosition, {0, 0.03f * s, 0}, 0.0f);
        if (r.legs_upper.empty() && r.wings.empty()) wave(c, r.body, kRotation, {0, 0.18f, 0}, 0.0f);
        for (size_t k = 0; k < r.tail.size(); ++k)
            wave(c, r.tail[k], kRotation, {0, 0.35f + 0.1f * float(k), 0}, 0.15f * float(k + 1));
        for (size_t k = 0; k < r.fins.size(); ++k)
            wave(c, r.fins[k], kRotation, {0, 0, 0.4f}, 0.5f * float(k));
        for (size_t k = 0; k < r.wings.size(); ++k)
            wave(c, r.wings[k], kRotation, {0, 0, 0.3f * (k ? -1.0f : 1.0f)}, 0.0f,
                 {0, 0, 0.9f * (k ? -1.0f : 1.0f)});
        if (r.squashes) wave(c, r.body, kScale, {0.15f, -0.2f, 0.15f}, 0.0f, glm::vec3(1.0f));
        if (r.floats) wave(c, r.root, kPosition, {0, 0.1f * s, 0}, 0.0f);
        m.model.clips.push_back(std::move(c));
    }
    auto lunge = [&](std::string name, float amount, std::string effect) {
        models::Clip c{std::move(name), 0.8f, 1, {}, {}};
        const int mover = r.neck >= 0 ? r.neck : r.head;
        keys(c, mover, kRotation,
             {{0.0f, {0, 0, 0}},
              {0.25f, {-0.5f * amount, 0, 0}},
              {0.4f, {0.6f * amount, 0, 0}},
              {0.8f, {0, 0, 0}}});
        keys(c, r.body, kPosition,
             {{0.0f, {0, 0, 0}},
              {0.25f, {0, 0, 0.1f * s}},
              {0.4f, {0, 0, -0.25f * s * amount}},
              {0.8f, {0, 0, 0}}});
        for (size_t k = 0; k < r.arms.size(); ++k)
            keys(c, r.arms[k], kRotation,
                 {{0.0f, {0, 0, 0}}, {0.3f, {-2.2f, 0, 0}}, {0.45f, {-0.4f, 0, 0}}, {0.8f, {0, 0, 0}}});
        for (size_t k = 0; k < r.wings.size(); ++k)
            keys(c, r.wings[k], kRotation,
                 {{0.0f, {0, 0, 0}}, {0.3f, {0, 0, 1.2f * (k ? -1.0f : 1.0f)}}, {0.8f, {0, 0, 0}}});
        if (!r.tail.empty())
            keys(c, r.tail.back(), kRotation, {{0.0f, {0, 0, 0}}, {0.4f, {0.8f, 0, 0}}, {0.8f, {0, 0, 0}}});
        const int at = r.head >= 0 ? r.head : r.body;
        c.events.emplace_back(0.4f, effect, m.model.bones[size_t(at)].name);
        m.model.clips.push_back(std::move(c));
    };
    lunge("attack", 1.0f, "hit");
    {
        models::Clip c{"hurt", 0.4f, 1, {}, {}};
        keys(c, r.body, kRotation, {{0.0f, {0, 0, 0}}, {0.12f, {0.3f, 0, 0.15f}}, {0.4f, {0, 0, 0}}});
        keys(c, r.head, kRotation, {{0.0f, {0, 0, 0}}, {0.12f, {-0.4f, 0, 0}}, {0.4f, {0, 0, 0}}});
        c.events.emplace_back(0.05f, "blood", m.model.bones[size_t(r.body)].name);
        m.model.clips.push_back(std::move(c));
    }
    {  // death: topple on the side and settle, held at the end
        models::Clip c{"death", 1.2f, 2, {}, {}};
        const float fall = r.floats || r.flies || r.swims ? 3.14f : 1.5708f;
        keys(c, r.root, kRotation, {{0.0f, {0, 0, 0}}, {0.7f, {0, 0, fall}}, {1.2f, {0, 0, fall}}});
        keys(c, r.root, kPosition,
             {{0.0f, {0, 0, 0}}, {0.7f, {0, -0.1f * s, 0}}, {1.2f, {0, -0.15f * s, 0}}});
        for (auto [b, ph] : r.legs_upper)
            keys(c, b, kRotation, {{0.0f, {0, 0, 0}}, {0.9f, {0.6f * (ph < 0.5f ? 1.0f : -1.0f), 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    for (const auto& name : extra_attacks)
        lunge(name, 1.4f, name == "sting" ? "venom" : name == "spit" ? "poison" : "slash");
}

// Accessory spikes along the back until the model has `target` shaped bones.
void pad_spikes(Rig& m, int parent, glm::vec3 from, glm::vec3 to, float height, float r,
                const glm::vec3& shade, int target, const std::function<UvRect(int)>& cell) {
    int k = 0;
    const int need = target - m.shaped();
    for (; m.shaped() < target; ++k) {
        const float t = need > 1 ? float(k) / float(need - 1) : 0.5f;
        const glm::vec3 p = from + (to - from) * t;
        Mesh s;
        cone(s, {0, 0, 0}, {0, height, height * 0.3f}, r, 5, shade, cell(m.shaped()));
        add_bone(m, "spike_" + std::to_string(k), parent, p, std::move(s));
    }
}

// ------------------------------------------------------------------------------------------
// Creatures

const char* const kFamilies[8] = {"biped", "quadruped", "bird",    "fish",
                                  "blob",  "arthropod", "serpent", "specter"};

struct CreatureSpec {
    int family = 0;
    float height = 1.0f;
    glm::vec3 base{0.5f}, belly{0.8f}, accent{0.2f};
    int pattern = 0;     // 0 plain, 1 stripes, 2 spots
    float build = 1.0f;  // 0.7 slender … 1.4 bulky
};

CreatureSpec creature_spec(int i) {
    Rng r(0xC4EA7000ull + uint64_t(i));
    CreatureSpec s;
    static const int weights[8] = {22, 26, 12, 10, 6, 12, 6, 6};
    int pick = r.below(100);
    for (int f = 0; f < 8; ++f) {
        if (pick < weights[f]) {
            s.family = f;
            break;
        }
        pick -= weights[f];
    }
    const float scale = r.uniform();
    switch (s.family) {
        case 2:
            s.height = 0.25f + scale * 1.2f;
            break;
        case 3:
            s.height = 0.3f + scale * 2.0f;
            break;
        case 4:
            s.height = 0.4f + scale * 1.6f;
            break;
        default:
            s.height = 0.5f + scale * scale * 6.0f;
            break;
    }
    const float hue = r.uniform();
    s.base = hsv(hue, r.range(0.3f, 0.75f), r.range(0.35f, 0.8f));
    s.belly = glm::mix(s.base, glm::vec3(0.95f, 0.9f, 0.8f), 0.6f);
    s.accent = hsv(hue + r.range(0.3f, 0.6f), r.range(0.5f, 0.9f), r.range(0.2f, 0.9f));
    s.pattern = r.below(3);
    s.build = r.range(0.75f, 1.35f);
    return s;
}

// Tile cells: 5 x 5, one per shape number.
UvRect tile_cell(int k) {
    const int cx = k % 5, cy = (k / 5) % 5;
    const float m = 0.01f;
    return {float(cx) / 5 + m, float(cy) / 5 + m, float(cx + 1) / 5 - m, float(cy + 1) / 5 - m};
}

// Builds a creature with exactly `target` shaped bones. Shape 0 is the body, shape 1 the head.
Rig build_creature(int family, float h, float build, const glm::vec3& base, const glm::vec3& belly,
                   const glm::vec3& accent, bool tiled, int target, uint64_t seed, Roles& roles,
                   std::vector<std::string>& attacks) {
    Rig m;
    Rng r(seed);
    const glm::vec3 shade_body = tiled ? glm::vec3(1.0f) : base;
    const glm::vec3 shade_dark = tiled ? glm::vec3(1.0f) : accent;
    const glm::vec3 shade_light = tiled ? glm::vec3(1.0f) : belly;
    auto cell = [&](int k) { return tiled ? tile_cell(k) : UvRect{}; };
    auto mesh = [](auto&& fill) {
        Mesh x;
        fill(x);
        return std::optional<Mesh>(std::move(x));
    };
    roles = Roles{};
    roles.root = add_bone(m, "root", -1, {0, 0, 0});
    switch (family) {
        case 0: {  // biped
            const float leg = h * 0.46f, torso = h * 0.34f, head = h * 0.17f, sw = h * 0.13f * build;
            const float thigh = leg * 0.5f, arm = torso * 0.55f;
            roles.body =
                add_bone(m, "body", roles.root, {0, leg, 0}, mesh([&](Mesh& x) {
                             ellipsoid(x, {0, torso * 0.5f, 0}, {sw * 1.1f, torso * 0.55f, sw * 0.7f}, 8, 5,
                                       shade_body, cell(0));
                         }));
            roles.head =
                add_bone(m, "head", roles.body, {0, leg + torso, 0}, mesh([&](Mesh& x) {
                             ellipsoid(x, {0, head * 0.5f, 0}, {head * 0.4f, head * 0.55f, head * 0.45f}, 8,
                                       5, shade_light, cell(1));
                         }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side == 0 ? -1.0f : 1.0f;
                const std::string p = side == 0 ? "left_" : "right_";
                const glm::vec3 sh{sx * sw * 1.25f, leg + torso * 0.9f, 0};
                const int a = add_bone(m, p + "arm", roles.body, sh, mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -arm, 0}, sw * 0.28f, sw * 0.22f, 6,
                                                shade_body, cell(m.shaped()));
                                       }));
                const int f = add_bone(m, p + "forearm", a, sh + glm::vec3(0, -arm, 0), mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -arm, 0}, sw * 0.22f, sw * 0.2f, 6,
                                                shade_light, cell(m.shaped()));
                                       }));
                add_bone(m, p + "item", f, sh + glm::vec3(0, -2 * arm, 0));
                roles.arms.push_back(a);
                roles.forearms.push_back(f);
                const glm::vec3 hip{sx * sw * 0.5f, leg, 0};
                const int t = add_bone(m, p + "leg", roles.body, hip, mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -thigh, 0}, sw * 0.35f, sw * 0.28f, 6,
                                                shade_dark, cell(m.shaped()));
                                       }));
                const int s = add_bone(m, p + "shin", t, hip + glm::vec3(0, -thigh, 0), mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -thigh + sw * 0.1f, 0}, sw * 0.27f,
                                                sw * 0.22f, 6, shade_dark, cell(m.shaped()));
                                           box(x, {-sw * 0.2f, -thigh, -sw * 0.5f},
                                               {sw * 0.2f, -thigh + sw * 0.15f, sw * 0.15f}, shade_dark);
                                       }));
                roles.legs_upper.push_back({t, side ? 0.5f : 0.0f});
                roles.legs_lower.push_back({s, side ? 0.5f : 0.0f});
            }
            attacks.push_back("punch");
            break;
        }
        case 1: {  // quadruped: head toward -z
            const float leg = h * 0.45f, r0 = h * 0.2f * build, len = h * 1.0f, w = r0 * 0.85f;
            const float hip = leg + r0 * 0.3f;
            roles.body = add_bone(m, "body", roles.root, {0, hip, 0}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, 0, 0}, {w, r0, len * 0.5f}, 9, 6, shade_body, cell(0));
                                  }));
            const glm::vec3 neck_p{0, hip + r0 * 0.4f, -len * 0.42f};
            const glm::vec3 head_p = neck_p + glm::vec3(0, h * 0.22f, -h * 0.15f);
            roles.neck = add_bone(
                m, "neck", roles.body, neck_p, mesh([&](Mesh& x) {
                    limb(x, {0, 0, 0}, head_p - neck_p, r0 * 0.5f, r0 * 0.38f, 7, shade_body, cell(2));
                }));
            const float hs = h * 0.16f;
            roles.head =
                add_bone(m, "head", roles.neck, head_p, mesh([&](Mesh& x) {
                             ellipsoid(x, {0, 0, -hs * 0.2f}, {hs * 0.6f, hs * 0.6f, hs * 0.8f}, 8, 5,
                                       shade_body, cell(1));
                             ellipsoid(x, {0, -hs * 0.15f, -hs * 0.95f}, {hs * 0.35f, hs * 0.3f, hs * 0.45f},
                                       6, 4, shade_light, cell(1));
                         }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                add_bone(m, side ? "right_ear" : "left_ear", roles.head,
                         head_p + glm::vec3(sx * hs * 0.35f, hs * 0.45f, 0), mesh([&](Mesh& x) {
                             cone(x, {0, 0, 0}, {sx * hs * 0.15f, hs * 0.55f, hs * 0.1f}, hs * 0.15f, 5,
                                  shade_dark, cell(m.shaped()));
                         }));
            }
            const char* names[4] = {"front_left", "front_right", "back_left", "back_right"};
            const float phases[4] = {0.0f, 0.5f, 0.5f, 0.0f};
            for (int k = 0; k < 4; ++k) {
                const float sx = (k % 2) ? 1.0f : -1.0f, sz = k < 2 ? -1.0f : 1.0f;
                const glm::vec3 top{sx * w * 0.6f, hip - r0 * 0.2f, sz * len * 0.32f};
                const float upper = (top.y) * 0.5f;
                const int u = add_bone(m, std::string(names[k]) + "_leg", roles.body, top, mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -upper, 0}, r0 * 0.32f, r0 * 0.24f, 6,
                                                shade_body, cell(m.shaped()));
                                       }));
                const int l = add_bone(m, std::string(names[k]) + "_shin", u, top - glm::vec3(0, upper, 0),
                                       mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {0, -top.y + upper, 0}, r0 * 0.22f, r0 * 0.18f,
                                                6, shade_dark, cell(m.shaped()));
                                       }));
                roles.legs_upper.push_back({u, phases[k]});
                roles.legs_lower.push_back({l, phases[k]});
            }
            const int t =
                add_bone(m, "tail", roles.body, {0, hip + r0 * 0.3f, len * 0.48f}, mesh([&](Mesh& x) {
                             limb(x, {0, 0, 0}, {0, -h * 0.15f, h * 0.3f}, r0 * 0.18f, r0 * 0.06f, 5,
                                  shade_dark, cell(m.shaped()));
                         }));
            roles.tail.push_back(t);
            attacks.push_back("bite");
            if (r.below(2)) attacks.push_back("charge");
            pad_spikes(m, roles.body, {0, hip + r0 * 0.9f, -len * 0.3f}, {0, hip + r0 * 0.9f, len * 0.3f},
                       r0 * 0.5f, r0 * 0.15f, shade_dark, target, cell);
            break;
        }
        case 2: {  // bird
            const float r0 = h * 0.22f * build, legl = h * 0.3f, y = legl + r0;
            roles.body = add_bone(
                m, "body", roles.root, {0, y, 0}, mesh([&](Mesh& x) {
                    ellipsoid(x, {0, 0, 0}, {r0 * 0.8f, r0 * 0.8f, r0 * 1.5f}, 8, 6, shade_body, cell(0));
                }));
            const glm::vec3 hp{0, y + r0 * 0.8f, -r0 * 1.3f};
            roles.head = add_bone(
                m, "head", roles.body, hp, mesh([&](Mesh& x) {
                    ellipsoid(x, {0, 0, 0}, {r0 * 0.5f, r0 * 0.5f, r0 * 0.55f}, 8, 5, shade_light, cell(1));
                    cone(x, {0, -r0 * 0.05f, -r0 * 0.45f}, {0, -r0 * 0.1f, -r0 * 1.2f}, r0 * 0.15f, 5,
                         tiled ? glm::vec3(1.0f) : glm::vec3(0.95f, 0.7f, 0.2f), cell(1));
                }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                const glm::vec3 sh{sx * r0 * 0.7f, y + r0 * 0.3f, -r0 * 0.3f};
                const float span = h * 0.9f;
                const int w = add_bone(
                    m, side ? "right_wing" : "left_wing", roles.body, sh, mesh([&](Mesh& x) {
                        ellipsoid(x, {sx * span * 0.25f, 0, r0 * 0.3f}, {span * 0.27f, r0 * 0.08f, r0 * 0.8f},
                                  8, 4, shade_body, cell(m.shaped()));
                    }));
                const int tip = add_bone(m, side ? "right_wing_tip" : "left_wing_tip", w,
                                         sh + glm::vec3(sx * span * 0.5f, 0, 0), mesh([&](Mesh& x) {
                                             ellipsoid(x, {sx * span * 0.22f, 0, r0 * 0.45f},
                                                       {span * 0.24f, r0 * 0.06f, r0 * 0.6f}, 8, 4,
                                                       shade_dark, cell(m.shaped()));
                                         }));
                roles.wings.push_back(w);
                roles.wing_tips.push_back(tip);
            }
            const int t = add_bone(m, "tail", roles.body, {0, y, r0 * 1.3f}, mesh([&](Mesh& x) {
                                       ellipsoid(x, {0, 0, r0 * 0.6f}, {r0 * 0.5f, r0 * 0.08f, r0 * 0.7f}, 6,
                                                 4, shade_dark, cell(m.shaped()));
                                   }));
            roles.tail.push_back(t);
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                const int l = add_bone(
                    m, side ? "right_leg" : "left_leg", roles.body, {sx * r0 * 0.4f, legl + r0 * 0.2f, 0},
                    mesh([&](Mesh& x) {
                        limb(x, {0, 0, 0}, {0, -legl - r0 * 0.2f, 0}, r0 * 0.08f, r0 * 0.06f, 4,
                             tiled ? glm::vec3(1.0f) : glm::vec3(0.9f, 0.6f, 0.2f), cell(m.shaped()));
                    }));
                roles.legs_upper.push_back({l, side ? 0.5f : 0.0f});
            }
            roles.flies = true;
            attacks.push_back("peck");
            break;
        }
        case 3: {  // fish: body along z, head at -z
            const float len = h * 1.6f, r0 = h * 0.32f * build, y = h * 0.5f;
            roles.body = add_bone(m, "body", roles.root, {0, y, 0}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, 0, 0.05f * len}, {r0 * 0.55f, r0, len * 0.4f}, 9, 6,
                                                shade_body, cell(0));
                                  }));
            roles.head =
                add_bone(m, "head", roles.body, {0, y, -len * 0.3f}, mesh([&](Mesh& x) {
                             ellipsoid(x, {0, -r0 * 0.05f, -len * 0.02f},
                                       {r0 * 0.45f, r0 * 0.72f, len * 0.13f}, 8, 5, shade_body, cell(1));
                         }));
            const int t = add_bone(
                m, "tail", roles.body, {0, y, len * 0.4f}, mesh([&](Mesh& x) {
                    limb(x, {0, 0, 0}, {0, 0, len * 0.12f}, r0 * 0.3f, r0 * 0.15f, 6, shade_body, cell(2));
                    card(x, {0, 0, len * 0.1f}, {0, r0 * 0.9f, len * 0.3f}, {0, 0, len * 0.2f},
                         {0, -r0 * 0.9f, len * 0.3f}, shade_dark);
                }));
            roles.tail.push_back(t);
            add_bone(m, "dorsal", roles.body, {0, y + r0 * 0.9f, 0}, mesh([&](Mesh& x) {
                         card(x, {0, 0, -len * 0.1f}, {0, r0 * 0.6f, len * 0.08f}, {0, 0, len * 0.15f},
                              {0, -0.01f, 0}, shade_dark);
                     }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                const int f = add_bone(m, side ? "right_fin" : "left_fin", roles.body,
                                       {sx * r0 * 0.45f, y - r0 * 0.3f, -len * 0.15f}, mesh([&](Mesh& x) {
                                           card(x, {0, 0, 0}, {sx * r0 * 0.7f, -r0 * 0.2f, len * 0.08f},
                                                {sx * r0 * 0.5f, -r0 * 0.3f, len * 0.15f},
                                                {0, 0, len * 0.06f}, shade_dark);
                                       }));
                roles.fins.push_back(f);
            }
            roles.swims = true;
            attacks.push_back("bite");
            int k = 0;
            while (m.shaped() < target) {  // extra tail segments
                const int prev = roles.tail.back();
                const glm::vec3 p = pivot_of(m, prev) + glm::vec3(0, 0, len * 0.1f);
                roles.tail.push_back(add_bone(m, "tail_" + std::to_string(k++), prev, p, mesh([&](Mesh& x) {
                                                  card(x, {0, 0, 0}, {0, r0 * 0.5f, len * 0.1f},
                                                       {0, 0, len * 0.15f}, {0, -r0 * 0.5f, len * 0.1f},
                                                       shade_dark);
                                              })));
            }
            break;
        }
        case 4: {  // blob
            const float r0 = h * 0.45f * build;
            roles.body = add_bone(m, "body", roles.root, {0, 0, 0}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, r0 * 0.9f, 0}, {r0 * 1.1f, r0 * 0.9f, r0 * 1.1f}, 10,
                                                6, shade_body, cell(0), 0.06f, &r);
                                  }));
            roles.head = add_bone(m, "head", roles.body, {0, r0 * 1.6f, -r0 * 0.2f}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, r0 * 0.2f, 0}, {r0 * 0.45f, r0 * 0.4f, r0 * 0.45f}, 8,
                                                5, shade_light, cell(1));
                                  }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                add_bone(m, side ? "right_eye" : "left_eye", roles.head,
                         {sx * r0 * 0.2f, r0 * 1.95f, -r0 * 0.5f}, mesh([&](Mesh& x) {
                             ellipsoid(x, {0, 0, 0}, glm::vec3(r0 * 0.12f), 6, 4,
                                       tiled ? glm::vec3(1.0f) : glm::vec3(0.05f), cell(m.shaped()));
                         }));
            }
            roles.squashes = true;
            attacks.push_back("slam");
            int k = 0;
            while (m.shaped() < target) {  // pseudopods round the base
                const float a = float(k) * 2.39996f;
                const glm::vec3 p{std::cos(a) * r0 * 0.9f, r0 * 0.3f, std::sin(a) * r0 * 0.9f};
                const int b =
                    add_bone(m, "pod_" + std::to_string(k++), roles.body, p, mesh([&](Mesh& x) {
                                 limb(x, {0, 0, 0}, glm::vec3(std::cos(a), -0.3f, std::sin(a)) * r0 * 0.5f,
                                      r0 * 0.2f, r0 * 0.08f, 5, shade_dark, cell(m.shaped()));
                             }));
                roles.legs_upper.push_back({b, float(k % 2) * 0.5f});
            }
            break;
        }
        case 5: {  // arthropod: six legs, mandibles
            const float r0 = h * 0.3f * build, y = h * 0.55f, len = h * 1.4f;
            roles.body = add_bone(m, "body", roles.root, {0, y, 0}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, 0, len * 0.15f}, {r0, r0 * 0.75f, len * 0.32f}, 9, 6,
                                                shade_body, cell(0));
                                  }));
            roles.head = add_bone(m, "head", roles.body, {0, y, -len * 0.22f}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, 0, -r0 * 0.35f}, {r0 * 0.6f, r0 * 0.5f, r0 * 0.55f}, 8,
                                                5, shade_dark, cell(1));
                                  }));
            for (int k = 0; k < 3; ++k) {
                for (int side = 0; side < 2; ++side) {
                    const float sx = side ? 1.0f : -1.0f;
                    const glm::vec3 top{sx * r0 * 0.7f, y, (float(k) - 1.0f) * len * 0.18f};
                    const glm::vec3 knee = top + glm::vec3(sx * h * 0.45f, h * 0.2f, 0);
                    const float ph = ((k + side) % 2) * 0.5f;
                    const std::string n = std::string(side ? "right_" : "left_") + "leg_" + std::to_string(k);
                    const int u = add_bone(m, n, roles.body, top, mesh([&](Mesh& x) {
                                               limb(x, {0, 0, 0}, knee - top, r0 * 0.12f, r0 * 0.1f, 5,
                                                    shade_dark, cell(m.shaped()));
                                           }));
                    const int l = add_bone(m, n + "_tip", u, knee, mesh([&](Mesh& x) {
                                               limb(x, {0, 0, 0}, glm::vec3(sx * h * 0.15f, -knee.y, 0),
                                                    r0 * 0.1f, r0 * 0.04f, 5, shade_dark, cell(m.shaped()));
                                           }));
                    roles.legs_upper.push_back({u, ph});
                    roles.legs_lower.push_back({l, ph});
                }
            }
            attacks.push_back("sting");
            if (m.shaped() < target) {
                for (int side = 0; side < 2 && m.shaped() < target; ++side) {
                    const float sx = side ? 1.0f : -1.0f;
                    add_bone(m, side ? "right_mandible" : "left_mandible", roles.head,
                             {sx * r0 * 0.25f, y - r0 * 0.2f, -len * 0.22f - r0 * 0.7f}, mesh([&](Mesh& x) {
                                 cone(x, {0, 0, 0}, {-sx * r0 * 0.2f, 0, -r0 * 0.5f}, r0 * 0.1f, 5,
                                      shade_dark, cell(m.shaped()));
                             }));
                }
            }
            break;
        }
        case 6: {  // serpent: a chain of segments
            const float r0 = h * 0.35f * build, seg = h * 0.7f;
            roles.body = add_bone(m, "body", roles.root, {0, r0, 0}, mesh([&](Mesh& x) {
                                      limb(x, {0, 0, 0}, {0, 0, seg}, r0, r0 * 0.95f, 8, shade_body, cell(0));
                                  }));
            roles.head = add_bone(m, "head", roles.body, {0, r0 * 1.1f, -r0 * 0.3f}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, 0, -r0 * 0.5f}, {r0 * 0.9f, r0 * 0.6f, r0 * 1.2f}, 8,
                                                5, shade_body, cell(1));
                                  }));
            int prev = roles.body;
            int k = 0;
            glm::vec3 p{0, r0, seg};
            while (m.shaped() < target) {
                const int left = target - m.shaped();
                const float rr = r0 * std::max(0.25f, float(left) / float(target));
                prev = add_bone(m, "segment_" + std::to_string(k++), prev, p, mesh([&](Mesh& x) {
                                    limb(x, {0, 0, 0}, {0, 0, seg}, rr * 1.05f, rr * 0.9f, 7, shade_body,
                                         cell(m.shaped()));
                                }));
                roles.tail.push_back(prev);
                p.z += seg;
            }
            roles.swims = true;
            attacks.push_back("bite");
            if (r.below(2)) attacks.push_back("spit");
            break;
        }
        default: {  // specter: a floating robe
            const float robe = h * 0.7f, hs = h * 0.18f, lift = h * 0.12f;
            roles.body = add_bone(m, "body", roles.root, {0, lift, 0}, mesh([&](Mesh& x) {
                                      lathe(x,
                                            {{0.0f, 0.0f},
                                             {h * 0.28f, 0.0f},
                                             {h * 0.2f, robe * 0.5f},
                                             {h * 0.12f, robe},
                                             {0.0f, robe}},
                                            10, glm::mat4(1.0f), shade_body, cell(0), 0.1f, &r);
                                  }));
            roles.head = add_bone(m, "head", roles.body, {0, lift + robe, 0}, mesh([&](Mesh& x) {
                                      ellipsoid(x, {0, hs * 0.6f, 0}, {hs * 0.6f, hs * 0.75f, hs * 0.65f}, 8,
                                                5, shade_light, cell(1));
                                  }));
            for (int side = 0; side < 2; ++side) {
                const float sx = side ? 1.0f : -1.0f;
                const glm::vec3 sh{sx * h * 0.13f, lift + robe * 0.9f, 0};
                const int a = add_bone(m, side ? "right_arm" : "left_arm", roles.body, sh, mesh([&](Mesh& x) {
                                           limb(x, {0, 0, 0}, {sx * h * 0.1f, -h * 0.22f, -h * 0.05f},
                                                h * 0.05f, h * 0.04f, 6, shade_body, cell(m.shaped()));
                                       }));
                const int f =
                    add_bone(m, side ? "right_forearm" : "left_forearm", a,
                             sh + glm::vec3(sx * h * 0.1f, -h * 0.22f, -h * 0.05f), mesh([&](Mesh& x) {
                                 limb(x, {0, 0, 0}, {0, -h * 0.05f, -h * 0.2f}, h * 0.04f, h * 0.02f, 6,
                                      shade_dark, cell(m.shaped()));
                             }));
                roles.arms.push_back(a);
                roles.forearms.push_back(f);
            }
            roles.floats = true;
            attacks.push_back("wail");
            int k = 0;
            while (m.shaped() < target) {  // wisps trailing below the robe
                const float a = float(k) * 2.39996f;
                const glm::vec3 p{std::cos(a) * h * 0.18f, lift, std::sin(a) * h * 0.18f};
                roles.tail.push_back(add_bone(
                    m, "wisp_" + std::to_string(k++), roles.body, p, mesh([&](Mesh& x) {
                        cone(x, {0, 0, 0}, {std::cos(a) * h * 0.05f, -h * 0.15f, std::sin(a) * h * 0.05f},
                             h * 0.05f, 5, shade_body, cell(m.shaped()));
                    })));
            }
            break;
        }
    }
    pad_spikes(m, roles.body, pivot_of(m, roles.body) + glm::vec3(0, h * 0.15f, -h * 0.1f),
               pivot_of(m, roles.body) + glm::vec3(0, h * 0.15f, h * 0.1f), h * 0.12f, h * 0.03f, shade_dark,
               target, cell);
    return m;
}

// ------------------------------------------------------------------------------------------
// JSON output

float round3(float v) {
    return std::round(v * 1000.0f) / 1000.0f;
}

std::array<float, 3> round3(const std::array<float, 3>& v) {
    return {round3(v[0]), round3(v[1]), round3(v[2])};
}

// The record as the archive holds it: heights, pivots, key times and values to three decimals.
models::Model archived(const Rig& m) {
    models::Model out = m.model;
    out.height = round3(out.height);
    for (models::Bone& b : out.bones)
        b.pivot = round3(b.pivot);
    for (models::Clip& c : out.clips)
        for (models::Channel& ch : c.channels)
            for (models::ClipKey& k : ch.keys) {
                k.time = round3(k.time);
                for (size_t i = 0; i < 3; ++i) {
                    k.arrive[i] = round3(k.arrive[i]);
                    k.leave[i] = round3(k.leave[i]);
                }
            }
    return out;
}

void collect_shapes(const Rig& m, std::vector<Mesh>& out) {
    for (const auto& b : m.meshes)
        if (b) out.push_back(*b);
}

// ------------------------------------------------------------------------------------------
// Tree models: ten bones each ("root", "body", "stem_1".."stem_3", "head", two vines, two
// leaves), every bone with a shape built from boxes and two-sided cards so that every quad owns
// its four vertices. Vertex colours are tree-page codes: −(page + 1), the tile coordinates in
// the other two channels (0..64).

struct TreeSpec {
    std::string id;
    float trunk_half = 0.0f;
    float trunk_height = 0.0f;
    float crown_radius = 0.0f;
    float stump = 0.0f;
    float height = 0.0f;
    float leaf_radius = 0.0f;
    float leaf_bottom = 0.0f;
    float leaf_top = 0.0f;
};

constexpr auto json_record(base::json::Tag<TreeSpec>) {
    namespace j = base::json;
    return j::record<TreeSpec>(
        "TreeSpec", j::field<&TreeSpec::id>("id"), j::field<&TreeSpec::trunk_half>("trunk_half"),
        j::field<&TreeSpec::trunk_height>("trunk_height"), j::field<&TreeSpec::crown_radius>("crown_radius"),
        j::field<&TreeSpec::stump>("stump"), j::field<&TreeSpec::height>("height").or_default(),
        j::field<&TreeSpec::leaf_radius>("leaf_radius").or_default(),
        j::field<&TreeSpec::leaf_bottom>("leaf_bottom").or_default(),
        j::field<&TreeSpec::leaf_top>("leaf_top").or_default());
}

enum class Crown : uint8_t { Round, Conifer, Palm, Flat, Weeping, Bare };

struct TreeLook {
    Crown crown;
    int bark;  // tree page 0..17
    int leaf;  // tree page 18..35
    uint32_t material;
};

// Per species, in species order.
constexpr TreeLook kTreeLooks[22] = {
    {Crown::Round, 0, 18, 176},    {Crown::Round, 1, 19, 176},   {Crown::Round, 5, 20, 177},
    {Crown::Round, 11, 21, 177},   {Crown::Conifer, 2, 22, 178}, {Crown::Conifer, 3, 23, 178},
    {Crown::Conifer, 3, 24, 178},  {Crown::Conifer, 4, 25, 179}, {Crown::Weeping, 6, 26, 187},
    {Crown::Round, 7, 27, 176},    {Crown::Round, 8, 28, 188},   {Crown::Bare, 9, 18, 267},
    {Crown::Palm, 10, 29, 187},    {Crown::Flat, 12, 30, 188},   {Crown::Round, 13, 31, 188},
    {Crown::Round, 14, 32, 176},   {Crown::Flat, 15, 33, 188},   {Crown::Round, 16, 34, 187},
    {Crown::Conifer, 3, 35, 268},  {Crown::Conifer, 4, 35, 268}, {Crown::Conifer, 3, 35, 268},
    {Crown::Conifer, 17, 24, 268},
};

glm::vec3 page_code(int page, float u, float v) {
    return {-float(page + 1), u, v};
}

// A box with its own frame: centre, three half axes. Each face is a quad of its own.
void frame_box(Mesh& m, const glm::vec3& c, const glm::vec3& ax, const glm::vec3& ay, const glm::vec3& az,
               int page, float tile) {
    const glm::vec3 axes[3] = {ax, ay, az};
    const glm::vec3 normals[6] = {ax, -ax, ay, -ay, az, -az};
    for (int f = 0; f < 6; ++f) {
        const uint32_t b = uint32_t(m.v.size());
        const float l = glm::length(normals[f]);
        for (int k = 0; k < 4; ++k) {
            Vert v;
            v.p = c;
            for (int a = 0; a < 3; ++a)
                v.p += axes[a] * (kBoxFaces[f][k][a] ? 1.0f : -1.0f);
            v.n = l > 1e-9f ? normals[f] / l : glm::vec3(0.0f, 1.0f, 0.0f);
            v.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            v.s = page_code(page, v.uv.x * tile, v.uv.y * tile * 2.0f);
            m.v.push_back(v);
        }
        m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
}

// A square-section limb from a to b, half widths wa at a and wb at b (the mean is used).
void wood(Mesh& m, const glm::vec3& a, const glm::vec3& b, float wa, float wb, int page) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return;
    const glm::vec3 y = d / len;
    const glm::vec3 side = std::abs(y.y) > 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 x = glm::normalize(glm::cross(side, y));
    const glm::vec3 z = glm::cross(x, y);
    const float w = 0.5f * (wa + wb);
    frame_box(m, (a + b) * 0.5f, x * w, y * (len * 0.5f), z * w, page, std::max(1.0f, len));
}

// A trunk from y0 to y1 in `segments` boxes tapering from w0 to w1.
void trunk(Mesh& m, float y0, float y1, float w0, float w1, int segments, int page) {
    for (int s = 0; s < segments; ++s) {
        const float a = float(s) / float(segments), b = float(s + 1) / float(segments);
        const float w = w0 + (w1 - w0) * (a + b) * 0.5f;
        const float lo = y0 + (y1 - y0) * a, hi = y0 + (y1 - y0) * b;
        frame_box(m, {0.0f, (lo + hi) * 0.5f, 0.0f}, {w, 0, 0}, {0, (hi - lo) * 0.5f, 0}, {0, 0, w}, page,
                  std::max(1.0f, hi - lo));
    }
}

// A two-sided card with tile coordinates over the leaf page.
void leaf_card(Mesh& m, const glm::vec3& c, const glm::vec3& u, const glm::vec3& v, int page) {
    const glm::vec3 p[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    const glm::vec3 n = glm::normalize(glm::cross(u, v));
    for (int side = 0; side < 2; ++side) {
        const uint32_t b = uint32_t(m.v.size());
        for (int k = 0; k < 4; ++k) {
            Vert x;
            x.p = p[k];
            x.n = side ? -n : n;
            x.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            x.s = page_code(page, x.uv.x * 64.0f, x.uv.y * 64.0f);
            m.v.push_back(x);
        }
        if (side == 0)
            m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        else
            m.i.insert(m.i.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
}

// A leaf clump: three crossed cards of half size r at c, turned by a random yaw.
void clump(Mesh& m, Rng& r, const glm::vec3& c, float size, int page) {
    const float yaw = r.range(0.0f, base::kPi);
    const glm::vec3 a{std::cos(yaw), 0.0f, std::sin(yaw)};
    const glm::vec3 b{-a.z, 0.0f, a.x};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    leaf_card(m, c, a * size, up * size * 0.8f, page);
    leaf_card(m, c, b * size, up * size * 0.8f, page);
    leaf_card(m, c, a * size, b * size, page);
}

// Clumps filling an ellipsoid of radii (rx, ry, rx) around c; positions relative to `pivot`.
void crown_mass(Mesh& m, Rng& r, const glm::vec3& c, float rx, float ry, int count, float size, int page,
                const glm::vec3& pivot, float side = 0.0f) {
    for (int k = 0; k < count; ++k) {
        glm::vec3 d;
        do {
            d = {r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f)};
        } while (glm::dot(d, d) > 1.0f || (side != 0.0f && d.x * side < -0.2f));
        const glm::vec3 p = c + glm::vec3(d.x * rx, d.y * ry, d.z * rx);
        clump(m, r, p - pivot, size * r.range(0.8f, 1.2f), page);
    }
}

// Tiers of a conifer: cards radiating from the axis between heights y0 and y1, radius shrinking
// from `radius` to a point; `sector` picks the part of the circle this bone carries.
void conifer_tiers(Mesh& m, Rng& r, float y0, float y1, float radius, int tiers, float a0, float a1, int page,
                   const glm::vec3& pivot) {
    for (int t = 0; t < tiers; ++t) {
        const float f = (float(t) + 0.5f) / float(tiers);
        const float y = y0 + (y1 - y0) * f;
        const float rad = radius * (1.0f - f) + 0.15f;
        const int arms = 3;
        for (int k = 0; k < arms; ++k) {
            const float a = a0 + (a1 - a0) * (float(k) + r.range(0.2f, 0.8f)) / float(arms);
            const glm::vec3 dir{std::cos(a), -0.25f, std::sin(a)};
            const glm::vec3 across{-std::sin(a), 0.0f, std::cos(a)};
            const glm::vec3 c = glm::vec3(0.0f, y, 0.0f) + dir * (rad * 0.5f);
            leaf_card(m, c - pivot, dir * (rad * 0.55f), across * (rad * 0.45f), page);
        }
    }
}

Rig tree_model(const TreeSpec& s, int species) {
    const TreeLook look = kTreeLooks[species];
    Rng r(0x7EE0000ull + uint64_t(species) * 7919ull);
    Rig m;
    m.model.id = s.id;
    m.model.height = s.height;
    m.model.material = look.material;
    const float H = s.height;
    const float th = std::clamp(s.trunk_half, 0.12f, 1.5f);
    const float trunk_top = std::clamp(
        std::max(s.trunk_height, s.leaf_bottom + 0.35f * (s.leaf_top - s.leaf_bottom)), 0.6f, H * 0.92f);
    const float root_top = std::min(0.9f, std::max(0.3f, trunk_top * 0.12f));
    const float lr = s.leaf_radius > 0.0f ? s.leaf_radius : s.crown_radius * 0.5f;
    const float lb = s.leaf_radius > 0.0f ? s.leaf_bottom : trunk_top * 0.6f;
    const float lt = s.leaf_radius > 0.0f ? s.leaf_top : H;
    const int bark = look.bark, leaf = look.leaf;

    // Root: the foot of the trunk with four flares, its underside at −0.1.
    Mesh root;
    frame_box(root, {0.0f, (root_top - 0.1f) * 0.5f, 0.0f}, {th, 0, 0}, {0, (root_top + 0.1f) * 0.5f, 0},
              {0, 0, th}, bark, 1.0f);
    for (int k = 0; k < 4; ++k) {
        const float a = base::kPi * 0.25f + base::kPi * 0.5f * float(k) + r.range(-0.3f, 0.3f);
        const glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
        const float reach = std::min(th * 2.1f + 0.3f, 5.8f);
        const glm::vec3 across{-dir.z, 0.0f, dir.x};
        const float w = th * 0.35f + 0.05f;
        frame_box(root, dir * (reach * 0.5f) + glm::vec3(0.0f, 0.08f, 0.0f), dir * (reach * 0.5f),
                  {0.0f, 0.18f, 0.0f}, across * w, bark, 1.0f);
    }
    add_bone(m, "root", -1, {0, 0, 0}, root);

    // Body: the trunk above the root.
    const glm::vec3 body_pivot{0.0f, root_top, 0.0f};
    Mesh body;
    const int segments = std::clamp(int(trunk_top / 1.5f), 2, 6);
    const float top_w = look.crown == Crown::Palm ? th * 0.7f : th * 0.45f;
    trunk(body, 0.0f, trunk_top - root_top, th * 0.92f, top_w, segments, bark);
    const int body_bone = add_bone(m, "body", 0, body_pivot, body);

    // Stems: three branches leaving the trunk at rising heights.
    const glm::vec3 head_pivot{0.0f, trunk_top, 0.0f};
    for (int k = 0; k < 3; ++k) {
        const float y = look.crown == Crown::Conifer
                            ? lb + (trunk_top - lb) * (0.2f + 0.25f * float(k))
                            : std::max(root_top + 0.3f, lb * (0.75f + 0.1f * float(k)));
        const float a = base::kTwoPi * float(k) / 3.0f + r.range(-0.4f, 0.4f);
        const glm::vec3 pivot{0.0f, std::min(y, trunk_top - 0.1f), 0.0f};
        const float reach = look.crown == Crown::Bare ? s.crown_radius * 0.7f : lr * 0.6f;
        const float rise = look.crown == Crown::Flat ? 0.25f : look.crown == Crown::Weeping ? 0.5f : 0.7f;
        const glm::vec3 tip = glm::vec3(std::cos(a) * reach, reach * rise, std::sin(a) * reach);
        Mesh stem;
        wood(stem, {0, 0, 0}, tip, th * 0.3f, th * 0.12f, bark);
        if (look.crown != Crown::Bare && look.crown != Crown::Conifer && look.crown != Crown::Palm) {
            Rng lr2(r.next());
            crown_mass(stem, lr2, tip + pivot, lr * 0.35f, lr * 0.25f, 6, std::max(0.45f, lr * 0.16f), leaf,
                       pivot);
        } else if (look.crown == Crown::Bare) {
            wood(stem, tip, tip + glm::vec3(std::cos(a + 0.8f), 0.8f, std::sin(a + 0.8f)) * (reach * 0.4f),
                 th * 0.12f, th * 0.06f, bark);
        }
        add_bone(m, "stem_" + std::to_string(k + 1), body_bone, pivot, stem);
    }

    // Head: the top of the crown.
    Mesh head;
    const float crown_mid = 0.5f * (lb + lt);
    switch (look.crown) {
        case Crown::Conifer:
            wood(head, {0, 0, 0}, {0, H - trunk_top, 0}, top_w, 0.03f, bark);
            conifer_tiers(head, r, 0.0f + trunk_top, H, lr * 0.45f, 4, 0.0f, base::kTwoPi, leaf, head_pivot);
            break;
        case Crown::Palm:
            for (int k = 0; k < 8; ++k) {
                const float a = base::kTwoPi * float(k) / 8.0f;
                const glm::vec3 dir{std::cos(a), -0.2f, std::sin(a)};
                const glm::vec3 across{-std::sin(a), 0.0f, std::cos(a)};
                leaf_card(head, dir * (lr * 0.5f), dir * (lr * 0.5f), across * 0.6f, leaf);
            }
            break;
        case Crown::Bare:
            wood(head, {0, 0, 0}, {0.3f, H - trunk_top, 0.2f}, top_w, 0.05f, bark);
            break;
        default:
            crown_mass(head, r, {0.0f, std::max(crown_mid + (lt - lb) * 0.2f, trunk_top), 0.0f}, lr * 0.6f,
                       (lt - lb) * 0.35f, 14, std::max(0.5f, lr * 0.2f), leaf, head_pivot);
            break;
    }
    const int head_bone = add_bone(m, "head", body_bone, head_pivot, head);

    // Vines: hanging strands (long for the willow, short twigs elsewhere).
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.0f : 1.0f;
        const glm::vec3 pivot{side * lr * 0.5f, std::max(lb, root_top + 0.5f), 0.0f};
        Mesh vine;
        const float drop = look.crown == Crown::Weeping ? (lb - root_top) * 0.8f : 0.5f;
        for (int j = 0; j < 3; ++j) {
            const glm::vec3 at{side * r.range(0.0f, lr * 0.3f), 0.0f, r.range(-lr * 0.4f, lr * 0.4f)};
            if (look.crown == Crown::Bare)
                wood(vine, at, at + glm::vec3(0, -drop * 0.5f, 0), 0.04f, 0.03f, bark);
            else
                leaf_card(vine, at + glm::vec3(0, -drop * 0.5f, 0), {0.25f, 0, 0.0f}, {0, drop * 0.5f, 0},
                          leaf);
        }
        add_bone(m, k == 0 ? "left_vine" : "right_vine", head_bone, pivot, vine);
    }

    // Leaves: the two sides of the crown.
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.0f : 1.0f;
        const glm::vec3 pivot{side * lr * 0.3f, std::max(crown_mid, trunk_top * 0.8f), 0.0f};
        Mesh leaves;
        switch (look.crown) {
            case Crown::Conifer:
                conifer_tiers(leaves, r, lb, trunk_top + (H - trunk_top) * 0.3f, lr, 5,
                              k == 0 ? base::kHalfPi : -base::kHalfPi,
                              k == 0 ? 1.5f * base::kPi : base::kHalfPi, leaf, pivot);
                break;
            case Crown::Palm:
                for (int j = 0; j < 3; ++j) {
                    const float a = (k == 0 ? base::kPi : 0.0f) + (float(j) - 1.0f) * 0.5f;
                    const glm::vec3 dir{std::cos(a), -0.45f, std::sin(a)};
                    const glm::vec3 across{-std::sin(a), 0.0f, std::cos(a)};
                    leaf_card(leaves, glm::vec3(0, trunk_top, 0) + dir * (lr * 0.45f) - pivot,
                              dir * (lr * 0.45f), across * 0.5f, leaf);
                }
                break;
            case Crown::Bare:
                wood(leaves, {0, 0, 0}, {side * 0.8f, 0.6f, 0.2f}, 0.06f, 0.03f, bark);
                break;
            default: {
                const float ry = look.crown == Crown::Flat ? (lt - lb) * 0.3f : (lt - lb) * 0.4f;
                const int count = std::clamp(int(lr * 4.0f), 8, 30);
                crown_mass(leaves, r, {side * lr * 0.35f, crown_mid, 0.0f}, lr * 0.75f, ry, count,
                           std::max(0.5f, lr * 0.18f), leaf, pivot, side);
                break;
            }
        }
        add_bone(m, k == 0 ? "left_leaf" : "right_leaf", head_bone, pivot, leaves);
    }

    // Clips: a slow sway and a gust, larger towards the crown.
    {
        models::Clip c{"wind", 4.0f, 0, {}, {}};
        wave(c, body_bone, kRotation, {0.012f, 0.0f, 0.018f}, 0.0f);
        wave(c, head_bone, kRotation, {0.02f, 0.0f, 0.03f}, 0.15f);
        for (int b = 2; b < 5; ++b)
            wave(c, b, kRotation, {0.03f, 0.0f, 0.02f}, 0.1f * float(b));
        for (int b = 6; b < 10; ++b)
            wave(c, b, kRotation, {0.05f, 0.0f, 0.04f}, 0.2f + 0.13f * float(b));
        m.model.clips.push_back(std::move(c));
    }
    {
        models::Clip c{"gust", 1.6f, 0, {}, {}};
        wave(c, body_bone, kRotation, {0.03f, 0.0f, 0.05f}, 0.0f);
        wave(c, head_bone, kRotation, {0.06f, 0.0f, 0.08f}, 0.1f);
        for (int b = 2; b < 5; ++b)
            wave(c, b, kRotation, {0.07f, 0.0f, 0.05f}, 0.1f * float(b));
        for (int b = 6; b < 10; ++b)
            wave(c, b, kRotation, {0.12f, 0.0f, 0.1f}, 0.2f + 0.13f * float(b));
        m.model.clips.push_back(std::move(c));
    }
    return m;
}

#include "vehicle_models.inc"
#include "wild_shapes.inc"

// ------------------------------------------------------------------------------------------
// The animated archive's named models

Rig named_creature(const std::string& id, int family, float h, glm::vec3 base, glm::vec3 belly,
                   glm::vec3 accent, int target, uint64_t seed,
                   const std::vector<std::string>& clip_order_extra) {
    Roles roles;
    std::vector<std::string> attacks;
    Rig m = build_creature(family, h, 1.0f, base, belly, accent, false, target, seed, roles, attacks);
    m.model.id = id;
    m.model.height = h;
    make_clips(m, roles, {}, h);
    for (const auto& name : clip_order_extra) {
        // Extra cycles copy the walk's motion under another name.
        models::Clip c = *std::find_if(m.model.clips.begin(), m.model.clips.end(),
                                       [](const models::Clip& x) { return x.name == "walk"; });
        c.name = name;
        if (name == "glide") {
            for (auto& ch : c.channels)
                for (auto& k : ch.keys)
                    scale_key(k, glm::vec3(0.15f, 0.15f, 1.0f));
        }
        if (name == "fly" || name == "run") c.length *= 0.6f;
        m.model.clips.push_back(c);
    }
    return m;
}

// A copy of the clip `from` under another name, its keys scaled per axis and its length by `time`.
void copy_clip(Rig& m, const std::string& from, const std::string& name, glm::vec3 scale, float time,
               uint8_t mode) {
    models::Clip c = *std::find_if(m.model.clips.begin(), m.model.clips.end(),
                                   [&](const models::Clip& x) { return x.name == from; });
    c.name = name;
    c.mode = mode;
    for (auto& ch : c.channels)
        for (auto& k : ch.keys) {
            if (ch.kind != kRotation) continue;
            scale_key(k, scale);
        }
    c.length *= time;
    for (auto& ch : c.channels)
        for (auto& k : ch.keys)
            k.time *= time;
    for (auto& e : c.events)
        std::get<0>(e) *= time;
    m.model.clips.push_back(std::move(c));
}

// The player: a biped whose torso carries the head and arms, so that the upper body can take a
// swing while the legs walk.
Rig ranger() {
    Rig m;
    const float h = 1.8f, leg = h * 0.46f, torso = h * 0.34f, head = h * 0.17f, sw = h * 0.13f;
    const float thigh = leg * 0.5f, arm = torso * 0.55f;
    const glm::vec3 skin = glm::vec3{0.85f, 0.7f, 0.55f}, coat = glm::vec3{0.3f, 0.42f, 0.25f},
                    boots = glm::vec3{0.35f, 0.25f, 0.18f}, trousers = glm::vec3{0.42f, 0.36f, 0.28f},
                    glove = glm::vec3{0.36f, 0.24f, 0.15f};
    auto mesh = [](auto&& fill) {
        Mesh x;
        fill(x);
        return std::optional<Mesh>(std::move(x));
    };
    const int root = add_bone(m, "root", -1, {0, 0, 0});
    const int body = add_bone(
        m, "body", root, {0, leg, 0}, mesh([&](Mesh& x) {
            ellipsoid(x, {0, torso * 0.08f, 0}, {sw * 1.0f, torso * 0.18f, sw * 0.65f}, 8, 4, trousers, {});
        }));
    const int chest = add_bone(
        m, "torso", body, {0, leg + torso * 0.15f, 0}, mesh([&](Mesh& x) {
            ellipsoid(x, {0, torso * 0.4f, 0}, {sw * 1.1f, torso * 0.48f, sw * 0.7f}, 8, 5, coat, {});
        }));
    add_bone(m, "head", chest, {0, leg + torso, 0}, mesh([&](Mesh& x) {
                 ellipsoid(x, {0, head * 0.5f, 0}, {head * 0.4f, head * 0.55f, head * 0.45f}, 8, 5, skin, {});
                 // A hood brim over the eyes shows which way the head looks.
                 box(x, {-head * 0.42f, head * 0.78f, -head * 0.5f}, {head * 0.42f, head * 0.9f, head * 0.2f},
                     coat * 0.8f);
             }));
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        const std::string p = side == 0 ? "left_" : "right_";
        const glm::vec3 sh{sx * sw * 1.25f, leg + torso * 0.9f, 0};
        const int a = add_bone(m, p + "arm", chest, sh, mesh([&](Mesh& x) {
                                   limb(x, {0, 0, 0}, {0, -arm, 0}, sw * 0.28f, sw * 0.22f, 6, coat, {});
                               }));
        const int f =
            add_bone(m, p + "forearm", a, sh + glm::vec3(0, -arm, 0), mesh([&](Mesh& x) {
                         limb(x, {0, 0, 0}, {0, -arm, 0}, sw * 0.22f, sw * 0.2f, 6, coat * 0.9f, {});
                         // A leather glove at the end of the sleeve: the forearm reads as an
                         // arm and a fist, in the first person too.
                         box(x, {-sw * 0.21f, -arm - sw * 0.3f, -sw * 0.21f},
                             {sw * 0.21f, -arm + sw * 0.12f, sw * 0.21f}, glove);
                     }));
        add_bone(m, p + "item", f, sh + glm::vec3(0, -2 * arm, 0));
        const glm::vec3 hip{sx * sw * 0.5f, leg, 0};
        const int t =
            add_bone(m, p + "leg", body, hip, mesh([&](Mesh& x) {
                         limb(x, {0, 0, 0}, {0, -thigh, 0}, sw * 0.35f, sw * 0.28f, 6, trousers, {});
                     }));
        add_bone(
            m, p + "shin", t, hip + glm::vec3(0, -thigh, 0), mesh([&](Mesh& x) {
                limb(x, {0, 0, 0}, {0, -thigh + sw * 0.1f, 0}, sw * 0.27f, sw * 0.22f, 6, boots, {});
                box(x, {-sw * 0.2f, -thigh, -sw * 0.5f}, {sw * 0.2f, -thigh + sw * 0.15f, sw * 0.15f}, boots);
            }));
    }
    m.model.id = "ranger";
    m.model.height = h;
    const auto B = [&](const char* name) {
        for (size_t i = 0; i < m.model.bones.size(); ++i)
            if (m.model.bones[i].name == name) return int(i);
        return -1;
    };
    const int la = B("left_arm"), ra = B("right_arm"), lf = B("left_forearm"), rf = B("right_forearm"),
              ll = B("left_leg"), rl = B("right_leg"), ls = B("left_shin"), rs = B("right_shin"),
              hd = B("head");
    // A gait: legs swing in opposite phases, shins fold on the back swing, arms counter the legs.
    auto gait = [&](const std::string& name, float length, float swing, float fold, float lean, float bounce,
                    float arms) {
        models::Clip c{name, length, 0, {}, {}};
        wave(c, ll, kRotation, {swing, 0, 0}, 0.0f);
        wave(c, rl, kRotation, {swing, 0, 0}, 0.5f);
        wave(c, ls, kRotation, {fold, 0, 0}, 0.25f, {-fold, 0, 0});
        wave(c, rs, kRotation, {fold, 0, 0}, 0.75f, {-fold, 0, 0});
        wave(c, la, kRotation, {arms, 0, 0}, 0.5f);
        wave(c, ra, kRotation, {arms, 0, 0}, 0.0f);
        wave(c, lf, kRotation, {arms * 0.4f, 0, 0}, 0.5f, {arms * 0.6f, 0, 0});
        wave(c, rf, kRotation, {arms * 0.4f, 0, 0}, 0.0f, {arms * 0.6f, 0, 0});
        wave(c, chest, kRotation, {0.02f, 0.08f * arms, 0}, 0.25f, {lean, 0, 0});
        wave(c, body, kPosition, {0, bounce, 0}, 0.0f);
        // A half cycle per step: the bounce runs at twice the leg rate.
        if (!c.channels.empty()) {
            auto& bob = c.channels.back();
            bob.keys.clear();
            for (int k = 0; k <= 4; ++k)
                bob.keys.push_back(key_at(length * float(k) / 4.0f, {0, (k % 2 ? -bounce : bounce), 0}));
        }
        m.model.clips.push_back(std::move(c));
    };
    {
        models::Clip c{"player_idle", 3.0f, 0, {}, {}};
        wave(c, chest, kRotation, {0.03f, 0, 0}, 0.0f);
        wave(c, hd, kRotation, {0.04f, 0.15f, 0}, 0.3f);
        wave(c, la, kRotation, {0.04f, 0, 0}, 0.0f, {0, 0, -0.06f});
        wave(c, ra, kRotation, {0.04f, 0, 0}, 0.5f, {0, 0, 0.06f});
        m.model.clips.push_back(std::move(c));
    }
    m.model.clips.push_back(m.model.clips.back());
    m.model.clips.back().name = "idle";
    gait("player_walk", 1.1f, 0.5f, 0.45f, 0.04f, 0.025f, 0.45f);
    m.model.clips.push_back(m.model.clips.back());
    m.model.clips.back().name = "walk";
    gait("run", 0.72f, 0.8f, 0.8f, 0.14f, 0.05f, 0.8f);
    gait("player_sprint", 0.58f, 1.0f, 1.1f, 0.26f, 0.07f, 1.1f);
    gait("player_sneak", 1.4f, 0.45f, 0.5f, 0.3f, 0.015f, 0.2f);
    {  // crouching: hips low, knees bent, back rounded
        models::Clip c{"crouch_idle", 2.5f, 0, {}, {}};
        wave(c, body, kPosition, {0, 0.01f, 0}, 0.0f, {0, -0.42f, 0.05f});
        wave(c, ll, kRotation, {0.02f, 0, 0}, 0.0f, {1.1f, 0, 0});
        wave(c, rl, kRotation, {0.02f, 0, 0}, 0.0f, {1.1f, 0, 0});
        wave(c, ls, kRotation, {0.02f, 0, 0}, 0.0f, {-1.7f, 0, 0});
        wave(c, rs, kRotation, {0.02f, 0, 0}, 0.0f, {-1.7f, 0, 0});
        wave(c, chest, kRotation, {0.03f, 0, 0}, 0.0f, {0.45f, 0, 0});
        wave(c, hd, kRotation, {0.02f, 0, 0}, 0.0f, {-0.35f, 0, 0});
        m.model.clips.push_back(std::move(c));
    }
    {  // jump: crouch, push off, tuck (0.3 .. 0.6), land and absorb at 0.9
        models::Clip c{"jump", 1.0f, 1, {}, {}};
        keys(c, ll, kRotation,
             {{0.0f, {0.4f, 0, 0}},
              {0.3f, {-0.2f, 0, 0}},
              {0.5f, {0.9f, 0, 0}},
              {0.9f, {0.8f, 0, 0}},
              {1.0f, {0, 0, 0}}});
        keys(c, rl, kRotation,
             {{0.0f, {0.4f, 0, 0}},
              {0.3f, {0.2f, 0, 0}},
              {0.5f, {0.6f, 0, 0}},
              {0.9f, {0.8f, 0, 0}},
              {1.0f, {0, 0, 0}}});
        keys(c, ls, kRotation,
             {{0.0f, {-0.7f, 0, 0}},
              {0.3f, {-0.1f, 0, 0}},
              {0.5f, {-1.2f, 0, 0}},
              {0.9f, {-1.3f, 0, 0}},
              {1.0f, {0, 0, 0}}});
        keys(c, rs, kRotation,
             {{0.0f, {-0.7f, 0, 0}},
              {0.3f, {-0.3f, 0, 0}},
              {0.5f, {-0.9f, 0, 0}},
              {0.9f, {-1.3f, 0, 0}},
              {1.0f, {0, 0, 0}}});
        keys(c, la, kRotation,
             {{0.0f, {-0.3f, 0, 0}},
              {0.3f, {2.4f, 0, -0.3f}},
              {0.6f, {1.6f, 0, -0.5f}},
              {0.9f, {0.6f, 0, -0.3f}},
              {1.0f, {0, 0, 0}}});
        keys(c, ra, kRotation,
             {{0.0f, {-0.3f, 0, 0}},
              {0.3f, {2.4f, 0, 0.3f}},
              {0.6f, {1.6f, 0, 0.5f}},
              {0.9f, {0.6f, 0, 0.3f}},
              {1.0f, {0, 0, 0}}});
        keys(c, body, kPosition,
             {{0.0f, {0, -0.15f, 0}}, {0.3f, {0, 0, 0}}, {0.9f, {0, -0.3f, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, chest, kRotation,
             {{0.0f, {0.3f, 0, 0}}, {0.3f, {-0.1f, 0, 0}}, {0.9f, {0.4f, 0, 0}}, {1.0f, {0, 0, 0}}});
        c.events.emplace_back(0.3f, "dust", "right_shin");
        m.model.clips.push_back(std::move(c));
    }
    {  // falling: limbs spread, pedalling slowly
        models::Clip c{"fall", 1.2f, 0, {}, {}};
        wave(c, la, kRotation, {0.2f, 0, 0.15f}, 0.0f, {1.2f, 0, -0.9f});
        wave(c, ra, kRotation, {0.2f, 0, 0.15f}, 0.5f, {1.2f, 0, 0.9f});
        wave(c, ll, kRotation, {0.35f, 0, 0}, 0.0f, {0.3f, 0, -0.15f});
        wave(c, rl, kRotation, {0.35f, 0, 0}, 0.5f, {0.3f, 0, 0.15f});
        wave(c, ls, kRotation, {0.3f, 0, 0}, 0.25f, {-0.6f, 0, 0});
        wave(c, rs, kRotation, {0.3f, 0, 0}, 0.75f, {-0.6f, 0, 0});
        m.model.clips.push_back(std::move(c));
    }
    // Swings of the right arm: raised, struck across, recovered; the combo chains three strikes.
    auto strike = [&](models::Clip& c, float t0, float up, float hit, float end, glm::vec3 raised,
                      glm::vec3 struck) {
        keys(c, ra, kRotation, {{t0, {0, 0, 0}}, {up, raised}, {hit, struck}, {end, {0, 0, 0}}});
        keys(c, rf, kRotation, {{t0, {0, 0, 0}}, {up, {0.9f, 0, 0}}, {hit, {0.1f, 0, 0}}, {end, {0, 0, 0}}});
        keys(c, chest, kRotation,
             {{t0, {0, 0, 0}}, {up, {0, 0.35f, 0}}, {hit, {0.15f, -0.45f, 0}}, {end, {0, 0, 0}}});
        c.events.emplace_back(hit, "slash", "right_item");
    };
    {
        models::Clip c{"attack_combo", 1.75f, 1, {}, {}};
        strike(c, 0.0f, 0.15f, 0.26f, 0.46f, {2.2f, 0.4f, 0.6f}, {0.8f, -0.6f, -0.5f});
        // The later strikes continue the same channels: append their keys.
        models::Clip b{"", 0, 1, {}, {}};
        strike(b, 0.46f, 0.6f, 0.72f, 0.96f, {1.6f, -0.6f, -0.8f}, {0.6f, 0.5f, 0.7f});
        strike(b, 0.96f, 1.15f, 1.28f, 1.75f, {3.0f, 0, 0.2f}, {0.3f, 0, 0});
        for (size_t k = 0; k < c.channels.size(); ++k)
            for (size_t j = k; j < b.channels.size(); j += c.channels.size())
                for (const auto& key : b.channels[j].keys)
                    if (key.time > c.channels[k].keys.back().time) c.channels[k].keys.push_back(key);
        for (const auto& e : b.events)
            c.events.push_back(e);
        m.model.clips.push_back(std::move(c));
    }
    {
        models::Clip c{"thrust", 0.7f, 1, {}, {}};
        strike(c, 0.0f, 0.18f, 0.3f, 0.7f, {0.6f, 0, 0.2f}, {1.6f, 0, 0});
        m.model.clips.push_back(std::move(c));
    }
    {
        models::Clip c{"attack", 0.75f, 1, {}, {}};
        strike(c, 0.0f, 0.2f, 0.3f, 0.75f, {-0.4f, 0, 0.3f}, {2.4f, 0, -0.2f});
        m.model.clips.push_back(std::move(c));
    }
    {  // finishing lunge: a long step in with the blade drawn back, then driven forward
        models::Clip c{"lunge", 1.05f, 1, {}, {}};
        strike(c, 0.0f, 0.3f, 0.5f, 1.05f, {2.0f, 0.3f, 0.4f}, {1.4f, 0, -0.2f});
        keys(c, rl, kRotation,
             {{0.0f, {0, 0, 0}}, {0.3f, {0.9f, 0, 0}}, {0.5f, {0.6f, 0, 0}}, {1.05f, {0, 0, 0}}});
        keys(c, rs, kRotation,
             {{0.0f, {0, 0, 0}}, {0.3f, {-0.8f, 0, 0}}, {0.5f, {-0.4f, 0, 0}}, {1.05f, {0, 0, 0}}});
        keys(c, ll, kRotation, {{0.0f, {0, 0, 0}}, {0.3f, {-0.5f, 0, 0}}, {1.05f, {0, 0, 0}}});
        keys(c, body, kPosition,
             {{0.0f, {0, 0, 0}}, {0.3f, {0, -0.12f, 0}}, {0.5f, {0, -0.18f, 0}}, {1.05f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // finishing plunge: both hands drive the blade down into a body on the ground
        models::Clip c{"plunge", 1.3f, 1, {}, {}};
        strike(c, 0.0f, 0.35f, 0.6f, 1.3f, {3.0f, 0, 0.1f}, {0.2f, 0, 0});
        keys(c, la, kRotation,
             {{0.0f, {0, 0, 0}}, {0.35f, {2.8f, 0, -0.3f}}, {0.6f, {0.4f, 0, -0.3f}}, {1.3f, {0, 0, 0}}});
        keys(c, body, kPosition,
             {{0.0f, {0, 0, 0}}, {0.6f, {0, -0.35f, 0}}, {1.0f, {0, -0.35f, 0}}, {1.3f, {0, 0, 0}}});
        keys(c, ll, kRotation,
             {{0.0f, {0, 0, 0}}, {0.6f, {1.0f, 0, 0}}, {1.0f, {1.0f, 0, 0}}, {1.3f, {0, 0, 0}}});
        keys(c, ls, kRotation,
             {{0.0f, {0, 0, 0}}, {0.6f, {-1.4f, 0, 0}}, {1.0f, {-1.4f, 0, 0}}, {1.3f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {
        models::Clip c{"player_mine", 0.4f, 0, {}, {}};
        keys(c, ra, kRotation,
             {{0.0f, {0.6f, 0, 0}}, {0.14f, {2.3f, 0, 0.1f}}, {0.2f, {0.9f, 0, 0}}, {0.4f, {0.6f, 0, 0}}});
        keys(c, rf, kRotation,
             {{0.0f, {0.4f, 0, 0}}, {0.14f, {1.0f, 0, 0}}, {0.2f, {0.2f, 0, 0}}, {0.4f, {0.4f, 0, 0}}});
        c.events.emplace_back(0.2f, "dust", "right_item");
        m.model.clips.push_back(std::move(c));
    }
    {
        models::Clip c{"player_swing", 0.35f, 0, {}, {}};
        keys(c, ra, kRotation,
             {{0.0f, {0.4f, 0.3f, 0}},
              {0.12f, {1.5f, 0.5f, 0.3f}},
              {0.2f, {1.2f, -0.5f, -0.2f}},
              {0.35f, {0.4f, 0.3f, 0}}});
        c.events.emplace_back(0.2f, "sweep", "right_item");
        m.model.clips.push_back(std::move(c));
    }
    {  // a blow taken: the chest thrown back, the head down, the arms out, then back
        models::Clip c{"hurt", 0.6f, 1, {}, {}};
        keys(c, chest, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {0.35f, 0.1f, 0.05f}}, {0.6f, {0, 0, 0}}});
        keys(c, hd, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {-0.3f, 0, 0}}, {0.6f, {0, 0, 0}}});
        keys(c, ra, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {0.5f, 0, 0.4f}}, {0.6f, {0, 0, 0}}});
        keys(c, la, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {0.5f, 0, -0.4f}}, {0.6f, {0, 0, 0}}});
        keys(c, rl, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {0.3f, 0, 0}}, {0.6f, {0, 0, 0}}});
        keys(c, rs, kRotation, {{0.0f, {0, 0, 0}}, {0.15f, {-0.5f, 0, 0}}, {0.6f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // the fall: knees give, the body pitches forward onto the arms and lies face down, held
        models::Clip c{"death", 2.8f, 2, {}, {}};
        keys(c, root, kRotation,
             {{0.0f, {0, 0, 0}}, {0.5f, {-0.25f, 0, 0}}, {1.3f, {-1.45f, 0, 0}}, {2.8f, {-1.52f, 0, 0}}});
        keys(c, root, kPosition,
             {{0.0f, {0, 0, 0}}, {0.5f, {0, 0, 0}}, {1.3f, {0, 0, -0.1f}}, {2.8f, {0, 0, -0.12f}}});
        keys(c, body, kPosition,
             {{0.0f, {0, 0, 0}}, {0.5f, {0, -0.3f, 0}}, {1.3f, {0, -0.32f, 0}}, {2.8f, {0, -0.3f, 0}}});
        for (const int leg : {rl, ll})
            keys(c, leg, kRotation,
                 {{0.0f, {0, 0, 0}}, {0.5f, {1.0f, 0, 0}}, {1.3f, {0.3f, 0, 0}}, {2.8f, {0.1f, 0, 0}}});
        for (const int shin : {rs, ls})
            keys(c, shin, kRotation,
                 {{0.0f, {0, 0, 0}}, {0.5f, {-1.6f, 0, 0}}, {1.3f, {-0.6f, 0, 0}}, {2.8f, {-0.3f, 0, 0}}});
        keys(c, chest, kRotation,
             {{0.0f, {0, 0, 0}}, {0.5f, {-0.4f, 0, 0}}, {1.3f, {-0.1f, 0.1f, 0}}, {2.8f, {0, 0.15f, 0}}});
        keys(c, hd, kRotation,
             {{0.0f, {0, 0, 0}}, {0.5f, {-0.3f, 0, 0}}, {1.3f, {0.4f, 0.5f, 0}}, {2.8f, {0.3f, 0.9f, 0}}});
        keys(c, ra, kRotation,
             {{0.0f, {0, 0, 0}}, {0.5f, {0.9f, 0, 0.3f}}, {1.3f, {1.9f, 0, 0.5f}}, {2.8f, {2.2f, 0, 0.7f}}});
        keys(c, la, kRotation,
             {{0.0f, {0, 0, 0}},
              {0.5f, {0.8f, 0, -0.3f}},
              {1.3f, {0.6f, 0, -0.6f}},
              {2.8f, {0.3f, 0, -0.8f}}});
        keys(c, rf, kRotation, {{0.0f, {0, 0, 0}}, {1.3f, {0.6f, 0, 0}}, {2.8f, {0.8f, 0, 0}}});
        keys(c, lf, kRotation, {{0.0f, {0, 0, 0}}, {1.3f, {0.5f, 0, 0}}, {2.8f, {0.4f, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // swimming: the body laid forward, the head up, arms sweeping out and back, legs kicking
        models::Clip c{"player_swim", 1.0f, 0, {}, {}};
        wave(c, root, kRotation, {0.05f, 0, 0.03f}, 0.0f, {-1.3f, 0, 0});
        wave(c, hd, kRotation, {0.06f, 0, 0}, 0.25f, {0.95f, 0, 0});
        wave(c, la, kRotation, {0.45f, 0, 0.45f}, 0.0f, {2.3f, 0, -0.55f});
        wave(c, ra, kRotation, {0.45f, 0, -0.45f}, 0.0f, {2.3f, 0, 0.55f});
        wave(c, lf, kRotation, {0.35f, 0, 0}, 0.25f, {0.45f, 0, 0});
        wave(c, rf, kRotation, {0.35f, 0, 0}, 0.25f, {0.45f, 0, 0});
        wave(c, ll, kRotation, {0.3f, 0, 0}, 0.0f, {0.05f, 0, -0.05f});
        wave(c, rl, kRotation, {0.3f, 0, 0}, 0.5f, {0.05f, 0, 0.05f});
        wave(c, ls, kRotation, {0.2f, 0, 0}, 0.25f, {-0.3f, 0, 0});
        wave(c, rs, kRotation, {0.2f, 0, 0}, 0.75f, {-0.3f, 0, 0});
        m.model.clips.push_back(std::move(c));
    }
    {  // gliding: laid forward under the wing, arms spread, legs trailing together
        models::Clip c{"player_elytra", 2.0f, 0, {}, {}};
        wave(c, root, kRotation, {0.03f, 0, 0.05f}, 0.0f, {-1.25f, 0, 0});
        wave(c, hd, kRotation, {0.04f, 0.08f, 0}, 0.3f, {1.05f, 0, 0});
        wave(c, la, kRotation, {0.05f, 0, 0.06f}, 0.0f, {0.35f, 0, -1.35f});
        wave(c, ra, kRotation, {0.05f, 0, 0.06f}, 0.5f, {0.35f, 0, 1.35f});
        wave(c, lf, kRotation, {0.04f, 0, 0}, 0.0f, {0.15f, 0, 0});
        wave(c, rf, kRotation, {0.04f, 0, 0}, 0.5f, {0.15f, 0, 0});
        wave(c, ll, kRotation, {0.04f, 0, 0}, 0.0f, {-0.05f, 0, -0.06f});
        wave(c, rl, kRotation, {0.04f, 0, 0}, 0.5f, {-0.05f, 0, 0.06f});
        wave(c, ls, kRotation, {0.05f, 0, 0}, 0.25f, {-0.15f, 0, 0});
        wave(c, rs, kRotation, {0.05f, 0, 0}, 0.75f, {-0.15f, 0, 0});
        m.model.clips.push_back(std::move(c));
    }
    {  // the guard: the weapon arm raised across the body, the free arm up before the chest
        models::Clip c{"guard", 1.0f, 0, {}, {}};
        wave(c, ra, kRotation, {0.03f, 0, 0}, 0.0f, {1.35f, 0.3f, 0.45f});
        wave(c, rf, kRotation, {0.03f, 0, 0}, 0.25f, {1.1f, 0, 0});
        wave(c, la, kRotation, {0.03f, 0, 0}, 0.5f, {0.9f, 0, -0.35f});
        wave(c, lf, kRotation, {0.03f, 0, 0}, 0.75f, {1.3f, 0, 0});
        wave(c, chest, kRotation, {0.02f, 0, 0}, 0.0f, {0.08f, -0.2f, 0});
        m.model.clips.push_back(std::move(c));
    }
    {  // placing a block: the right hand reaches out and sets it down
        models::Clip c{"player_place", 0.4f, 1, {}, {}};
        keys(c, ra, kRotation, {{0.0f, {0.4f, 0, 0}}, {0.15f, {1.3f, 0, 0.1f}}, {0.4f, {0.5f, 0, 0}}});
        keys(c, rf, kRotation, {{0.0f, {0.6f, 0, 0}}, {0.15f, {0.3f, 0, 0}}, {0.4f, {0.7f, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // eating: the hand to the mouth, the head bowed to it, chewing
        models::Clip c{"player_eat", 1.2f, 1, {}, {}};
        keys(c, ra, kRotation,
             {{0.0f, {0.3f, 0, 0.1f}},
              {0.15f, {0.95f, 0, 0.5f}},
              {1.0f, {0.95f, 0, 0.5f}},
              {1.2f, {0.3f, 0, 0.1f}}});
        keys(c, rf, kRotation,
             {{0.0f, {0.6f, 0, 0}},
              {0.15f, {2.2f, 0, 0}},
              {0.4f, {2.0f, 0, 0}},
              {0.6f, {2.25f, 0, 0}},
              {0.8f, {2.0f, 0, 0}},
              {1.0f, {2.2f, 0, 0}},
              {1.2f, {0.6f, 0, 0}}});
        keys(c, hd, kRotation,
             {{0.0f, {0, 0, 0}},
              {0.15f, {0.2f, 0, 0}},
              {0.4f, {0.12f, 0, 0}},
              {0.6f, {0.22f, 0, 0}},
              {0.8f, {0.12f, 0, 0}},
              {1.2f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // climbing onto a ledge: the hands reach up and press down, one knee comes up over the edge
        models::Clip c{"climb", 1.0f, 1, {}, {}};
        keys(c, la, kRotation,
             {{0.0f, {2.8f, 0, -0.2f}},
              {0.4f, {1.5f, 0, -0.35f}},
              {0.8f, {0.3f, 0, -0.2f}},
              {1.0f, {0, 0, 0}}});
        keys(c, ra, kRotation,
             {{0.0f, {2.8f, 0, 0.2f}}, {0.4f, {1.5f, 0, 0.35f}}, {0.8f, {0.3f, 0, 0.2f}}, {1.0f, {0, 0, 0}}});
        keys(c, lf, kRotation,
             {{0.0f, {0.2f, 0, 0}}, {0.4f, {1.4f, 0, 0}}, {0.8f, {0.3f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, rf, kRotation,
             {{0.0f, {0.2f, 0, 0}}, {0.4f, {1.4f, 0, 0}}, {0.8f, {0.3f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, rl, kRotation,
             {{0.0f, {0.2f, 0, 0}}, {0.35f, {1.5f, 0, 0}}, {0.7f, {0.8f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, rs, kRotation,
             {{0.0f, {-0.3f, 0, 0}}, {0.35f, {-1.6f, 0, 0}}, {0.7f, {-0.8f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, ll, kRotation, {{0.0f, {-0.1f, 0, 0}}, {0.5f, {0.3f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, chest, kRotation,
             {{0.0f, {0.1f, 0, 0}}, {0.4f, {0.55f, 0, 0}}, {0.8f, {0.2f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, hd, kRotation, {{0.0f, {-0.4f, 0, 0}}, {0.4f, {-0.1f, 0, 0}}, {1.0f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    // The emotes: looping clips the worn emote plays while the player stands still.
    {  // wave: the right arm held high to the side, the hand swinging over the head
        models::Clip c{"emote_wave", 1.2f, 0, {}, {}};
        wave(c, ra, kRotation, {0.05f, 0, 0.12f}, 0.0f, {2.7f, 0, 0.55f});
        wave(c, rf, kRotation, {0, 0, 0.55f}, 0.0f, {0.35f, 0, 0.1f});
        wave(c, hd, kRotation, {0, 0, 0.06f}, 0.25f, {-0.08f, 0.25f, 0});
        wave(c, chest, kRotation, {0, 0, 0.04f}, 0.0f, {0, 0.1f, -0.05f});
        m.model.clips.push_back(std::move(c));
    }
    {  // facepalm: the right hand comes up to the brow, the head drops into it and shakes
        models::Clip c{"emote_facepalm", 1.8f, 0, {}, {}};
        keys(c, ra, kRotation,
             {{0.0f, {0.2f, 0, 0.1f}},
              {0.35f, {1.05f, 0, 0.15f}},
              {1.5f, {1.05f, 0, 0.15f}},
              {1.8f, {0.2f, 0, 0.1f}}});
        keys(c, rf, kRotation,
             {{0.0f, {0.3f, 0, 0}},
              {0.35f, {2.35f, 0, -0.2f}},
              {1.5f, {2.35f, 0, -0.2f}},
              {1.8f, {0.3f, 0, 0}}});
        keys(c, hd, kRotation,
             {{0.0f, {0, 0, 0}},
              {0.35f, {0.35f, 0, 0}},
              {0.7f, {0.38f, 0.18f, 0}},
              {1.0f, {0.38f, -0.18f, 0}},
              {1.3f, {0.38f, 0.12f, 0}},
              {1.5f, {0.35f, 0, 0}},
              {1.8f, {0, 0, 0}}});
        keys(c, chest, kRotation,
             {{0.0f, {0, 0, 0}}, {0.35f, {0.2f, 0, 0}}, {1.5f, {0.2f, 0, 0}}, {1.8f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // dab: the face buried in the crook of the left elbow, the right arm flung up and out
        models::Clip c{"emote_dab", 1.0f, 0, {}, {}};
        keys(c, la, kRotation,
             {{0.0f, {0, 0, 0}},
              {0.2f, {1.55f, 0.4f, -0.35f}},
              {0.8f, {1.55f, 0.4f, -0.35f}},
              {1.0f, {0, 0, 0}}});
        keys(c, lf, kRotation,
             {{0.0f, {0, 0, 0}}, {0.2f, {2.1f, 0, 0}}, {0.8f, {2.1f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, ra, kRotation,
             {{0.0f, {0, 0, 0}}, {0.2f, {2.3f, 0, 1.2f}}, {0.8f, {2.3f, 0, 1.2f}}, {1.0f, {0, 0, 0}}});
        keys(c, rf, kRotation, {{0.0f, {0, 0, 0}}, {0.2f, {0.05f, 0, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, hd, kRotation,
             {{0.0f, {0, 0, 0}}, {0.2f, {0.55f, -0.45f, 0}}, {0.8f, {0.55f, -0.45f, 0}}, {1.0f, {0, 0, 0}}});
        keys(c, chest, kRotation,
             {{0.0f, {0, 0, 0}}, {0.2f, {0.2f, -0.2f, 0}}, {0.8f, {0.2f, -0.2f, 0}}, {1.0f, {0, 0, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    {  // floss: straight arms swung side to side, before and behind the hips, which sway against them
        models::Clip c{"emote_floss", 0.8f, 0, {}, {}};
        wave(c, ra, kRotation, {0.45f, 0, 0.35f}, 0.0f, {0.1f, 0, 0.25f});
        wave(c, la, kRotation, {-0.45f, 0, 0.35f}, 0.0f, {0.1f, 0, -0.25f});
        wave(c, body, kPosition, {0.06f, 0, 0}, 0.5f);
        wave(c, chest, kRotation, {0, 0, 0.08f}, 0.0f);
        wave(c, hd, kRotation, {0, 0.12f, 0}, 0.25f);
        m.model.clips.push_back(std::move(c));
    }
    return m;
}

// The workbench: a plank top on four legs, with a vice block at one end; one shaped bone.
Rig workbench() {
    Rig m;
    Mesh x;
    const glm::vec3 wood{0.62f, 0.45f, 0.28f}, dark{0.42f, 0.3f, 0.18f}, iron{0.35f, 0.35f, 0.38f};
    box(x, {-0.48f, 0.82f, -0.4f}, {0.48f, 0.94f, 0.4f}, wood);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            box(x, {sx * 0.42f - 0.05f, 0.0f, sz * 0.34f - 0.05f},
                {sx * 0.42f + 0.05f, 0.82f, sz * 0.34f + 0.05f}, dark);
    box(x, {-0.4f, 0.3f, -0.3f}, {0.4f, 0.36f, 0.3f}, dark);
    box(x, {0.3f, 0.94f, -0.12f}, {0.46f, 1.04f, 0.12f}, iron);
    m.model.id = "workbench";
    m.model.height = 1.04f;
    add_bone(m, "body", -1, {0, 0, 0}, std::move(x));
    return m;
}

// A handful of cloudberries: three amber berries, each a cluster of drupelets on a green husk of
// five sepals, joined by their stalks. The hand holds it by the stalks.
Rig cloudberry() {
    Rig m;
    Mesh x;
    Rng r(0xC10DBE77ull);
    const glm::vec3 stalk{0.3f, 0.42f, 0.18f}, husk{0.28f, 0.5f, 0.2f};
    const glm::vec3 berries[3] = {{0.0f, 0.06f, 0.0f}, {0.055f, 0.035f, 0.03f}, {-0.05f, 0.03f, 0.035f}};
    constexpr float R = 0.035f;
    constexpr int drupelets = 15;
    for (const glm::vec3& c : berries) {
        limb(x, {0.0f, -0.04f, 0.0f}, c - glm::vec3(0.0f, R * 0.8f, 0.0f), 0.004f, 0.003f, 4, stalk);
        for (int k = 0; k < 5; ++k) {
            const float a = float(k) * base::kTwoPi / 5.0f;
            const glm::vec3 d{std::cos(a), 0.0f, std::sin(a)};
            const glm::vec3 base = c - glm::vec3(0.0f, R * 0.75f, 0.0f);
            card(x, base, base + d * (R * 0.5f) + glm::vec3(0.0f, -R * 0.1f, 0.0f),
                 base + d * (R * 1.1f) + glm::vec3(0.0f, -R * 0.25f, 0.0f),
                 base + glm::vec3(-d.z, 0.0f, d.x) * (R * 0.3f), husk);
        }
        // Drupelets on the upper part of a sphere, spread on a golden-angle spiral.
        for (int k = 0; k < drupelets; ++k) {
            const float y = 1.0f - 1.7f * (float(k) + 0.5f) / float(drupelets);
            const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float a = float(k) * 2.3999632f;
            const glm::vec3 d{ring * std::cos(a), y, ring * std::sin(a)};
            const glm::vec3 tint = hsv(r.range(0.07f, 0.1f), r.range(0.7f, 0.8f), r.range(0.85f, 0.98f));
            ellipsoid(x, c + d * (R * 0.62f), glm::vec3(R * 0.42f), 6, 4, tint);
        }
    }
    m.model.id = "cloudberry";
    m.model.height = 0.14f;
    add_bone(m, "berries", -1, {0.0f, 0.0f, 0.0f}, std::move(x));
    return m;
}

// The bow: a grip with two limbs reaching to the string's ends, and the modelled string between
// them. The limb tips sit where the drawing code runs the drawn string from.
Rig bow() {
    Rig m;
    const glm::vec3 wood{0.45f, 0.28f, 0.14f}, wrap{0.22f, 0.14f, 0.09f}, cord{0.52f, 0.45f, 0.33f};
    const glm::vec3 grip{0.236f, 0.555f, 0.136f}, upper{0.236f, 0.62f, 0.136f}, lower{0.236f, 0.49f, 0.136f};
    const float top = 1.1267718f, bottom = -0.016535435f;
    Mesh g;
    box(g, {-0.018f, -0.075f, -0.035f}, {0.018f, 0.075f, 0.012f}, wrap);
    const int root = add_bone(m, "grip", -1, grip, std::move(g));
    // Each limb bows away from the string and comes back to it at the tip.
    Mesh u;
    limb(u, {0, 0, -0.02f}, {0, 0.26f, -0.045f}, 0.016f, 0.012f, 6, wood, {});
    limb(u, {0, 0.26f, -0.045f}, {0, top - upper.y, 0}, 0.012f, 0.006f, 6, wood, {});
    add_bone(m, "limb_upper", root, upper, std::move(u));
    Mesh l;
    limb(l, {0, 0, -0.02f}, {0, -0.26f, -0.045f}, 0.016f, 0.012f, 6, wood, {});
    limb(l, {0, -0.26f, -0.045f}, {0, bottom - lower.y, 0}, 0.012f, 0.006f, 6, wood, {});
    add_bone(m, "limb_lower", root, lower, std::move(l));
    Mesh s;
    box(s, {-0.003f, 0.0f, -0.003f}, {0.003f, top - bottom, 0.003f}, cord);
    add_bone(m, "string", root, {grip.x, bottom, grip.z}, std::move(s));
    m.model.id = "bow";
    m.model.height = top - bottom;
    return m;
}

// Held tools: one shaped bone each, the grip at the origin and the length up +y, the working edge
// or point toward -x (the hand turns -x down into the stroke), the flat faces toward ±z. The
// shovel is made blade down: the drawing turns it over.
Rig one_mesh_model(const std::string& id, Mesh x) {
    Rig m;
    float top = 0.0f;
    for (const Vert& v : x.v)
        top = std::max(top, std::abs(v.p.y));
    m.model.id = id;
    m.model.height = top;
    add_bone(m, "body", -1, {0, 0, 0}, std::move(x));
    return m;
}

void haft(Mesh& x, float from, float to, const glm::vec3& wood) {
    limb(x, {0, from, 0}, {0, to, 0}, 0.022f, 0.019f, 8, wood, {});
}

Rig pick_model(const std::string& id, const glm::vec3& head) {
    const glm::vec3 wood = glm::vec3{0.47f, 0.32f, 0.17f};
    Mesh x;
    haft(x, -0.12f, 0.62f, wood);
    // The head: a curved bar through the haft's top, pointed at both ends.
    limb(x, {0, 0.6f, 0}, {-0.26f, 0.56f, 0}, 0.03f, 0.008f, 8, head, {});
    limb(x, {0, 0.6f, 0}, {0.26f, 0.56f, 0}, 0.03f, 0.008f, 8, head, {});
    box(x, {-0.04f, 0.57f, -0.032f}, {0.04f, 0.64f, 0.032f}, head * 0.85f);
    return one_mesh_model(id, std::move(x));
}

Rig hatchet_model() {
    const glm::vec3 wood = glm::vec3{0.5f, 0.34f, 0.18f}, iron = glm::vec3{0.6f, 0.61f, 0.64f};
    Mesh x;
    haft(x, -0.1f, 0.5f, wood);
    box(x, {-0.05f, 0.4f, -0.02f}, {0.04f, 0.5f, 0.02f}, iron * 0.85f);
    // The blade widens toward its edge.
    card(x, {-0.05f, 0.41f, 0.012f}, {-0.16f, 0.37f, 0.012f}, {-0.16f, 0.54f, 0.012f},
         {-0.05f, 0.49f, 0.012f}, iron);
    card(x, {-0.05f, 0.49f, -0.012f}, {-0.16f, 0.54f, -0.012f}, {-0.16f, 0.37f, -0.012f},
         {-0.05f, 0.41f, -0.012f}, iron);
    return one_mesh_model("hatchet", std::move(x));
}

Rig warhammer_model() {
    const glm::vec3 wood = glm::vec3{0.42f, 0.28f, 0.15f}, iron = glm::vec3{0.52f, 0.53f, 0.56f};
    Mesh x;
    haft(x, -0.12f, 0.72f, wood);
    box(x, {-0.12f, 0.62f, -0.055f}, {0.1f, 0.76f, 0.055f}, iron);
    cone(x, {0.1f, 0.69f, 0}, {0.2f, 0.69f, 0}, 0.04f, 6, iron * 0.8f);
    return one_mesh_model("warhammer", std::move(x));
}

Rig spear_model() {
    const glm::vec3 wood = glm::vec3{0.5f, 0.36f, 0.2f}, iron = glm::vec3{0.66f, 0.67f, 0.7f};
    Mesh x;
    limb(x, {0, -0.6f, 0}, {0, 1.3f, 0}, 0.018f, 0.016f, 8, wood, {});
    // A leaf-shaped head, its flats toward ±z.
    lathe(x, {{0.0f, 0.0f}, {0.03f, 0.06f}, {0.036f, 0.12f}, {0.02f, 0.22f}, {0.0f, 0.3f}}, 6,
          glm::scale(glm::translate(glm::mat4(1.0f), {0, 1.28f, 0}), {1.0f, 1.0f, 0.35f}), iron);
    box(x, {-0.025f, 1.24f, -0.025f}, {0.025f, 1.3f, 0.025f}, wood * 0.6f);
    return one_mesh_model("spear", std::move(x));
}

Rig shovel_model() {
    const glm::vec3 wood = glm::vec3{0.52f, 0.37f, 0.2f}, iron = glm::vec3{0.55f, 0.56f, 0.58f};
    Mesh x;
    // Made upside down: the grip at the origin, the blade toward -y, its face toward -x.
    box(x, {-0.018f, 0.08f, -0.07f}, {0.018f, 0.11f, 0.07f}, wood * 0.8f);
    haft(x, -0.62f, 0.1f, wood);
    box(x, {-0.012f, -0.86f, -0.11f}, {0.012f, -0.6f, 0.11f}, iron);
    cone(x, {0, -0.6f, 0}, {0, -0.5f, 0}, 0.03f, 8, iron * 0.85f);
    return one_mesh_model("shovel", std::move(x));
}

// The sword: pommel, wrapped grip, a curved cross-guard and a long blade of diamond section,
// 1.28 from pommel to tip; its edges toward ±x, its flats toward ±z.
Rig sword_model() {
    const glm::vec3 steel = glm::vec3{0.82f, 0.84f, 0.88f}, brass = glm::vec3{0.72f, 0.58f, 0.3f},
                    wrap = glm::vec3{0.3f, 0.18f, 0.1f};
    Mesh x;
    ellipsoid(x, {0, -0.2f, 0}, {0.032f, 0.03f, 0.032f}, 12, 8, brass);
    // The grip's cord winds in ridges.
    std::vector<glm::vec2> grip;
    for (int k = 0; k <= 24; ++k)
        grip.push_back({0.017f + (k % 2 ? 0.003f : 0.0f), -0.18f + 0.18f * float(k) / 24.0f});
    lathe(x, grip, 10, glm::mat4(1.0f), wrap);
    // Capped at both ends (the lower inside the pommel), so the sword is a closed solid and
    // the tube's inside never shows beside the guard.
    lathe_cap(x, grip.front(), 10, glm::mat4(1.0f), false, wrap, 1.0f);
    lathe_cap(x, grip.back(), 10, glm::mat4(1.0f), true, wrap, 0.0f);
    limb(x, {0, 0.01f, 0}, {-0.11f, 0.03f, 0}, 0.014f, 0.009f, 10, brass, {});
    limb(x, {0, 0.01f, 0}, {0.11f, 0.03f, 0}, 0.014f, 0.009f, 10, brass, {});
    std::vector<glm::vec2> blade;
    for (int k = 0; k <= 40; ++k) {
        const float t = float(k) / 40.0f;
        const float w = t < 0.88f ? 0.024f - 0.006f * t : 0.0187f * (1.0f - t) / 0.12f;
        blade.push_back({w, 0.03f + 1.05f * t});
    }
    const glm::mat4 flat = glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, 0.22f});
    lathe(x, blade, 8, flat, steel);
    // The blade's base, a little above the guard, is closed too.
    lathe_cap(x, blade.front(), 8, flat, false, steel, 1.0f);
    return one_mesh_model("sword", std::move(x));
}

// The arrow: its point at the origin, the shaft back along +z, three vanes at the nock.
Rig arrow_model() {
    const glm::vec3 shaft = glm::vec3{0.55f, 0.4f, 0.22f}, head = glm::vec3{0.45f, 0.46f, 0.48f},
                    vane = glm::vec3{0.85f, 0.82f, 0.74f};
    Mesh x;
    limb(x, {0, 0, 0.06f}, {0, 0, 0.7f}, 0.006f, 0.006f, 6, shaft, {});
    cone(x, {0, 0, 0.07f}, {0, 0, 0.0f}, 0.014f, 6, head);
    for (int k = 0; k < 3; ++k) {
        const float a = base::kTwoPi * float(k) / 3.0f;
        const glm::vec3 d{std::cos(a), std::sin(a), 0.0f};
        card(x, {0, 0, 0.58f}, d * 0.025f + glm::vec3(0, 0, 0.6f), d * 0.025f + glm::vec3(0, 0, 0.69f),
             {0, 0, 0.69f}, vane);
    }
    return one_mesh_model("arrow", std::move(x));
}

// The sky rocket as an item: a red paper tube with a cream nose cone and a short fuse, on its
// guiding stick, three units tall with its foot at the origin.
Rig sky_rocket_model() {
    const glm::vec3 paper{0.62f, 0.12f, 0.09f}, nose{0.86f, 0.82f, 0.72f}, stick{0.42f, 0.3f, 0.18f};
    Mesh x;
    limb(x, {0.0f, 0.0f, 0.0f}, {0.0f, 1.3f, 0.0f}, 0.045f, 0.045f, 6, stick, {});
    box(x, {-0.22f, 1.2f, -0.22f}, {0.22f, 2.55f, 0.22f}, paper);
    box(x, {-0.24f, 1.25f, -0.24f}, {0.24f, 1.35f, 0.24f}, nose);
    cone(x, {0.0f, 2.55f, 0.0f}, {0.0f, 3.0f, 0.0f}, 0.3f, 8, nose);
    limb(x, {0.0f, 1.2f, 0.0f}, {0.0f, 1.05f, 0.08f}, 0.015f, 0.012f, 4, {0.2f, 0.18f, 0.16f}, {});
    return one_mesh_model("sky-rocket", std::move(x));
}

// The hunting beasts: a hulking two-legged Rirarod and a long, low Thornhound, with the stances,
// attacks and falls their encounters play.
Rig hunting_beast(bool hound) {
    Rig m = hound ? named_creature("thornhound", 1, 1.08f, {0.28f, 0.24f, 0.2f}, {0.55f, 0.45f, 0.35f},
                                   {0.65f, 0.15f, 0.1f}, 16, 0x7A0B, {"run"})
                  : named_creature("rirarod", 0, 1.84f, {0.32f, 0.36f, 0.3f}, {0.6f, 0.58f, 0.5f},
                                   {0.2f, 0.18f, 0.16f}, 10, 0x7A0A, {"run"});
    copy_clip(m, "idle", "combat_idle", {2.5f, 0.5f, 2.5f}, 0.6f, 0);
    copy_clip(m, "hurt", "hit_heavy_front", {2.0f, 2.0f, 2.0f}, 1.5f, 1);
    copy_clip(m, "death", "death_fall_front", {1.0f, 1.0f, 1.0f}, 1.0f, 2);
    // Falling forward: the death's roll about z becomes a pitch about x.
    for (auto& ch : m.model.clips.back().channels)
        for (auto& k : ch.keys)
            if (ch.kind == kRotation && ch.bone == 0) {
                std::swap(k.arrive[0], k.arrive[2]);
                std::swap(k.leave[0], k.leave[2]);
            }
    if (hound) {
        // The leaping bite: the body rises and flies forward before the jaws close.
        copy_clip(m, "attack", "leap_bite", {1.3f, 1.0f, 1.0f}, 1.0f, 1);
        auto& c = m.model.clips.back();
        keys(c, 0, kPosition,
             {{0.0f, {0, 0, 0}}, {0.25f, {0, 0.5f, -0.6f}}, {0.4f, {0, 0.2f, -1.1f}}, {0.8f, {0, 0, 0}}});
    }
    return m;
}

Rig seagull() {
    Rig m = named_creature("seagull", 2, 0.5f, {0.95f, 0.95f, 0.93f}, {0.98f, 0.98f, 0.98f},
                           {0.4f, 0.42f, 0.45f}, 9, 0x6011, {"fly", "glide"});
    // Flying flaps the wings hard.
    for (auto& c : m.model.clips)
        if (c.name == "fly")
            for (auto& ch : c.channels)
                for (auto& k : ch.keys)
                    if (ch.kind == kRotation) scale_key(k, glm::vec3(1.0f, 1.0f, 2.5f));
    return m;
}

// ------------------------------------------------------------------------------------------
// The built-in creature kinds: one model each, named by the kind's key, shaped by its body plan and
// sized and coloured after it.

// Colours picked by eye: coat and markings (display values).
struct KindColours {
    std::string_view key;
    glm::vec3 base, accent;
};

constexpr KindColours kKindColours[] = {
    {"zombie", {0.36f, 0.5f, 0.34f}, {0.22f, 0.26f, 0.4f}},
    {"husk", {0.62f, 0.52f, 0.34f}, {0.4f, 0.3f, 0.2f}},
    {"drowned", {0.26f, 0.48f, 0.5f}, {0.16f, 0.3f, 0.28f}},
    {"ghoul", {0.5f, 0.5f, 0.44f}, {0.3f, 0.12f, 0.12f}},
    {"skeleton_archer", {0.86f, 0.84f, 0.76f}, {0.36f, 0.3f, 0.24f}},
    {"skeleton", {0.9f, 0.88f, 0.8f}, {0.5f, 0.48f, 0.44f}},
    {"goblin", {0.42f, 0.6f, 0.22f}, {0.46f, 0.3f, 0.16f}},
    {"spider", {0.2f, 0.18f, 0.17f}, {0.55f, 0.12f, 0.1f}},
    {"cave_spider", {0.16f, 0.24f, 0.3f}, {0.1f, 0.45f, 0.5f}},
    {"wolf", {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.32f}},
    {"ghost", {0.82f, 0.88f, 0.94f}, {0.5f, 0.6f, 0.75f}},
    {"slime", {0.4f, 0.78f, 0.34f}, {0.2f, 0.5f, 0.18f}},
    {"moss_slime", {0.3f, 0.46f, 0.2f}, {0.5f, 0.38f, 0.2f}},
    {"boar", {0.38f, 0.28f, 0.22f}, {0.85f, 0.8f, 0.7f}},
    {"bear", {0.4f, 0.26f, 0.16f}, {0.25f, 0.16f, 0.1f}},
    {"goat", {0.86f, 0.84f, 0.78f}, {0.4f, 0.36f, 0.3f}},
    {"deer", {0.6f, 0.38f, 0.22f}, {0.36f, 0.24f, 0.14f}},
    {"rabbit", {0.62f, 0.54f, 0.44f}, {0.9f, 0.88f, 0.84f}},
    {"fox", {0.85f, 0.42f, 0.14f}, {0.2f, 0.14f, 0.12f}},
    {"sheep", {0.92f, 0.9f, 0.84f}, {0.22f, 0.2f, 0.2f}},
    {"frog", {0.34f, 0.6f, 0.24f}, {0.2f, 0.3f, 0.12f}},
    {"crow", {0.12f, 0.12f, 0.14f}, {0.22f, 0.22f, 0.28f}},
    {"seagull", {0.95f, 0.95f, 0.93f}, {0.4f, 0.42f, 0.45f}},
    {"sparrow", {0.55f, 0.42f, 0.3f}, {0.3f, 0.22f, 0.16f}},
    {"robin", {0.42f, 0.36f, 0.3f}, {0.9f, 0.42f, 0.16f}},
    {"eagle", {0.42f, 0.3f, 0.18f}, {0.92f, 0.9f, 0.86f}},
    {"cod", {0.56f, 0.54f, 0.4f}, {0.36f, 0.34f, 0.26f}},
    {"salmon", {0.6f, 0.62f, 0.66f}, {0.9f, 0.5f, 0.4f}},
    {"trout", {0.5f, 0.56f, 0.4f}, {0.8f, 0.44f, 0.5f}},
    {"herring", {0.6f, 0.7f, 0.78f}, {0.3f, 0.4f, 0.55f}},
    {"octopus", {0.8f, 0.36f, 0.3f}, {0.55f, 0.2f, 0.2f}},
    {"camel", {0.78f, 0.62f, 0.4f}, {0.55f, 0.42f, 0.26f}},
    {"vulture", {0.25f, 0.2f, 0.18f}, {0.85f, 0.62f, 0.56f}},
    {"mummy", {0.82f, 0.76f, 0.6f}, {0.5f, 0.44f, 0.32f}},
    {"lion", {0.82f, 0.64f, 0.36f}, {0.5f, 0.3f, 0.14f}},
    {"zebra", {0.92f, 0.92f, 0.9f}, {0.1f, 0.1f, 0.1f}},
    {"giraffe", {0.88f, 0.7f, 0.4f}, {0.5f, 0.3f, 0.14f}},
    {"elephant", {0.5f, 0.48f, 0.48f}, {0.9f, 0.88f, 0.8f}},
    {"hyena", {0.66f, 0.56f, 0.4f}, {0.3f, 0.24f, 0.18f}},
    {"rhino", {0.54f, 0.52f, 0.5f}, {0.84f, 0.8f, 0.72f}},
    {"ostrich", {0.16f, 0.14f, 0.14f}, {0.9f, 0.74f, 0.66f}},
    {"jaguar", {0.86f, 0.66f, 0.3f}, {0.18f, 0.14f, 0.1f}},
    {"tiger", {0.92f, 0.52f, 0.16f}, {0.1f, 0.08f, 0.08f}},
    {"gorilla", {0.2f, 0.2f, 0.22f}, {0.45f, 0.44f, 0.46f}},
    {"chimpanzee", {0.26f, 0.2f, 0.16f}, {0.74f, 0.6f, 0.5f}},
    {"macaw", {0.86f, 0.16f, 0.14f}, {0.16f, 0.36f, 0.82f}},
    {"cobra", {0.46f, 0.4f, 0.2f}, {0.9f, 0.8f, 0.5f}},
    {"crocodile", {0.3f, 0.4f, 0.22f}, {0.7f, 0.68f, 0.46f}},
    {"toad", {0.5f, 0.44f, 0.28f}, {0.34f, 0.28f, 0.16f}},
    {"swamp_hag", {0.4f, 0.46f, 0.3f}, {0.3f, 0.16f, 0.3f}},
    {"flamingo", {0.95f, 0.55f, 0.62f}, {0.2f, 0.16f, 0.16f}},
    {"ice_wolf", {0.86f, 0.92f, 0.96f}, {0.4f, 0.6f, 0.8f}},
    {"yeti", {0.94f, 0.94f, 0.96f}, {0.45f, 0.55f, 0.65f}},
    {"reindeer", {0.5f, 0.4f, 0.3f}, {0.9f, 0.88f, 0.82f}},
    {"snowy_owl", {0.96f, 0.96f, 0.95f}, {0.3f, 0.3f, 0.3f}},
    {"ice_golem", {0.62f, 0.82f, 0.92f}, {0.3f, 0.5f, 0.7f}},
    {"walrus", {0.56f, 0.42f, 0.34f}, {0.92f, 0.88f, 0.8f}},
    {"magma_cube", {0.3f, 0.12f, 0.1f}, {1.0f, 0.5f, 0.1f}},
    {"lava_golem", {0.3f, 0.24f, 0.22f}, {1.0f, 0.42f, 0.08f}},
    {"fire_spirit", {1.0f, 0.6f, 0.2f}, {1.0f, 0.9f, 0.4f}},
    {"lava_hound", {0.28f, 0.16f, 0.14f}, {1.0f, 0.46f, 0.1f}},
    {"dolphin", {0.46f, 0.52f, 0.6f}, {0.86f, 0.88f, 0.9f}},
    {"bison", {0.34f, 0.24f, 0.16f}, {0.2f, 0.14f, 0.1f}},
    {"horse", {0.5f, 0.32f, 0.2f}, {0.16f, 0.12f, 0.1f}},
    {"moose", {0.32f, 0.24f, 0.18f}, {0.7f, 0.62f, 0.5f}},
    {"demon_knight", {0.22f, 0.12f, 0.14f}, {0.9f, 0.2f, 0.12f}},
    {"hellhound", {0.16f, 0.1f, 0.1f}, {0.95f, 0.3f, 0.1f}},
    {"blaze", {1.0f, 0.78f, 0.2f}, {0.9f, 0.36f, 0.08f}},
    {"tovalin", {0.62f, 0.74f, 0.86f}, {0.95f, 0.86f, 0.5f}},
};

// The surface code of animated page n (of the 138 near-white ones): the first 22 pages sit under
// codes 168-189 (190-199 read the prop and cave pages), the rest under 256-319, then 430 on.
constexpr uint32_t animated_page_code(size_t n) {
    const uint32_t page = uint32_t(n % 138);
    return page < 22 ? 168 + page : page < 86 ? 256 + (page - 22) : 430 + (page - 86);
}

// The generator's body plans, by the kinds' family codes (biped, quadruped, arthropod, blob,
// specter, bird, fish, serpent).
constexpr int kPlanOfFamily[8] = {0, 1, 5, 4, 7, 2, 3, 6};
// Half width over height of a plan's usual build, so a kind's own box gives its build.
constexpr float kPlanSlimness[8] = {0.17f, 0.33f, 0.5f, 0.46f, 0.17f, 0.4f, 1.0f, 0.8f};
// Shaped bones of a plan: its natural count, and for the plans that grow parts to a count, that.
constexpr int kPlanShapes[8] = {0, 0, 0, 9, 9, 0, 0, 9};

// The bow the archer holds in its left hand, its long axis along the item bone's z (upright once
// the arm is raised forward), and the nocked arrow along the arm.
void add_held_bow(Rig& m, float h) {
    const int item = [&] {
        for (size_t b = 0; b < m.model.bones.size(); ++b)
            if (m.model.bones[b].name == "left_item") return int(b);
        throw std::runtime_error(m.model.id + " has no left_item");
    }();
    const glm::vec3 at = pivot_of(m, item);
    const float s = h / 1.85f;
    const glm::vec3 wood{0.42f, 0.27f, 0.14f}, cord{0.8f, 0.76f, 0.66f};
    Mesh bow;
    limb(bow, {0, 0, 0}, {0, -0.12f * s, 0.32f * s}, 0.022f * s, 0.014f * s, 6, wood, {});
    limb(bow, {0, -0.12f * s, 0.32f * s}, {0, -0.04f * s, 0.52f * s}, 0.014f * s, 0.008f * s, 6, wood, {});
    limb(bow, {0, 0, 0}, {0, -0.12f * s, -0.32f * s}, 0.022f * s, 0.014f * s, 6, wood, {});
    limb(bow, {0, -0.12f * s, -0.32f * s}, {0, -0.04f * s, -0.52f * s}, 0.014f * s, 0.008f * s, 6, wood, {});
    box(bow, {-0.004f * s, -0.045f * s, -0.52f * s}, {0.004f * s, -0.035f * s, 0.52f * s}, cord);
    const int b = add_bone(m, "left_item_bow", item, at, std::move(bow));
    Mesh arrow;
    box(arrow, {-0.008f * s, -0.2f * s, -0.008f * s}, {0.008f * s, 0.45f * s, 0.008f * s},
        {0.55f, 0.4f, 0.22f});
    cone(arrow, {0, -0.2f * s, 0}, {0, -0.28f * s, 0}, 0.02f * s, 5, {0.45f, 0.46f, 0.48f}, {});
    box(arrow, {-0.002f * s, 0.36f * s, -0.03f * s}, {0.002f * s, 0.45f * s, 0.03f * s},
        {0.85f, 0.82f, 0.74f});
    add_bone(m, "left_item_bow_arrow", b, at, std::move(arrow));
}

int bone_index(const Rig& m, std::string_view name) {
    for (size_t b = 0; b < m.model.bones.size(); ++b)
        if (m.model.bones[b].name == name) return int(b);
    throw std::runtime_error(m.model.id + " has no bone " + std::string(name));
}

// The bow clips: held ready ("bow_idle"), and a quick draw and loose ("bow_quick_shot", the
// release marked by its "slash" event on the arrow), the arms raised forward.
void add_bow_clips(Rig& m) {
    const int la = bone_index(m, "left_arm"), ra = bone_index(m, "right_arm");
    const int lf = bone_index(m, "left_forearm"), rf = bone_index(m, "right_forearm");
    const int torso = bone_index(m, "torso"), arrow = bone_index(m, "left_item_bow_arrow");
    {
        models::Clip c{"bow_idle", 2.0f, 0, {}, {}};
        wave(c, la, kRotation, {0.04f, 0, 0}, 0.0f, {1.45f, 0, 0.1f});
        wave(c, ra, kRotation, {0.04f, 0, 0}, 0.25f, {1.2f, 0, -0.25f});
        keys(c, rf, kRotation, {{0.0f, {0.5f, 0, 0}}, {2.0f, {0.5f, 0, 0}}});
        keys(c, torso, kRotation, {{0.0f, {0, 0.35f, 0}}, {2.0f, {0, 0.35f, 0}}});
        m.model.clips.push_back(std::move(c));
    }
    models::Clip c{"bow_quick_shot", 1.0f, 1, {}, {}};
    keys(c, la, kRotation, {{0.0f, {1.45f, 0, 0.1f}}, {0.2f, {1.55f, 0, 0.1f}}, {1.0f, {1.45f, 0, 0.1f}}});
    keys(c, lf, kRotation, {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, 0}}});
    keys(c, ra, kRotation,
         {{0.0f, {1.2f, 0, -0.25f}},
          {0.3f, {1.55f, 0, -0.35f}},
          {0.55f, {1.5f, 0, -0.5f}},
          {1.0f, {1.2f, 0, -0.25f}}});
    keys(c, rf, kRotation,
         {{0.0f, {0.5f, 0, 0}}, {0.5f, {2.1f, 0, 0}}, {0.58f, {0.3f, 0, 0}}, {1.0f, {0.5f, 0, 0}}});
    keys(c, torso, kRotation, {{0.0f, {0, 0.35f, 0}}, {0.5f, {0, 0.45f, 0}}, {1.0f, {0, 0.35f, 0}}});
    c.events.emplace_back(0.55f, "slash", m.model.bones[size_t(arrow)].name);
    m.model.clips.push_back(c);
    c.name = "bow_shoot";
    m.model.clips.push_back(std::move(c));
}

#include "cosmetic_models.inc"

Rig builtin_creature(size_t kind) {
    const models::BuiltinSpeciesRow& row = models::builtin_species_rows[kind];
    const int plan = kPlanOfFamily[row.family & 7];
    const float h = row.height;
    const float build = std::clamp(row.half / (h * kPlanSlimness[row.family & 7]), 0.7f, 1.5f);
    glm::vec3 base{0.5f}, accent{0.25f};
    for (const KindColours& k : kKindColours)
        if (k.key == row.key) {
            base = k.base;
            accent = k.accent;
        }
    const glm::vec3 belly = glm::mix(base, glm::vec3(0.95f, 0.9f, 0.8f), 0.45f);
    Roles roles;
    std::vector<std::string> plan_attacks;
    Rig m = build_creature(plan, h, build, base, belly, accent, false, kPlanShapes[row.family & 7],
                           0xB0117000ull + kind, roles, plan_attacks);
    m.model.id = std::string(row.key);
    m.model.height = h;
    if (plan == 0) m.model.bones[size_t(roles.body)].name = "torso";
    std::vector<std::string> attacks;
    for (std::string_view a : models::builtin_species_attacks[kind])
        if (!a.empty() && a != "attack") attacks.emplace_back(a);
    make_clips(m, roles, attacks, h);
    if (row.family == 5) {
        // Flying flaps the wings; gliding holds them out.
        for (const char* name : {"fly", "glide"}) {
            models::Clip c = *std::find_if(m.model.clips.begin(), m.model.clips.end(),
                                           [](const models::Clip& x) { return x.name == "walk"; });
            c.name = name;
            for (auto& ch : c.channels)
                for (auto& k : ch.keys)
                    if (ch.kind == kRotation)
                        scale_key(k, std::string_view(name) == "fly" ? glm::vec3(1, 1, 2.5f)
                                                                     : glm::vec3(0.15f, 0.15f, 1));
            m.model.clips.push_back(std::move(c));
        }
    }
    if (row.key == "skeleton_archer") {
        add_held_bow(m, h);
        add_bow_clips(m);
    }
    if (row.key == "goblin") {
        // A short blade in the right hand and a cape down the back.
        const int item = bone_index(m, "right_item");
        Mesh knife;
        box(knife, {-0.012f, -0.06f, -0.02f}, {0.012f, 0.02f, 0.02f}, {0.3f, 0.2f, 0.12f});
        box(knife, {-0.006f, -0.3f, -0.018f}, {0.006f, -0.06f, 0.018f}, {0.7f, 0.72f, 0.74f});
        add_bone(m, "right_item_blade", item, pivot_of(m, item), std::move(knife));
        const glm::vec3 t = pivot_of(m, roles.body);
        const float torso = h * 0.34f;
        Mesh cape;
        card(cape, {-h * 0.14f, torso * 0.95f, h * 0.07f}, {h * 0.14f, torso * 0.95f, h * 0.07f},
             {h * 0.17f, -torso * 0.5f, h * 0.12f}, {-h * 0.17f, -torso * 0.5f, h * 0.12f},
             {0.5f, 0.16f, 0.12f});
        add_bone(m, "cape", roles.body, t, std::move(cape));
    }
    return m;
}

Rig sea_creature(int kind) {
    const std::string names[8] = {"sea-mackerel", "sea-wrasse", "sea-sunfish", "sea-manta",
                                  "sea-turtle",   "sea-shark",  "sea-jelly",   "sea-crab"};
    Roles roles;
    std::vector<std::string> attacks;
    Rig m;
    switch (kind) {
        case 0:
            m = build_creature(3, 0.35f, 0.7f, {0.3f, 0.45f, 0.6f}, {0.85f, 0.88f, 0.9f}, {0.1f, 0.2f, 0.3f},
                               false, 7, 0x5EA0, roles, attacks);
            break;
        case 1:
            m = build_creature(3, 0.4f, 1.2f, {0.2f, 0.7f, 0.55f}, {0.9f, 0.8f, 0.4f}, {0.8f, 0.3f, 0.5f},
                               false, 7, 0x5EA1, roles, attacks);
            break;
        case 2:
            m = build_creature(3, 1.4f, 1.6f, {0.6f, 0.62f, 0.65f}, {0.85f, 0.85f, 0.85f},
                               {0.4f, 0.4f, 0.45f}, false, 6, 0x5EA2, roles, attacks);
            break;
        case 3: {  // manta: a wide flat ray with wing fins
            m = build_creature(2, 1.0f, 1.0f, {0.2f, 0.22f, 0.28f}, {0.9f, 0.9f, 0.9f}, {0.1f, 0.1f, 0.15f},
                               false, 7, 0x5EA3, roles, attacks);
            roles.swims = true;
            roles.flies = false;
            break;
        }
        case 4: {  // turtle: a shell, head and four flippers
            m = build_creature(1, 0.6f, 1.4f, {0.35f, 0.45f, 0.25f}, {0.75f, 0.7f, 0.45f},
                               {0.3f, 0.25f, 0.15f}, false, 14, 0x5EA4, roles, attacks);
            roles.swims = true;
            break;
        }
        case 5:
            m = build_creature(3, 1.2f, 0.9f, {0.45f, 0.5f, 0.58f}, {0.9f, 0.9f, 0.92f}, {0.3f, 0.33f, 0.4f},
                               false, 8, 0x5EA5, roles, attacks);
            break;
        case 6: {  // jelly: a bell with trailing tentacles
            m = build_creature(7, 0.8f, 1.0f, {0.85f, 0.6f, 0.9f}, {0.95f, 0.85f, 0.95f}, {0.7f, 0.4f, 0.8f},
                               false, 10, 0x5EA6, roles, attacks);
            break;
        }
        default:
            m = build_creature(5, 0.3f, 1.3f, {0.8f, 0.3f, 0.2f}, {0.9f, 0.6f, 0.5f}, {0.6f, 0.2f, 0.1f},
                               false, 16, 0x5EA7, roles, attacks);
            break;
    }
    m.model.id = names[kind];
    m.model.height = kind == 3 ? 0.4f : kind == 6 ? 0.8f : kind == 4 ? 0.6f : 0.5f;
    make_clips(m, roles, {}, m.model.height);
    if (kind == 4 || kind == 6) {
        models::Clip c = *std::find_if(m.model.clips.begin(), m.model.clips.end(),
                                       [](const models::Clip& x) { return x.name == "walk"; });
        c.name = "swim";
        c.length *= 1.5f;
        m.model.clips.push_back(c);
    }
    return m;
}

// The loose stones of ground-prop kinds 29 to 40: one shaped bone each, no clips.
Rig loose_stone(int k) {
    static const char* const names[12] = {
        "stone-round-cobbles", "stone-flat-slabs",    "stone-mossy-small",      "stone-flint-shards",
        "stone-split-boulder", "stone-red-sandstone", "stone-speckled-granite", "stone-river-smooth",
        "stone-orange-lichen", "stone-cairn-pile",    "stone-pointed-crag",     "stone-volcanic-dark"};
    Rng r(0x570E0ull + uint64_t(k));
    Rig m;
    m.model.id = names[k];
    const float size = 0.18f + 0.03f * float(k);
    Mesh body = rock(r, size);
    float top = 0.0f;
    for (const Vert& v : body.v)
        top = std::max(top, v.p.y);
    m.model.height = top;
    add_bone(m, "body", -1, {0, 0, 0}, std::move(body));
    return m;
}

struct LegionText {
    std::string id, name;
};

const char* const kSyll[] = {"ank", "heg", "bor",  "ra",  "vel", "mor", "tus", "gri", "fen", "dra", "ka",
                             "zul", "ith", "on",   "sca", "rab", "lox", "qua", "mir", "el",  "thu", "gor",
                             "pa",  "nix", "shal", "vex", "ur",  "lun", "ob",  "cre", "wy",  "ven"};

LegionText legion_text(int i, int family) {
    Rng r(0x7E47ull + uint64_t(i));
    std::string n;
    const int parts = 2 + r.below(2);
    for (int k = 0; k < parts; ++k)
        n += kSyll[r.below(32)];
    std::string display = n;
    display[0] = char(std::toupper(display[0]));
    return {std::string(kFamilies[family]) + "-" + n, display};
}

// Per-creature shape counts: 16 each, one more for the first 223, 21,711 in all.
int legion_shapes(int i) {
    return 16 + (i < 21711 - 16 * legion_count ? 1 : 0);
}

void write_row(base::json::Writer& w, int i, const CreatureSpec& s, const LegionText& t,
               const std::vector<std::string>& attacks, bool alien) {
    Rng r(0x5BEC1E5ull + uint64_t(i));
    static const char* archetypes[15] = {"grazer", "ambusher", "flyer",   "giant",       "construct",
                                         "swarm",  "swimmer",  "stalker", "pack hunter", "undead",
                                         "spirit", "humanoid", "brute",   "parasite",    "burrower"};
    static const char* tempers[3] = {"hostile", "passive", "neutral"};
    static const char* swims[5] = {"paddler", "nonswimmer", "amphibious", "aquatic", "swimmer"};
    static const char* drops[21] = {"alien", "big_flesh", "bird",   "bones", "chitin",   "crystal", "fire",
                                    "fish",  "flesh",     "fungus", "fur",   "humanoid", "ice",     "metal",
                                    "plant", "scale",     "slime",  "small", "spirit",   "stone",   "undead"};
    static const char* whens[3] = {"night", "day", "always"};
    static const char* zones[12] = {"forest", "badlands", "hell",      "plains", "swamp",   "tundra",
                                    "desert", "jungle",   "mountains", "taiga",  "savanna", "marsh"};
    static const char* caves[7] = {"plain",    "dripstone", "deep-dark", "crystal",
                                   "mushroom", "lush",      "frozen"};
    static const char* seas[8] = {"ocean",        "warm-ocean", "deep-ocean", "cold-ocean",
                                  "frozen-ocean", "coral-reef", "lagoon",     "river"};
    static const char* worlds[12] = {"abyssal", "dune",  "ember", "ferrum", "hollow",  "miasma",
                                     "moon",    "mycel", "prism", "rime",   "tempest", "verdance"};
    const bool fish = s.family == 3;
    const bool undead = s.family == 7 || r.below(12) == 0;
    std::vector<std::string> zl, cl, sl, wl;
    if (fish) {
        sl.push_back(seas[r.below(8)]);
        if (r.below(2)) sl.push_back(seas[r.below(8)]);
    } else {
        const int nz = r.below(5);
        for (int k = 0; k < nz; ++k) {
            std::string z = zones[r.below(12)];
            if (std::find(zl.begin(), zl.end(), z) == zl.end()) zl.push_back(z);
        }
        if (r.below(3) == 0) cl.push_back(caves[r.below(7)]);
        if (alien) wl.push_back(worlds[r.below(12)]);
    }
    const bool hell = std::find(zl.begin(), zl.end(), "hell") != zl.end();
    const float walk = r.range(0.6f, 1.91f);
    const int g0 = 1 + r.below(3), g1 = g0 + r.below(4);
    w.begin_object();
    auto str = [&](const char* k, const std::string& v) {
        w.key(k);
        w.string(v);
    };
    auto num = [&](const char* k, float v) {
        w.key(k);
        w.f32(round3(v));
    };
    auto list = [&](const char* k, const std::vector<std::string>& v) {
        w.key(k);
        w.begin_array();
        for (const auto& x : v) {
            w.element();
            w.string(x);
        }
        w.end_array();
    };
    str("id", t.id);
    str("name", t.name);
    str("family", kFamilies[s.family]);
    str("archetype", fish            ? "swimmer"
                     : s.family == 2 ? "flyer"
                     : undead        ? "undead"
                                     : archetypes[r.below(15)]);
    str("temper", tempers[r.below(3)]);
    w.key("alien");
    w.boolean(alien);
    num("height", s.height);
    num("half", std::clamp(s.height * 0.3f * s.build, 0.15f, 1.6f));
    w.key("health");
    w.u64(uint64_t(std::clamp(int(14 + s.height * 40 * s.build), 14, 299)));
    num("walk", walk);
    num("run", std::max(walk + 0.7f, r.range(2.25f, 8.62f)));
    num("reach", std::clamp(0.72f + s.height * 0.6f, 0.72f, 5.1f));
    num("damage", r.range(0.072f, 0.352f));
    num("sight", r.range(7.7f, 20.7f));
    list("attacks", attacks);
    w.key("undead");
    w.boolean(undead);
    str("swim", fish ? "aquatic" : swims[r.below(5) == 3 ? 4 : r.below(3)]);
    str("voice", std::string("lg_") + kFamilies[s.family] + std::to_string(r.below(11)));
    num("pitch", std::clamp(1.6f - s.height * 0.15f, 0.575f, 1.657f));
    str("drops", fish ? "fish" : s.family == 5 ? "chitin" : s.family == 2 ? "bird" : drops[r.below(21)]);
    w.key("group");
    w.begin_array();
    w.element();
    w.u64(uint64_t(g0));
    w.element();
    w.u64(uint64_t(std::min(g1, 6)));
    w.end_array();
    str("when", whens[r.below(3)]);
    w.key("weight");
    w.u64(uint64_t(1 + r.below(3)));
    list("zones", zl);
    list("caves", cl);
    list("seas", sl);
    list("worlds", wl);
    w.key("hell");
    w.boolean(hell);
    w.end_object();
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Tiles

std::vector<uint8_t> paint_tile(int creature) {
    const CreatureSpec s = creature_spec(creature);
    std::vector<uint8_t> px(512 * 512 * 4);
    Rng r(0x711E0000ull + uint64_t(creature));
    const float freq = r.range(3.0f, 9.0f);
    const float spot_seed = r.range(0.0f, 100.0f);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int cell = (y * 5 / 512) * 5 + x * 5 / 512;
            const float cu = float(x) * 5.0f / 512.0f - float(x * 5 / 512);
            const float cv = float(y) * 5.0f / 512.0f - float(y * 5 / 512);
            // v runs top (0) to bottom (1) of a cell: back at the top, belly at the bottom.
            glm::vec3 c = glm::mix(s.base, s.belly, std::clamp((cv - 0.55f) * 3.0f, 0.0f, 1.0f));
            if (s.pattern == 1 && cv < 0.6f && std::sin(cu * freq * 6.283f) > 0.4f)
                c = glm::mix(c, s.accent, 0.8f);
            if (s.pattern == 2 && cv < 0.6f) {
                const float sx =
                    std::sin(cu * freq * 9.0f + spot_seed) * std::sin(cv * freq * 9.0f + float(cell));
                if (sx > 0.55f) c = glm::mix(c, s.accent, 0.85f);
            }
            if (cell == 1) {  // the head: eyes looking toward -z (u = 0.75 on the lathe)
                for (float eu : {0.69f, 0.81f}) {
                    const float du = (cu - eu) * 2.0f, dv = cv - 0.42f;
                    const float d = std::sqrt(du * du + dv * dv);
                    if (d < 0.07f) c = glm::vec3(0.95f, 0.92f, 0.8f);
                    if (d < 0.04f) c = glm::vec3(0.04f);
                }
            }
            // Soft shading toward the cell's edges; flat areas keep the PNG small.
            const float shade = cv < 0.08f || cv > 0.92f ? 0.85f : 1.0f;
            uint8_t* p = &px[(size_t(y) * 512 + size_t(x)) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp(c[k] * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    return px;
}

std::vector<uint8_t> encode_png_rgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 3);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The cave prop drawn for a catalogue record: dripstone, crystals, fungi or a boulder, by the
// words of its name. A ceiling prop hangs: its shape is turned upside down within its height, so
// that it stands from y = 0 up to the ceiling it hangs from.
Mesh cave_prop_shape(Rng& r, const CaveRecord& record) {
    const auto has = [&](std::initializer_list<std::string_view> words) {
        for (std::string_view w : words)
            if (record.name.find(w) != std::string::npos) return true;
        return false;
    };
    Mesh m;
    if (has({"Stalagmite", "Stalactite", "Dripstone", "Soda Straws", "Drapery", "Spike", "Icicle", "Seracs",
             "Column"})) {
        const float size = has({"Tiny", "Straws"})  ? 0.3f
                           : has({"Small"})         ? 0.45f
                           : has({"Large", "Tall"}) ? 1.0f
                                                    : 0.7f;
        const int n = has({"Cluster", "Twin", "Straws", "Seracs", "Drapery"}) ? 3 : 1;
        for (int k = 0; k < n; ++k) {
            Mesh one = stalagmite(r, size * (k == 0 ? 1.0f : r.range(0.5f, 0.8f)));
            const glm::vec3 at{k == 0 ? 0.0f : r.range(-0.4f, 0.4f) * size, 0.0f,
                               k == 0 ? 0.0f : r.range(-0.4f, 0.4f) * size};
            const auto base = uint32_t(m.v.size());
            for (Vert v : one.v) {
                v.p += at;
                m.v.push_back(v);
            }
            for (uint32_t i : one.i)
                m.i.push_back(base + i);
        }
    } else if (has({"Crystal", "Amethyst", "Quartz", "Geode", "Shard", "Obsidian"})) {
        m = crystal(r, has({"Small", "Scattered"}) ? 0.45f : has({"Large", "Spire"}) ? 1.2f : 0.8f);
    } else if (has({"Mushroom", "Glowcap", "Toadstool", "Fung", "Puffball", "Spore", "Mycelium"})) {
        m = mushroom(r, has({"Giant", "Tower"}) ? 1.6f : 0.6f, hsv(r.range(0.0f, 1.0f), 0.7f, 0.9f));
    } else {
        m = rock(r, has({"Small", "Scattered", "Puddle", "Pearls"}) ? 0.25f
                    : has({"Large", "Boulder"})                     ? 0.6f
                                                                    : 0.4f);
    }
    if (record.ceiling && !m.v.empty()) {
        float top = 0.0f;
        for (const Vert& v : m.v)
            top = std::max(top, v.p.y);
        for (Vert& v : m.v) {
            v.p.y = top - v.p.y;
            v.n.y = -v.n.y;
        }
        for (size_t t = 0; t + 2 < m.i.size(); t += 3)
            std::swap(m.i[t + 1], m.i[t + 2]);
    }
    return m;
}

std::array<float, 3> energy_muzzle(const EnergyRecord& e) {
    // Four models keep the muzzles they are known by; the rest follow their length and class.
    struct Known {
        std::string_view id;
        std::array<float, 3> muzzle;
    };
    static constexpr Known known[] = {{"ew-001-lumen-beam", {0.0f, 0.1763f, -0.2782f}},
                                      {"ew-031-needle-rail", {0.0f, 0.1631f, -0.2827f}},
                                      {"gadget-grapple", {0.0f, 0.1422f, -0.3212f}},
                                      {"gadget-drone", {0.0f, 0.0565f, -0.18f}}};
    for (const Known& k : known)
        if (k.id == e.id) return k.muzzle;
    // The others sit where a box-built weapon of the same length and class has its muzzle.
    if (e.family.empty()) return {0.0f, 0.09f, -0.2f};
    const float h = e.class_name == "heavy" ? 0.11f : 0.075f;
    const float z = std::clamp(0.08f - 0.88f * e.units / 16.0f, -0.82f, -0.07f);
    return {0.0f, 0.055f + 0.6f * h, z};
}

std::string energy_model_table(std::span<const EnergyRecord> records) {
    std::vector<models::BakedEnergyModel> rows;
    for (size_t k = 0; k < records.size(); ++k) {
        // Sixteen rows a material, in catalogue order: 411, 413, … 423.
        rows.push_back({records[k].id, uint16_t(k), uint32_t(411 + 2 * (k / 16)), energy_muzzle(records[k])});
    }
    return base::json::to_pretty(rows) + "\n";
}

Outputs generate_all(unsigned threads, std::string_view tree_physics_json,
                     std::span<const std::string> flora_layers, std::span<const CaveRecord> cave_records,
                     std::span<const EnergyRecord> energy_records) {
    Outputs out;
    out.archives.resize(11);
    std::vector<std::vector<Mesh>> shapes(11);

    // Archive 1: assorted props with fixed ids; 3: more of them, then from shape 16 on the still
    // wild things at 3,316 + 2·kind (+ 1 far) for kinds 8 to 14.
    for (int k = 0; k < archive_shape_counts[0]; ++k) {
        Rng r(0xA1000ull + uint64_t(k));
        shapes[0].push_back(misc_prop(k, r));
    }
    for (int k = 0; k < archive_shape_counts[2]; ++k) {
        Rng r(0xA3000ull + uint64_t(k));
        shapes[2].push_back(k < 16 ? misc_prop(k + 3, r) : wild_static_shape(k / 2, k % 2 == 1));
    }
    // Archives 4 and 5: the ground props, kinds 0..28 and 41..94, each in the box of a stone
    // growing with the kind.
    for (int k = 0; k < archive_shape_counts[3]; ++k)
        shapes[3].push_back(ground_prop_shape(k, 0xA4000ull + uint64_t(k), 0.15f + 0.03f * float(k)));
    for (int k = 0; k < archive_shape_counts[4]; ++k)
        shapes[4].push_back(
            ground_prop_shape(41 + k, 0xA5000ull + uint64_t(k), 0.2f + 0.04f * float(k % 27)));
    // Archive 6: cave decoration, one shape a record of the cave catalogue, after its name.
    for (int k = 0; k < archive_shape_counts[5]; ++k) {
        Rng r(0xA6000ull + uint64_t(k));
        const CaveRecord record = size_t(k) < cave_records.size() ? cave_records[size_t(k)] : CaveRecord{};
        shapes[5].push_back(cave_prop_shape(r, record));
    }
    // Archive 7: wheat stages, the distant gull, the held lantern, the swinging lamp, the torch.
    shapes[6] = {wheat(0), wheat(1), wheat(2), distant_gull(), held_lantern()};
    {
        Mesh lamp = lantern();
        // The ring it hangs by.
        box(lamp, {-0.02f, 0.55f, -0.02f}, {0.02f, 0.94f, 0.02f}, {0.2f, 0.2f, 0.22f});
        shapes[6].push_back(lamp);
        // The torch's wood and its charred head.
        Mesh torch;
        box(torch, {-0.035f, 0.0f, -0.035f}, {0.035f, 0.58f, 0.035f}, {0.5f, 0.35f, 0.2f});
        box(torch, {-0.055f, 0.56f, -0.055f}, {0.055f, 0.68f, 0.055f}, {0.18f, 0.12f, 0.08f});
        shapes[6].push_back(torch);
    }
    // Archive 8: sea decoration.
    for (int k = 0; k < archive_shape_counts[7]; ++k) {
        Rng r(0xA8000ull + uint64_t(k));
        shapes[7].push_back(k % 3 == 0   ? coral(r, r.range(0.6f, 1.6f))
                            : k % 3 == 1 ? kelp(r, r.range(0.6f, 1.5f))
                                         : shell(r));
    }
    // Archive 9: sea life.
    for (int k = 0; k < archive_shape_counts[8]; ++k) {
        Rng r(0xA9000ull + uint64_t(k));
        shapes[8].push_back(k % 4 == 3 ? starfish(r) : fish_small(r));
    }
    // Archive 11: energy weapons and gadgets, one shape a catalogue row, each built to the muzzle
    // its table row gives.
    if (energy_records.size() != size_t(archive_shape_counts[10]))
        throw std::runtime_error("the energy catalogue has " + std::to_string(energy_records.size()) +
                                 " rows, not " + std::to_string(archive_shape_counts[10]));
    for (const EnergyRecord& e : energy_records)
        shapes[10].push_back(energy_shape(e));
    out.energy_models_json = energy_model_table(energy_records);

    // The loose props, stones and fixtures are drawn on the plain prop surface,
    // which shows their vertex colours as linear values: those picked by eye are converted once
    // here. The cave, sea and sea-life shapes multiply their pages by their vertex colours in
    // the same linear shading, so theirs are converted too (they showed pale and washed out).
    // The energy shapes take the catalogue's linear colours as they are.
    for (const int a : {0, 2, 3, 4, 5, 6, 7, 8})
        for (Mesh& m : shapes[size_t(a)])
            to_linear(m);

    // The animated archive: named models first, then small wild models to the archive's size.
    {
        std::vector<Rig> models = {ranger(),    seagull(), hunting_beast(false), hunting_beast(true),
                                   workbench(), bow(),     cloudberry()};
        // The held tools and the arrow take the places of the first wild fillers.
        models.push_back(hatchet_model());
        models.push_back(warhammer_model());
        models.push_back(spear_model());
        models.push_back(pick_model("pickaxe", glm::vec3{0.5f, 0.5f, 0.48f}));
        models.push_back(shovel_model());
        models.push_back(pick_model("iron-pickaxe", glm::vec3{0.66f, 0.67f, 0.7f}));
        models.push_back(pick_model("diamond-pickaxe", glm::vec3{0.42f, 0.86f, 0.9f}));
        models.push_back(sword_model());
        models.push_back(arrow_model());
        for (int k = 0; k < 8; ++k)
            models.push_back(sea_creature(k));
        for (int k = 0; k < 12; ++k)
            models.push_back(loose_stone(k));
        // Every built-in creature kind but the seagull, which has its own model above.
        for (size_t k = 0; k < models::builtin_species_count; ++k)
            if (models::builtin_species_rows[k].key != "seagull") models.push_back(builtin_creature(k));
        for (Rig& ship : ship_rigs())
            models.push_back(std::move(ship));
        // The vehicles after every creature and ship, so that the creatures keep their shapes and pages.
        for (Rig& v : vehicle_models())
            models.push_back(std::move(v));
        for (Rig& c : cosmetic_models())
            models.push_back(std::move(c));
        for (Rig& g : gun_models(embedded_gun_catalogue()))
            models.push_back(std::move(g));
        for (Rig& p : shippart_rigs())
            models.push_back(std::move(p));
        for (Rig& b : rowboat_rigs())
            models.push_back(std::move(b));
        // Last of the named models, so that none before it moves.
        models.push_back(sky_rocket_model());
        for (Rig& a : arsenal_models(embedded_arsenal()))
            models.push_back(std::move(a));
        for (Rig& f : furnace_models())
            models.push_back(std::move(f));
        std::vector<Rig> trees;
        {
            auto specs = base::json::from_text<std::vector<TreeSpec>>(tree_physics_json);
            if (!specs) throw std::runtime_error("tree physics: " + specs.error().message());
            if (specs->size() != 22) throw std::runtime_error("tree physics: 22 records expected");
            for (size_t s = 0; s < specs->size(); ++s)
                trees.push_back(tree_model((*specs)[s], int(s)));
        }
        int used = 0;
        for (const auto& m : models)
            used += m.shaped();
        for (const auto& m : trees)
            used += m.shaped();
        // The spacecraft after every other named model, each filler keeping four shapes.
        {
            const int after = 552 - int(models.size()) - craft_model_count - int(trees.size());
            CraftModels crafts =
                craft_models(embedded_spacecraft_catalogue(), archive_shape_counts[1] - used - 4 * after);
            for (Rig& c : crafts.rigs) {
                used += c.shaped();
                models.push_back(std::move(c));
            }
        }
        // The tree models close the archive, in species order.
        const int fillers = 552 - int(models.size()) - int(trees.size());
        const int left = archive_shape_counts[1] - used;
        // A serpent can be made of two shapes, a blob of four.
        if (fillers < 0 || left < 2 * fillers)
            throw std::runtime_error("the animated archive is over its shape count");
        for (int k = 0; k < fillers; ++k) {
            const int n = left / fillers + (k < left % fillers ? 1 : 0);
            static const int families[2] = {4, 6};
            const int family = n >= 4 ? families[k % 2] : 6;
            Rng r(0xF1110ull + uint64_t(k));
            const float h = r.range(0.3f, 1.5f);
            Roles roles;
            std::vector<std::string> attacks;
            Rig m = build_creature(family, h, r.range(0.8f, 1.2f), hsv(r.uniform(), 0.5f, 0.7f),
                                   glm::vec3(0.85f), hsv(r.uniform(), 0.7f, 0.4f), false, n,
                                   0xF1111ull + uint64_t(k), roles, attacks);
            m.model.id = std::string("wild-") + kFamilies[family] + "-" + std::to_string(k);
            m.model.height = h;
            make_clips(m, roles, {}, h);
            models.push_back(std::move(m));
        }
        for (auto& m : trees)
            models.push_back(std::move(m));
        models::AnimatedArchive archive;
        uint32_t first = 0;
        for (auto& m : models) {
            // Each model draws from one of the near-white animated figure pages and shows its own
            // vertex colours (a material without a page draws nothing); the tree models keep their own.
            if (!m.model.id.starts_with("tree-")) {
                m.model.material = animated_page_code(archive.models.size());
                for (auto& mesh : m.meshes)
                    if (mesh)
                        for (Vert& v : mesh->v)
                            v.s = linear(v.s);
            }
            m.model.first_shape = uint16_t(first);
            first += uint32_t(m.shaped());
            collect_shapes(m, shapes[1]);
            archive.models.push_back(archived(m));
        }
        base::json::write_compact(archive, out.animated_json);
    }

    // The creature archive: 1343 models and species.
    {
        std::vector<models::Model> records;
        uint32_t first = 0;
        std::vector<std::vector<std::string>> all_attacks(legion_count);
        std::vector<LegionText> texts;
        std::set<std::string> taken;
        for (int i = 0; i < legion_count; ++i) {
            const CreatureSpec s = creature_spec(i);
            LegionText t = legion_text(i, s.family);
            for (int k = 2; taken.contains(t.id); ++k) {
                t = legion_text(i, s.family);
                t.id += "-" + std::to_string(k);
                t.name += " " + std::to_string(k);
                if (!taken.contains(t.id)) break;
            }
            taken.insert(t.id);
            texts.push_back(t);
            Roles roles;
            std::vector<std::string> attacks;
            Rig m = build_creature(s.family, s.height, s.build, s.base, s.belly, s.accent, true,
                                   legion_shapes(i), 0x1E610000ull + uint64_t(i), roles, attacks);
            m.model.id = t.id;
            m.model.material = uint32_t(i);
            m.model.legion = true;
            m.model.height = s.height;
            m.model.first_shape = uint16_t(first);
            make_clips(m, roles, attacks, s.height);
            all_attacks[size_t(i)] = {"attack"};
            for (const auto& a : attacks)
                all_attacks[size_t(i)].push_back(a);
            if (m.shaped() != legion_shapes(i))
                throw std::runtime_error("creature " + m.model.id + " has the wrong shape count");
            first += uint32_t(m.shaped());
            collect_shapes(m, shapes[9]);
            records.push_back(archived(m));
        }
        std::string json;
        base::json::Writer w(json, false);
        w.begin_object();
        w.key("models");
        base::json::Codec<std::vector<models::Model>>::write(w, records);
        w.key("species");
        w.begin_array();
        for (int i = 0; i < legion_count; ++i) {
            w.element();
            write_row(w, i, creature_spec(i), texts[size_t(i)], all_attacks[size_t(i)], i % 9 == 0);
        }
        w.end_array();
        w.end_object();
        out.legion_json = std::move(json);
    }

    for (int a = 0; a < 11; ++a) {
        if (int(shapes[size_t(a)].size()) != archive_shape_counts[a])
            throw std::runtime_error("archive " + std::to_string(a + 1) + " has " +
                                     std::to_string(shapes[size_t(a)].size()) + " shapes");
        out.archives[size_t(a)] = write_archive(shapes[size_t(a)]);
    }
    out.quad_table = write_quad_table(flora_layers);

    // Tiles, painted and compressed on worker threads.
    std::vector<std::vector<uint8_t>> pngs(legion_count);
    {
        std::vector<std::thread> workers;
        const unsigned n = std::max(1u, threads);
        for (unsigned t = 0; t < n; ++t) {
            workers.emplace_back([&, t] {
                for (int i = int(t); i < legion_count; i += int(n))
                    pngs[size_t(i)] = encode_png_rgba(paint_tile(i), 512, 512);
            });
        }
        for (auto& w : workers)
            w.join();
    }
    std::vector<uint8_t>& tiles = out.tiles;
    tiles = {'M', 'F', 'L', 'T'};
    put_u32(tiles, uint32_t(legion_count));
    uint32_t offset = 8 + 8 * uint32_t(legion_count);
    for (const auto& p : pngs) {
        put_u32(tiles, offset);
        put_u32(tiles, uint32_t(p.size()));
        offset += uint32_t(p.size());
    }
    for (const auto& p : pngs)
        tiles.insert(tiles.end(), p.begin(), p.end());
    return out;
}

Mesh energy_mesh(const EnergyRecord& record) {
    return energy_shape(record);
}

}  // namespace mf::modelgen
