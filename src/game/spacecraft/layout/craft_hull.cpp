// The hull of a craft type without a collider model: boxes by hull form, sized from the catalogue's
// length, beam and height, then engines on the rear faces and the surface detail.
#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "base/num.h"
#include "game/spacecraft/layout/craft_build.h"
#include "game/records/catalogues/craft_catalog.h"

namespace mf::game {
namespace {

constexpr float kPi = 3.14159265f;

// The hull's sizes and the placing of fractions of the length.
struct Frame {
    LayoutBuilder& b;
    float L, B, H, hb, z0;
    int n;  // slices

    float z(float a) const { return z0 + a * L; }
    void hull(glm::vec3 lo, glm::vec3 hi) const { add_hull_box(b, lo, hi); }
    void plain(glm::vec3 lo, glm::vec3 hi, glm::vec3 colour) const {
        add_craft_box(b, PartKind::Hull, lo, hi, colour, 1, kFinishPlain);
    }
    // A centred box x c ± w, y y0..y1, z a..b (fractions of the length).
    void hull_x(float c, float w, float y0, float y1, float a, float bz) const {
        hull({c - w, y0, z(a)}, {c + w, y1, z(bz)});
    }
};

struct Slice {
    float half = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float centre = 0.0f;  // x
};

// `count` slices spread over the fractions a..b of the length, each sized by `shape` at its middle
// fraction; thin or flat slices are skipped without a draw.
template <class Shape>
void slices(const Frame& f, int count, float a, float b, Shape&& shape) {
    for (int i = 0; i < count; ++i) {
        const float t0 = static_cast<float>(i) / static_cast<float>(count);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(count);
        const float tm = (t0 + t1) * 0.5f;
        const Slice s = shape(tm);
        if (!(s.half > 0.02f) || !(s.top > s.bottom + 0.02f)) continue;
        f.hull({s.centre - s.half, s.bottom, f.z(a + (b - a) * t0)},
               {s.centre + s.half, s.top, f.z(a + (b - a) * t1)});
    }
}

float pos_sin(float v) {
    return std::max(std::sin(v), 0.0f);
}

void dart(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{0.2f * hb * std::sqrt(std::min(4.0f * tm, 1.0f)), (0.12f + 0.08f * (1.0f - tm)) * H,
                     (0.35f + 0.25f * pos_sin(kPi * std::min(0.8f * tm + 0.1f, 1.0f))) * H};
    });
    constexpr float kSpans[] = {0.4375f, 0.625f, 0.8125f, 1.0f};
    constexpr float kStarts[] = {0.45f, 0.48f, 0.51f, 0.54f};
    for (int k = 0; k < 4; ++k)
        f.hull_x(0.0f, kSpans[k] * hb, 0.18f * H, 0.24f * H, kStarts[k], 0.97f);
    for (const float side : {-1.0f, 1.0f})
        f.hull_x(side * 0.22f * hb, 0.03f * hb, 0.35f * H, 0.95f * H, 0.78f, 0.98f);
}

void xwing(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{0.14f * hb * std::min(5.0f * tm, 1.0f), 0.3f * H,
                     (0.62f + 0.1f * pos_sin(kPi * std::min(tm, 1.0f))) * H};
    });
    constexpr float kRise[] = {0.06f, 0.18f, 0.30f};
    for (const glm::vec2 s : {glm::vec2{-1, -1}, glm::vec2{1, -1}, glm::vec2{-1, 1}, glm::vec2{1, 1}}) {
        for (int j = 0; j < 3; ++j) {
            const float x0 = s.x * (0.14f + 0.29f * static_cast<float>(j)) * hb;
            const float x1 = s.x * (0.43f + 0.29f * static_cast<float>(j)) * hb;
            const float y = 0.46f * H + s.y * kRise[j] * H;
            f.hull({x0, y - 0.035f * H, f.z(0.55f)}, {x1, y + 0.035f * H, f.z(0.9f)});
        }
        const float y = 0.46f * H + s.y * 0.36f * H;
        f.plain({s.x * 0.97f * hb, y - 0.04f * H, f.z(0.2f)}, {s.x * hb, y + 0.04f * H, f.z(0.9f)},
                f.b.accent);
    }
}

