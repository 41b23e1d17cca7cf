#include "shippart_models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <limits>
#include <map>
#include <stdexcept>

#include "base/json.h"
#include "embedded/part_size_shapes.h"
#include "solids.h"

namespace mf::modelgen {
namespace {

using Rgb = glm::vec3;
using glm::vec3;

const Rgb kWood{0.55f, 0.38f, 0.22f}, kDark{0.32f, 0.21f, 0.12f}, kPale{0.7f, 0.55f, 0.36f};
const Rgb kIron{0.34f, 0.29f, 0.24f}, kBrass{0.78f, 0.62f, 0.28f}, kCloth{0.93f, 0.9f, 0.8f};
const Rgb kRope{0.72f, 0.6f, 0.4f}, kRed{0.7f, 0.15f, 0.1f}, kGlow{1.0f, 0.86f, 0.45f};
const Rgb kFish{0.68f, 0.66f, 0.58f}, kNet{0.42f, 0.47f, 0.36f}, kSack{0.76f, 0.66f, 0.48f};
const Rgb kGlass{0.74f, 0.76f, 0.64f}, kWhite{0.92f, 0.92f, 0.9f};

// A box of half sizes h centred at c, turned by `yaw` about y.
void turned_box(Mesh& m, vec3 c, vec3 h, float yaw, Rgb shade) {
    const float co = std::cos(yaw), si = std::sin(yaw);
    frame_box(m, c, vec3(co, 0, -si) * h.x, {0, h.y, 0}, vec3(si, 0, co) * h.z, shade);
}

// A bar of half thickness t from a to b.
void bar(Mesh& m, vec3 a, vec3 b, float t, Rgb shade) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    if (len <= 0.0f) return;
    const vec3 w = d / len;
    const vec3 helper = std::abs(w.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    const vec3 u = glm::normalize(glm::cross(helper, w)), v = glm::cross(w, u);
    frame_box(m, 0.5f * (a + b), u * t, v * t, w * (0.5f * len), shade);
}

// A standing round body (barrel, keg, drum) from y0 to y1: its radius swells by `bulge` midway.
void staved(Mesh& m, vec3 foot, float h, float r, float bulge, Rgb wood, Rgb hoop) {
    const float ys[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    const float rs[4] = {r, r * (1.0f + bulge), r * (1.0f + bulge), r};
    for (int k = 0; k < 3; ++k)
        tube(m, foot + vec3(0, ys[k] * h, 0), foot + vec3(0, ys[k + 1] * h, 0), rs[k], rs[k + 1], 10, wood);
    for (const float y : {0.12f, 0.5f, 0.88f})
        tube(m, foot + vec3(0, (y - 0.03f) * h, 0), foot + vec3(0, (y + 0.03f) * h, 0),
             r * (1.0f + bulge * (y == 0.5f ? 1.0f : 0.5f)) * 1.02f,
             r * (1.0f + bulge * (y == 0.5f ? 1.0f : 0.5f)) * 1.02f, 10, hoop);
}

// A ring of `n` bars round the vertical at height y, radius r.
void ring(Mesh& m, float y, float r, float t, int n, Rgb shade) {
    for (int k = 0; k < n; ++k) {
        const float a0 = 2.0f * kPi * float(k) / float(n), a1 = 2.0f * kPi * float(k + 1) / float(n);
        bar(m, {r * std::cos(a0), y, r * std::sin(a0)}, {r * std::cos(a1), y, r * std::sin(a1)}, t, shade);
    }
}

// A cloth of `cols` × `rows` in the frame: `at(u, v)` gives the point at u, v in [0, 1].
void cloth(Mesh& m, int cols, int rows, const std::function<vec3(float, float)>& at, Rgb shade) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float u0 = float(c) / cols, u1 = float(c + 1) / cols, v0 = float(r) / rows,
                        v1 = float(r + 1) / rows;
            quad(m, at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), shade, true);
        }
}

// Stretches the mesh onto exactly [−x/2, x/2] × [0, y] × [−z/2, z/2], its normals following.
void fit(Mesh& m, std::array<float, 3> size) {
    vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vert& v : m.v) {
        lo = glm::min(lo, v.p);
        hi = glm::max(hi, v.p);
    }
    const vec3 want{size[0], size[1], size[2]};
    const vec3 span = glm::max(hi - lo, vec3(1e-6f));
    const vec3 s = want / span;
    const vec3 to_lo{-0.5f * want.x, 0.0f, -0.5f * want.z};
    for (Vert& v : m.v) {
        v.p = to_lo + (v.p - lo) * s;
        const vec3 n = v.n / s;
        const float l = glm::length(n);
        if (l > 0.0f) v.n = n / l;
    }
}

// Each builder draws its prop roughly within its extents x, y, z; `fit` makes them exact.
using Builder = void (*)(Mesh&, float, float, float);

void barrel(Mesh& m, float x, float y, float) {
    staved(m, {0, 0, 0}, y, 0.43f * x, 0.16f, kWood, kIron);
}

void barrels_reused(Mesh& m, float x, float y, float) {
    staved(m, {0, 0, 0}, y, 0.44f * x, 0.12f, kDark * 1.3f, kIron);
    tube(m, {0, y, 0}, {0, y * 1.01f, 0}, 0.42f * x, 0.42f * x, 10, kDark);
}

void crate(Mesh& m, float x, float y, float z) {
    box(m, {-0.46f * x, 0.0f, -0.46f * z}, {0.46f * x, y, 0.46f * z}, kPale);
    // Slats proud of each side face, and a lid rim.
    for (const float s : {-1.0f, 1.0f}) {
        box(m, {-0.5f * x, 0.05f * y, s * 0.46f * z - 0.02f}, {0.5f * x, 0.2f * y, s * 0.5f * z}, kWood);
        box(m, {-0.5f * x, 0.8f * y, s * 0.46f * z - 0.02f}, {0.5f * x, 0.95f * y, s * 0.5f * z}, kWood);
        box(m, {s * 0.5f * x - 0.04f, 0.05f * y, -0.46f * z}, {s * 0.5f * x, 0.95f * y, 0.46f * z}, kWood);
    }
}

void crates_reused(Mesh& m, float x, float y, float z) {
    crate(m, x, y, z);
    bar(m, {-0.44f * x, 0.1f * y, -0.5f * z}, {0.44f * x, 0.9f * y, -0.5f * z}, 0.03f, kDark);
}

