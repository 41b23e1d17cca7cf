#include "crafts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "embedded/craft_shapes.h"

namespace mf::modelgen {
namespace {

using glm::vec3;

// The types the game builds from their hull recipe: no model, no colliders.
constexpr std::string_view kRecipeOnly[] = {
    "stinger", "harrier", "swift",       "raptor", "corsair", "pike",   "arrowhead", "scythe",  "firefly",
    "gnat",    "sutler",  "barge-queen", "stoat",  "marten",  "weasel", "tempest",   "monsoon", "squall"};

// Every model is six units long (z from −3 to 3); collider corners lie on a grid of a sixteenth
// of a unit.
constexpr float kModelLength = 6.0f;
constexpr float kGrid = 1.0f / 16.0f;

// The wasp's collider opens with these three boxes of its fuselage, as its document gives them.
constexpr std::array<float, 6> kWaspFirstBoxes[3] = {{-0.5625f, 0.125f, 0.125f, 0.5625f, 1.4375f, 1.125f},
                                                     {-0.625f, 0.1875f, 1.125f, 0.625f, 1.375f, 2.0f},
                                                     {-0.5f, 0.1875f, -0.75f, 0.5f, 1.4375f, 0.125f}};
// The hydra's deck overhangs its starboard side: its bounds are x −1.1875 to 1.2281.
constexpr float kHydraPort = -1.1875f, kHydraStarboard = 1.2281f;

struct CraftRow {
    std::string id, cls, form, interior;
    float length = 0, beam = 0, height = 0;  // metres, after the catalogue's shrinking of long types
    vec3 hull{0.5f}, accent{0.8f}, glow{1.0f};
    uint32_t engines = 1;
};

float cr_num(const base::json::Value* v) {
    if (!v) return 0.0f;
    if (const auto* d = std::get_if<double>(&v->data)) return float(*d);
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return float(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return float(*i);
    return 0.0f;
}

std::string cr_text(const base::json::Value& r, std::string_view key) {
    const auto* v = r.find(key);
    const std::string* s = v ? v->as_string() : nullptr;
    if (!s) throw std::runtime_error("spacecraft catalogue: a row lacks \"" + std::string(key) + "\"");
    return *s;
}

vec3 cr_colour(const base::json::Value& r, std::string_view key) {
    const auto* v = r.find(key);
    const auto* a = v ? v->as_array() : nullptr;
    if (!a || a->size() != 3)
        throw std::runtime_error("spacecraft catalogue: a row lacks its " + std::string(key));
    return {cr_num(&(*a)[0]), cr_num(&(*a)[1]), cr_num(&(*a)[2])};
}

std::vector<CraftRow> cr_rows(std::string_view text) {
    auto doc = base::json::parse(text);
    if (!doc) throw std::runtime_error("spacecraft catalogue: " + doc.error().message());
    const auto* rows = doc->as_array();
    if (!rows) throw std::runtime_error("spacecraft catalogue: not a list");
    std::vector<CraftRow> out;
    for (const auto& r : *rows) {
        CraftRow c;
        c.id = cr_text(r, "id");
        c.cls = cr_text(r, "class");
        c.form = cr_text(r, "form");
        c.interior = cr_text(r, "interior");
        c.length = cr_num(r.find("length"));
        c.beam = cr_num(r.find("beam"));
        c.height = cr_num(r.find("height"));
        // The game shrinks long types the same way as it loads the catalogue.
        if (c.length > 16.0f) {
            const float l = 16.0f * std::pow(c.length / 16.0f, 0.4f);
            const float s = l / c.length;
            c.length = l;
            c.beam *= s;
            c.height *= s;
        }
        c.hull = cr_colour(r, "hull");
        c.accent = cr_colour(r, "accent");
        c.glow = cr_colour(r, "glow");
        c.engines = uint32_t(cr_num(r.find("engines")));
        out.push_back(std::move(c));
    }
    return out;
}

// The catalogue's colours are linear; the archive's vertex colours are display values, turned
// linear as the archive is written.
vec3 shown(vec3 linear_colour) {
    return glm::pow(glm::clamp(linear_colour, 0.0f, 1.0f), vec3(1.0f / 2.2f));
}

struct Solid {
    vec3 lo, hi;
    bool whole = false;  // never split when the boxes are counted out
};

// The meshes and solid boxes of one craft as it is built.
struct CraftShop {
    Mesh hull, upper, gear, glow;
    std::vector<Solid> solids;
    vec3 lo{0.0f}, hi{0.0f};  // the model's bounds: every shape is kept inside

    void solid(vec3 a, vec3 b) {
        a = glm::clamp(glm::min(a, b), lo, hi);
        b = glm::clamp(glm::max(a, b), lo, hi);
        if (b.x - a.x > 1e-4f && b.y - a.y > 1e-4f && b.z - a.z > 1e-4f) solids.push_back({a, b});
    }
};

// A triangle facing away from `inside`.
void cr_tri(Mesh& m, vec3 a, vec3 b, vec3 c, vec3 shade, vec3 inside) {
    vec3 n = glm::cross(b - a, c - a);
    const float l = glm::length(n);
    if (!(l > 1e-9f)) return;
    n /= l;
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    const uint32_t base = uint32_t(m.v.size());
    m.v.push_back({a, n, {0.0f, 0.0f}, shade});
    m.v.push_back({b, n, {1.0f, 0.0f}, shade});
    m.v.push_back({c, n, {1.0f, 1.0f}, shade});
    m.i.insert(m.i.end(), {base, base + 1, base + 2});
}

void cr_quad(Mesh& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 shade, vec3 inside) {
    cr_tri(m, a, b, c, shade, inside);
    cr_tri(m, a, c, d, shade, inside);
}

// Eight corners: the lower four in turn, then the upper four above them.
void cr_hexa(Mesh& m, const vec3 (&p)[8], vec3 shade) {
    vec3 mid(0.0f);
    for (const vec3& q : p)
        mid += q / 8.0f;
    static constexpr int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces)
        cr_quad(m, p[f[0]], p[f[1]], p[f[2]], p[f[3]], shade, mid);
}

void cr_box(CraftShop& shop, Mesh& m, vec3 a, vec3 b, vec3 shade, bool solid = true) {
    const vec3 lo = glm::max(glm::min(a, b), shop.lo), hi = glm::min(glm::max(a, b), shop.hi);
    if (!(hi.x > lo.x && hi.y > lo.y && hi.z > lo.z)) return;
    const vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                       {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    cr_hexa(m, p, shade);
    if (solid) shop.solid(lo, hi);
}

// One ring of a loft: centre (x, y) at z, half extents a (across) and b (up), superellipse power e.
struct Ring {
    float z, x, y, a, b;
};

vec3 ring_point(const Ring& r, float e, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float k = 2.0f / e;
    return {r.x + r.a * std::copysign(std::pow(std::fabs(c), k), c),
            r.y + r.b * std::copysign(std::pow(std::fabs(s), k), s), r.z};
}

// A tube through `rings` (along z), closed at both ends unless `open_end`; solid boxes inscribed
// in each span between rings.
void cr_loft(CraftShop& shop, Mesh& m, const std::vector<Ring>& rings, float e, vec3 shade, bool solid = true,
             bool open_end = false, int sides = 12) {
    const float two_pi = 6.28318530718f;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        const Ring &r0 = rings[i], &r1 = rings[i + 1];
        const vec3 inside{(r0.x + r1.x) / 2, (r0.y + r1.y) / 2, (r0.z + r1.z) / 2};
        for (int k = 0; k < sides; ++k) {
            const float a0 = two_pi * float(k) / float(sides),
                        a1 = two_pi * float((k + 1) % sides) / float(sides);
            cr_quad(m, ring_point(r0, e, a0), ring_point(r0, e, a1), ring_point(r1, e, a1),
                    ring_point(r1, e, a0), shade, inside);
        }
        if (!solid) continue;
        // Two boxes inside the smaller of the span's two rings.
        const float a = std::min(r0.a, r1.a), b = std::min(r0.b, r1.b);
        const float x = (r0.x + r1.x) / 2, y = (r0.y + r1.y) / 2;
        const float z0 = std::min(r0.z, r1.z), z1 = std::max(r0.z, r1.z);
        for (const float q : {0.92f, 0.5f}) {
            const float p = std::pow(std::max(0.0f, 1.0f - std::pow(q, e)), 1.0f / e);
            shop.solid({x - q * a, y - p * b, z0}, {x + q * a, y + p * b, z1});
        }
    }
    const size_t last = rings.size() - 1;
    for (const size_t end : {size_t(0), last}) {
        if (end == last && open_end) continue;
        const Ring& r = rings[end];
        if (!(r.a > 1e-4f && r.b > 1e-4f)) continue;
        const float inward = end == 0 ? 1.0f : -1.0f;
        const vec3 inside{r.x, r.y, r.z + inward * 0.01f};
        for (int k = 0; k < sides; ++k) {
            const float a0 = two_pi * float(k) / float(sides),
                        a1 = two_pi * float((k + 1) % sides) / float(sides);
            cr_tri(m, {r.x, r.y, r.z}, ring_point(r, e, a0), ring_point(r, e, a1), shade, inside);
        }
    }
}

// A loft from a profile of (t, across, up, lift) scales along z from z0 to z1.
std::vector<Ring> cr_profile(float z0, float z1, float x, float y, float a, float b,
                             std::initializer_list<std::array<float, 4>> stations) {
    std::vector<Ring> out;
    for (const auto& s : stations)
        out.push_back({z0 + (z1 - z0) * s[0], x, y + s[3], a * s[1], b * s[2]});
    return out;
}

// A surface of revolution about the vertical through (x, z): a profile of (radius share, y),
// with the radius `rx` across and `rz` along.
void cr_lathe(CraftShop& shop, Mesh& m, float x, float z, float rx, float rz,
              std::initializer_list<std::array<float, 2>> profile, vec3 shade, int sides = 16) {
    const float two_pi = 6.28318530718f;
    const std::vector<std::array<float, 2>> p(profile);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const vec3 inside{x, (p[i][1] + p[i + 1][1]) / 2, z};
        auto at = [&](size_t j, int k) {
            const float a = two_pi * float(k % sides) / float(sides);
            return vec3{x + rx * p[j][0] * std::cos(a), p[j][1], z + rz * p[j][0] * std::sin(a)};
        };
        for (int k = 0; k < sides; ++k) {
            const vec3 a = at(i, k), b = at(i, k + 1), c = at(i + 1, k + 1), d = at(i + 1, k);
            if (p[i][0] < 1e-4f)
                cr_tri(m, a, c, d, shade, inside);
            else if (p[i + 1][0] < 1e-4f)
                cr_tri(m, a, b, c, shade, inside);
            else
                cr_quad(m, a, b, c, d, shade, inside);
        }
        const float r = std::min(p[i][0], p[i + 1][0]);
        const float y0 = std::min(p[i][1], p[i + 1][1]), y1 = std::max(p[i][1], p[i + 1][1]);
        if (r > 1e-3f)
            for (const auto& q : {std::array<float, 2>{0.92f, 0.39f}, std::array<float, 2>{0.39f, 0.92f}})
                shop.solid({x - q[0] * r * rx, y0, z - q[1] * r * rz},
                           {x + q[0] * r * rx, y1, z + q[1] * r * rz});
    }
}

// A ring of tube radius `t` about the vertical through (0, y, zc), radii rx across and rz along.
void cr_torus(CraftShop& shop, Mesh& m, float y, float zc, float rx, float rz, float t, vec3 shade,
              int segments = 24) {
    const float two_pi = 6.28318530718f;
    constexpr int tube = 6;
    // Angles by whole steps, the last step back on the first, so the seams close exactly.
    auto at = [&](int k, int j) {
        const float a = two_pi * float(k % segments) / float(segments),
                    b = two_pi * float(j % tube) / float(tube);
        const vec3 out{std::cos(a), 0.0f, std::sin(a)};
        const vec3 centre{rx * out.x, y, zc + rz * out.z};
        return centre + out * (t * std::cos(b)) + vec3(0.0f, t * std::sin(b), 0.0f);
    };
    for (int k = 0; k < segments; ++k) {
        const float a = two_pi * (float(k) + 0.5f) / float(segments);
        const vec3 inside{rx * std::cos(a), y, zc + rz * std::sin(a)};
        for (int j = 0; j < tube; ++j)
            cr_quad(m, at(k, j), at(k + 1, j), at(k + 1, j + 1), at(k, j + 1), shade, inside);
        const vec3 p0{rx * std::cos(two_pi * float(k) / float(segments)), y,
                      zc + rz * std::sin(two_pi * float(k) / float(segments))};
        const vec3 p1{rx * std::cos(two_pi * float(k + 1) / float(segments)), y,
                      zc + rz * std::sin(two_pi * float(k + 1) / float(segments))};
        const float inner = t * 0.7f;
        shop.solid(glm::min(p0, p1) - vec3(inner), glm::max(p0, p1) + vec3(inner));
    }
}

// A flat tapered panel from the root at x0 (chord z0..z1, at height y0) to the tip at x1 (chord
// z2..z3, at height y1), `t0` thick at the root and `t1` at the tip; mirrored to −x when `both`.
void cr_wing(CraftShop& shop, Mesh& m, float x0, float x1, float z0, float z1, float z2, float z3, float y0,
             float y1, float t0, float t1, vec3 shade, bool both = true, bool solid = true) {
    for (const float side : {1.0f, -1.0f}) {
        if (side < 0 && !both) break;
        const float a = side * x0, b = side * x1;
        const vec3 p[8] = {{a, y0 - t0 / 2, z0}, {b, y1 - t1 / 2, z2}, {b, y1 - t1 / 2, z3},
                           {a, y0 - t0 / 2, z1}, {a, y0 + t0 / 2, z0}, {b, y1 + t1 / 2, z2},
                           {b, y1 + t1 / 2, z3}, {a, y0 + t0 / 2, z1}};
        cr_hexa(m, p, shade);
        if (!solid) continue;
        constexpr int steps = 3;
        for (int k = 0; k < steps; ++k) {
            const float u0 = float(k) / steps, u1 = float(k + 1) / steps;
            auto lerp = [](float p0, float p1, float u) { return p0 + (p1 - p0) * u; };
            const float lead = std::max(lerp(z0, z2, u0), lerp(z0, z2, u1));
            const float trail = std::min(lerp(z1, z3, u0), lerp(z1, z3, u1));
            const float ya = lerp(y0, y1, u0), yb = lerp(y0, y1, u1);
            const float ta = lerp(t0, t1, u0) / 2, tb = lerp(t0, t1, u1) / 2;
            const float xa = lerp(a, b, u0), xb = lerp(a, b, u1);
            if (trail > lead)
                shop.solid({std::min(xa, xb), std::min(ya - ta, yb - tb), lead},
                           {std::max(xa, xb), std::max(ya + ta, yb + tb), trail});
        }
    }
}

// The sizes every shape of one craft is made from, in model units.
struct Frame {
    float L = 0, hw = 0, H = 0;  // length, half width, height
    float s = 1;                 // metres per model unit
    float z(float t) const { return -L / 2 + t * L; }
};

// The engine nozzles where the game puts them: across the rear face at 0.45 of the height.
struct NozzleSpot {
    float x, y, r;
};

std::vector<NozzleSpot> nozzle_spots(const CraftRow& row, const Frame& f) {
    const int n = int(row.engines);
    std::vector<NozzleSpot> out;
    const float r = std::max(0.08f * f.H * f.s, 0.3f) / f.s;
    for (int i = 0; i < std::max(n, 1); ++i) {
        const float x = n == 0 ? 0.0f : (float(i) - float(n - 1) / 2.0f) * 0.18f * 2.0f * f.hw;
        out.push_back({x, 0.45f * f.H, r});
    }
    return out;
}

const vec3 kDark{0.16f, 0.16f, 0.18f};
const vec3 kGlass{0.14f, 0.22f, 0.32f};
const vec3 kMetal{0.62f, 0.64f, 0.67f};

// A flat keel under the hull from the ground line up, so that the craft rests on its belly: the
// contacts are the corners of the largest solid boxes.
void keel(CraftShop& shop, const Frame& f, float half_x, float top, float t0, float t1, vec3 shade) {
    const size_t before = shop.solids.size();
    cr_box(shop, shop.hull, {-half_x, 0.0f, f.z(t0)}, {half_x, top, f.z(t1)}, shade);
    // Kept whole, so that it stays among the largest boxes, whose corners are the contacts.
    for (size_t i = before; i < shop.solids.size(); ++i)
        shop.solids[i].whole = true;
}

// Engine housings along the rear `share` of the length, each ending in a darker nozzle open at
// the rear face, with the glowing disc inside.
void engines(CraftShop& shop, const CraftRow& row, const Frame& f, float share, vec3 housing) {
    for (const NozzleSpot& n : nozzle_spots(row, f)) {
        const float room = std::max(f.hw - std::fabs(n.x), 0.05f);
        const float rh = std::min(n.r * 1.25f, room), rn = std::min(n.r, room);
        const float zr = f.z(1.0f), zh = zr - std::max(share * f.L, 2.5f * n.r);
        const float yc = std::clamp(n.y, rh, f.H - rh);
        cr_loft(shop, shop.hull,
                {{zh, n.x, yc, rh * 0.7f, rh * 0.7f},
                 {zh + 0.3f * (zr - zh), n.x, yc, rh, rh},
                 {zr - 0.6f * rn, n.x, yc, rh, rh}},
                2.0f, housing);
        cr_loft(shop, shop.hull, {{zr - 0.6f * rn, n.x, yc, rh * 0.95f, rh * 0.95f}, {zr, n.x, yc, rn, rn}},
                2.0f, kDark, true, true);
        cr_loft(shop, shop.glow,
                {{zr - 0.35f * rn, n.x, yc, rn * 0.8f, rn * 0.8f},
                 {zr - 0.3f * rn, n.x, yc, rn * 0.8f, rn * 0.8f}},
                2.0f, vec3(1.0f), false);
    }
}

void fighter(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent);
    const float fw = std::clamp(0.13f * f.L, 0.25f * f.hw, 0.45f * f.hw);
    const float fh = 0.3f * f.H, fy = 0.3f * f.H;
    const bool racer = row.cls == "racer", bomber = row.cls == "bomber";
    const float nose = racer ? 0.16f : 0.1f;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0), f.z(1), 0, fy, fw, fh,
                       {{0.0f, 0.06f, 0.08f, 0.04f * f.H},
                        {nose, 0.45f, 0.5f, 0.02f * f.H},
                        {0.25f, 0.8f, 0.85f, 0},
                        {0.45f, 1.0f, 1.0f, 0},
                        {0.75f, 1.0f, 0.95f, 0},
                        {0.93f, 0.85f, 0.85f, 0},
                        {1.0f, 0.7f, 0.7f, 0}}),
            2.6f, hull);
    keel(shop, f, 0.3f * fw, 0.1f * f.H, 0.2f, 0.85f, hull * 0.7f);
    // The canopy over the seat, which sits at 0.32 of the length.
    const float top = fy + fh;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0), f.z(1), 0, top - 0.04f * f.H, fw, 0.22f * f.H,
                       {{0.15f, 0.08f, 0.1f, 0},
                        {0.23f, 0.55f, 0.9f, 0},
                        {0.35f, 0.6f, 1.0f, 0},
                        {0.45f, 0.12f, 0.2f, 0}}),
            2.0f, kGlass, false);
    // Wings by form.
    const float wy = 0.28f * f.H, wt = 0.09f * f.H;
    if (row.form == "xwing") {
        for (const float up : {1.0f, -1.0f})
            cr_wing(shop, shop.upper, 0.8f * fw, f.hw, f.z(0.45f), f.z(0.85f), f.z(0.7f), f.z(0.9f),
                    wy + 0.12f * f.H, wy + 0.12f * f.H + up * 0.22f * f.H, wt, 0.5f * wt, hull);
    } else if (row.form == "blade") {
        cr_wing(shop, shop.upper, 0.8f * fw, f.hw, f.z(0.3f), f.z(0.85f), f.z(0.55f), f.z(0.63f), wy,
                wy + 0.1f * f.H, wt, 0.4f * wt, hull);
    } else if (row.form == "wedge" || bomber) {
        cr_wing(shop, shop.upper, 0.8f * fw, f.hw, f.z(0.2f), f.z(0.95f), f.z(0.78f), f.z(0.95f), wy, wy,
                1.3f * wt, 0.5f * wt, hull);
    } else {
        cr_wing(shop, shop.upper, 0.8f * fw, f.hw, f.z(0.38f), f.z(0.82f), f.z(0.72f), f.z(0.9f), wy,
                wy + 0.05f * f.H, wt, 0.45f * wt, hull);
    }
    // Accent tips on the wings' outer edges.
    cr_box(shop, shop.upper, {f.hw * 0.9f, wy - 0.06f * f.H, f.z(0.72f)}, {f.hw, wy + 0.08f * f.H, f.z(0.9f)},
           accent);
    cr_box(shop, shop.upper, {-f.hw, wy - 0.06f * f.H, f.z(0.72f)},
           {-f.hw * 0.9f, wy + 0.08f * f.H, f.z(0.9f)}, accent);
    // Twin booms carry a fin each; the others one fin on the spine.
    if (row.form == "twin") {
        for (const float side : {1.0f, -1.0f}) {
            const float bx = side * 0.6f * f.hw;
            cr_loft(shop, shop.upper,
                    cr_profile(f.z(0.25f), f.z(0.97f), bx, wy, 0.12f * f.hw, 0.12f * f.H,
                               {{0.0f, 0.2f, 0.2f, 0}, {0.15f, 1, 1, 0}, {1.0f, 0.8f, 0.8f, 0}}),
                    2.0f, hull);
            const vec3 p[8] = {{bx - 0.03f * f.hw, wy, f.z(0.78f)},  {bx + 0.03f * f.hw, wy, f.z(0.78f)},
                               {bx + 0.03f * f.hw, wy, f.z(0.97f)},  {bx - 0.03f * f.hw, wy, f.z(0.97f)},
                               {bx - 0.02f * f.hw, f.H, f.z(0.9f)},  {bx + 0.02f * f.hw, f.H, f.z(0.9f)},
                               {bx + 0.02f * f.hw, f.H, f.z(0.98f)}, {bx - 0.02f * f.hw, f.H, f.z(0.98f)}};
            cr_hexa(shop.upper, p, accent);
            shop.solid({bx - 0.03f * f.hw, wy, f.z(0.86f)},
                       {bx + 0.03f * f.hw, 0.5f * (wy + f.H), f.z(0.97f)});
        }
    } else {
        const float ft = 0.05f * f.hw;
        const vec3 p[8] = {{-ft, top - 0.05f * f.H, f.z(0.68f)}, {ft, top - 0.05f * f.H, f.z(0.68f)},
                           {ft, top - 0.05f * f.H, f.z(0.97f)},  {-ft, top - 0.05f * f.H, f.z(0.97f)},
                           {-ft * 0.6f, f.H, f.z(0.88f)},        {ft * 0.6f, f.H, f.z(0.88f)},
                           {ft * 0.6f, f.H, f.z(0.98f)},         {-ft * 0.6f, f.H, f.z(0.98f)}};
        cr_hexa(shop.upper, p, accent);
        shop.solid({-ft, top - 0.05f * f.H, f.z(0.8f)}, {ft, 0.5f * (top + f.H), f.z(0.97f)});
    }
    // Guns at the wing roots.
    for (const float side : {1.0f, -1.0f}) {
        const float gx = side * (fw + 0.04f * f.hw);
        cr_box(shop, shop.upper, {gx - 0.025f * f.hw, wy - 0.03f * f.H, f.z(0.12f)},
               {gx + 0.025f * f.hw, wy + 0.03f * f.H, f.z(0.5f)}, kDark);
    }
    engines(shop, row, f, 0.3f, hull * 0.85f);
}