void twin(const Frame& f) {
    const float hb = f.hb, H = f.H;
    if (0.55f * H > 0.02f + 0.15f * H)
        for (const float side : {-1.0f, 1.0f})
            slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
                return Slice{0.2f * hb * std::min(3.0f * tm, 1.0f), 0.15f * H, 0.55f * H, side * 0.66f * hb};
            });
    if (0.85f * H > 0.02f + 0.25f * H)
        slices(f, f.n / 2 + 2, 0.05f, 0.6f, [&](float tm) {
            return Slice{0.3f * hb * std::min(3.0f * tm, 1.0f), 0.25f * H, 0.85f * H};
        });
    f.hull_x(0.0f, 0.66f * hb, 0.32f * H, 0.42f * H, 0.45f, 0.75f);
}

void wedge(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{(0.08f + 0.92f * tm) * hb, 0.06f * H, (0.22f + 0.25f * tm) * H};
    });
    slices(f, f.n, 0.2f, 1.0f, [&](float tm) {
        return Slice{(0.08f + 0.55f * tm) * hb, (0.22f + 0.22f * tm) * H, (0.3f + 0.32f * tm) * H};
    });
    f.hull_x(0.0f, 0.12f * hb, 0.6f * H, 0.92f * H, 0.72f, 0.86f);
    f.hull_x(0.0f, 0.22f * hb, 0.92f * H, H, 0.74f, 0.83f);
}

void saucer(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        const float s = pos_sin(kPi * std::min(tm, 1.0f));
        return Slice{hb * std::sqrt(s), 0.15f * H, (0.3f + 0.15f * s) * H};
    });
    slices(f, f.n, 0.1f, 0.9f, [&](float tm) {
        const float s = pos_sin(kPi * std::min(tm, 1.0f));
        return Slice{0.8f * hb * std::sqrt(s), 0.05f * H, 0.5f * H};
    });
    constexpr float kDome[] = {0.618614f, 0.9611865f, 0.9611865f, 0.618614f};
    for (int k = 0; k < 4; ++k) {
        const float a = 0.33f + 0.35f * static_cast<float>(k) / 4.0f,
                    b = 0.33f + 0.35f * static_cast<float>(k + 1) / 4.0f;
        f.hull_x(0.0f, 0.3f * hb * kDome[k], 0.5f * H, H, a, b);
    }
}

void brick(const Frame& f) {
    const float hb = f.hb, H = f.H, L = f.L;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{0.4f * hb * std::min(6.0f * tm, 1.0f), 0.08f * H, 0.62f * H};
    });
    constexpr glm::vec3 kBoxes[] = {{0.62f, 0.22f, 0.14f},
                                    {0.18f, 0.36f, 0.6f},
                                    {0.7f, 0.58f, 0.2f},
                                    {0.3f, 0.45f, 0.28f},
                                    {0.5f, 0.5f, 0.52f}};
    const int k = std::clamp(static_cast<int>(std::round(L / 12.0f)), 3, 14);
    for (const glm::vec2 side : {glm::vec2{-hb, -0.42f * hb}, glm::vec2{0.42f * hb, hb}})
        for (int j = 0; j < k; ++j) {
            const float top = (0.5f + 0.45f * layout_unit(f.b)) * H;
            const glm::vec3 colour = kBoxes[layout_draw(f.b) % 5];
            const float z = f.z(0.22f + 0.7f * static_cast<float>(j) / static_cast<float>(k));
            f.plain({side.x, 0.1f * H, z}, {side.y, top, z + 0.63f * L / static_cast<float>(k)}, colour);
        }
    f.hull_x(0.0f, 0.5f * hb, 0.1f * H, 0.75f * H, 0.0f, 0.18f);
}