void lantern(Mesh& m, float x, float y, float) {
    box(m, {-0.45f * x, 0.0f, -0.45f * x}, {0.45f * x, 0.12f * y, 0.45f * x}, kIron);
    box(m, {-0.36f * x, 0.12f * y, -0.36f * x}, {0.36f * x, 0.68f * y, 0.36f * x}, kGlow);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.4f * x - 0.02f, 0.12f * y, sz * 0.4f * x - 0.02f},
                {sx * 0.4f * x + 0.02f, 0.68f * y, sz * 0.4f * x + 0.02f}, kIron);
    tube(m, {0, 0.68f * y, 0}, {0, 0.84f * y, 0}, 0.5f * x, 0.15f * x, 6, kIron);
    // The ring it hangs by.
    bar(m, {-0.12f * x, 0.84f * y, 0}, {-0.12f * x, y, 0}, 0.015f, kIron);
    bar(m, {0.12f * x, 0.84f * y, 0}, {0.12f * x, y, 0}, 0.015f, kIron);
    bar(m, {-0.12f * x, y - 0.015f, 0}, {0.12f * x, y - 0.015f, 0}, 0.015f, kIron);
}

void lantern_reused(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, 0.1f * y, 0}, 0.5f * x, 0.5f * x, 8, kBrass);
    tube(m, {0, 0.1f * y, 0}, {0, 0.7f * y, 0}, 0.38f * x, 0.38f * x, 8, kGlow);
    tube(m, {0, 0.7f * y, 0}, {0, 0.88f * y, 0}, 0.5f * x, 0.1f * x, 8, kBrass);
    bar(m, {0, 0.88f * y, 0}, {0, y, 0}, 0.02f, kBrass);
}

void rope_coil(Mesh& m, float x, float y, float) {
    for (int layer = 0; layer < 3; ++layer)
        ring(m, (0.18f + 0.32f * layer) * y, (0.42f - 0.06f * layer) * x, 0.16f * y, 12,
             layer % 2 ? kRope * 0.9f : kRope);
}

void rope_coil_reused(Mesh& m, float x, float y, float) {
    ring(m, 0.3f * y, 0.4f * x, 0.25f * y, 10, kRope);
    ring(m, 0.7f * y, 0.3f * x, 0.22f * y, 10, kRope * 0.9f);
}

void anchor(Mesh& m, float x, float y, float z) {
    // Shank up the middle, the stock across near the top, two arms curving up to the flukes.
    bar(m, {0, 0.1f * y, 0}, {0, 0.85f * y, 0}, 0.05f * x, kIron);
    bar(m, {0, 0.8f * y, -0.5f * z}, {0, 0.8f * y, 0.5f * z}, 0.04f * x, kDark);
    tube(m, {0, 0.88f * y, -0.03f}, {0, 0.88f * y, 0.03f}, 0.08f * x, 0.08f * x, 8, kIron);
    ring(m, 0.93f * y, 0.06f * x, 0.012f, 8, kIron);
    for (const float s : {-1.0f, 1.0f}) {
        bar(m, {0, 0.08f * y, 0}, {s * 0.3f * x, 0.05f * y, 0}, 0.045f * x, kIron);
        bar(m, {s * 0.3f * x, 0.05f * y, 0}, {s * 0.46f * x, 0.28f * y, 0}, 0.04f * x, kIron);
        frame_box(m, {s * 0.45f * x, 0.3f * y, 0}, {0.05f * x, 0, 0}, {0, 0.07f * y, 0}, {0, 0, 0.45f * z},
                  kIron);
    }
}

void bed(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0.15f * y, -0.5f * z}, {0.5f * x, 0.45f * y, 0.5f * z}, kWood);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.45f * x - 0.05f, 0, sz * 0.46f * z - 0.05f},
                {sx * 0.45f * x + 0.05f, 0.2f * y, sz * 0.46f * z + 0.05f}, kDark);
    box(m, {-0.45f * x, 0.45f * y, -0.45f * z}, {0.45f * x, 0.6f * y, 0.45f * z}, kWhite);
    box(m, {-0.4f * x, 0.45f * y, -0.1f * z}, {0.4f * x, 0.62f * y, 0.45f * z}, kRed * 1.1f);
    box(m, {-0.3f * x, 0.6f * y, -0.43f * z}, {0.3f * x, 0.7f * y, -0.28f * z}, kWhite);
    box(m, {-0.5f * x, 0.15f * y, -0.5f * z}, {0.5f * x, y, -0.45f * z}, kDark);
}

void bell(Mesh& m, float x, float y, float) {
    for (const float s : {-1.0f, 1.0f})
        box(m, {s * 0.42f * x - 0.04f, 0, -0.04f}, {s * 0.42f * x + 0.04f, y, 0.04f}, kDark);
    box(m, {-0.5f * x, 0.9f * y, -0.05f}, {0.5f * x, y, 0.05f}, kDark);
    tube(m, {0, 0.86f * y, 0}, {0, 0.5f * y, 0}, 0.1f * x, 0.32f * x, 10, kBrass);
    tube(m, {0, 0.5f * y, 0}, {0, 0.44f * y, 0}, 0.36f * x, 0.36f * x, 10, kBrass);
    bar(m, {0, 0.5f * y, 0}, {0, 0.38f * y, 0}, 0.02f, kIron);
}

void bench(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0.82f * y, -0.5f * z}, {0.5f * x, y, 0.5f * z}, kPale);
    for (const float s : {-1.0f, 1.0f}) {
        box(m, {s * 0.4f * x - 0.04f, 0, -0.42f * z}, {s * 0.4f * x + 0.04f, 0.82f * y, 0.42f * z}, kWood);
    }
    box(m, {-0.4f * x, 0.3f * y, -0.05f}, {0.4f * x, 0.38f * y, 0.05f}, kWood);
}

void bucket_mop(Mesh& m, float x, float y, float z) {
    tube(m, {-0.2f * x, 0, 0}, {-0.2f * x, 0.28f * y, 0}, 0.22f * x, 0.28f * x, 8, kWood);
    tube(m, {-0.2f * x, 0.05f * y, 0}, {-0.2f * x, 0.08f * y, 0}, 0.25f * x, 0.25f * x, 8, kIron);
    bar(m, {-0.2f * x, 0.28f * y, 0}, {-0.2f * x, 0.34f * y, 0}, 0.01f, kIron);
    // The mop leans on the bucket, its head on the deck.
    bar(m, {0.3f * x, 0.05f * y, 0.2f * z}, {0.1f * x, y, -0.2f * z}, 0.02f, kPale);
    tube(m, {0.3f * x, 0, 0.2f * z}, {0.3f * x, 0.1f * y, 0.2f * z}, 0.18f * x, 0.08f * x, 6, kWhite * 0.8f);
}