void shuttle(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent), glow = shown(row.glow);
    const bool yacht = row.cls == "yacht", dropship = row.cls == "dropship";
    const float bw = (yacht ? 0.62f : 0.72f) * f.hw, bh = 0.43f * f.H;
    const float e = yacht ? 2.6f : row.form == "dome" ? 3.0f : 4.0f;
    const float nose = yacht ? 0.25f : 0.12f;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0), f.z(1), 0, bh, bw, bh,
                       {{0.0f, yacht ? 0.2f : 0.5f, yacht ? 0.3f : 0.45f, -0.05f * f.H},
                        {nose * 0.5f, 0.85f, 0.8f, -0.02f * f.H},
                        {nose, 1.0f, 1.0f, 0},
                        {0.85f, 1.0f, 1.0f, 0},
                        {1.0f, 0.85f, 0.9f, 0}}),
            e, hull, true, false, 16);
    keel(shop, f, 0.5f * bw, 0.06f * f.H, nose, 0.85f, hull * 0.75f);
    // Windscreen over the nose, window strips along the sides and an accent band below them.
    const float zt = f.z(nose * 0.45f);
    cr_box(shop, shop.upper, {-0.6f * bw, 0.55f * f.H, zt}, {0.6f * bw, 0.8f * f.H, f.z(nose * 0.95f)},
           kGlass, false);
    for (const float side : {1.0f, -1.0f}) {
        const float x = side * (bw * 0.99f);
        for (int k = 0; k < 6; ++k) {
            const float t = nose + 0.08f + 0.1f * float(k);
            cr_box(shop, shop.upper, {x - 0.03f * bw, 0.56f * f.H, f.z(t)},
                   {x + 0.03f * bw, 0.66f * f.H, f.z(t + 0.06f)}, glow * 0.9f, false);
        }
        cr_box(shop, shop.upper, {x - 0.025f * bw, 0.3f * f.H, f.z(nose)},
               {x + 0.025f * bw, 0.36f * f.H, f.z(0.85f)}, accent, false);
    }
    // Stub wings to the full beam; a dropship carries lift pods on their tips.
    cr_wing(shop, shop.upper, 0.9f * bw, f.hw, f.z(0.5f), f.z(0.85f), f.z(0.66f), f.z(0.86f), 0.28f * f.H,
            0.32f * f.H, 0.1f * f.H, 0.05f * f.H, hull * 0.92f);
    if (dropship) {
        const float pr = std::min(0.12f * f.hw, 0.2f * f.H);
        for (const float side : {1.0f, -1.0f})
            cr_loft(shop, shop.upper,
                    cr_profile(
                        f.z(0.5f), f.z(0.84f), side * (f.hw - pr), 0.3f * f.H, pr, pr,
                        {{0.0f, 0.4f, 0.4f, 0}, {0.15f, 1, 1, 0}, {0.85f, 1, 1, 0}, {1.0f, 0.6f, 0.6f, 0}}),
                    2.0f, accent);
    }
    // A dorsal fin to the full height.
    const float ft = 0.04f * f.hw;
    const vec3 p[8] = {{-ft, 0.8f * f.H, f.z(0.7f)}, {ft, 0.8f * f.H, f.z(0.7f)},
                       {ft, 0.8f * f.H, f.z(0.96f)}, {-ft, 0.8f * f.H, f.z(0.96f)},
                       {-ft, f.H, f.z(0.85f)},       {ft, f.H, f.z(0.85f)},
                       {ft, f.H, f.z(0.97f)},        {-ft, f.H, f.z(0.97f)}};
    cr_hexa(shop.upper, p, accent);
    shop.solid({-ft, 0.8f * f.H, f.z(0.8f)}, {ft, 0.9f * f.H, f.z(0.96f)});
    engines(shop, row, f, 0.12f, hull * 0.8f);
}