void barge(const Frame& f) {
    const float hb = f.hb, H = f.H, L = f.L;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{0.95f * hb * std::min(6.0f * tm, 1.0f), 0.08f * H, 0.32f * H};
    });
    f.hull_x(0.0f, 0.5f * hb, 0.32f * H, 0.95f * H, 0.8f, 0.95f);
    for (const float a : {0.25f, 0.43f, 0.61f}) {
        const float z = f.z(a);
        f.plain({-0.04f * hb, 0.32f * H, z}, {0.04f * hb, 0.9f * H, z + 0.02f * L}, f.b.accent);
        f.plain({-0.04f * hb, 0.86f * H, z}, {0.7f * hb, 0.9f * H, z + 0.02f * L}, f.b.accent);
    }
}

// The keel, pods, a ring of blocks and the stern of the spine and ring forms.
void spine(const Frame& f, bool ring) {
    const float hb = f.hb, H = f.H, L = f.L, B = f.B;
    const float keel = ring ? 0.16f : 0.12f;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{keel * hb * std::min(5.0f * tm, 1.0f), 0.4f * H, 0.62f * H};
    });
    const int k = std::clamp(static_cast<int>(std::round(L / 15.0f)), 3, 10);
    for (int j = 0; j < k; ++j) {
        const float half = (0.18f + 0.14f * layout_unit(f.b)) * hb;
        const float z = f.z(0.12f + 0.6f * static_cast<float>(j) / static_cast<float>(k));
        f.hull({-half, 0.3f * H, z}, {half, 0.72f * H, z + 0.05f * L});
    }
    const float R = (ring ? 0.95f : 0.9f) * hb, a = R * kPi / 16.0f * 1.1f;
    const float flat = std::min(L / B, 1.0f);
    for (int i = 0; i < 16; ++i) {
        const float th = 2.0f * kPi * static_cast<float>(i) / 16.0f;
        const float x = std::cos(th) * R;
        if (ring) {
            const float zc = f.z0 + 0.55f * L + std::sin(th) * R * flat * 0.6f;
            f.hull({x - a, 0.38f * H, zc - a}, {x + a, 0.62f * H, zc + a});
        } else {
            const float y = 0.5f * H + std::sin(th) * 0.48f * H;
            f.hull({x - a, y - 0.6f * a, f.z(0.45f)}, {x + a, y + 0.6f * a, f.z(0.49f)});
        }
    }
    f.hull_x(0.0f, 0.35f * hb, 0.2f * H, 0.8f * H, 0.85f, 1.0f);
    if (ring) f.hull_x(0.0f, 0.05f * hb, 0.46f * H, 0.54f * H, -0.08f, 0.1f);
}

void hammer(const Frame& f) {
    const float hb = f.hb, H = f.H;
    f.hull_x(0.0f, hb, 0.12f * H, 0.7f * H, 0.0f, 0.18f);
    f.hull_x(0.0f, 0.75f * hb, 0.7f * H, 0.85f * H, 0.02f, 0.15f);
    if (0.22f * hb > 0.02f && 0.55f * H > 0.02f + 0.25f * H)
        for (int i = 0; i < f.n; ++i) {
            const float a = 0.18f + 0.65f * static_cast<float>(i) / static_cast<float>(f.n);
            const float b = 0.18f + 0.65f * static_cast<float>(i + 1) / static_cast<float>(f.n);
            f.hull_x(0.0f, 0.22f * hb, 0.25f * H, 0.55f * H, a, b);
        }
    f.hull_x(0.0f, 0.6f * hb, 0.08f * H, 0.75f * H, 0.8f, 1.0f);
    f.hull_x(0.0f, 0.12f * hb, 0.55f * H, 0.98f * H, 0.6f, 0.75f);
}

void arrow(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{std::max(std::pow(tm, 0.8f), 0.06f) * hb, 0.1f * H, (0.25f + 0.2f * tm) * H};
    });
    f.hull_x(0.0f, 0.16f * hb, 0.4f * H, 0.75f * H, 0.22f, 0.48f);
    for (const float side : {-1.0f, 1.0f})
        f.hull_x(side * 0.7f * hb, 0.04f * hb, 0.4f * H, H, 0.75f, 0.98f);
}