void bunk(Mesh& m, float x, float y, float z) {
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.47f * x - 0.04f, 0, sz * 0.47f * z - 0.04f},
                {sx * 0.47f * x + 0.04f, y, sz * 0.47f * z + 0.04f}, kDark);
    for (const float level : {0.15f, 0.62f}) {
        box(m, {-0.47f * x, level * y, -0.47f * z}, {0.47f * x, (level + 0.05f) * y, 0.47f * z}, kWood);
        box(m, {-0.43f * x, (level + 0.05f) * y, -0.45f * z}, {0.43f * x, (level + 0.1f) * y, 0.45f * z},
            kSack);
        box(m, {-0.3f * x, (level + 0.1f) * y, -0.42f * z}, {0.3f * x, (level + 0.14f) * y, -0.3f * z},
            kWhite);
    }
}

void cannon(Mesh& m, float x, float y, float z) {
    // The carriage: two cheeks, an axle bed, four trucks; the barrel points toward −z.
    for (const float s : {-1.0f, 1.0f})
        box(m, {s * 0.32f * x - 0.05f, 0.12f * y, -0.15f * z}, {s * 0.32f * x + 0.05f, 0.5f * y, 0.35f * z},
            kWood);
    box(m, {-0.32f * x, 0.12f * y, -0.15f * z}, {0.32f * x, 0.22f * y, 0.35f * z}, kWood);
    for (const float s : {-1.0f, 1.0f})
        for (const float zz : {-0.1f, 0.3f})
            tube(m, {s * 0.5f * x, 0.12f * y, zz * z}, {s * 0.36f * x, 0.12f * y, zz * z}, 0.12f * y,
                 0.12f * y, 8, kDark);
    tube(m, {0, 0.58f * y, 0.42f * z}, {0, 0.58f * y, -0.5f * z}, 0.3f * x, 0.2f * x, 10, kIron);
    tube(m, {0, 0.58f * y, -0.42f * z}, {0, 0.58f * y, -0.5f * z}, 0.25f * x, 0.25f * x, 10, kIron * 0.8f);
    tube(m, {0, 0.58f * y, 0.42f * z}, {0, 0.58f * y, 0.5f * z}, 0.12f * x, 0.06f * x, 6, kIron);
}

void capstan(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, 0.1f * y, 0}, 0.42f * x, 0.42f * x, 10, kDark);
    tube(m, {0, 0.1f * y, 0}, {0, 0.75f * y, 0}, 0.22f * x, 0.18f * x, 10, kWood);
    tube(m, {0, 0.75f * y, 0}, {0, 0.92f * y, 0}, 0.3f * x, 0.3f * x, 10, kDark);
    for (int k = 0; k < 4; ++k) {
        const float a = kPi * 0.25f * float(k);
        const vec3 d{std::cos(a), 0.0f, std::sin(a)};
        bar(m, vec3(0, 0.96f * y, 0) - d * 0.5f * x, vec3(0, 0.96f * y, 0) + d * 0.5f * x, 0.03f, kPale);
    }
}

void cargo_pile(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.05f * x, 0.5f * y, 0.1f * z}, kPale);
    turned_box(m, {0.25f * x, 0.3f * y, -0.2f * z}, {0.24f * x, 0.3f * y, 0.28f * z}, 0.3f, kWood);
    staved(m, {0.2f * x, 0, 0.3f * z}, 0.6f * y, 0.2f * z, 0.12f, kWood, kIron);
    box(m, {-0.4f * x, 0.5f * y, -0.4f * z}, {-0.05f * x, y, 0.0f}, kSack);
    box(m, {-0.45f * x, 0, 0.15f * z}, {-0.05f * x, 0.35f * y, 0.5f * z}, kSack * 0.9f);
}

void chair(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0.42f * y, -0.5f * z}, {0.5f * x, 0.48f * y, 0.5f * z}, kWood);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.42f * x - 0.03f, 0, sz * 0.42f * z - 0.03f},
                {sx * 0.42f * x + 0.03f, sz > 0 ? y : 0.42f * y, sz * 0.42f * z + 0.03f}, kDark);
    box(m, {-0.45f * x, 0.7f * y, 0.4f * z}, {0.45f * x, 0.95f * y, 0.46f * z}, kWood);
}

void chart_table(Mesh& m, float x, float y, float z) {
    frame_box(m, {0, 0.85f * y, 0}, {0.5f * x, 0, 0}, {0, 0.04f * y, 0.02f * z}, {0, -0.1f * y, 0.5f * z},
              kWood);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.44f * x - 0.04f, 0, sz * 0.4f * z - 0.04f},
                {sx * 0.44f * x + 0.04f, 0.82f * y, sz * 0.4f * z + 0.04f}, kDark);
    frame_box(m, {0.05f * x, 0.9f * y, 0}, {0.3f * x, 0, 0}, {0, 0.01f, 0.004f}, {0, -0.05f * y, 0.32f * z},
              kWhite * 0.95f);
    tube(m, {-0.35f * x, 0.9f * y, -0.2f * z}, {-0.35f * x, 0.9f * y, 0.2f * z}, 0.04f, 0.04f, 6, kSack);
}

void chest(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.5f * x, 0.65f * y, 0.5f * z}, kWood);
    tube(m, {-0.5f * x, 0.65f * y, 0}, {0.5f * x, 0.65f * y, 0}, 0.5f * z, 0.5f * z, 8, kWood * 0.9f);
    for (const float s : {-0.3f, 0.3f})
        box(m, {s * x - 0.03f, 0, -0.51f * z}, {s * x + 0.03f, 0.7f * y, 0.51f * z}, kIron);
    box(m, {-0.06f * x, 0.5f * y, -0.53f * z}, {0.06f * x, 0.65f * y, -0.5f * z}, kBrass);
}

void crows_nest(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, 0.12f * y, 0}, 0.5f * x, 0.5f * x, 12, kWood);
    tube(m, {0, -0.0f, 0}, {0, 0.12f * y, 0}, 0.1f * x, 0.1f * x, 8, kDark);
    for (int k = 0; k < 12; ++k) {
        const float a = 2.0f * kPi * float(k) / 12.0f;
        const vec3 p{0.47f * x * std::cos(a), 0.0f, 0.47f * x * std::sin(a)};
        bar(m, p + vec3(0, 0.12f * y, 0), p + vec3(0, y, 0), 0.03f, kDark);
    }
    ring(m, 0.96f * y, 0.47f * x, 0.04f, 12, kWood);
    ring(m, 0.55f * y, 0.47f * x, 0.025f, 12, kWood);
}