void freighter(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent), glow = shown(row.glow);
    const bool miner = row.cls == "miner";
    const float bw = 0.58f * f.hw, bh = 0.35f * f.H;
    const float t0 = miner ? 0.12f : 0.0f;
    cr_loft(
        shop, shop.hull,
        cr_profile(
            f.z(t0), f.z(1), 0, bh, bw, bh,
            {{0.0f, 0.7f, 0.6f, -0.05f * f.H}, {0.08f, 1, 1, 0}, {0.9f, 1, 1, 0}, {1.0f, 0.95f, 0.95f, 0}}),
        8.0f, hull * 0.85f, true, false, 16);
    keel(shop, f, 0.6f * bw, 0.05f * f.H, t0 + 0.08f, 0.9f, hull * 0.75f);
    // Cargo pods down both flanks and a row of containers on the deck, in alternating colours.
    const int pods = std::clamp(int(std::lround(f.L * f.s / 8.0f)), 3, 8);
    const float p0 = 0.15f, p1 = 0.84f, step = (p1 - p0) / float(pods);
    // Each flank pod a round-ended tank on a cradle, the pods in two colours.
    const float pr = std::min(0.5f * (f.hw - bw), 0.24f * f.H);
    for (int k = 0; k < pods; ++k) {
        const vec3 c = k % 2 ? accent * 0.85f : hull * 0.7f + vec3(0.08f, 0.05f, 0.0f);
        const float za = f.z(p0 + step * float(k) + 0.015f), zb = f.z(p0 + step * float(k + 1) - 0.015f);
        for (const float side : {1.0f, -1.0f}) {
            const float px = side * (f.hw - pr);
            cr_loft(shop, shop.upper,
                    {{za, px, 0.36f * f.H, 0.5f * pr, 0.5f * pr},
                     {za + 0.25f * pr, px, 0.36f * f.H, pr, pr},
                     {zb - 0.25f * pr, px, 0.36f * f.H, pr, pr},
                     {zb, px, 0.36f * f.H, 0.5f * pr, 0.5f * pr}},
                    2.0f, c);
            // The cradle holding it to the hull and a band round its middle.
            const float xa = side * bw, xb = side * (f.hw - pr);
            cr_box(shop, shop.upper, {std::min(xa, xb), 0.3f * f.H, (za + zb) / 2 - 0.2f * pr},
                   {std::max(xa, xb), 0.42f * f.H, (za + zb) / 2 + 0.2f * pr}, kDark, false);
            cr_loft(shop, shop.upper,
                    {{(za + zb) / 2 - 0.1f * pr, px, 0.36f * f.H, 1.04f * pr, 1.04f * pr},
                     {(za + zb) / 2 + 0.1f * pr, px, 0.36f * f.H, 1.04f * pr, 1.04f * pr}},
                    2.0f, kDark, false);
        }
        if (k > 0 && k + 1 < pods)
            cr_box(shop, shop.upper, {-0.42f * bw, 2 * bh, za}, {0.42f * bw, 2 * bh + 0.14f * f.H, zb},
                   k % 2 ? hull * 0.75f : accent * 0.8f);
    }
    // The bridge at the bow with its windows and an aerial to the full height.
    cr_box(shop, shop.upper, {-0.38f * bw, 2 * bh, f.z(t0 + 0.04f)},
           {0.38f * bw, 0.9f * f.H, f.z(t0 + 0.16f)}, hull * 1.05f);
    cr_box(shop, shop.upper, {-0.3f * bw, 0.78f * f.H, f.z(t0 + 0.035f)},
           {0.3f * bw, 0.86f * f.H, f.z(t0 + 0.05f)}, kGlass, false);
    cr_box(shop, shop.upper, {-0.015f * f.hw, 0.9f * f.H, f.z(t0 + 0.1f)},
           {0.015f * f.hw, f.H, f.z(t0 + 0.11f)}, kMetal, false);
    cr_box(shop, shop.upper, {-0.04f * f.hw, 0.97f * f.H, f.z(t0 + 0.095f)},
           {0.04f * f.hw, f.H, f.z(t0 + 0.115f)}, glow, false);
    // The engine block across the stern.
    cr_box(shop, shop.hull, {-0.8f * f.hw, 0.12f * f.H, f.z(0.86f)}, {0.8f * f.hw, 0.78f * f.H, f.z(0.96f)},
           hull * 0.8f);
    if (miner) {
        // A cutting head and two grab arms reaching forward.
        cr_loft(shop, shop.upper,
                cr_profile(f.z(0), f.z(0.14f), 0, bh, 0.7f * bh, 0.7f * bh,
                           {{0.0f, 0.05f, 0.05f, 0}, {0.6f, 0.7f, 0.7f, 0}, {1.0f, 1.0f, 1.0f, 0}}),
                2.0f, kMetal);
        for (const float side : {1.0f, -1.0f})
            cr_box(shop, shop.upper, {side * 0.5f * bw - 0.06f * f.hw, 0.1f * f.H, f.z(0.01f)},
                   {side * 0.5f * bw + 0.06f * f.hw, 0.22f * f.H, f.z(0.16f)}, accent);
    }
    engines(shop, row, f, 0.06f, kDark * 1.4f);
}

