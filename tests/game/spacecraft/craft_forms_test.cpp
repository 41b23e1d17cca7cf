// The procedural hull forms box by box: wings, decks, containers, pods, struts, the orb's layers
// and stern, the engine housings and the mast of a very long hull, each where its recipe puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/layout/craft_build.h"
#include "game/spacecraft/layout/craft_layout.h"

namespace mf::game {
namespace {
namespace craft_forms_cases {

// A type of the form with the given sizes: one engine, no greebles.
CraftEntry form_entry(HullForm form, float length, float beam, float height) {
    CraftEntry e;
    e.id = "test";
    e.name = "Test craft";
    e.craft_class = CraftClass::Frigate;
    e.form = form;
    e.length = length;
    e.beam = beam;
    e.height = height;
    e.hull = {0.5f, 0.5f, 0.55f};
    e.accent = {0.8f, 0.4f, 0.1f};
    e.glow = {0.3f, 0.9f, 1.0f};
    e.seed = 77;
    e.engines = 1;
    e.greeble = 0.0f;
    return e;
}

struct Built {
    LayoutBuilder build;
    CraftLayout layout;
};

Built build(const CraftEntry& e) {
    Built b;
    b.build.hull = e.hull;
    b.build.accent = e.accent;
    b.build.glow = e.glow;
    b.build.state = e.seed;
    build_procedural_hull(b.build, e, b.layout);
    return b;
}

size_t boxes_at(const std::vector<LayoutPart>& parts, glm::vec3 lo, glm::vec3 hi) {
    return static_cast<size_t>(std::count_if(parts.begin(), parts.end(), [&](const LayoutPart& p) {
        for (int a = 0; a < 3; ++a)
            if (!(std::abs(p.min[a] - lo[a]) < 1e-4f) || !(std::abs(p.max[a] - hi[a]) < 1e-4f)) return false;
        return true;
    }));
}

// L 40, B 20, H 10 unless a case says otherwise: hb 10, z0 −20, a fraction a of the length at
// z −20 + 40 a.
constexpr float kL = 40.0f, kB = 20.0f, kH = 10.0f, kHb = 10.0f;
float zf(float a) {
    return -0.5f * kL + a * kL;
}

TEST(CraftForms, AnXwingsWingsStandInThreeSegmentsAboveAndBelowItsMiddle) {
    const Built b = build(form_entry(HullForm::Xwing, kL, kB, kH));
    const float rise[3] = {0.06f, 0.18f, 0.30f};
    for (const float sx : {-1.0f, 1.0f})
        for (const float sy : {-1.0f, 1.0f})
            for (int j = 0; j < 3; ++j) {
                const float x0 = sx * (0.14f + 0.29f * static_cast<float>(j)) * kHb;
                const float x1 = sx * (0.43f + 0.29f * static_cast<float>(j)) * kHb;
                const float y = 0.46f * kH + sy * rise[j] * kH;
                EXPECT_EQ(boxes_at(b.build.parts, {std::min(x0, x1), y - 0.035f * kH, zf(0.55f)},
                                   {std::max(x0, x1), y + 0.035f * kH, zf(0.9f)}),
                          1u)
                    << sx << " " << sy << " " << j;
            }
}

TEST(CraftForms, ATwinsWingSpansItsBoomsAcrossTheMiddle) {
    const Built b = build(form_entry(HullForm::Twin, kL, kB, kH));
    EXPECT_EQ(
        boxes_at(b.build.parts, {-0.66f * kHb, 0.32f * kH, zf(0.45f)}, {0.66f * kHb, 0.42f * kH, zf(0.75f)}),
        1u);
}

TEST(CraftForms, AWedgesUpperDeckRisesOverTheRearFourFifths) {
    const Built b = build(form_entry(HullForm::Wedge, kL, kB, kH));
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        const float tm = (static_cast<float>(i) + 0.5f) / n;
        const float half = (0.08f + 0.55f * tm) * kHb;
        EXPECT_EQ(boxes_at(b.build.parts,
                           {-half, (0.22f + 0.22f * tm) * kH, zf(0.2f + 0.8f * static_cast<float>(i) / n)},
                           {half, (0.3f + 0.32f * tm) * kH, zf(0.2f + 0.8f * static_cast<float>(i + 1) / n)}),
                  1u)
            << i;
    }
}

TEST(CraftForms, ABricksContainersRunInRowsAlongBothSides) {
    // L 60: k = round(60 / 12) = 5 containers a side, from z 0.22 + 0.7 j / 5, 0.63 × 60 / 5 long.
    const float L = 60.0f;
    const Built b = build(form_entry(HullForm::Brick, L, kB, kH));
    for (const auto& [x0, x1] : {std::pair{-kHb, -0.42f * kHb}, std::pair{0.42f * kHb, kHb}})
        for (int j = 0; j < 5; ++j) {
            const float z = -0.5f * L + (0.22f + 0.7f * static_cast<float>(j) / 5.0f) * L;
            const size_t found = static_cast<size_t>(
                std::count_if(b.build.parts.begin(), b.build.parts.end(), [&](const LayoutPart& p) {
                    return std::abs(p.min.x - x0) < 1e-4f && std::abs(p.max.x - x1) < 1e-4f &&
                           std::abs(p.min.y - 0.1f * kH) < 1e-4f && std::abs(p.min.z - z) < 1e-4f &&
                           std::abs(p.max.z - (z + 0.63f * L / 5.0f)) < 1e-4f && p.max.y >= 0.5f * kH &&
                           p.max.y < 0.95f * kH;
                }));
            EXPECT_EQ(found, 1u) << x0 << " " << j;
        }
}

TEST(CraftForms, ASpineCarriesOnePodPerFifteenMetres) {
    struct Case {
        float length;
        size_t pods;
    };
    for (const Case c : {Case{40.0f, 3}, Case{75.0f, 5}, Case{200.0f, 10}}) {
        const Built b = build(form_entry(HullForm::Spine, c.length, kB, kH));
        size_t pods = 0;
        for (int j = 0; j < 12; ++j) {
            const float z = -0.5f * c.length +
                            (0.12f + 0.6f * static_cast<float>(j) / static_cast<float>(c.pods)) * c.length;
            pods += static_cast<size_t>(
                std::count_if(b.build.parts.begin(), b.build.parts.end(), [&](const LayoutPart& p) {
                    return std::abs(p.min.y - 0.3f * kH) < 1e-4f && std::abs(p.max.y - 0.72f * kH) < 1e-4f &&
                           std::abs(p.min.z - z) < 1e-4f && std::abs(p.max.z - z - 0.05f * c.length) < 1e-3f;
                }));
        }
        EXPECT_EQ(pods, c.pods) << c.length;
    }
}

TEST(CraftForms, ACylindersPodsAndStrutsFlankItsBody) {
    const Built b = build(form_entry(HullForm::Cylinder, kL, kB, kH));
    const float r = std::min(kHb, 0.5f * kH);  // 5
    for (const float side : {-1.0f, 1.0f}) {
        const float pod = side * (0.25f * kHb + r), strut = side * (0.08f * kHb + r);
        EXPECT_EQ(boxes_at(b.build.parts, {pod - 0.12f * kHb, 0.42f * kH, zf(0.55f)},
                           {pod + 0.12f * kHb, 0.62f * kH, zf(1.0f)}),
                  1u)
            << side;
        EXPECT_EQ(boxes_at(b.build.parts, {strut - 0.1f * kHb, 0.5f * kH, zf(0.65f)},
                           {strut + 0.1f * kHb, 0.54f * kH, zf(0.85f)}),
                  1u)
            << side;
    }
}

TEST(CraftForms, AnOrbStacksEightLayersBetweenItsNoseAndStern) {
    const Built b = build(form_entry(HullForm::Orb, kL, kB, kH));
    const float r = std::min(kHb, 0.5f * kH);  // 5
    for (int k = 0; k < 8; ++k) {
        const float y0 = 0.5f * kH - r + static_cast<float>(k) * r / 4.0f, y1 = y0 + r / 4.0f;
        const float m = 0.5f * (y0 + y1) - 0.5f * kH;
        const float h = std::sqrt(std::max(r * r - m * m, 0.0f));
        EXPECT_EQ(boxes_at(b.build.parts, {-h, y0, -0.7f * h}, {h, y1, 0.7f * h}), 1u) << k;
        EXPECT_EQ(boxes_at(b.build.parts, {-0.7f * h, y0, -h}, {0.7f * h, y1, h}), 1u) << k;
    }
    EXPECT_EQ(
        boxes_at(b.build.parts, {-0.15f * r, 0.45f * kH, -0.5f * kL}, {0.15f * r, 0.6f * kH, -0.6f * r}), 1u);
    EXPECT_EQ(boxes_at(b.build.parts, {-0.25f * r, 0.4f * kH, 0.6f * r}, {0.25f * r, 0.65f * kH, 0.5f * kL}),
              1u);
}

TEST(CraftForms, EveryNozzleSitsInAHousingFromBehindToInFrontOfTheRearFace) {
    CraftEntry e = form_entry(HullForm::Hammer, 60.0f, 30.0f, 12.0f);
    e.engines = 4;
    const Built b = build(e);
    ASSERT_EQ(b.layout.engines.size(), 4u);
    const float rear = 30.0f;  // the stern ends at +L/2
    for (const Nozzle& n : b.layout.engines) {
        const float a = n.radius;
        EXPECT_EQ(boxes_at(b.build.parts, {n.face.x - 1.2f * a, n.face.y - 1.2f * a, rear - 0.6f * a},
                           {n.face.x + 1.2f * a, n.face.y + 1.2f * a, rear + 0.9f * a}),
                  1u);
        EXPECT_EQ(boxes_at(b.build.parts, {n.face.x - a, n.face.y - a, rear + 0.9f * a},
                           {n.face.x + a, n.face.y + a, rear + a}),
                  1u);
    }
}

TEST(CraftForms, TheMastOfAVeryLongHullStopsThickeningAt1Point5) {
    // v = clamp(L / 600, 0.05, 1.5): 1.0 at 600 m, held at 1.5 from 900 m.
    for (const auto& [length, v] : {std::pair{600.0f, 1.0f}, std::pair{1200.0f, 1.5f}}) {
        const Built b = build(form_entry(HullForm::Hammer, length, 100.0f, 40.0f));
        const size_t masts = static_cast<size_t>(
            std::count_if(b.build.parts.begin(), b.build.parts.end(), [&](const LayoutPart& p) {
                return p.finish == kFinishPlain && std::abs(p.max.x - p.min.x - 2.0f * v) < 1e-3f &&
                       std::abs(p.max.z - p.min.z - 2.0f * v) < 1e-3f &&
                       std::abs(p.max.y - p.min.y - std::max(0.35f * 40.0f, 1.5f)) < 1e-3f;
            }));
        EXPECT_EQ(masts, 1u) << length;
        const size_t beacons = static_cast<size_t>(
            std::count_if(b.build.parts.begin(), b.build.parts.end(), [&](const LayoutPart& p) {
                return p.finish == kFinishGlow && std::abs(p.max.y - p.min.y - 3.0f * v) < 1e-3f &&
                       std::abs(p.max.x - p.min.x - 3.0f * v) < 1e-3f;
            }));
        EXPECT_EQ(beacons, 1u) << length;
    }
}

}  // namespace craft_forms_cases
}  // namespace
}  // namespace mf::game