void figurehead(Mesh& m, float x, float y, float z) {
    // A carved maiden leaning out over the bow (−z), her back to the stem.
    tube(m, {0, 0.05f * y, 0.35f * z}, {0, 0.3f * y, 0.1f * z}, 0.35f * x, 0.45f * x, 8, kPale);
    tube(m, {0, 0.3f * y, 0.1f * z}, {0, 0.7f * y, -0.2f * z}, 0.45f * x, 0.3f * x, 8, kWhite * 0.9f);
    tube(m, {0, 0.7f * y, -0.2f * z}, {0, 0.82f * y, -0.3f * z}, 0.15f * x, 0.13f * x, 6, kPale);
    turned_box(m, {0, 0.9f * y, -0.36f * z}, {0.2f * x, 0.08f * y, 0.1f * z}, 0.0f, kPale);
    tube(m, {0, 0.93f * y, -0.3f * z}, {0, 0.7f * y, -0.05f * z}, 0.18f * x, 0.1f * x, 6, kBrass);
    for (const float s : {-1.0f, 1.0f})
        bar(m, {s * 0.4f * x, 0.66f * y, -0.15f * z}, {s * 0.3f * x, 0.5f * y, -0.5f * z}, 0.06f * x, kPale);
    // The scroll that joins her to the stem.
    tube(m, {0, 0.0f, 0.5f * z}, {0, 0.1f * y, 0.2f * z}, 0.2f * x, 0.3f * x, 8, kBrass * 0.8f);
}

void fish_crate(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.5f * x, 0.12f * y, 0.5f * z}, kWood);
    for (const float s : {-1.0f, 1.0f}) {
        box(m, {-0.5f * x, 0, s * 0.5f * z - 0.02f * s - 0.01f},
            {0.5f * x, y, s * 0.5f * z - 0.02f * s + 0.01f}, kPale);
        box(m, {s * 0.5f * x - 0.02f * s - 0.01f, 0, -0.5f * z},
            {s * 0.5f * x - 0.02f * s + 0.01f, y, 0.5f * z}, kPale);
    }
    // Fish laid head to tail.
    for (int k = 0; k < 4; ++k) {
        const float zz = (-0.3f + 0.2f * float(k)) * z;
        const float dir = k % 2 ? 1.0f : -1.0f;
        tube(m, {-0.38f * x * dir, 0.4f * y, zz}, {0.3f * x * dir, 0.4f * y, zz}, 0.05f, 0.02f, 6, kFish);
        frame_box(m, {0.36f * x * dir, 0.4f * y, zz}, {0.04f, 0, 0}, {0, 0.05f, 0}, {0, 0, 0.01f},
                  kFish * 0.8f);
    }
}

void flag(Mesh& m, float, float y, float z) {
    tube(m, {0, 0, 0.45f * z}, {0, y, 0.45f * z}, 0.03f, 0.02f, 6, kDark);
    // The flag streams aft (+z is the staff, the fly toward −z): red with a white band.
    const auto at = [&](float band0, float band1) {
        return [=](float u, float v) {
            const float wave = 0.03f * std::sin(kPi * 2.0f * u);
            return vec3(wave, y * (0.55f + (band0 + (band1 - band0) * v) * 0.45f), 0.45f * z - u * 0.95f * z);
        };
    };
    cloth(m, 4, 1, at(0.0f, 0.36f), kRed);
    cloth(m, 4, 1, at(0.36f, 0.64f), kWhite);
    cloth(m, 4, 1, at(0.64f, 1.0f), kRed);
}

void gunport_lid(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.2f * x, y, 0.5f * z}, kRed * 0.9f);
    box(m, {0.2f * x, 0.05f * y, -0.45f * z}, {0.5f * x, 0.95f * y, 0.45f * z}, kDark);
    for (const float yy : {0.25f, 0.75f})
        box(m, {0.3f * x, (yy - 0.04f) * y, -0.5f * z}, {0.5f * x, (yy + 0.04f) * y, 0.5f * z}, kIron);
}

void hammock(Mesh& m, float x, float y, float z) {
    // Canvas sagging between two spreaders, slung from the beam above by ropes.
    cloth(
        m, 2, 6,
        [&](float u, float v) {
            const float t = v - 0.5f;
            return vec3((u - 0.5f) * 0.9f * x, (0.05f + 1.6f * t * t) * y * 0.8f, t * 0.8f * z);
        },
        kCloth * 0.9f);
    for (const float s : {-1.0f, 1.0f}) {
        bar(m, {-0.45f * x, 0.37f * y, s * 0.4f * z}, {0.45f * x, 0.37f * y, s * 0.4f * z}, 0.02f, kDark);
        bar(m, {-0.45f * x, 0.37f * y, s * 0.4f * z}, {0, y, s * 0.5f * z}, 0.008f, kRope);
        bar(m, {0.45f * x, 0.37f * y, s * 0.4f * z}, {0, y, s * 0.5f * z}, 0.008f, kRope);
    }
}

void hatch_grating(Mesh& m, float x, float y, float z) {
    // The coaming round the edge, and the grid of battens inside it.
    for (const float s : {-1.0f, 1.0f}) {
        box(m, {-0.5f * x, 0, s > 0 ? 0.44f * z : -0.5f * z}, {0.5f * x, y, s > 0 ? 0.5f * z : -0.44f * z},
            kDark);
        box(m, {s > 0 ? 0.44f * x : -0.5f * x, 0, -0.5f * z}, {s > 0 ? 0.5f * x : -0.44f * x, y, 0.5f * z},
            kDark);
    }
    for (int k = 1; k < 6; ++k) {
        const float f = -0.5f + float(k) / 6.0f;
        box(m, {f * x - 0.025f, 0.3f * y, -0.46f * z}, {f * x + 0.025f, 0.8f * y, 0.46f * z}, kWood);
        box(m, {-0.46f * x, 0.5f * y, f * z - 0.025f}, {0.46f * x, y * 0.9f, f * z + 0.025f}, kWood);
    }
}

void ladder(Mesh& m, float x, float y, float z) {
    for (const float s : {-1.0f, 1.0f})
        box(m, {s * 0.45f * x - 0.04f, 0, -0.5f * z}, {s * 0.45f * x + 0.04f, y, 0.1f * z}, kWood);
    for (float r = 0.1f; r < 0.98f; r += 0.3f / y)
        box(m, {-0.45f * x, r * y, -0.35f * z}, {0.45f * x, r * y + 0.05f, 0.0f}, kPale);
}