// The hangar bay and its side opening where the game carves them, in model units.
struct Bay {
    float y0, y1, z0, z1;
};

Bay hangar_bay(const Frame& f) {
    const float L = f.L * f.s, H = f.H * f.s;
    const float hh = std::clamp(0.45f * H, 10.0f, 40.0f), bl = std::clamp(0.22f * L, 40.0f, 240.0f);
    const float fl = std::max(0.16f * H, 2.0f);
    return {fl / f.s, (fl + hh - 1.0f) / f.s, (-0.35f * bl + 2.0f) / f.s, (0.65f * bl - 2.0f) / f.s};
}

// The dark mouth of the hangar on the starboard side, where the bay opens.
void hangar_mouth(CraftShop& shop, const Frame& f, float side_x) {
    const Bay b = hangar_bay(f);
    const float y1 = std::min(b.y1, 0.92f * f.H);
    if (!(y1 > b.y0)) return;
    const float z0 = std::max(b.z0, f.z(0.05f)), z1 = std::min(b.z1, f.z(0.92f));
    const float t = 0.01f * f.hw;
    // The dim bay seen through the opening, its ceiling lamps, a yellow-lit sill and a frame.
    cr_box(shop, shop.upper, {side_x, b.y0, z0}, {side_x + t, y1, z1}, vec3(0.16f, 0.17f, 0.2f), false);
    const int lamps = std::max(2, int((z1 - z0) / (0.08f * f.L)));
    for (int k = 0; k < lamps; ++k) {
        const float zc = z0 + (z1 - z0) * (float(k) + 0.5f) / float(lamps);
        cr_box(shop, shop.upper, {side_x + t, y1 - 0.08f * (y1 - b.y0), zc - 0.012f * f.L},
               {side_x + 1.5f * t, y1 - 0.05f * (y1 - b.y0), zc + 0.012f * f.L}, vec3(0.95f, 0.97f, 1.0f),
               false);
    }
    cr_box(shop, shop.upper, {side_x, b.y0, z0}, {side_x + 1.5f * t, b.y0 + 0.01f * f.H, z1},
           vec3(0.95f, 0.85f, 0.5f), false);
    for (const float z : {z0, z1})
        cr_box(shop, shop.upper, {side_x, b.y0, z - 0.006f * f.L}, {side_x + 2.0f * t, y1, z + 0.006f * f.L},
               kMetal, false);
    cr_box(shop, shop.upper, {side_x, y1 - 0.012f * f.H, z0}, {side_x + 2.0f * t, y1, z1}, kMetal, false);
}