void cylinder(const Frame& f) {
    const float hb = f.hb, H = f.H, r = std::min(f.hb, 0.5f * f.H);
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{std::min(6.0f * tm, 1.0f) * r, 0.5f * H - 0.6f * r, 0.5f * H + 0.6f * r};
    });
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{std::min(6.0f * tm, 1.0f) * 0.6f * r, 0.5f * H - r, 0.5f * H + r};
    });
    for (const float side : {-1.0f, 1.0f}) {
        f.hull_x(side * (0.25f * hb + r), 0.12f * hb, 0.42f * H, 0.62f * H, 0.55f, 1.0f);
        f.hull_x(side * (0.08f * hb + r), 0.1f * hb, 0.5f * H, 0.54f * H, 0.65f, 0.85f);
    }
}

void claw(const Frame& f) {
    const float hb = f.hb, H = f.H;
    if (0.8f * H > 0.02f + 0.12f * H)
        slices(f, f.n, 0.4f, 1.0f, [&](float tm) {
            return Slice{(0.6f + 0.4f * tm) * 0.5f * hb, 0.12f * H, 0.8f * H};
        });
    if (0.55f * H > 0.02f + 0.25f * H)
        for (const float side : {-1.0f, 1.0f})
            slices(f, f.n, 0.0f, 0.6f, [&](float tm) {
                return Slice{(0.3f + 0.7f * tm) * 0.18f * hb, 0.25f * H, 0.55f * H, side * 0.62f * hb};
            });
}

void blade(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{0.35f * hb, ((1.0f - tm) * (1.0f - tm) * 0.4f + 0.06f) * H,
                     (0.5f + 0.5f * std::sqrt(tm)) * H};
    });
    for (const float side : {-1.0f, 1.0f}) {
        f.hull_x(side * 0.75f * hb, 0.25f * hb, 0.25f * H, 0.45f * H, 0.6f, 1.0f);
        f.hull_x(side * 0.45f * hb, 0.1f * hb, 0.32f * H, 0.38f * H, 0.7f, 0.9f);
    }
}

void dome(const Frame& f) {
    const float hb = f.hb, H = f.H;
    slices(f, f.n, 0.0f, 1.0f, [&](float tm) {
        return Slice{std::max(pos_sin(kPi * std::min(std::pow(tm, 0.7f), 1.0f)), 0.12f) * hb, 0.08f * H,
                     (0.4f + 0.2f * pos_sin(kPi * std::min(tm, 1.0f))) * H};
    });
    add_craft_box(f.b, PartKind::Hull, {-0.45f * hb, 0.6f * H, f.z(0.3f)},
                  {0.45f * hb, 0.95f * H, f.z(0.62f)}, {0.12f, 0.2f, 0.28f}, 1, kFinishGlass);
}

void orb(const Frame& f) {
    const float H = f.H, L = f.L, r = std::min(f.hb, 0.5f * f.H);
    for (int k = 0; k < 8; ++k) {
        const float y0 = 0.5f * H - r + static_cast<float>(k) * r / 4.0f, y1 = y0 + r / 4.0f;
        const float m = (y0 + y1) * 0.5f - 0.5f * H;
        const float h = std::sqrt(std::max(r * r - m * m, 0.0f));
        f.hull({-h, y0, -0.7f * h}, {h, y1, 0.7f * h});
        f.hull({-0.7f * h, y0, -h}, {0.7f * h, y1, h});
    }
    f.hull({-0.15f * r, 0.45f * H, f.z0}, {0.15f * r, 0.6f * H, -0.6f * r});
    f.hull({-0.25f * r, 0.4f * H, 0.6f * r}, {0.25f * r, 0.65f * H, 0.5f * L});
}