void mast_section(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, y, 0}, 0.5f * x, 0.45f * x, 8, kWood);
    for (const float f : {0.02f, 0.5f, 0.96f})
        tube(m, {0, f * y, 0}, {0, f * y + 0.12f, 0}, 0.52f * x, 0.52f * x, 8, kIron);
    // A cleat for the halyards.
    box(m, {0.45f * x, 0.2f * y, -0.05f}, {0.55f * x, 0.24f * y, 0.05f}, kDark);
}

void mast_top(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, 0.9f * y, 0}, 0.4f * x, 0.22f * x, 8, kWood);
    box(m, {-0.5f * x, 0.4f * y, -0.5f * x}, {0.5f * x, 0.44f * y, 0.5f * x}, kDark);
    tube(m, {0, 0.9f * y, 0}, {0, y, 0}, 0.35f * x, 0.3f * x, 8, kDark);
}

void net_pile(Mesh& m, float x, float y, float z) {
    tube(m, {0, 0, 0}, {0, 0.6f * y, 0}, 0.5f * x, 0.3f * x, 9, kNet);
    turned_box(m, {0.15f * x, 0.3f * y, 0.1f * z}, {0.3f * x, 0.3f * y, 0.35f * z}, 0.5f, kNet * 0.9f);
    tube(m, {-0.1f * x, 0.5f * y, 0}, {-0.1f * x, y, 0}, 0.3f * x, 0.1f * x, 7, kNet * 1.1f);
    for (int k = 0; k < 5; ++k) {
        const float a = 1.3f * float(k);
        box(m, {0.42f * x * std::cos(a) - 0.05f, 0.1f * y * float(k % 3), 0.42f * z * std::sin(a) - 0.05f},
            {0.42f * x * std::cos(a) + 0.05f, 0.1f * y * float(k % 3) + 0.1f,
             0.42f * z * std::sin(a) + 0.05f},
            {0.9f, 0.7f, 0.2f});
    }
}

void oar_rack(Mesh& m, float x, float y, float z) {
    for (const float s : {-1.0f, 1.0f}) {
        bar(m, {-0.5f * x, 0, s * 0.3f * z}, {0, y, s * 0.3f * z}, 0.03f, kDark);
        bar(m, {0.5f * x, 0, s * 0.3f * z}, {0, y, s * 0.3f * z}, 0.03f, kDark);
    }
    for (int k = 0; k < 3; ++k) {
        const float yy = (0.45f + 0.2f * float(k)) * y;
        tube(m, {0, yy, 0.5f * z}, {0, yy, -0.2f * z}, 0.03f, 0.03f, 6, kPale);
        box(m, {-0.02f, yy - 0.1f, -0.5f * z}, {0.02f, yy + 0.1f, -0.2f * z}, kPale);
    }
}

void pennant(Mesh& m, float, float y, float z) {
    // A long tapering streamer from its halyard at +z, flying toward −z.
    cloth(
        m, 6, 1,
        [&](float u, float v) {
            const float half = 0.5f * (1.0f - 0.9f * u);
            return vec3(0.02f * std::sin(6.0f * u), y * (0.5f + (v - 0.5f) * 2.0f * half), 0.5f * z - u * z);
        },
        kRed);
}

void pin_rail(Mesh& m, float x, float y, float z) {
    for (const float s : {-0.4f, 0.4f})
        box(m, {-0.3f * x, 0, s * z - 0.04f}, {0.3f * x, 0.6f * y, s * z + 0.04f}, kDark);
    box(m, {-0.5f * x, 0.55f * y, -0.5f * z}, {0.5f * x, 0.65f * y, 0.5f * z}, kWood);
    for (int k = 0; k < 7; ++k) {
        const float zz = (-0.42f + 0.14f * float(k)) * z;
        tube(m, {0, 0.45f * y, zz}, {0, y, zz}, 0.02f, 0.025f, 6, kPale);
    }
}

void powder_kegs(Mesh& m, float x, float y, float z) {
    for (const float s : {-1.0f, 1.0f})
        staved(m, {s * 0.24f * x, 0, 0}, 0.5f * y, 0.24f * x, 0.12f, kDark * 1.2f, kIron);
    staved(m, {0, 0.5f * y, 0}, 0.5f * y, 0.22f * x, 0.12f, kDark * 1.2f, kIron);
    box(m, {-0.1f * x, 0.2f * y, -0.5f * z}, {0.1f * x, 0.3f * y, -0.35f * z}, kRed);
}

void railing(Mesh& m, float x, float y, float z) {
    for (int k = 0; k <= 5; ++k) {
        const float zz = (-0.48f + 0.192f * float(k)) * z;
        box(m, {-0.4f * x, 0, zz - 0.04f}, {0.4f * x, y, zz + 0.04f}, kDark);
    }
    box(m, {-0.5f * x, 0.9f * y, -0.5f * z}, {0.5f * x, y, 0.5f * z}, kWood);
    box(m, {-0.3f * x, 0.45f * y, -0.5f * z}, {0.3f * x, 0.5f * y, 0.5f * z}, kWood);
}

void ratlines(Mesh& m, float, float y, float z) {
    // Three shrouds rising from the chains toward the masthead, the rungs tied across them.
    const float foot[3] = {-0.5f, 0.0f, 0.5f};
    for (const float f : foot)
        bar(m, {0, 0, f * z}, {0, y, f * 0.2f * z}, 0.025f, kDark);
    for (float r = 0.04f; r < 0.97f; r += 0.45f / y) {
        const float w = 0.5f * z * (1.0f - 0.8f * r);
        bar(m, {0, r * y, -w}, {0, r * y, w}, 0.012f, kRope);
    }
}

void rope(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, y, 0}, 0.5f * x, 0.5f * x, 5, kRope * 0.8f);
}

void rudder(Mesh& m, float x, float y, float z) {
    tube(m, {0, 0.1f * y, -0.42f * z}, {0, y, -0.42f * z}, 0.4f * x, 0.35f * x, 8, kDark);
    frame_box(m, {0, 0.42f * y, 0.05f * z}, {0.3f * x, 0, 0}, {0, 0.42f * y, 0}, {0, 0, 0.45f * z}, kWood);
    box(m, {-0.25f * x, 0, -0.4f * z}, {0.25f * x, 0.1f * y, 0.5f * z}, kWood * 0.9f);
    for (const float f : {0.2f, 0.5f, 0.75f})
        box(m, {-0.5f * x, f * y, -0.5f * z}, {0.5f * x, f * y + 0.08f, 0.1f * z}, kIron);
}