void warship(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent);
    const bool hangar = row.interior == "hangar";
    const float top =
        hangar ? std::clamp(hangar_bay(f).y1 + 0.04f * f.H, 0.6f * f.H, 0.78f * f.H) : 0.56f * f.H;
    const float bw = (hangar ? 0.8f : 0.64f) * f.hw, bh = top / 2;
    const float e = hangar ? 4.0f : row.form == "cylinder" ? 2.0f : 1.7f;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0), f.z(1), 0, bh, bw, bh,
                       {{0.0f, 0.04f, 0.15f, -0.1f * bh},
                        {0.12f, 0.45f, 0.6f, -0.04f * bh},
                        {0.3f, 0.85f, 0.9f, 0},
                        {0.55f, 1.0f, 1.0f, 0},
                        {0.88f, 1.0f, 1.0f, 0},
                        {1.0f, 0.9f, 0.92f, 0}}),
            e, hull, true, false, 16);
    keel(shop, f, 0.25f * bw, 0.25f * bh, 0.15f, 0.9f, hull * 0.7f);
    // A flat deck along the back, then the stepped tower with the bridge windows and a mast.
    const float dy = top * 0.85f;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0.18f), f.z(0.96f), 0, dy, 0.5f * bw, top * 0.2f,
                       {{0.0f, 0.3f, 0.5f, 0}, {0.12f, 1, 1, 0}, {0.9f, 1, 1, 0}, {1.0f, 0.8f, 0.8f, 0}}),
            6.0f, hull * 0.92f);
    const float deck = dy + top * 0.2f;
    const float t1 = deck + (f.H - deck) * 0.45f, t2 = deck + (f.H - deck) * 0.78f;
    cr_box(shop, shop.upper, {-0.3f * bw, deck - 0.01f * f.H, f.z(0.5f)}, {0.3f * bw, t1, f.z(0.74f)},
           hull * 1.04f);
    cr_box(shop, shop.upper, {-0.18f * bw, t1, f.z(0.55f)}, {0.18f * bw, t2, f.z(0.68f)}, hull * 1.08f);
    cr_box(shop, shop.upper, {-0.16f * bw, t1 + 0.3f * (t2 - t1), f.z(0.548f)},
           {0.16f * bw, t1 + 0.7f * (t2 - t1), f.z(0.56f)}, kGlass, false);
    cr_box(shop, shop.upper, {-0.012f * f.hw, t2, f.z(0.62f)}, {0.012f * f.hw, f.H, f.z(0.63f)}, kMetal,
           false);
    cr_box(shop, shop.upper, {-0.12f * bw, t2 + 0.5f * (f.H - t2), f.z(0.618f)},
           {0.12f * bw, t2 + 0.56f * (f.H - t2), f.z(0.632f)}, kMetal, false);
    // Gun turrets fore and aft of the tower: more for the heavier classes.
    const int turrets = row.cls == "corvette"    ? 1
                        : row.cls == "frigate"   ? 2
                        : row.cls == "destroyer" ? 3
                        : row.cls == "cruiser"   ? 4
                                                 : 5;
    static constexpr float spots[5] = {0.3f, 0.82f, 0.4f, 0.9f, 0.22f};
    for (int k = 0; k < turrets; ++k) {
        const float t = spots[k], tz = f.z(t);
        const float r = std::min(0.16f * bw, 0.05f * f.L);
        const float th = std::min(0.08f * f.H, 0.5f * (f.H - deck));
        cr_box(shop, shop.upper, {-r, deck, tz - r}, {r, deck + th, tz + r}, hull * 0.7f);
        for (const float side : {1.0f, -1.0f})
            cr_box(shop, shop.upper, {side * 0.4f * r - 0.12f * r, deck + 0.35f * th, tz - 2.6f * r},
                   {side * 0.4f * r + 0.12f * r, deck + 0.6f * th, tz - r}, kDark);
    }
    // Swept fins out to the full beam, with accent edges.
    cr_wing(shop, shop.upper, 0.9f * bw, f.hw, f.z(0.6f), f.z(0.92f), f.z(0.8f), f.z(0.93f), 0.3f * top,
            0.26f * top, 0.12f * top, 0.06f * top, hull * 0.88f);
    cr_box(shop, shop.upper, {0.94f * f.hw, 0.2f * top, f.z(0.8f)}, {f.hw, 0.32f * top, f.z(0.93f)}, accent,
           false);
    cr_box(shop, shop.upper, {-f.hw, 0.2f * top, f.z(0.8f)}, {-0.94f * f.hw, 0.32f * top, f.z(0.93f)}, accent,
           false);
    // An accent stripe down each flank.
    for (const float side : {1.0f, -1.0f})
        cr_box(shop, shop.upper, {side * bw * 0.985f - 0.01f * f.hw, 0.55f * top, f.z(0.3f)},
               {side * bw * 0.985f + 0.01f * f.hw, 0.62f * top, f.z(0.9f)}, accent, false);
    if (hangar) hangar_mouth(shop, f, bw * 0.99f);
    engines(shop, row, f, 0.1f, hull * 0.75f);
}