void form_hull(const Frame& f, HullForm form) {
    switch (form) {
        case HullForm::Dart:
            return dart(f);
        case HullForm::Xwing:
            return xwing(f);
        case HullForm::Twin:
            return twin(f);
        case HullForm::Wedge:
            return wedge(f);
        case HullForm::Saucer:
            return saucer(f);
        case HullForm::Brick:
            return brick(f);
        case HullForm::Spine:
            return spine(f, false);
        case HullForm::Hammer:
            return hammer(f);
        case HullForm::Ring:
            return spine(f, true);
        case HullForm::Arrow:
            return arrow(f);
        case HullForm::Cylinder:
            return cylinder(f);
        case HullForm::Claw:
            return claw(f);
        case HullForm::Blade:
            return blade(f);
        case HullForm::Dome:
            return dome(f);
        case HullForm::Orb:
            return orb(f);
        case HullForm::Barge:
            return barge(f);
    }
}

glm::vec3 size_of(const LayoutPart& p) {
    return p.max - p.min;
}

void engines(const Frame& f, const std::vector<LayoutPart>& form, uint32_t count, CraftLayout& layout) {
    float rear = form.front().max.z;
    for (const LayoutPart& p : form)
        rear = std::max(rear, p.max.z);
    glm::vec2 lo{0.0f}, hi{0.0f};
    bool any = false;
    for (const LayoutPart& p : form) {
        if (!(p.max.z > rear - 0.04f * f.L)) continue;
        lo = any ? glm::min(lo, glm::vec2(p.min)) : glm::vec2(p.min);
        hi = any ? glm::max(hi, glm::vec2(p.max)) : glm::vec2(p.max);
        any = true;
    }
    const glm::vec2 e = hi - lo;
    const int n = static_cast<int>(std::max(count, 1u));
    const int c = n <= 3 ? n : n / 2;
    const int r = (n + c - 1) / c;
    const float a =
        std::max(std::min(e.x / static_cast<float>(c) * 0.38f, e.y / static_cast<float>(r) * 0.4f), 0.25f);
    for (int i = 0; i < n; ++i) {
        const glm::vec2 centre =
            lo + glm::vec2(static_cast<float>(i % c) + 0.5f, static_cast<float>(i / c) + 0.5f) * e /
                     glm::vec2(static_cast<float>(c), static_cast<float>(r));
        f.plain({centre.x - 1.2f * a, centre.y - 1.2f * a, rear - 0.6f * a},
                {centre.x + 1.2f * a, centre.y + 1.2f * a, rear + 0.9f * a}, f.b.accent * 0.45f);
        add_craft_box(f.b, PartKind::EngineGlow, {centre.x - a, centre.y - a, rear + 0.9f * a},
                      {centre.x + a, centre.y + a, rear + a}, f.b.glow, 0, kFinishGlow);
        layout.engines.push_back({{centre.x, centre.y, rear + a}, a});
    }
}

void bands(const Frame& f, const std::vector<LayoutPart>& boxes) {
    for (size_t k = 0; k < std::min<size_t>(boxes.size(), 3); ++k) {
        const LayoutPart& p = boxes[k];
        const float ez = size_of(p).z, cz = (p.min.z + p.max.z) * 0.5f;
        f.plain({p.min.x - 0.01f, p.max.y - 0.01f, cz - 0.06f * ez},
                {p.max.x + 0.01f, p.max.y + std::min(0.009f * ez, 0.4f), cz + 0.06f * ez}, f.b.accent);
    }
}

void windows(const Frame& f, const std::vector<LayoutPart>& boxes) {
    if (!(f.L > 40.0f)) return;
    const float s = std::clamp(f.L / 400.0f, 0.4f, 4.0f), g = std::max(f.L / 60.0f, 1.2f);
    for (size_t k = 0; k < std::min<size_t>(boxes.size(), 6); ++k) {
        const LayoutPart& p = boxes[k];
        const float height = size_of(p).y;
        if (!(height >= 3.0f * s)) continue;
        const int rows = std::clamp(static_cast<int>(std::floor(height / (4.0f * s))), 1, 4);
        for (int row = 0; row < rows; ++row) {
            const float y = p.min.y + static_cast<float>(row + 1) * height / static_cast<float>(rows + 1);
            for (float z = p.min.z + g; z < p.max.z - g; z += 1.6f * g) {
                if (!(layout_unit(f.b) < 0.75f)) continue;
                const float z0 = z - 0.4f * s, z1 = z + 0.4f * s;
                add_craft_box(f.b, PartKind::Hull, {p.min.x - 0.12f * s, y, z0},
                              {p.min.x + 0.02f, y + 0.5f * s, z1}, f.b.glow, 0, kFinishGlow);
                add_craft_box(f.b, PartKind::Hull, {p.max.x - 0.02f, y, z0},
                              {p.max.x + 0.12f * s, y + 0.5f * s, z1}, f.b.glow, 0, kFinishGlow);
            }
        }
    }
}