void sacks(Mesh& m, float x, float y, float z) {
    const vec3 spots[3] = {{-0.25f, 0.0f, -0.2f}, {0.25f, 0.0f, -0.15f}, {0.0f, 0.0f, 0.25f}};
    for (int k = 0; k < 3; ++k) {
        const vec3 c{spots[k].x * x, 0.0f, spots[k].z * z};
        tube(m, c, c + vec3(0, 0.75f * y, 0), 0.25f * x, 0.2f * x, 8, k == 2 ? kSack * 0.9f : kSack);
        tube(m, c + vec3(0, 0.75f * y, 0), c + vec3(0, 0.9f * y, 0), 0.08f * x, 0.12f * x, 6, kSack * 0.8f);
    }
    turned_box(m, {0, 0.8f * y, 0}, {0.35f * x, 0.2f * y, 0.25f * z}, 0.6f, kSack);
}

// A square sail hanging from its yard at the top, across x, bellied toward the bow (−z); its bolt
// rope along the edges.
void square_sail(Mesh& m, float x, float y, float z, float taper) {
    cloth(
        m, 6, 5,
        [&](float u, float v) {
            const float w = x * (1.0f - taper * (1.0f - v));
            const float belly = std::sin(kPi * u) * std::sin(kPi * v) * z;
            return vec3((u - 0.5f) * w, v * y, 0.5f * z - belly);
        },
        kCloth);
    bar(m, {-0.5f * x, y, 0.5f * z}, {0.5f * x, y, 0.5f * z}, 0.03f, kRope);
    bar(m, {-0.5f * x * (1.0f - taper), 0.0f, 0.5f * z}, {0.5f * x * (1.0f - taper), 0.0f, 0.5f * z}, 0.03f,
        kRope);
}

void sail_square(Mesh& m, float x, float y, float z) {
    square_sail(m, x, y, z, 0.0f);
}
void sail_topsail(Mesh& m, float x, float y, float z) {
    square_sail(m, x, y, z, -0.25f);
}
void sail_cog(Mesh& m, float x, float y, float z) {
    square_sail(m, x, y, z, 0.0f);
    // The cog's painted cross.
    bar(m, {0, 0.15f * y, 0.5f * z - 0.6f * z}, {0, 0.85f * y, 0.5f * z - 0.6f * z}, 0.2f, kRed);
    bar(m, {-0.3f * x, 0.55f * y, 0.5f * z - 0.7f * z}, {0.3f * x, 0.55f * y, 0.5f * z - 0.7f * z}, 0.2f,
        kRed);
}

// A fore-and-aft sail in the y–z plane bellied to starboard: luff at z0 from y0 to y1, leech
// meeting it at the head; `head_aft` is the head's share toward the leech.
void fore_aft_sail(Mesh& m, float x, float y, float z, float head_aft, float head_width) {
    cloth(
        m, 5, 6,
        [&](float u, float v) {
            // u along the foot (−z luff to +z clew), v up; the head narrows to head_width.
            const float w = 1.0f - (1.0f - head_width) * v;
            const float zz = -0.5f * z + (head_aft * v + u * w) * z;
            const float belly = std::sin(kPi * u) * std::sin(kPi * std::min(v + 0.15f, 1.0f)) * x;
            return vec3(belly - 0.5f * x, v * y, zz);
        },
        kCloth);
    bar(m, {-0.5f * x, 0.0f, -0.5f * z}, {-0.5f * x, y, -0.5f * z + head_aft * z}, 0.03f, kRope);
}

void sail_main(Mesh& m, float x, float y, float z) {
    fore_aft_sail(m, x, y, z, 0.0f, 0.35f);
}
void sail_jib(Mesh& m, float x, float y, float z) {
    fore_aft_sail(m, x, y, z, 0.9f, 0.04f);
}
void sail_lateen(Mesh& m, float x, float y, float z) {
    fore_aft_sail(m, x, y, z, 0.85f, 0.05f);
    bar(m, {-0.5f * x, 0.0f, -0.5f * z}, {-0.5f * x, y, 0.35f * z}, 0.06f, kDark);
}

void shelves(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {-0.46f * x, y, 0.5f * z}, kDark);
    box(m, {0.46f * x, 0, -0.5f * z}, {0.5f * x, y, 0.5f * z}, kDark);
    box(m, {-0.5f * x, 0, 0.4f * z}, {0.5f * x, y, 0.5f * z}, kWood * 0.8f);
    for (const float f : {0.05f, 0.38f, 0.7f, 0.97f})
        box(m, {-0.48f * x, f * y - 0.02f, -0.5f * z}, {0.48f * x, f * y + 0.02f, 0.4f * z}, kWood);
    for (int k = 0; k < 6; ++k) {
        const float f = k < 3 ? 0.4f : 0.72f;
        const float xx = (-0.3f + 0.3f * float(k % 3)) * x;
        tube(m, {xx, f * y, 0}, {xx, f * y + 0.18f, 0}, 0.06f, 0.05f, 6, k % 2 ? kGlass : kSack);
    }
}

void wheel_pedestal(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.5f * x, 0.12f * y, 0.5f * z}, kDark);
    tube(m, {0, 0.12f * y, 0}, {0, 0.85f * y, 0}, 0.3f * x, 0.2f * x, 8, kWood);
    box(m, {-0.3f * x, 0.85f * y, -0.35f * z}, {0.3f * x, y, 0.35f * z}, kDark);
    tube(m, {0, 0.93f * y, -0.5f * z}, {0, 0.93f * y, 0.0f}, 0.08f * x, 0.08f * x, 6, kBrass);
}

void stern_lantern(Mesh& m, float x, float y, float) {
    tube(m, {0, 0, 0}, {0, 0.15f * y, 0}, 0.15f * x, 0.45f * x, 6, kBrass);
    tube(m, {0, 0.15f * y, 0}, {0, 0.7f * y, 0}, 0.42f * x, 0.5f * x, 6, kGlow);
    for (int k = 0; k < 6; ++k) {
        const float a = kPi / 3.0f * float(k) + kPi / 6.0f;
        bar(m, {0.44f * x * std::cos(a), 0.15f * y, 0.44f * x * std::sin(a)},
            {0.5f * x * std::cos(a), 0.7f * y, 0.5f * x * std::sin(a)}, 0.02f, kBrass);
    }
    tube(m, {0, 0.7f * y, 0}, {0, 0.88f * y, 0}, 0.52f * x, 0.12f * x, 6, kBrass);
    tube(m, {0, 0.88f * y, 0}, {0, y, 0}, 0.06f * x, 0.02f * x, 4, kBrass);
}