void carrier(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent), glow = shown(row.glow);
    const float bw = 0.8f * f.hw, top = 0.78f * f.H;
    cr_loft(shop, shop.hull,
            cr_profile(f.z(0), f.z(1), 0, top / 2, bw, top / 2,
                       {{0.0f, 0.45f, 0.5f, -0.1f * top},
                        {0.1f, 0.9f, 0.85f, -0.03f * top},
                        {0.22f, 1, 1, 0},
                        {0.95f, 1, 1, 0},
                        {1.0f, 0.95f, 0.95f, 0}}),
            6.0f, hull, true, false, 16);
    keel(shop, f, 0.5f * bw, 0.05f * f.H, 0.22f, 0.95f, hull * 0.7f);
    // The flight deck over the whole beam, its centre line and edge lights.
    const float d1 = 0.86f * f.H;
    cr_box(shop, shop.upper, {-f.hw, top - 0.02f * f.H, f.z(0.02f)}, {shop.hi.x, d1, f.z(0.97f)},
           hull * 0.62f);
    for (int k = 0; k < 9; ++k)
        cr_box(shop, shop.upper, {-0.02f * f.hw, d1, f.z(0.06f + 0.1f * float(k))},
               {0.02f * f.hw, d1 + 0.004f * f.H, f.z(0.11f + 0.1f * float(k))}, accent, false);
    for (const float side : {1.0f, -1.0f})
        cr_box(shop, shop.upper, {side * 0.96f * f.hw - 0.015f * f.hw, d1, f.z(0.03f)},
               {side * 0.96f * f.hw + 0.015f * f.hw, d1 + 0.004f * f.H, f.z(0.96f)}, glow, false);
    // The island on the port side aft, with its bridge windows and mast.
    const float i1 = d1 + 0.65f * (f.H - d1);
    cr_box(shop, shop.upper, {-0.92f * f.hw, d1, f.z(0.55f)}, {-0.7f * f.hw, i1, f.z(0.75f)}, hull * 1.05f);
    cr_box(shop, shop.upper, {-0.9f * f.hw, i1 - 0.3f * (i1 - d1), f.z(0.548f)},
           {-0.72f * f.hw, i1 - 0.08f * (i1 - d1), f.z(0.55f)}, kGlass, false);
    cr_box(shop, shop.upper, {-0.82f * f.hw, i1, f.z(0.63f)}, {-0.8f * f.hw, f.H, f.z(0.64f)}, kMetal, false);
    hangar_mouth(shop, f, bw * 0.99f);
    engines(shop, row, f, 0.08f, hull * 0.75f);
}

void station(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const vec3 hull = shown(row.hull), accent = shown(row.accent), glow = shown(row.glow);
    const float rz = f.L / 2;
    if (row.form == "saucer") {
        cr_lathe(shop, shop.hull, 0, 0, f.hw, rz,
                 {{0.0f, 0.0f},
                  {0.5f, 0.04f * f.H},
                  {0.9f, 0.16f * f.H},
                  {1.0f, 0.26f * f.H},
                  {0.9f, 0.38f * f.H},
                  {0.55f, 0.5f * f.H},
                  {0.3f, 0.62f * f.H},
                  {0.0f, 0.7f * f.H}},
                 hull, 24);
        cr_torus(shop, shop.upper, 0.26f * f.H, 0, f.hw * 0.97f, rz * 0.97f, 0.03f * f.H, accent);
        cr_lathe(shop, shop.upper, 0, 0, 0.25f * f.hw, 0.25f * rz,
                 {{0.0f, 0.6f * f.H}, {1.0f, 0.62f * f.H}, {0.95f, 0.7f * f.H}, {0.0f, 0.74f * f.H}}, kGlass);
    } else if (row.form == "ring") {
        cr_torus(shop, shop.upper, 0.45f * f.H, 0, f.hw * 0.86f, rz * 0.86f, 0.14f * std::min(f.H, f.hw),
                 hull);
        cr_lathe(shop, shop.hull, 0, 0, 0.3f * f.hw, 0.3f * rz,
                 {{0.0f, 0.05f * f.H},
                  {0.7f, 0.15f * f.H},
                  {1.0f, 0.45f * f.H},
                  {0.7f, 0.75f * f.H},
                  {0.0f, 0.85f * f.H}},
                 accent, 16);
        for (int k = 0; k < 4; ++k) {
            const float a = 0.785398f + 1.570796f * float(k);
            const vec3 p{0.6f * f.hw * std::cos(a), 0.45f * f.H, 0.6f * rz * std::sin(a)};
            const vec3 h{std::max(0.28f * f.hw * std::fabs(std::cos(a)), 0.03f * f.hw), 0.04f * f.H,
                         std::max(0.28f * rz * std::fabs(std::sin(a)), 0.03f * rz)};
            cr_box(shop, shop.upper, p - h, p + h, kMetal);
        }
    } else if (row.form == "cylinder") {
        const float r = 0.3f * f.H;
        cr_loft(
            shop, shop.hull,
            cr_profile(f.z(0), f.z(0.96f), 0, 0.5f * f.H, r, r,
                       {{0.0f, 0.3f, 0.3f, 0}, {0.05f, 1, 1, 0}, {0.95f, 1, 1, 0}, {1.0f, 0.6f, 0.6f, 0}}),
            2.0f, hull, true, false, 16);
        // Rings about the core and broad panel arrays out to the beam.
        for (const float t : {0.2f, 0.5f, 0.8f})
            cr_loft(
                shop, shop.upper,
                cr_profile(f.z(t - 0.03f), f.z(t + 0.03f), 0, 0.5f * f.H, 0.5f * f.H, 0.5f * f.H,
                           {{0.0f, 0.7f, 0.7f, 0}, {0.3f, 1, 1, 0}, {0.7f, 1, 1, 0}, {1.0f, 0.7f, 0.7f, 0}}),
                2.0f, accent, true, false, 16);
        for (const float t : {0.32f, 0.64f})
            cr_wing(shop, shop.upper, r * 0.9f, f.hw, f.z(t - 0.06f), f.z(t + 0.06f), f.z(t - 0.06f),
                    f.z(t + 0.06f), 0.5f * f.H, 0.5f * f.H, 0.02f * f.H, 0.02f * f.H,
                    vec3(0.12f, 0.16f, 0.3f));
    } else {
        // An orb or a dome: a great round body girdled by a ring, with a prow reaching forward.
        const bool dome = row.form == "dome";
        if (dome)
            cr_lathe(shop, shop.hull, 0, 0.05f * f.L, 0.8f * f.hw, 0.4f * f.L,
                     {{0.0f, 0.0f},
                      {0.9f, 0.02f * f.H},
                      {1.0f, 0.2f * f.H},
                      {0.95f, 0.45f * f.H},
                      {0.75f, 0.7f * f.H},
                      {0.42f, 0.9f * f.H},
                      {0.0f, f.H}},
                     hull, 20);
        else
            cr_lathe(shop, shop.hull, 0, 0.05f * f.L, 0.8f * f.hw, 0.4f * f.L,
                     {{0.0f, 0.0f},
                      {0.42f, 0.1f * f.H},
                      {0.75f, 0.3f * f.H},
                      {0.92f, 0.5f * f.H},
                      {0.75f, 0.7f * f.H},
                      {0.42f, 0.9f * f.H},
                      {0.0f, f.H}},
                     hull, 20);
        cr_torus(shop, shop.upper, dome ? 0.2f * f.H : 0.5f * f.H, 0.05f * f.L, 0.94f * f.hw, 0.4f * f.L,
                 0.03f * f.H, accent);
        cr_loft(shop, shop.upper,
                cr_profile(f.z(0), f.z(0.2f), 0, 0.4f * f.H, 0.1f * f.hw, 0.08f * f.H,
                           {{0.0f, 0.1f, 0.2f, 0}, {0.5f, 0.8f, 0.8f, 0}, {1.0f, 1, 1, 0}}),
                2.0f, accent * 0.9f);
        // Rows of lit windows round the equator.
        for (int k = 0; k < 12; ++k) {
            const float a = 6.28318530718f * float(k) / 12.0f;
            const vec3 c{0.8f * f.hw * 0.93f * std::cos(a), (dome ? 0.3f : 0.5f) * f.H,
                         0.05f * f.L + 0.4f * f.L * 0.93f * std::sin(a)};
            cr_box(shop, shop.upper, c - vec3(0.02f * f.hw, 0.015f * f.H, 0.02f * f.L),
                   c + vec3(0.02f * f.hw, 0.015f * f.H, 0.02f * f.L), glow, false);
        }
    }
    // A landing pad under the middle.
    cr_box(shop, shop.hull, {-0.3f * f.hw, 0.0f, -0.3f * rz}, {0.3f * f.hw, 0.06f * f.H, 0.3f * rz},
           kDark * 1.5f);
    // An engine deck at the stern carrying the nozzles.
    float x_reach = 0.0f;
    for (const NozzleSpot& n : nozzle_spots(row, f))
        x_reach = std::max(x_reach, std::fabs(n.x) + n.r * 1.3f);
    x_reach = std::min(x_reach, f.hw);
    cr_box(shop, shop.hull, {-x_reach, 0.32f * f.H, f.z(0.8f)}, {x_reach, 0.58f * f.H, f.z(0.95f)},
           hull * 0.7f);
    // A mast with a beacon.
    cr_box(shop, shop.upper, {-0.01f * f.hw, 0.7f * f.H, -0.01f * f.L}, {0.01f * f.hw, f.H, 0.01f * f.L},
           kMetal, false);
    engines(shop, row, f, 0.06f, hull * 0.7f);
}

