#include "arsenal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "gun_models.h"
#include "solids.h"

namespace mf::modelgen {
namespace {

using base::json::Value;
using glm::vec2;
using glm::vec3;
using Rgb = glm::vec3;

const Rgb kArSteel(0.66f, 0.68f, 0.71f), kArDark(0.3f, 0.31f, 0.33f), kArWood(0.5f, 0.33f, 0.18f),
    kArDarkWood(0.33f, 0.21f, 0.11f), kArLeather(0.32f, 0.19f, 0.1f), kArBrass(0.72f, 0.55f, 0.24f),
    kArBronze(0.62f, 0.42f, 0.2f), kArBone(0.86f, 0.82f, 0.7f), kArCloth(0.2f, 0.22f, 0.45f),
    kArPaint(0.55f, 0.16f, 0.12f), kArRope(0.62f, 0.55f, 0.4f);

// One flat triangle wound so that its front faces away from `inside` (a point within the solid
// it bounds); a triangle without area is left out.
void ar_tri(Mesh& m, vec3 a, vec3 b, vec3 c, vec3 inside, Rgb shade) {
    vec3 n = glm::cross(b - a, c - a);
    const float l = glm::length(n);
    if (!(l > 1e-12f)) return;
    n /= l;
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    const auto base = uint32_t(m.v.size());
    m.v.push_back({a, n, {0.0f, 0.0f}, shade});
    m.v.push_back({b, n, {1.0f, 0.0f}, shade});
    m.v.push_back({c, n, {1.0f, 1.0f}, shade});
    m.i.insert(m.i.end(), {base, base + 1, base + 2});
}

void ar_quad(Mesh& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 inside, Rgb shade) {
    ar_tri(m, a, b, c, inside, shade);
    ar_tri(m, a, c, d, inside, shade);
}

// A box through the frame (o, x, y, z): corners o ± x ± y ± z.
void ar_frame_box(Mesh& m, vec3 o, vec3 x, vec3 y, vec3 z, Rgb shade) {
    const auto p = [&](float a, float b, float c) { return o + a * x + b * y + c * z; };
    for (const float s : {-1.0f, 1.0f}) {
        ar_quad(m, p(s, -1, -1), p(s, 1, -1), p(s, 1, 1), p(s, -1, 1), o, shade);
        ar_quad(m, p(-1, s, -1), p(1, s, -1), p(1, s, 1), p(-1, s, 1), o, shade);
        ar_quad(m, p(-1, -1, s), p(1, -1, s), p(1, 1, s), p(-1, 1, s), o, shade);
    }
}

void ar_box(Mesh& m, vec3 lo, vec3 hi, Rgb shade) {
    const vec3 c = 0.5f * (lo + hi), h = 0.5f * (hi - lo);
    ar_frame_box(m, c, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, h.z}, shade);
}

// Two unit vectors across the direction d.
void ar_across(vec3 d, vec3& u, vec3& v) {
    const vec3 helper = std::abs(d.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    u = glm::normalize(glm::cross(helper, d));
    v = glm::cross(d, u);
}

// A closed prism of `sides` from a to b, radius r0 at a and r1 at b (a cone when one is 0).
void ar_prism(Mesh& m, vec3 a, vec3 b, float r0, float r1, int sides, Rgb shade) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    if (!(len > 0.0f)) return;
    vec3 u, v;
    ar_across(d / len, u, v);
    const vec3 mid = 0.5f * (a + b);
    const auto ring = [&](vec3 c, float r, int k) {
        const float t = 2.0f * kPi * float(k) / float(sides) + kPi / float(sides);
        return c + r * (std::cos(t) * u + std::sin(t) * v);
    };
    for (int k = 0; k < sides; ++k) {
        ar_quad(m, ring(a, r0, k), ring(a, r0, k + 1), ring(b, r1, k + 1), ring(b, r1, k), mid, shade);
        ar_tri(m, a, ring(a, r0, k), ring(a, r0, k + 1), mid, shade);
        ar_tri(m, b, ring(b, r1, k), ring(b, r1, k + 1), mid, shade);
    }
}

// A low round ball: six around, four bands.
void ar_ball(Mesh& m, vec3 c, vec3 r, Rgb shade) {
    const int around = 6, bands = 4;
    const auto at = [&](int i, int j) {
        const float lat = kPi * (float(j) / float(bands) - 0.5f), lon = 2.0f * kPi * float(i) / float(around);
        return c + r * vec3(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    };
    for (int j = 0; j < bands; ++j)
        for (int i = 0; i < around; ++i)
            ar_quad(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), c, shade);
}

// A sweep of one cross-section outline through a row of sections: section k sits at centre[k]
// with the outline's x along ax[k] and its y along ay[k]; the ends are closed.
struct ArSection {
    vec3 c, ax, ay;
};
void ar_sweep(Mesh& m, const std::vector<ArSection>& s, const std::vector<vec2>& outline, Rgb shade) {
    const size_t n = outline.size();
    const auto p = [&](size_t k, size_t i) {
        const vec2 o = outline[i % n];
        return s[k].c + o.x * s[k].ax + o.y * s[k].ay;
    };
    for (size_t k = 0; k + 1 < s.size(); ++k) {
        const vec3 inside = 0.5f * (s[k].c + s[k + 1].c);
        for (size_t i = 0; i < n; ++i)
            ar_quad(m, p(k, i), p(k, i + 1), p(k + 1, i + 1), p(k + 1, i), inside, shade);
    }
    if (s.size() < 2) return;
    const vec3 in0 = 0.5f * (s[0].c + s[1].c), in1 = 0.5f * (s.back().c + s[s.size() - 2].c);
    for (size_t i = 0; i < n; ++i) {
        ar_tri(m, s[0].c, p(0, i), p(0, i + 1), in0, shade);
        ar_tri(m, s.back().c, p(s.size() - 1, i), p(s.size() - 1, i + 1), in1, shade);
    }
}

const std::vector<vec2> kArDiamond = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
// Edge toward −x, a flat back toward +x.
const std::vector<vec2> kArSingleEdge = {{-1, 0}, {0.3f, 1}, {1, 0.7f}, {1, -0.7f}, {0.3f, -1}};
const std::vector<vec2> kArRect = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// A blade up the y axis from y0 to y1: `width` (of t in 0..1) its full width, `bend` its offset
// along x (negative toward the edge), `thick` its thickness along z.
void ar_blade(Mesh& m, float y0, float y1, const std::function<float(float)>& width,
              const std::function<float(float)>& bend, float thick, const std::vector<vec2>& outline,
              Rgb shade, int steps = 8) {
    std::vector<ArSection> s;
    for (int k = 0; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        const float w = std::max(width(t), 0.0f);
        const float th = thick * (k == steps ? 0.2f : 1.0f - 0.5f * t);
        s.push_back({{bend(t), y0 + (y1 - y0) * t, 0.0f}, {0.5f * w, 0, 0}, {0, 0, 0.5f * th}});
    }
    ar_sweep(m, s, outline, shade);
}

// A width that holds from w0 to w1 and narrows to a point over the last `tip` of the length.
std::function<float(float)> ar_pointed(float w0, float w1, float tip) {
    return [=](float t) {
        const float w = w0 + (w1 - w0) * t;
        return t <= 1.0f - tip ? w : w * std::max(0.0f, (1.0f - t) / tip);
    };
}

std::function<float(float)> ar_straight() {
    return [](float) { return 0.0f; };
}

// A curve back from the line: `amount` metres off at the tip, toward +x (the back) or −x.
std::function<float(float)> ar_curve(float amount) {
    return [=](float t) { return amount * t * t; };
}

// A plate in the x-y plane made of one outline of points (convex, in order), `thick` along z,
// thinning toward its far x side when `edge` is set.
void ar_plate(Mesh& m, const std::vector<vec2>& pts, float thick, Rgb shade) {
    vec2 mid(0.0f);
    for (const vec2 p : pts)
        mid += p;
    mid /= float(pts.size());
    const vec3 inside(mid.x, mid.y, 0.0f);
    const float h = 0.5f * thick;
    for (size_t i = 0; i < pts.size(); ++i) {
        const vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        ar_tri(m, {mid.x, mid.y, h}, {a.x, a.y, h}, {b.x, b.y, h}, inside, shade);
        ar_tri(m, {mid.x, mid.y, -h}, {a.x, a.y, -h}, {b.x, b.y, -h}, inside, shade);
        ar_quad(m, {a.x, a.y, h}, {b.x, b.y, h}, {b.x, b.y, -h}, {a.x, a.y, -h}, inside, shade);
    }
}

// An axe blade on the −x side (side −1) or +x side of the haft at the height `top`: from the
// socket to the edge at `reach`, `neck` high at the haft and `face` high at the edge, the edge's
// lower end dropped by `beard`.
void ar_axe_head(Mesh& m, float top, float reach, float neck, float face, float beard, float side,
                 Rgb shade) {
    std::vector<ArSection> s;
    const int steps = 4;
    for (int k = 0; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        const float x = side * (0.015f + (reach - 0.015f) * t);
        // Flaring up and down from the socket, the edge's upper end at `top`.
        const float hh = 0.5f * (neck + (face - neck) * t * t);
        const float yc = top - 0.5f * face - beard * t * t;
        const float th = 0.5f * (0.03f - 0.022f * t);
        s.push_back({{x, yc, 0.0f}, {0, hh, 0}, {0, 0, th}});
    }
    ar_sweep(m, s, kArRect, shade);
}

// Spikes around a centre: `count` cones of length `len` spread over a ball.
void ar_spikes(Mesh& m, vec3 c, float r, float len, int count, Rgb shade) {
    for (int k = 0; k < count; ++k) {
        // Points spread by the golden angle.
        const float y = 1.0f - 2.0f * (float(k) + 0.5f) / float(count);
        const float rr = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = 2.39996323f * float(k);
        const vec3 d(rr * std::cos(a), y, rr * std::sin(a));
        ar_prism(m, c + 0.8f * r * d, c + (r + len) * d, 0.35f * len, 0.0f, 4, shade);
    }
}

// A haft up the y axis.
void ar_haft(Mesh& m, float y0, float y1, float r, Rgb shade, int sides = 6) {
    ar_prism(m, {0, y0, 0}, {0, y1, 0}, r, r, sides, shade);
}

// A leaf point from y0 to y1 of width w, widest at `belly` of its length.
void ar_leaf(Mesh& m, float y0, float y1, float w, float belly, Rgb shade) {
    ar_blade(
        m, y0, y1,
        [=](float t) {
            return t < belly ? w * (0.35f + 0.65f * t / belly) : w * (1.0f - t) / (1.0f - belly);
        },
        ar_straight(), 0.014f, kArDiamond, shade, 6);
}

struct ArWeapon {
    std::string id, cls, kind, damage_type, weight;
    float length = 1.0f, fist = 0.1f;
};

bool ar_is(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (const std::string_view i : ids)
        if (id == i) return true;
    return false;
}

// Swords, daggers and knives: pommel, grip, guard and blade.
void ar_sword(Mesh& m, const ArWeapon& w, float P, float U) {
    const std::string& id = w.id;
    const float L = w.length;
    const bool great = w.cls == "greatsword", dagger = w.cls == "dagger", rapier = w.cls == "rapier",
               curved = w.cls == "curved", two_hand = great || w.cls == "longsword";
    const bool eastern = ar_is(id, {"katana", "nodachi", "tanto", "dao"});
    const float guard_y = std::max(P + std::max((two_hand ? 0.22f : 0.16f) * L, 0.06f), 0.02f);
    // Pommel and grip.
    const Rgb grip = eastern ? kArCloth : kArLeather;
    if (ar_is(id, {"rondel", "tulwar"})) {
        ar_prism(m, {0, P - 0.005f, -0.01f}, {0, P - 0.005f, 0.01f}, 0.03f, 0.03f, 8, kArDark);
    } else if (id == "baselard") {
        ar_box(m, {-0.045f, P - 0.012f, -0.012f}, {0.045f, P + 0.008f, 0.012f}, kArDark);
    } else if (!eastern && !ar_is(id, {"seax", "kukri", "sickle", "kama"})) {
        ar_ball(m, {0, P + 0.01f, 0}, vec3(two_hand ? 0.028f : 0.02f), kArDark);
    }
    ar_haft(m, P + 0.01f, guard_y, dagger ? 0.015f : 0.017f,
            ar_is(id, {"kukri", "seax"}) ? kArDarkWood : grip);
    if (id == "sickle") {
        // A crescent springing from the handle's top toward −x and round.
        std::vector<ArSection> s;
        const float Ry = U - guard_y - 0.02f, Rx = 0.6f * Ry;
        const vec3 c(-Rx, guard_y, 0.0f);
        for (int k = 0; k <= 9; ++k) {
            const float a = kPi * float(k) / 10.0f;
            const vec3 d(std::cos(a), std::sin(a), 0.0f);
            const float w = 0.035f * (1.0f - float(k) / 10.0f) + 0.004f;
            s.push_back({c + vec3(Rx * d.x, Ry * d.y, 0.0f) + 0.5f * w * d, 0.5f * w * d, {0, 0, 0.004f}});
        }
        ar_sweep(m, s, kArDiamond, kArSteel);
        return;
    }
    if (id == "kama") {
        ar_haft(m, guard_y, U - 0.04f, 0.016f, kArWood);
        ar_blade(
            m, U - 0.05f, U - 0.015f, [](float) { return 0.035f; }, ar_straight(), 0.005f, kArRect, kArDark,
            1);
        std::vector<ArSection> s;
        for (int k = 0; k <= 5; ++k) {
            const float t = float(k) / 5.0f;
            s.push_back({{-0.02f - 0.2f * t, U - 0.03f + 0.03f * t * t, 0.0f},
                         {0, 0.5f * 0.04f * (1.0f - 0.8f * t), 0},
                         {0, 0, 0.004f}});
        }
        ar_sweep(m, s, kArDiamond, kArSteel);
        return;
    }
    // The guard.
    if (eastern) {
        ar_prism(m, {0, guard_y - 0.005f, 0}, {0, guard_y + 0.005f, 0}, id == "tanto" ? 0.028f : 0.042f,
                 id == "tanto" ? 0.028f : 0.042f, 8, kArDark);
    } else if (id == "small-sword") {
        ar_prism(m, {0, guard_y - 0.006f, 0}, {0, guard_y + 0.012f, 0}, 0.05f, 0.035f, 8, kArBrass);
    } else if (ar_is(id, {"rondel"})) {
        ar_prism(m, {0, guard_y - 0.005f, -0.01f}, {0, guard_y + 0.005f, 0.01f}, 0.03f, 0.03f, 8, kArDark);
    } else if (ar_is(id, {"kukri", "seax", "tanto"})) {
        ar_box(m, {-0.02f, guard_y - 0.006f, -0.012f}, {0.02f, guard_y + 0.006f, 0.012f}, kArBrass);
    } else if (id == "claymore") {
        // Quillons swept up toward the blade, each ending in a quatrefoil.
        for (const float s : {-1.0f, 1.0f}) {
            const vec3 end(s * 0.17f, guard_y + 0.08f, 0.0f);
            ar_prism(m, {0, guard_y, 0}, end, 0.012f, 0.01f, 6, kArDark);
            ar_ball(m, end, vec3(0.02f), kArDark);
        }
    } else {
        const float half = great                  ? 0.17f
                           : w.cls == "longsword" ? 0.12f
                           : dagger               ? 0.045f
                           : curved               ? 0.06f
                           : rapier               ? 0.1f
                                                  : 0.085f;
        const float reach = id == "parrying-dagger" ? 0.11f : half;
        ar_box(m, {-reach, guard_y - 0.012f, -0.016f}, {reach, guard_y + 0.012f, 0.016f}, kArDark);
        if (id == "zweihander")
            for (const float s : {-1.0f, 1.0f})
                ar_prism(m, {0, guard_y + 0.16f, 0}, {s * 0.055f, guard_y + 0.14f, 0}, 0.01f, 0.004f, 4,
                         kArDark);
    }
    // Hand guards: the swept hilt of a rapier, a knuckle bow, a basket.
    if (rapier && id != "estoc") {
        ar_prism(m, {-0.09f, guard_y, 0}, {-0.06f, P + 0.03f, 0}, 0.006f, 0.006f, 4, kArDark);
        for (const float s : {-1.0f, 1.0f})
            ar_prism(m, {0, guard_y, s * 0.04f}, {0, guard_y + 0.06f, 0}, 0.005f, 0.005f, 4, kArDark);
        for (int k = 0; k < 6; ++k) {
            const float a0 = 2.0f * kPi * float(k) / 6.0f, a1 = 2.0f * kPi * float(k + 1) / 6.0f;
            ar_prism(m, {0.05f * std::cos(a0), guard_y + 0.01f, 0.05f * std::sin(a0)},
                     {0.05f * std::cos(a1), guard_y + 0.01f, 0.05f * std::sin(a1)}, 0.004f, 0.004f, 4,
                     kArDark);
        }
    }
    if (ar_is(id, {"cutlass", "sabre", "hunting-sword"}))
        ar_prism(m, {-0.055f, guard_y, 0}, {-0.03f, P + 0.02f, 0}, 0.007f, 0.007f, 4, kArBrass);
    if (id == "broadsword")
        for (int k = 0; k < 5; ++k) {
            const float a = kPi * (0.15f + 0.7f * float(k) / 4.0f);
            ar_prism(m, {0.07f * std::cos(a), guard_y, 0.07f * std::sin(a) - 0.035f},
                     {0.03f * std::cos(a), P + 0.03f, 0.03f * std::sin(a) - 0.015f}, 0.005f, 0.005f, 4,
                     kArDark);
        }
    if (id == "parrying-dagger")
        ar_prism(m, {0, guard_y, -0.02f}, {0, guard_y + 0.035f, -0.03f}, 0.012f, 0.006f, 6, kArDark);
    // The blade.
    const float y0 = guard_y + 0.012f, y1 = U;
    float base = 0.05f, tip_w = 0.035f, tip = 0.12f, bend = 0.0f, thick = 0.008f;
    const std::vector<vec2>* outline = &kArDiamond;
    if (great) base = 0.058f, tip_w = 0.045f, thick = 0.01f;
    if (w.cls == "longsword") base = 0.048f, tip_w = 0.028f, tip = 0.2f;
    if (rapier) base = 0.022f, tip_w = 0.012f, tip = 0.2f, thick = 0.007f;
    if (id == "estoc") base = 0.018f, tip_w = 0.014f, outline = &kArRect;
    if (dagger) base = 0.034f, tip_w = 0.02f, tip = 0.35f, thick = 0.007f;
    if (ar_is(id, {"stiletto", "misericorde"})) base = 0.014f, tip_w = 0.01f, tip = 0.5f, outline = &kArRect;
    if (curved) base = 0.036f, tip_w = 0.032f, tip = 0.14f, bend = 0.06f * L, outline = &kArSingleEdge;
    if (id == "messer") bend = 0.02f, base = 0.04f;
    if (id == "falchion") base = 0.036f, tip_w = 0.062f, tip = 0.22f, bend = 0.02f;
    if (id == "shamshir") bend = 0.22f * L, base = 0.03f, tip_w = 0.026f;
    if (id == "scimitar") bend = 0.14f * L, tip_w = 0.05f;
    if (id == "katana" || id == "nodachi") base = 0.032f, tip_w = 0.028f, bend = 0.05f * L, tip = 0.08f;
    if (id == "nodachi") outline = &kArSingleEdge, thick = 0.009f;
    if (id == "kopis" || id == "kukri")
        bend = -0.08f * L, tip_w = 0.06f, tip = 0.25f, outline = &kArSingleEdge;
    if (id == "kukri") base = 0.03f, tip_w = 0.055f;
    if (id == "dao") base = 0.038f, tip_w = 0.058f, bend = 0.05f * L;
    if (id == "tulwar") bend = 0.1f * L, tip_w = 0.045f;
    if (id == "seax") base = 0.032f, tip_w = 0.036f, tip = 0.3f, outline = &kArSingleEdge;
    if (id == "tanto") base = 0.028f, tip_w = 0.026f, tip = 0.18f, outline = &kArSingleEdge, bend = 0.006f;
    if (id == "executioner") base = 0.075f, tip_w = 0.075f, tip = 0.0f, thick = 0.01f;
    if (id == "gladius") base = 0.05f, tip_w = 0.055f, tip = 0.22f;
    if (id == "spatha") base = 0.045f, tip_w = 0.04f;
    if (id == "viking-sword") base = 0.055f, tip_w = 0.04f, tip = 0.1f;
    if (id == "khopesh") {
        // A straight neck, then a hooked crescent.
        const float mid = y0 + 0.45f * (y1 - y0);
        ar_blade(
            m, y0, mid, [](float) { return 0.028f; }, ar_straight(), 0.009f, kArRect, kArBronze, 1);
        std::vector<ArSection> s;
        const float R = 0.3f * (y1 - mid), H = y1 - mid;
        for (int k = 0; k <= 8; ++k) {
            const float a = 0.75f * kPi * float(k) / 8.0f;
            const vec3 d(std::cos(a), std::sin(a), 0.0f);
            const float width = 0.05f * std::sin(kPi * (0.15f + 0.7f * float(k) / 8.0f)) + 0.006f;
            s.push_back(
                {vec3(R * std::cos(a) - R, mid + H * std::sin(a), 0.0f), 0.5f * width * d, {0, 0, 0.004f}});
        }
        ar_sweep(m, s, kArSingleEdge, kArBronze);
        return;
    }
    if (id == "flamberge") {
        ar_blade(
            m, y0, y1, ar_pointed(0.055f, 0.04f, 0.1f),
            [](float t) { return 0.012f * std::sin(t * 9.0f * kPi) * (1.0f - t); }, 0.01f, kArDiamond,
            kArSteel, 18);
        return;
    }
    ar_blade(m, y0, y1, ar_pointed(base, tip_w, tip), ar_curve(bend), thick, *outline,
             w.cls == "curved" && id == "kopis" ? kArBronze : kArSteel, bend != 0.0f ? 10 : 6);
    if (id == "sword-breaker")
        for (int k = 0; k < 5; ++k) {
            const float y = y0 + 0.1f + 0.045f * float(k) * (y1 - y0) / 0.3f;
            ar_box(m, {0.012f, y - 0.006f, -0.004f}, {0.03f, y + 0.006f, 0.004f}, kArSteel);
        }
}

// Axes: a haft and one or two bits.
void ar_axe(Mesh& m, const ArWeapon& w, float P, float U) {
    const std::string& id = w.id;
    const bool great = w.cls == "greataxe";
    ar_haft(m, P, U, great ? 0.02f : 0.017f, kArWood);
    const float top = U - (id == "labrys" ? 0.09f : 0.01f);
    float reach = great ? 0.2f : 0.13f, neck = 0.05f, face = great ? 0.26f : 0.15f, beard = 0.0f;
    if (id == "bearded-axe") beard = 0.07f, face = 0.13f;
    if (id == "broadaxe") face = 0.22f, reach = 0.15f;
    if (id == "felling-axe") reach = 0.15f, face = 0.09f;
    if (id == "dane-axe") face = 0.24f, beard = 0.05f;
    if (id == "headsman-axe") face = 0.3f, reach = 0.24f, neck = 0.12f;
    if (id == "labrys") face = 0.32f, reach = 0.18f, neck = 0.08f;
    const float eye = top - 0.5f * face;
    ar_box(m, {-0.022f, eye - 0.045f, -0.02f}, {0.022f, eye + 0.045f, 0.02f}, kArDark);
    ar_axe_head(m, top, reach, neck, face, beard, -1.0f, kArSteel);
    if (id == "double-bit-axe" || id == "labrys")
        ar_axe_head(m, top, reach, neck, face, beard, 1.0f, kArSteel);
    else
        ar_box(m, {0.02f, eye - 0.02f, -0.014f}, {0.05f, eye + 0.02f, 0.014f}, kArDark);  // the poll
    if (id == "labrys") ar_prism(m, {0, top, 0}, {0, top + 0.08f, 0}, 0.016f, 0.0f, 4, kArSteel);
}

// Maces, hammers, mauls, clubs, flails: a handle and a striking head.
void ar_blunt(Mesh& m, const ArWeapon& w, float P, float U) {
    const std::string& id = w.id;
    const float L = w.length;
    if (w.cls == "flail") {
        const bool military = id == "military-flail";
        const float handle = military ? 0.7f * L : 0.45f * L;
        ar_haft(m, P, P + handle, military ? 0.02f : 0.018f, kArWood);
        ar_box(m, {-0.02f, P + handle - 0.015f, -0.02f}, {0.02f, P + handle + 0.01f, 0.02f}, kArDark);
        const int heads = id == "double-flail" ? 2 : 1;
        for (int h = 0; h < heads; ++h) {
            const float lean = heads == 2 ? (h == 0 ? -0.07f : 0.07f) : -0.05f;
            const vec3 from(0, P + handle + 0.01f, 0);
            const vec3 to(lean, U - 0.06f, 0.0f);
            if (military) {
                ar_prism(m, from, to + vec3(0, 0.06f, 0), 0.024f, 0.03f, 6, kArDarkWood);
                for (int k = 0; k < 3; ++k)
                    ar_prism(m, glm::mix(from, to, 0.3f + 0.3f * float(k)) - vec3(0, 0.01f, 0),
                             glm::mix(from, to, 0.3f + 0.3f * float(k)) + vec3(0, 0.01f, 0), 0.03f, 0.03f, 6,
                             kArDark);
                continue;
            }
            const int links = 5;
            for (int k = 0; k < links; ++k) {
                const vec3 a = glm::mix(from, to, float(k) / float(links)),
                           b = glm::mix(from, to, float(k + 1) / float(links));
                const vec3 c = 0.5f * (a + b), d = b - a;
                const vec3 side = (k % 2 ? vec3(0, 0, 0.008f) : vec3(0.008f, 0, 0));
                ar_frame_box(m, c, 0.55f * d, side, glm::normalize(glm::cross(d, side)) * 0.003f, kArDark);
            }
            const vec3 ball = to + vec3(0, 0.035f, 0);
            ar_ball(m, ball, vec3(0.045f), kArDark);
            ar_spikes(m, ball, 0.045f, 0.025f, 10, kArSteel);
        }
        return;
    }
    if (w.cls == "club") {
        if (id == "quarterstaff") {
            ar_haft(m, P, U, 0.02f, kArWood, 8);
            for (const float y : {P + 0.03f, U - 0.03f})
                ar_haft(m, y - 0.03f, y + 0.03f, 0.023f, kArDark, 8);
            return;
        }
        if (id == "bone-club") {
            ar_haft(m, P, U - 0.1f, 0.026f, kArBone, 6);
            ar_ball(m, {-0.025f, U - 0.08f, 0}, vec3(0.05f, 0.07f, 0.045f), kArBone);
            ar_ball(m, {0.025f, U - 0.06f, 0}, vec3(0.05f, 0.07f, 0.045f), kArBone);
            ar_ball(m, {0, P + 0.03f, 0}, vec3(0.04f), kArBone);
            return;
        }
        const float r1 = id == "club" ? 0.045f : id == "knobbed-club" ? 0.05f : 0.04f;
        ar_prism(m, {0, P, 0}, {0, U, 0}, 0.018f, r1, 8, id == "cudgel" ? kArDarkWood : kArWood);
        if (id == "spiked-club") ar_spikes(m, {0, U - 0.12f, 0}, 0.035f, 0.035f, 12, kArDark);
        if (id == "knobbed-club")
            for (int k = 0; k < 7; ++k) {
                const float a = 2.39996323f * float(k), y = U - 0.05f - 0.05f * float(k);
                ar_ball(m, {0.045f * std::cos(a), y, 0.045f * std::sin(a)}, vec3(0.018f), kArDarkWood);
            }
        return;
    }
    const bool maul = w.cls == "maul";
    ar_haft(m, P, U - (maul ? 0.04f : 0.03f), maul ? 0.022f : 0.016f, kArWood);
    if (w.cls == "hammer" || id == "maul" || id == "great-hammer") {
        const float top = U - (id == "great-hammer" ? 0.17f : 0.05f);
        if (id == "war-mallet") {
            ar_prism(m, {-0.09f, top, 0}, {0.09f, top, 0}, 0.045f, 0.045f, 8, kArDarkWood);
            return;
        }
        const float half = maul ? 0.11f : 0.05f, size = maul ? 0.05f : 0.025f;
        // The striking face on +x, the socket, and a beak or a second face on −x.
        ar_box(m, {0.0f, top - size, -size}, {half, top + size, size}, kArDark);
        ar_box(m, {-0.02f, top - 0.06f, -0.02f}, {0.02f, top + size, 0.02f}, kArDark);
        if (id == "war-pick" || id == "horseman-hammer")
            ar_prism(m, {0, top, 0}, {id == "war-pick" ? -0.2f : -0.11f, top - 0.04f, 0}, 0.018f, 0.0f, 4,
                     kArSteel);
        else
            ar_box(m, {-half, top - size, -size}, {0.0f, top + size, size}, kArDark);
        if (id == "great-hammer")
            ar_prism(m, {0, top + size, 0}, {0, top + size + 0.12f, 0}, 0.02f, 0.0f, 4, kArSteel);
        return;
    }
    if (id == "kanabo" || id == "goedendag") {
        const float from = P + 0.35f * w.length, end = id == "kanabo" ? U : U - 0.1f;
        ar_prism(m, {0, from, 0}, {0, end, 0}, 0.028f, 0.055f, 8, kArDarkWood);
        if (id == "kanabo")
            for (int k = 0; k < 18; ++k) {
                const float a = 2.39996323f * float(k), t = float(k) / 18.0f;
                const float y = from + 0.05f + (U - from - 0.1f) * t,
                            r = 0.028f + 0.027f * (y - from) / (U - from);
                ar_box(m, vec3(r * std::cos(a), y, r * std::sin(a)) - vec3(0.008f),
                       vec3(r * std::cos(a), y, r * std::sin(a)) + vec3(0.008f), kArDark);
            }
        else {
            // An iron band round the head and a spike out of its top.
            ar_prism(m, {0, end - 0.03f, 0}, {0, end, 0}, 0.058f, 0.058f, 8, kArDark);
            ar_prism(m, {0, end, 0}, {0, U, 0}, 0.016f, 0.0f, 4, kArSteel);
        }
        return;
    }
    // Maces and morning stars: a flanged, spiked or round head on a short haft.
    const float ball_r = id == "great-morning-star" ? 0.075f : 0.045f;
    const vec3 head(0, U - ball_r, 0);
    ar_box(m, {-0.02f, head.y - ball_r - 0.04f, -0.02f}, {0.02f, head.y - ball_r + 0.01f, 0.02f}, kArDark);
    if (id == "flanged-mace" || id == "knight-mace" || id == "shestopyor") {
        ar_haft(m, head.y - 0.06f, head.y + 0.05f, 0.02f, kArDark);
        const int flanges = id == "knight-mace" ? 8 : 6;
        for (int k = 0; k < flanges; ++k) {
            const float a = 2.0f * kPi * float(k) / float(flanges);
            const vec3 d(std::cos(a), 0, std::sin(a)), t(-std::sin(a), 0, std::cos(a));
            ar_frame_box(m, head + 0.035f * d, 0.02f * d, {0, 0.055f, 0}, 0.003f * t, kArSteel);
        }
        if (id == "knight-mace")
            ar_prism(m, head + vec3(0, 0.05f, 0), head + vec3(0, 0.1f, 0), 0.012f, 0.0f, 4, kArSteel);
        return;
    }
    ar_ball(m, head, vec3(ball_r), id == "bronze-mace" ? kArBronze : kArDark);
    if (id != "bronze-mace")
        ar_spikes(m, head, ball_r, id == "great-morning-star" ? 0.05f : 0.03f, id == "spiked-mace" ? 10 : 14,
                  kArSteel);
    else
        for (int k = 0; k < 4; ++k) {
            const float a = kPi * 0.5f * float(k);
            ar_box(m, head + vec3(ball_r * std::cos(a), 0, ball_r * std::sin(a)) - vec3(0.012f),
                   head + vec3(ball_r * std::cos(a), 0, ball_r * std::sin(a)) + vec3(0.012f), kArBronze);
        }
}

// Polearms and spears: a long haft and its head.
void ar_pole(Mesh& m, const ArWeapon& w, float P, float U) {
    const std::string& id = w.id;
    const bool spear = w.cls == "spear";
    float head = spear ? 0.28f : 0.42f;
    if (ar_is(id, {"infantry-pike", "military-fork"})) head = 0.22f;
    if (ar_is(id, {"glaive", "naginata", "fauchard", "war-scythe", "voulge", "bardiche"})) head = 0.6f;
    if (id == "war-lance") head = 0.0f;
    const float top = U - head;
    if (id == "war-lance") {
        // A cone tapering from the vamplate to the point, the grip behind it.
        ar_haft(m, P, 0.06f, 0.022f, kArWood);
        ar_prism(m, {0, 0.06f, 0}, {0, 0.1f, 0}, 0.14f, 0.04f, 10, kArDark);
        ar_prism(m, {0, 0.1f, 0}, {0, U, 0}, 0.05f, 0.004f, 10, kArPaint);
        return;
    }
    ar_haft(m, P, top + 0.04f, spear ? 0.016f : 0.018f, kArWood);
    ar_prism(m, {0, P, 0}, {0, P + 0.04f, 0}, 0.02f, 0.02f, 6, kArDark);                // the butt cap
    ar_prism(m, {0, top - 0.02f, 0}, {0, top + 0.06f, 0}, 0.022f, 0.017f, 6, kArDark);  // the socket
    const float h = U - top;
    if (spear) {
        if (id == "trident" || id == "military-fork") {
            const int tines = id == "trident" ? 3 : 2;
            ar_box(m, {-0.07f, top + 0.04f, -0.01f}, {0.07f, top + 0.07f, 0.01f}, kArDark);
            for (int k = 0; k < tines; ++k) {
                const float x = tines == 3 ? 0.06f * float(k - 1) : (k == 0 ? -0.06f : 0.06f);
                ar_prism(m, {x, top + 0.06f, 0}, {x, U, 0}, 0.008f, 0.0f, 4, kArSteel);
            }
            return;
        }
        if (id == "ahlspiess") {
            ar_prism(m, {0, top + 0.02f, -0.004f}, {0, top + 0.02f, 0.004f}, 0.05f, 0.05f, 8, kArDark);
            ar_blade(m, top + 0.04f, U, ar_pointed(0.018f, 0.012f, 0.2f), ar_straight(), 0.018f, kArDiamond,
                     kArSteel, 4);
            return;
        }
        const float wide = id == "yari" ? 0.03f : id == "winged-spear" ? 0.06f : 0.05f;
        ar_leaf(m, top + 0.05f, U, wide, id == "yari" ? 0.15f : 0.35f, kArSteel);
        if (id == "winged-spear")
            for (const float s : {-1.0f, 1.0f})
                ar_prism(m, {0, top + 0.06f, 0}, {s * 0.06f, top + 0.03f, 0}, 0.01f, 0.003f, 4, kArSteel);
        return;
    }
    // Polearm heads, the blade on −x.
    const float y = top + 0.05f;
    const auto spike = [&](float len, float r) {
        ar_prism(m, {0, U - len, 0}, {0, U, 0}, r, 0.0f, 4, kArSteel);
    };
    const auto back_spike = [&](float at, float len) {
        ar_prism(m, {0, at, 0}, {len, at - 0.03f, 0}, 0.014f, 0.0f, 4, kArSteel);
    };
    if (ar_is(id, {"halberd", "poleaxe", "lochaber-axe", "voulge", "bardiche", "billhook", "guisarme"})) {
        float face = 0.2f, reach = 0.16f;
        if (id == "bardiche") face = 0.5f, reach = 0.14f;
        if (id == "voulge") face = 0.4f, reach = 0.1f;
        if (id == "lochaber-axe") face = 0.3f, reach = 0.15f;
        if (id == "billhook" || id == "guisarme") face = 0.24f, reach = 0.09f;
        // The bardiche's blade hangs its beard down the haft; the haft runs up through the head.
        const float beard = id == "bardiche" ? 0.2f : 0.0f;
        const float head_top = id == "bardiche" || id == "voulge" ? U - 0.04f + beard : y + face * 0.6f;
        ar_haft(m, top, std::min(head_top, U - 0.02f), 0.018f, kArWood);
        ar_axe_head(m, head_top, reach, 0.06f, face, beard, -1.0f, kArSteel);
        if (id == "halberd" || id == "poleaxe") spike(h * 0.45f, 0.016f);
        if (id == "halberd" || id == "billhook" || id == "guisarme") back_spike(y + 0.12f, 0.12f);
        if (id == "poleaxe") ar_box(m, {0.015f, y + 0.06f, -0.022f}, {0.07f, y + 0.11f, 0.022f}, kArDark);
        if (id == "lochaber-axe" || id == "billhook" || id == "guisarme")
            ar_prism(m, {-0.02f, U - 0.05f, 0}, {-0.09f, U - 0.1f, 0}, 0.01f, 0.0f, 4, kArSteel);  // the hook
        return;
    }
    if (ar_is(id, {"glaive", "naginata", "fauchard", "war-scythe", "partisan", "mancatcher"})) {
        if (id == "partisan") {
            ar_leaf(m, y, U, 0.07f, 0.3f, kArSteel);
            for (const float s : {-1.0f, 1.0f})
                ar_prism(m, {0, y + 0.03f, 0}, {s * 0.08f, y + 0.09f, 0}, 0.014f, 0.0f, 4, kArSteel);
            return;
        }
        if (id == "mancatcher") {
            // A fork whose two sprung arms close round a neck.
            for (const float s : {-1.0f, 1.0f}) {
                ar_prism(m, {0, y, 0}, {s * 0.1f, y + 0.12f, 0}, 0.009f, 0.008f, 4, kArDark);
                ar_prism(m, {s * 0.1f, y + 0.12f, 0}, {s * 0.07f, U, 0}, 0.008f, 0.006f, 4, kArDark);
                ar_prism(m, {s * 0.07f, U, 0}, {s * 0.02f, U - 0.03f, 0}, 0.006f, 0.004f, 4, kArDark);
            }
            return;
        }
        const float bend = id == "war-scythe" ? 0.0f : id == "naginata" ? 0.05f : 0.03f;
        ar_blade(m, y, U, ar_pointed(0.06f, 0.065f, 0.25f), ar_curve(bend), 0.01f, kArSingleEdge, kArSteel,
                 8);
        if (id == "glaive" || id == "fauchard") back_spike(y + 0.25f, 0.07f);
        return;
    }
    // Spikes with wings or beaks.
    if (id == "ranseur" || id == "spetum") {
        ar_leaf(m, y, U, 0.035f, 0.2f, kArSteel);
        for (const float s : {-1.0f, 1.0f})
            ar_prism(m, {0, y + 0.02f, 0}, {s * 0.11f, y + (id == "spetum" ? 0.18f : 0.12f), 0}, 0.012f, 0.0f,
                     4, kArSteel);
        return;
    }
    // Bec de corbin and Lucerne hammer: a top spike, a beak on −x and a hammer on +x.
    spike(h * 0.5f, 0.016f);
    ar_prism(m, {0, y + 0.12f, 0}, {-0.15f, y + 0.05f, 0}, 0.02f, 0.0f, 4, kArSteel);
    if (id == "lucerne-hammer")
        for (int k = 0; k < 3; ++k)
            ar_prism(m, {0.02f, y + 0.12f, 0.02f * float(k - 1)}, {0.07f, y + 0.12f, 0.03f * float(k - 1)},
                     0.012f, 0.0f, 4, kArSteel);
    else
        ar_box(m, {0.015f, y + 0.1f, -0.02f}, {0.06f, y + 0.14f, 0.02f}, kArDark);
}

// Throwing weapons.
void ar_throwing(Mesh& m, const ArWeapon& w, float P, float U) {
    const std::string& id = w.id;
    if (id == "chakram") {
        // A flat ring round the hand, in the x-y plane.
        const float R = 0.5f * w.length;
        const vec3 c(0, 0.5f * (P + U), 0);
        std::vector<ArSection> s;
        for (int k = 0; k <= 12; ++k) {
            const float a = 2.0f * kPi * float(k) / 12.0f;
            const vec3 d(std::cos(a), std::sin(a), 0.0f);
            s.push_back({c + (R - 0.015f) * d, 0.015f * d, {0, 0, 0.003f}});
        }
        ar_sweep(m, s, kArDiamond, kArSteel);
        return;
    }
    if (id == "throwing-star") {
        const float R = 0.5f * w.length;
        const vec3 c(0, 0.5f * (P + U), 0);
        for (int k = 0; k < 4; ++k) {
            const float a = 0.5f * kPi * float(k);
            const vec2 d(std::cos(a), std::sin(a)), n(-d.y, d.x);
            const vec2 o(c.x, c.y);
            ar_plate(m, {o + R * d, o + 0.25f * R * n, o - 0.25f * R * n}, 0.004f, kArDark);
        }
        ar_prism(m, c - vec3(0, 0, 0.003f), c + vec3(0, 0, 0.003f), 0.2f * R, 0.2f * R, 8, kArDark);
        return;
    }
    if (id == "bolas") {
        // Three weighted cords knotted at the hand.
        const vec3 knot(0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            const float a = kPi * (0.5f + 0.12f * float(k - 1));
            const vec3 end = knot + (k == 1 ? U : 0.7f * U) * vec3(std::cos(a), std::sin(a), 0.0f);
            ar_prism(m, knot, end, 0.004f, 0.004f, 4, kArRope);
            ar_ball(m, end, vec3(0.035f), kArDark);
        }
        ar_ball(m, knot, vec3(0.012f), kArRope);
        return;
    }
    if (id == "throwing-knife") {
        ar_haft(m, P, 0.04f, 0.012f, kArLeather);
        ar_blade(m, 0.04f, U, ar_pointed(0.03f, 0.022f, 0.3f), ar_straight(), 0.006f, kArDiamond, kArSteel,
                 4);
        return;
    }
    if (id == "plumbata") {
        // A dart: a short shaft, a lead weight behind the barbed point, flights at the tail.
        ar_haft(m, P, U - 0.1f, 0.008f, kArWood);
        ar_ball(m, {0, U - 0.13f, 0}, vec3(0.02f, 0.035f, 0.02f), kArDark);
        ar_prism(m, {0, U - 0.1f, 0}, {0, U, 0}, 0.012f, 0.0f, 4, kArSteel);
        for (int k = 0; k < 3; ++k) {
            const float a = 2.0f * kPi * float(k) / 3.0f;
            ar_frame_box(m, {0.015f * std::cos(a), P + 0.05f, 0.015f * std::sin(a)},
                         {0.012f * std::cos(a), 0, 0.012f * std::sin(a)}, {0, 0.045f, 0},
                         {-0.001f * std::sin(a), 0, 0.001f * std::cos(a)}, kArBone);
        }
        return;
    }
    if (id == "javelin") {
        ar_haft(m, P, U - 0.12f, 0.011f, kArWood);
        ar_leaf(m, U - 0.14f, U, 0.03f, 0.3f, kArSteel);
        return;
    }
    // Francisca, tomahawk and the throwing hammer: a short haft and its head.
    ar_haft(m, P, U, 0.014f, kArWood);
    if (id == "throwing-hammer") {
        ar_box(m, {-0.06f, U - 0.06f, -0.025f}, {0.06f, U - 0.01f, 0.025f}, kArDark);
        return;
    }
    const float head = std::min(0.12f, 0.6f * (U - P));
    ar_axe_head(m, U - 0.01f, id == "francisca" ? 0.6f * head : 0.8f * head, 0.03f, head,
                id == "francisca" ? 0.25f * head : 0.0f, -1.0f, kArSteel);
    ar_box(m, {-0.018f, U - 0.04f, -0.016f}, {0.018f, U, 0.016f}, kArDark);
}

// Shields, face up (+y), their height along z with the top toward −z, the arm strap below.
void ar_shield(Mesh& m, const ArWeapon& w) {
    const std::string& id = w.id;
    const float L = w.length, half_w = 0.4f * L, half_h = 0.5f * L;
    std::vector<vec2> outline;  // (x, z)
    if (id == "kite-shield") {
        outline = {{0, half_h},
                   {0.7f * half_w, 0.1f * half_h},
                   {half_w, -0.6f * half_h},
                   {0.7f * half_w, -half_h},
                   {-0.7f * half_w, -half_h},
                   {-half_w, -0.6f * half_h},
                   {-0.7f * half_w, 0.1f * half_h}};
    } else if (id == "heater-shield") {
        outline = {{0, half_h},
                   {0.7f * half_w, 0.5f * half_h},
                   {half_w, -0.2f * half_h},
                   {half_w, -half_h},
                   {-half_w, -half_h},
                   {-half_w, -0.2f * half_h},
                   {-0.7f * half_w, 0.5f * half_h}};
    } else if (id == "tower-shield") {
        outline = {{half_w, half_h}, {half_w, -half_h}, {-half_w, -half_h}, {-half_w, half_h}};
    } else {
        const float r = id == "targe" ? 0.3f * L : 0.5f * L;
        for (int k = 0; k < 12; ++k) {
            const float a = 2.0f * kPi * float(k) / 12.0f;
            outline.push_back({r * std::cos(a), r * std::sin(a)});
        }
    }
    const Rgb face = id == "buckler"        ? kArDark
                     : id == "targe"        ? kArLeather
                     : id == "tower-shield" ? kArCloth
                                            : kArPaint;
    const float thick = id == "buckler" ? 0.012f : 0.03f, y = 0.06f;
    // The board: the outline in x-z, `thick` along y, then its rim a little proud of the face.
    vec2 mid(0.0f);
    for (const vec2 p : outline)
        mid += p;
    mid /= float(outline.size());
    const vec3 inside(mid.x, y, mid.y);
    for (size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        for (const float s : {-1.0f, 1.0f})
            ar_tri(m, {mid.x, y + s * 0.5f * thick, mid.y}, {a.x, y + s * 0.5f * thick, a.y},
                   {b.x, y + s * 0.5f * thick, b.y}, inside, face);
        ar_quad(m, {a.x, y + 0.5f * thick, a.y}, {b.x, y + 0.5f * thick, b.y}, {b.x, y - 0.5f * thick, b.y},
                {a.x, y - 0.5f * thick, a.y}, inside, kArDark);
        // The rim.
        const vec3 ra(a.x, y + 0.5f * thick, a.y), rb(b.x, y + 0.5f * thick, b.y);
        const vec3 ia = glm::mix(ra, vec3(mid.x, ra.y, mid.y), 0.06f),
                   ib = glm::mix(rb, vec3(mid.x, rb.y, mid.y), 0.06f);
        ar_quad(m, ra, rb, ib + vec3(0, 0.006f, 0), ia + vec3(0, 0.006f, 0), inside, kArDark);
    }
    // The boss and, on the tower shield, a painted stripe.
    const float boss = id == "buckler" ? 0.35f * L : std::min(0.25f * L, 0.14f);
    ar_prism(m, {0, y + 0.5f * thick - 0.002f, 0}, {0, y + 0.5f * thick + 0.45f * boss, 0}, 0.5f * boss,
             0.18f * boss, 8, id == "targe" || id == "round-shield" ? kArBrass : kArSteel);
    if (id == "tower-shield")
        ar_box(m, {-0.15f * half_w, y, -0.95f * half_h},
               {0.15f * half_w, y + 0.5f * thick + 0.004f, 0.95f * half_h}, kArBrass);
    if (id == "targe")
        for (int k = 0; k < 8; ++k) {
            const float a = 2.0f * kPi * float(k) / 8.0f, r = 0.2f * L;
            ar_ball(m, {r * std::cos(a), y + 0.5f * thick, r * std::sin(a)}, vec3(0.012f), kArBrass);
        }
    // The grip across the back.
    ar_box(m, {-0.06f, y - 0.5f * thick - 0.03f, -0.015f}, {0.06f, y - 0.5f * thick, 0.015f}, kArLeather);
}

std::string ar_text(const Value& e, std::string_view key) {
    const Value* v = e.find(key);
    return v && v->as_string() ? *v->as_string() : std::string();
}

float ar_number(const Value& e, std::string_view key) {
    const Value* v = e.find(key);
    if (!v) return 0.0f;
    if (const auto* d = std::get_if<double>(&v->data)) return float(*d);
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return float(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return float(*i);
    return 0.0f;
}

Mesh ar_weapon_mesh(const ArWeapon& w, const std::vector<Rig>& bows) {
    if (w.kind == "bow" || w.kind == "crossbow") {
        for (const Rig& b : bows)
            if (b.model.id == "bow-" + w.id && !b.meshes.empty() && b.meshes[0]) return *b.meshes[0];
        throw std::runtime_error("the bow " + w.id + " has no model");
    }
    Mesh m;
    const float P = -w.fist * w.length, U = (1.0f - w.fist) * w.length;
    if (w.kind == "shield")
        ar_shield(m, w);
    else if (ar_is(w.cls, {"sword", "dagger", "curved", "rapier", "longsword", "greatsword"}))
        ar_sword(m, w, P, U);
    else if (ar_is(w.cls, {"axe", "greataxe"}))
        ar_axe(m, w, P, U);
    else if (ar_is(w.cls, {"polearm", "spear", "scythe"}) && w.id != "scythe")
        ar_pole(m, w, P, U);
    else if (w.id == "scythe") {
        // The snath, its two handles, and the long blade across the top toward −x.
        ar_prism(m, {0, P, 0}, {0.03f, U, 0}, 0.016f, 0.016f, 6, kArWood);
        for (const float t : {0.35f, 0.7f})
            ar_prism(m, {0.0f, P + t * (U - P), 0}, {0.0f, P + t * (U - P), 0.1f}, 0.012f, 0.012f, 6,
                     kArWood);
        std::vector<ArSection> s;
        for (int k = 0; k <= 8; ++k) {
            const float t = float(k) / 8.0f;
            s.push_back({{0.03f - 0.6f * t, U - 0.02f - 0.12f * t * t, 0.0f},
                         {0, 0.5f * 0.07f * (1.0f - 0.85f * t), 0},
                         {0, 0, 0.004f}});
        }
        ar_sweep(m, s, kArSingleEdge, kArSteel);
    } else if (w.cls == "throwing")
        ar_throwing(m, w, P, U);
    else
        ar_blunt(m, w, P, U);
    if (m.v.empty()) throw std::runtime_error("the arsenal weapon " + w.id + " has no shape");
    return m;
}

}  // namespace

std::vector<Rig> arsenal_models(std::string_view arsenal) {
    auto doc = base::json::parse(arsenal);
    const Value* list = doc && doc->as_object() ? doc->find("weapons") : nullptr;
    if (!list || !list->as_array()) throw std::runtime_error("the arsenal has no list of weapons");
    std::vector<ArWeapon> weapons;
    for (const Value& e : *list->as_array()) {
        ArWeapon w;
        w.id = ar_text(e, "id");
        w.cls = ar_text(e, "class");
        w.kind = ar_text(e, "kind");
        w.damage_type = ar_text(e, "damage_type");
        w.weight = ar_text(e, "weight");
        w.length = ar_number(e, "length");
        w.fist = ar_number(e, "fist");
        weapons.push_back(std::move(w));
    }
    const std::vector<Rig> bows = bow_models(arsenal);
    std::vector<Rig> out(arsenal_model_count);
    const size_t n = weapons.size();
    for (int k = 0; k < arsenal_model_count; ++k) {
        Rig& r = out[size_t(k)];
        r.model.id = "arsenal-" + std::to_string(k);
        const size_t from = n * size_t(k) / arsenal_model_count, to = n * size_t(k + 1) / arsenal_model_count;
        for (size_t i = from; i < to; ++i) {
            models::Bone b;
            b.name = weapons[i].id;
            b.shape = uint16_t(i - from);
            r.model.bones.push_back(std::move(b));
            r.meshes.push_back(ar_weapon_mesh(weapons[i], bows));
            r.model.height = std::max(r.model.height, weapons[i].length);
        }
    }
    return out;
}

}  // namespace mf::modelgen