void stern_window(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0, -0.5f * z}, {0.5f * x, y, -0.1f * z}, kDark);
    for (int k = 0; k < 3; ++k) {
        const float x0 = (-0.45f + 0.3f * float(k)) * x;
        box(m, {x0 + 0.02f, 0.12f * y, -0.1f * z}, {x0 + 0.28f * x, 0.82f * y, 0.3f * z}, kGlass);
        // An arched top over each pane.
        box(m, {x0 + 0.05f * x, 0.82f * y, -0.1f * z}, {x0 + 0.25f * x, 0.92f * y, 0.3f * z}, kGlass * 0.9f);
    }
    box(m, {-0.5f * x, 0.92f * y, -0.1f * z}, {0.5f * x, y, 0.5f * z}, kBrass * 0.7f);
    box(m, {-0.5f * x, 0, -0.1f * z}, {0.5f * x, 0.1f * y, 0.5f * z}, kBrass * 0.7f);
}

void stove(Mesh& m, float x, float y, float z) {
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.4f * x - 0.04f, 0, sz * 0.4f * z - 0.04f},
                {sx * 0.4f * x + 0.04f, 0.12f * y, sz * 0.4f * z + 0.04f}, kIron);
    box(m, {-0.45f * x, 0.12f * y, -0.45f * z}, {0.45f * x, 0.6f * y, 0.45f * z}, kIron);
    box(m, {-0.2f * x, 0.2f * y, -0.47f * z}, {0.2f * x, 0.42f * y, -0.45f * z}, {0.9f, 0.4f, 0.1f});
    box(m, {-0.5f * x, 0.6f * y, -0.5f * z}, {0.5f * x, 0.65f * y, 0.5f * z}, kIron * 0.8f);
    tube(m, {0.25f * x, 0.65f * y, 0.25f * z}, {0.25f * x, y, 0.25f * z}, 0.08f * x, 0.08f * x, 8, kIron);
}

void table(Mesh& m, float x, float y, float z) {
    box(m, {-0.5f * x, 0.9f * y, -0.5f * z}, {0.5f * x, y, 0.5f * z}, kWood);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            box(m, {sx * 0.43f * x - 0.04f, 0, sz * 0.4f * z - 0.04f},
                {sx * 0.43f * x + 0.04f, 0.9f * y, sz * 0.4f * z + 0.04f}, kDark);
    box(m, {-0.43f * x, 0.2f * y, -0.02f}, {0.43f * x, 0.26f * y, 0.02f}, kDark);
}

void yard(Mesh& m, float x, float y, float z) {
    tube(m, {0, 0.5f * y, 0}, {0.5f * x, 0.5f * y, 0}, 0.5f * y, 0.22f * y, 8, kWood);
    tube(m, {0, 0.5f * y, 0}, {-0.5f * x, 0.5f * y, 0}, 0.5f * y, 0.22f * y, 8, kWood);
    for (const float s : {-0.35f, 0.0f, 0.35f})
        box(m, {s * x - 0.06f, 0.4f * y, -0.5f * z}, {s * x + 0.06f, 0.6f * y, 0.5f * z}, kIron);
}

const std::map<std::string, Builder>& builders() {
    static const std::map<std::string, Builder> kBuilders = {
        {"shippart-anchor", anchor},
        {"shippart-barrel", barrel},
        {"shippart-bed", bed},
        {"shippart-bell", bell},
        {"shippart-bench", bench},
        {"shippart-bucket-mop", bucket_mop},
        {"shippart-bunk", bunk},
        {"shippart-cannon", cannon},
        {"shippart-capstan", capstan},
        {"shippart-cargo-pile", cargo_pile},
        {"shippart-chair", chair},
        {"shippart-chart-table", chart_table},
        {"shippart-chest", chest},
        {"shippart-crate", crate},
        {"shippart-crows-nest", crows_nest},
        {"shippart-figurehead", figurehead},
        {"shippart-fish-crate", fish_crate},
        {"shippart-flag", flag},
        {"shippart-gunport-lid", gunport_lid},
        {"shippart-hammock", hammock},
        {"shippart-hatch-grating", hatch_grating},
        {"shippart-ladder", ladder},
        {"shippart-lantern", lantern},
        {"shippart-mast-section", mast_section},
        {"shippart-mast-top", mast_top},
        {"shippart-net-pile", net_pile},
        {"shippart-oar-rack", oar_rack},
        {"shippart-pennant", pennant},
        {"shippart-pin-rail", pin_rail},
        {"shippart-powder-kegs", powder_kegs},
        {"shippart-railing", railing},
        {"shippart-ratlines", ratlines},
        {"shippart-rope", rope},
        {"shippart-rope-coil", rope_coil},
        {"shippart-rudder", rudder},
        {"shippart-sacks", sacks},
        {"shippart-sail-cog", sail_cog},
        {"shippart-sail-jib", sail_jib},
        {"shippart-sail-lateen", sail_lateen},
        {"shippart-sail-main", sail_main},
        {"shippart-sail-square", sail_square},
        {"shippart-sail-topsail", sail_topsail},
        {"shippart-shelves", shelves},
        {"shippart-ships-wheel-pedestal", wheel_pedestal},
        {"shippart-stern-lantern", stern_lantern},
        {"shippart-stern-window", stern_window},
        {"shippart-stove", stove},
        {"shippart-table", table},
        {"shippart-yard", yard},
        {"shipreuse-barrels", barrels_reused},
        {"shipreuse-crates", crates_reused},
        {"shipreuse-lantern", lantern_reused},
        {"shipreuse-rope-coil", rope_coil_reused},
    };
    return kBuilders;
}

Rig one_part(const std::string& id, Mesh mesh, float height) {
    return one_part_rig(id, height, std::move(mesh), "part");
}