// The landing legs where the game puts its gear: one under the nose, two aft, each a strut from the
// hull down to a foot pad at −gear height, with a hatch panel beside it.
void gear(CraftShop& shop, const CraftRow& row, const Frame& f) {
    const float L = f.L * f.s, B = 2.0f * f.hw * f.s;
    const float g = std::clamp(0.12f * f.H * f.s, 0.6f, 3.5f);
    const float w = std::max(0.12f * g, 0.1f);
    const float legs[3][2] = {{0.0f, -0.3f * L}, {-0.45f * B / 2, 0.28f * L}, {0.45f * B / 2, 0.28f * L}};
    const vec3 strut = shown({0.25f, 0.25f, 0.27f}), pad = shown({0.18f, 0.18f, 0.2f});
    const vec3 keep_lo = shop.lo, keep_hi = shop.hi;
    shop.lo.y = -g / f.s;
    for (const auto& leg : legs) {
        const float x = leg[0], z = leg[1];
        float lowest = 1e30f;
        for (const Solid& b : shop.solids) {
            const vec3 lo = b.lo * f.s, hi = b.hi * f.s;
            if (x - 0.5f <= hi.x && x + 0.5f >= lo.x && z - 0.5f <= hi.z && z + 0.5f >= lo.z)
                lowest = std::min(lowest, lo.y);
        }
        const float top = lowest < 1e29f ? std::max(lowest, 0.0f) + 0.1f : 0.1f;
        const float u = 1.0f / f.s;
        Mesh& m = shop.gear;
        // The strut as an upright octagonal column and its foot.
        const float y0 = (0.2f - g) * u, y1 = std::max(top, 0.2f - g) * u;
        const float two_pi = 6.28318530718f;
        for (int k = 0; k < 8; ++k) {
            const float a0 = two_pi * float(k) / 8.0f, a1 = two_pi * float((k + 1) % 8) / 8.0f;
            const vec3 c0{x * u + w * u * std::cos(a0), 0.0f, z * u + w * u * std::sin(a0)};
            const vec3 c1{x * u + w * u * std::cos(a1), 0.0f, z * u + w * u * std::sin(a1)};
            cr_quad(m, c0 + vec3(0, y0, 0), c1 + vec3(0, y0, 0), c1 + vec3(0, y1, 0), c0 + vec3(0, y1, 0),
                    strut, {x * u, (y0 + y1) / 2, z * u});
        }
        cr_box(shop, m, {(x - 3 * w) * u, -g * u, (z - 4 * w) * u},
               {(x + 3 * w) * u, (0.2f - g) * u, (z + 4 * w) * u}, pad, false);
        // A knee joint halfway down and the hatch panel hanging open beside the strut.
        const float ym = (y0 + y1) / 2;
        cr_box(shop, m, {(x - 1.6f * w) * u, ym - w * u, (z - 1.6f * w) * u},
               {(x + 1.6f * w) * u, ym + w * u, (z + 1.6f * w) * u}, strut * 0.8f, false);
        const float side = x < 0 ? -1.0f : 1.0f;
        const float hx = (x + side * 2.2f * w) * u;
        cr_box(shop, m, {hx - 0.08f * w * u, y1 - 0.6f * (y1 - y0), (z - 3 * w) * u},
               {hx + 0.08f * w * u, y1, (z + 3 * w) * u}, shown(row.hull) * 0.85f, false);
    }
    shop.lo = keep_lo;
    shop.hi = keep_hi;
}

// The solid boxes on the grid within `bounds` (a box thinner than a step keeps one step about its
// middle), then the largest split along its longest axis until there are `target` boxes; boxes
// marked whole stay whole.
std::vector<std::array<float, 6>> collider_boxes(const std::vector<Solid>& solids, int target, Solid bounds) {
    struct Cell {
        int lo[3], hi[3];
        bool whole;
    };
    std::vector<Cell> cells;
    for (const Solid& s : solids) {
        Cell c;
        c.whole = s.whole;
        for (int a = 0; a < 3; ++a) {
            const int floor_in = int(std::ceil(bounds.lo[a] / kGrid));
            const int ceil_in = int(std::floor(bounds.hi[a] / kGrid));
            c.lo[a] = std::max(int(std::lround(s.lo[a] / kGrid)), floor_in);
            c.hi[a] = std::min(int(std::lround(s.hi[a] / kGrid)), ceil_in);
            if (c.hi[a] <= c.lo[a]) {
                c.lo[a] =
                    std::clamp(int(std::floor((s.lo[a] + s.hi[a]) / 2.0f / kGrid)), floor_in, ceil_in - 1);
                c.hi[a] = c.lo[a] + 1;
            }
        }
        cells.push_back(c);
    }
    if (int(cells.size()) > target)
        throw std::runtime_error("a craft has " + std::to_string(cells.size()) + " solid boxes, over its " +
                                 std::to_string(target));
    while (int(cells.size()) < target) {
        size_t best = cells.size();
        int64_t best_volume = 1;
        int axis = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            if (c.whole) continue;
            int longest = 0;
            for (int a = 1; a < 3; ++a)
                if (c.hi[a] - c.lo[a] > c.hi[longest] - c.lo[longest]) longest = a;
            if (c.hi[longest] - c.lo[longest] < 2) continue;
            const int64_t v = int64_t(c.hi[0] - c.lo[0]) * (c.hi[1] - c.lo[1]) * (c.hi[2] - c.lo[2]);
            if (v > best_volume) {
                best_volume = v;
                best = i;
                axis = longest;
            }
        }
        if (best == cells.size()) throw std::runtime_error("a craft's solid boxes cannot be split further");
        Cell back = cells[best];
        const int mid = (back.lo[axis] + back.hi[axis]) / 2;
        cells[best].hi[axis] = mid;
        back.lo[axis] = mid;
        cells.insert(cells.begin() + std::ptrdiff_t(best) + 1, back);
    }
    std::vector<std::array<float, 6>> out;
    for (const Cell& c : cells)
        out.push_back({float(c.lo[0]) * kGrid, float(c.lo[1]) * kGrid, float(c.lo[2]) * kGrid,
                       float(c.hi[0]) * kGrid, float(c.hi[1]) * kGrid, float(c.hi[2]) * kGrid});
    return out;
}