void greebles(const Frame& f, const std::vector<LayoutPart>& boxes, float density) {
    const float want = std::floor((3.0f * std::sqrt(f.L) + 8.0f) * density);
    const int count = std::min(160, std::max(base::saturating_cast<int>(want), 0));
    const uint64_t pool = std::min<uint64_t>(boxes.size(), 12);
    for (int k = 0; k < count; ++k) {
        const LayoutPart& p = boxes[layout_draw(f.b) % pool];
        const float u2 = layout_unit(f.b), u3 = layout_unit(f.b), u4 = layout_unit(f.b);
        const float u5 = layout_unit(f.b), u6 = layout_unit(f.b), u7 = layout_unit(f.b);
        const glm::vec3 e = size_of(p);
        const float ch = std::max((0.04f + 0.08f * u4) * e.z, 0.08f);
        const float cz = p.min.z + ch + u6 * (e.z - 2.0f * ch);
        const float ci = std::max((0.04f + 0.1f * u3) * e.y, 0.08f);
        if (u7 < 0.7f) {
            const float ck = std::max((0.04f + 0.12f * u2) * e.x, 0.08f);
            const float cx = p.min.x + ck + u5 * (e.x - 2.0f * ck);
            f.hull({cx - ck, p.max.y, cz - ch}, {cx + ck, p.max.y + ci, cz + ch});
        } else {
            const bool left = layout_unit(f.b) < 0.5f;
            const float x0 = left ? p.min.x - ci : p.max.x, x1 = left ? p.min.x : p.max.x + ci;
            const float y0 = p.min.y + 0.4f * e.y;
            f.hull({x0, y0, cz - ch}, {x1, y0 + 2.0f * ci, cz + ch});
        }
    }
}

void mast(const Frame& f, const std::vector<LayoutPart>& boxes) {
    if (!(f.L > 25.0f)) return;
    const LayoutPart& p = boxes.front();
    const float v = std::clamp(f.L / 600.0f, 0.05f, 1.5f);
    const glm::vec3 c = (p.min + p.max) * 0.5f;
    const float x = c.x + 0.2f * size_of(p).x, top = p.max.y + std::max(0.35f * f.H, 1.5f);
    f.plain({x - v, p.max.y, c.z - v}, {x + v, top, c.z + v}, f.b.accent);
    add_craft_box(f.b, PartKind::Hull, {x - 1.5f * v, top, c.z - 1.5f * v},
                  {x + 1.5f * v, top + 3.0f * v, c.z + 1.5f * v}, f.b.glow, 0, kFinishGlow);
}

}  // namespace

void build_procedural_hull(LayoutBuilder& build, const CraftEntry& e, CraftLayout& layout) {
    const float L = e.length;
    const int n = std::clamp(static_cast<int>(std::round(L / 2.0f)), 6, 16);
    const Frame f{build, L, e.beam, e.height, e.beam * 0.5f, -L * 0.5f, n};
    form_hull(f, e.form);
    std::vector<LayoutPart> form;
    for (const LayoutPart& p : build.parts)
        if (p.kind == PartKind::Hull && p.finish == kFinishPlain) form.push_back(p);
    if (form.empty()) return;
    engines(f, form, e.engines, layout);
    std::stable_sort(form.begin(), form.end(), [](const LayoutPart& a, const LayoutPart& b) {
        return size_of(a).x * size_of(a).z > size_of(b).x * size_of(b).z;
    });
    bands(f, form);
    windows(f, form);
    greebles(f, form, e.greeble);
    mast(f, form);
}

}  // namespace mf::game