std::string_view embedded_sizes() {
    const auto bytes = embedded::part_size_shapes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<std::pair<std::string, std::array<float, 3>>> read_part_sizes(std::string_view json) {
    auto doc = base::json::parse(json);
    if (!doc) throw std::runtime_error("part sizes: " + doc.error().message());
    const auto* object = doc->as_object();
    if (!object) throw std::runtime_error("part sizes: not an object");
    std::vector<std::pair<std::string, std::array<float, 3>>> out;
    for (const auto& [key, value] : *object) {
        const auto* row = value.as_array();
        if (!row || row->size() != 3)
            throw std::runtime_error("part sizes: " + key + " is not three numbers");
        std::array<float, 3> s{};
        for (size_t k = 0; k < 3; ++k) {
            const auto& v = (*row)[k];
            if (const auto* d = std::get_if<double>(&v.data))
                s[k] = float(*d);
            else if (const auto* u = std::get_if<uint64_t>(&v.data))
                s[k] = float(*u);
            else
                throw std::runtime_error("part sizes: " + key + " is not three numbers");
        }
        out.emplace_back(key, s);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::vector<Rig> shippart_rigs() {
    std::vector<Rig> out;
    for (const auto& [id, size] : read_part_sizes(embedded_sizes())) {
        const auto it = builders().find(id);
        if (it == builders().end()) throw std::runtime_error("no ship part model for " + id);
        Mesh m;
        it->second(m, size[0], size[1], size[2]);
        fit(m, size);
        out.push_back(one_part(id, std::move(m), size[1]));
    }
    return out;
}

std::vector<Rig> rowboat_rigs() {
    std::vector<Rig> out;
    // The hull: 2.84 long, 1.24 across, 0.56 to the gunwale amidships, its sheer rising to a stem
    // at the bow (−z) and a transom at the stern; planked sides, bottom boards, two thwarts and a
    // stern seat, the gunwale caps, a keel strip and the two oarlocks at x ±0.6.
    {
        Mesh m;
        constexpr int kStations = 12;
        constexpr float kHalfLength = 1.42f, kHalfBeam = 0.62f;
        const auto beam = [](float t) {  // t: −1 bow … 1 stern
            const float b = t < 0.0f ? 1.0f - std::pow(-t, 1.8f) : 1.0f - 0.45f * std::pow(t, 2.5f);
            return kHalfBeam * std::max(b, 0.02f);
        };
        const auto sheer = [](float t) { return 0.52f + 0.04f * t * t; };
        const auto keel = [](float t) { return 0.06f * t * t * t * t; };
        for (int k = 0; k < kStations; ++k) {
            const float t0 = -1.0f + 2.0f * float(k) / kStations,
                        t1 = -1.0f + 2.0f * float(k + 1) / kStations;
            const float z0 = t0 * kHalfLength, z1 = t1 * kHalfLength;
            for (const float s : {-1.0f, 1.0f}) {
                const auto side = [&](float t, float z) {
                    return std::array<vec3, 3>{vec3{0.0f, keel(t), z},
                                               vec3{s * 0.8f * beam(t), keel(t) + 0.12f, z},
                                               vec3{s * beam(t), sheer(t), z}};
                };
                const auto a = side(t0, z0), b = side(t1, z1);
                quad(m, a[0], b[0], b[1], a[1], kDark, true);
                quad(m, a[1], b[1], b[2], a[2], k % 2 ? kWood : kWood * 1.08f, true);
                // The gunwale cap along the top strake, and a painted band under it.
                bar(m, a[2] + vec3(0, 0.015f, 0), b[2] + vec3(0, 0.015f, 0), 0.025f, kPale);
                quad(m, a[2] - vec3(0, 0.08f, 0) + vec3(s * 0.004f, 0, 0),
                     b[2] - vec3(0, 0.08f, 0) + vec3(s * 0.004f, 0, 0),
                     b[2] - vec3(0, 0.03f, 0) + vec3(s * 0.004f, 0, 0),
                     a[2] - vec3(0, 0.03f, 0) + vec3(s * 0.004f, 0, 0), kRed, true);
            }
        }
        // Bottom boards, the keel strip, the stem post and the transom.
        box(m, {-0.36f, 0.06f, -0.95f}, {0.36f, 0.09f, 1.1f}, kPale);
        box(m, {-0.03f, -0.02f, -kHalfLength}, {0.03f, 0.04f, kHalfLength}, kDark);
        bar(m, {0.0f, 0.0f, -kHalfLength + 0.02f}, {0.0f, sheer(-1.0f) + 0.06f, -kHalfLength - 0.02f}, 0.035f,
            kDark);
        quad(m, {-beam(1.0f), keel(1.0f), kHalfLength}, {beam(1.0f), keel(1.0f), kHalfLength},
             {beam(1.0f), sheer(1.0f), kHalfLength}, {-beam(1.0f), sheer(1.0f), kHalfLength}, kWood, true);
        // Thwarts: the rower's amidships, one forward, and the stern seat.
        for (const float z : {-0.55f, 0.1f}) {
            const float w = beam(z / kHalfLength) - 0.03f;
            box(m, {-w, 0.36f, z - 0.12f}, {w, 0.4f, z + 0.12f}, kPale);
        }
        box(m, {-beam(0.75f) + 0.04f, 0.34f, 0.95f}, {beam(0.75f) - 0.04f, 0.38f, 1.3f}, kPale);
        // The oarlocks: a block on each gunwale and its two horns.
        for (const float s : {-1.0f, 1.0f}) {
            box(m, {s * 0.6f - 0.04f, 0.52f, -0.1f}, {s * 0.6f + 0.04f, 0.57f, 0.06f}, kDark);
            for (const float dz : {-0.06f, 0.02f})
                box(m, {s * 0.6f - 0.012f, 0.56f, dz - 0.012f}, {s * 0.6f + 0.012f, 0.62f, dz + 0.012f},
                    kIron);
        }
        fit(m, {1.24f, 0.56f, 2.84f});
        out.push_back(one_part("rowboat", std::move(m), 0.56f));
        out.back().model.bones[0].name = "hull";
    }
    // The oar hangs from its oarlock point at the origin: handle and grip above it, the loom down
    // to the blade.
    {
        Mesh m;
        tube(m, {0.0f, 0.48f, 0.0f}, {0.0f, 0.65f, 0.0f}, 0.022f, 0.022f, 6, kDark);
        tube(m, {0.0f, 0.48f, 0.0f}, {0.0f, -1.4f, 0.0f}, 0.032f, 0.026f, 8, kPale);
        tube(m, {0.0f, 0.08f, 0.0f}, {0.0f, -0.08f, 0.0f}, 0.038f, 0.038f, 8, kRope);
        frame_box(m, {0.0f, -1.78f, 0.0f}, {0.075f, 0.0f, 0.0f}, {0.0f, 0.36f, 0.0f}, {0.0f, 0.0f, 0.012f},
                  kPale);
        tube(m, {0.0f, -1.42f, 0.0f}, {0.0f, -1.9f, 0.0f}, 0.02f, 0.012f, 6, kWood);
        Rig r = one_part("rowboat-oar", std::move(m), 2.79f);
        r.model.bones[0].name = "oar";
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace mf::modelgen