// Box counts from 164 for the shortest craft to 393 for the longest, 22,978 in all.
std::vector<int> box_targets(const std::vector<const CraftRow*>& rows) {
    const size_t n = rows.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a]->length < rows[b]->length; });
    std::vector<int> out(n, craft_fewest_boxes);
    int total = 0;
    for (size_t r = 0; r < n; ++r) {
        const float x = n > 1 ? float(r) / float(n - 1) : 0.0f;
        out[order[r]] = craft_fewest_boxes +
                        int(std::floor(float(craft_most_boxes - craft_fewest_boxes) * std::pow(x, 1.85f)));
        total += out[order[r]];
    }
    // The remainder goes one box at a time to the middle ranks, never past either end.
    for (size_t k = 1; total != craft_collider_boxes; k = k % (n - 2) + 1) {
        int& c = out[order[k]];
        if (total < craft_collider_boxes && c < craft_most_boxes - 1) {
            ++c;
            ++total;
        } else if (total > craft_collider_boxes && c > craft_fewest_boxes + 1) {
            --c;
            --total;
        }
    }
    return out;
}

int cr_add_bone(Rig& m, std::string name, int parent, Mesh* mesh) {
    models::Bone b;
    b.name = std::move(name);
    b.parent = parent;
    const bool shaped = mesh && !mesh->i.empty();
    if (shaped) b.shape = uint16_t(m.shaped());
    m.model.bones.push_back(std::move(b));
    m.meshes.push_back(shaped ? std::optional<Mesh>(std::move(*mesh)) : std::nullopt);
    return int(m.model.bones.size()) - 1;
}

void append(Mesh& into, const Mesh& from) {
    const uint32_t base = uint32_t(into.v.size());
    into.v.insert(into.v.end(), from.v.begin(), from.v.end());
    for (const uint32_t i : from.i)
        into.i.push_back(base + i);
}

std::string cr_number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

}  // namespace

std::string_view embedded_spacecraft_catalogue() {
    const auto bytes = embedded::craft_shapes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

CraftModels craft_models(std::string_view catalogue_json, int shape_budget) {
    const std::vector<CraftRow> all = cr_rows(catalogue_json);
    std::vector<const CraftRow*> rows;
    for (const CraftRow& r : all)
        if (std::find(std::begin(kRecipeOnly), std::end(kRecipeOnly), r.id) == std::end(kRecipeOnly))
            rows.push_back(&r);
    if (rows.size() != size_t(craft_model_count))
        throw std::runtime_error("the spacecraft catalogue gives " + std::to_string(rows.size()) +
                                 " crafts with models, not " + std::to_string(craft_model_count));
    const std::vector<int> targets = box_targets(rows);
    std::vector<CraftShop> shops(rows.size());
    CraftModels out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CraftRow& row = *rows[i];
        // Model units: the length rounded up to whole units, beam and height in proportion, on a
        // sixteenth.
        Frame f;
        f.L = kModelLength;
        const float k = f.L / row.length;
        f.hw = std::round(row.beam * k * 0.5f * 16.0f) / 16.0f;
        f.H = std::round(row.height * k * 16.0f) / 16.0f;
        f.s = row.length / f.L;
        CraftShop& shop = shops[i];
        const bool hydra = row.id == "hydra";
        if (hydra) f.hw = -kHydraPort;
        shop.lo = {-f.hw, 0.0f, -f.L / 2};
        shop.hi = {hydra ? kHydraStarboard : f.hw, f.H, f.L / 2};
        const bool wasp = row.id == "wasp";
        if (wasp)
            for (const auto& b : kWaspFirstBoxes)
                shop.solids.push_back({{b[0], b[1], b[2]}, {b[3], b[4], b[5]}, true});
        const std::string& c = row.cls;
        if (c == "fighter" || c == "bomber" || c == "racer")
            fighter(shop, row, f);
        else if (c == "shuttle" || c == "dropship" || c == "yacht")
            shuttle(shop, row, f);
        else if (c == "freighter" || c == "miner")
            freighter(shop, row, f);
        else if (c == "carrier")
            carrier(shop, row, f);
        else if ((c == "mothership" || c == "science") &&
                 (row.form == "saucer" || row.form == "ring" || row.form == "cylinder" || row.form == "orb" ||
                  row.form == "dome"))
            station(shop, row, f);
        else
            warship(shop, row, f);
        const bool has_gear = c != "carrier" && c != "battleship" && c != "mothership";
        if (has_gear) gear(shop, row, f);
        CraftCollider col;
        col.ship = row.id;
        col.model = "craft-" + row.id;
        col.min = shop.lo;
        col.max = shop.hi;
        col.boxes = collider_boxes(shop.solids, targets[i], {shop.lo, shop.hi});
        out.colliders.push_back(std::move(col));
    }
    // Crafts from the last back fold their upper parts into the hull while over the budget.
    int shapes = 0;
    for (const CraftShop& s : shops)
        shapes += 1 + (s.upper.i.empty() ? 0 : 1) + (s.gear.i.empty() ? 0 : 1) + (s.glow.i.empty() ? 0 : 1);
    for (size_t i = shops.size(); i-- > 0 && shapes > shape_budget;)
        if (!shops[i].upper.i.empty()) {
            append(shops[i].hull, shops[i].upper);
            shops[i].upper = Mesh{};
            --shapes;
        }
    // Then their nozzle discs, in the hull's own finish: the engine flames still show the burn.
    for (size_t i = shops.size(); i-- > 0 && shapes > shape_budget;)
        if (!shops[i].glow.i.empty()) {
            append(shops[i].hull, shops[i].glow);
            shops[i].glow = Mesh{};
            --shapes;
        }
    if (shapes > shape_budget)
        throw std::runtime_error("the craft models need " + std::to_string(shapes) + " shapes, over " +
                                 std::to_string(shape_budget));
    for (size_t i = 0; i < rows.size(); ++i) {
        Rig m;
        m.model.id = "craft-" + rows[i]->id;
        m.model.height = shops[i].hi.y;
        const int root = cr_add_bone(m, "hull", -1, &shops[i].hull);
        cr_add_bone(m, "upper", root, &shops[i].upper);
        if (!shops[i].gear.i.empty()) cr_add_bone(m, "gear", root, &shops[i].gear);
        cr_add_bone(m, "engine_glow", root, &shops[i].glow);
        out.rigs.push_back(std::move(m));
    }
    return out;
}

std::string craft_colliders_document(const std::vector<CraftCollider>& colliders) {
    std::string out = "[\n";
    for (size_t i = 0; i < colliders.size(); ++i) {
        const CraftCollider& c = colliders[i];
        out += " {\"ship\": \"" + c.ship + "\", \"model\": \"" + c.model + "\", \"min\": [";
        out += cr_number(c.min.x) + ", " + cr_number(c.min.y) + ", " + cr_number(c.min.z) + "], \"max\": [";
        out += cr_number(c.max.x) + ", " + cr_number(c.max.y) + ", " + cr_number(c.max.z) + "], \"boxes\": [";
        for (size_t b = 0; b < c.boxes.size(); ++b) {
            out += b ? ", [" : "[";
            for (int k = 0; k < 6; ++k)
                out += (k ? ", " : "") + cr_number(c.boxes[b][size_t(k)]);
            out += "]";
        }
        out += i + 1 < colliders.size() ? "]},\n" : "]}\n";
    }
    out += "]\n";
    return out;
}

}  // namespace mf::modelgen
