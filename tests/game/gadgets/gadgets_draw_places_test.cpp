// Where the gadgets' glowing boxes stand and how they glow: the rope's sag, the pads' beads and motes, the
// portals' rims, the blink landing, the scan's wave and marks, the shield's dots and crackle, the
// worn gadgets and the teleport flashes, each at a clock or age that shows its numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/items/slot.h"

namespace mf::game {
namespace {
namespace gadget_places {

constexpr float kTol = 1e-5f;
constexpr float kTwoPi = 6.2831855f;

struct Drawn {
    std::vector<models::PosedPart> pieces;
    std::vector<models::PosedPart> models;
};

Drawn draw_gadgets(const GadgetsState& g, const GadgetDrawView& v) {
    Drawn d;
    gadget_draw_instances(g, v, d.pieces, d.models);
    return d;
}

void expect_vec(glm::vec3 got, glm::vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

void expect_tint(const models::PosedPart& p, glm::vec4 want, const std::string& what) {
    expect_vec(glm::vec3(p.tint), glm::vec3(want), what + " tint");
    EXPECT_NEAR(p.tint.w, want.w, kTol) << what << " tint alpha";
}

// A glowing box of side `size` centred at `at`.
void expect_box(const models::PosedPart& p, glm::vec3 at, float size, glm::vec4 tint,
                const std::string& what) {
    expect_vec(glm::vec3(p.model[3]), at, what + " place");
    EXPECT_NEAR(p.model[0].x, size, kTol) << what << " size";
    EXPECT_NEAR(p.model[1].y, size, kTol) << what << " size";
    EXPECT_EQ(p.packed_material, kGadgetGlowMaterial) << what;
    expect_tint(p, tint, what);
}

// A glow segment from `a` to `b`, `width` thick.
void expect_span(const models::PosedPart& p, glm::vec3 a, glm::vec3 b, float width, glm::vec4 tint,
                 const std::string& what) {
    const glm::vec3 mid(p.model[3]), along(p.model[1]);
    expect_vec(mid - 0.5f * along, a, what + " start");
    expect_vec(mid + 0.5f * along, b, what + " end");
    EXPECT_NEAR(glm::length(glm::vec3(p.model[0])), width, kTol) << what << " width";
    expect_tint(p, tint, what);
}

// The rope sags 0.3 × 0.6 in flight; held, by a quarter of its slack up to 0.6, and never when
// taut or stretched.
TEST(GadgetPlaces, TheRopeSagsByItsSlack) {
    const glm::vec3 M{0.0f, 0.0f, 0.0f}, H{0.0f, 2.0f, -4.0f};
    const float span = glm::length(H - M);
    struct Case {
        const char* what;
        int32_t state;
        float length;
        float middle_y;  // of the rope's middle point
    };
    const Case cases[] = {
        {"in flight", -1, 0.0f, 1.0f - 0.18f},
        {"slack by 4 m", 0, span + 4.0f, 1.0f - 0.6f},
        {"slack by 6 m", 1, span + 6.0f, 1.0f - 0.6f},
        {"slack by 2 m", 0, span + 2.0f, 1.0f - 0.3f},
        {"taut", 0, span, 1.0f},
        {"stretched", 2, span - 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        GadgetsState g;
        GadgetDrawView v;
        v.muzzle = M;
        g.grapple.state = c.state;
        g.grapple.hook = H;
        g.grapple.length = c.length;
        const Drawn d = draw_gadgets(g, v);
        ASSERT_EQ(d.pieces.size(), 4u) << c.what;
        const glm::vec3 C{0.0f, c.middle_y, -2.0f};
        const glm::vec4 rope{0.0875f, 0.07f, 0.0525f, 1.0f};
        expect_span(d.pieces[0], M, C, 0.018f, rope, c.what);
        expect_span(d.pieces[1], C, H, 0.018f, rope, c.what);
        expect_box(d.pieces[2], H, 0.09f, {0.36f, 0.372f, 0.396f, 1.0f}, c.what);
        expect_box(d.pieces[3], H, 0.04f, {2.25f, 1.5f, 0.5f, 1.0f}, c.what);
    }
}

// Three pads at clock 0.25: pads 0 and 1 pulse as a pair with a rising mote each, pad 2 is dim and
// has none; the lamp goes to the nearest pad, the first of two at the same distance, and only
// below 20 m.
TEST(GadgetPlaces, PadsRingTheirBeadsAndTheNearestGetsTheLamp) {
    GadgetsState g;
    g.pads = {{2, 1, 3}, {6, 1, 3}, {10, 1, 3}};
    GadgetDrawView v;
    v.clock = 0.25f;
    v.feet = {6.5f, 1.0f, 3.5f};
    Drawn d = draw_gadgets(g, v);
    ASSERT_EQ(d.pieces.size(), 9u + 9u + 8u + 1u);
    EXPECT_EQ(d.models.empty(), false);
    size_t at = 0;
    for (size_t i = 0; i < 3; ++i) {
        const glm::vec3 P{2.0f + 4.0f * float(i) + 0.5f, 1.06f, 3.5f};
        const float b = i < 2 ? 2.5f + 0.8f * std::sin(0.75f + float(i)) : 0.8f;
        for (int k = 0; k < 8; ++k) {
            const float a = float(k) * kTwoPi / 8.0f + 0.375f;
            expect_box(d.pieces[at++], P + glm::vec3(0.38f * std::cos(a), 0.04f, 0.38f * std::sin(a)), 0.05f,
                       {0.1f * b, 0.85f * b, b, 1.0f},
                       "pad " + std::to_string(i) + " bead " + std::to_string(k));
        }
        if (i < 2) {
            const float f = i == 0 ? 0.2f : 0.57f;
            expect_box(d.pieces[at++], P + glm::vec3(0.0f, 1.6f * f, 0.0f), (1.0f - f) * 0.03f + 0.01f,
                       {0.3f, 2.55f, 3.0f, 1.0f}, "mote of pad " + std::to_string(i));
        }
    }
    expect_box(d.pieces[at], {6.5f, 1.36f, 3.5f}, 0.02f, {0.2f, 1.7f, 2.0f, 8.0f}, "lamp of the nearest pad");

    // Halfway between pads 0 and 1: the first placed takes it.
    v.feet = {4.5f, 1.06f, 3.5f};
    d = draw_gadgets(g, v);
    expect_vec(glm::vec3(d.pieces.back().model[3]), {2.5f, 1.36f, 3.5f}, "lamp on a tie");

    // One pad: its lamp shows at 19.5 m but not at 20 m.
    g.pads = {{0, 1, 0}};
    for (const float away : {19.5f, 20.0f}) {
        v.feet = glm::vec3(0.5f, 1.06f, 0.5f) + glm::vec3(away, 0.0f, 0.0f);
        d = draw_gadgets(g, v);
        EXPECT_EQ(d.pieces.size(), away < 20.0f ? 9u : 8u) << away;
    }
}

// A wall portal is an upright ellipse of half axes 0.55 across and 0.95 up, a floor portal a circle
// of 0.6; the rim ripples by 4 % with the clock.
TEST(GadgetPlaces, PortalRimsFollowTheirFaceAndRipple) {
    struct Case {
        const char* what;
        saved::Cell cell, normal;
        glm::vec3 A, B;
        float a, b;
    };
    const Case cases[] = {
        {"wall", {0, 3, -5}, {0, 0, 1}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.55f, 0.95f},
        {"floor", {4, 0, 0}, {0, 1, 0}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0.6f, 0.6f},
    };
    // At this clock the ripple of the rim's first point (t = 0) is at its height of 1.04 and of
    // the quarter point (t = π/2) at 1.0.
    const float clock = 3.14159265f / 12.0f;
    for (const Case& c : cases) {
        GadgetsState g;
        g.portals = {{c.cell, c.normal, 1}};
        GadgetDrawView v;
        v.clock = clock;
        const Drawn d = draw_gadgets(g, v);
        ASSERT_EQ(d.pieces.size(), 26u) << c.what;
        const glm::vec3 n(c.normal[0], c.normal[1], c.normal[2]);
        const glm::vec3 O = glm::vec3(c.cell[0], c.cell[1], c.cell[2]) + 0.5f + 0.51f * n;
        expect_vec(glm::vec3(d.pieces[0].model[0]), 1.9f * c.a * c.A, std::string(c.what) + " fill across");
        expect_vec(glm::vec3(d.pieces[0].model[1]), 1.9f * c.b * c.B, std::string(c.what) + " fill up");
        expect_vec(glm::vec3(d.pieces[0].model[3]), O, std::string(c.what) + " fill place");
        const glm::vec3 centre = O + 0.01f * n;
        const glm::vec3 first = centre + 1.04f * c.a * c.A;
        const glm::vec3 quarter = centre + c.b * c.B;
        const glm::vec3 mid1(d.pieces[1].model[3]), along1(d.pieces[1].model[1]);
        expect_vec(mid1 - 0.5f * along1, first, std::string(c.what) + " rim start");
        const glm::vec3 mid6(d.pieces[6].model[3]), along6(d.pieces[6].model[1]);
        expect_vec(mid6 + 0.5f * along6, quarter, std::string(c.what) + " rim quarter");
        EXPECT_NEAR(glm::length(glm::vec3(d.pieces[1].model[0])), 0.07f, kTol);
        expect_tint(d.pieces[1], {3.2f, 1.344f, 0.16f, 1.0f}, c.what);
        expect_box(d.pieces[25], O + 0.3f * n, 0.02f, {2.0f, 0.84f, 0.1f, 6.0f},
                   std::string(c.what) + " lamp");
    }
}

// The blink landing's ten beads turn with the clock; its post glows at 0.6 × its brightness.
TEST(GadgetPlaces, TheBlinkLandingRingsItsPoint) {
    GadgetsState g;
    g.blink_marker = {1.0f, 2.0f, 3.0f};
    g.blink_cooldown = 0.5f;
    GadgetDrawView v;
    v.held = item::Teleporter;
    g.teleport_target_ok = 1;
    v.clock = 0.5f;
    const Drawn d = draw_gadgets(g, v);
    ASSERT_EQ(d.pieces.size(), 11u);
    for (int k = 0; k < 10; ++k) {
        const float a = kTwoPi * float(k) / 10.0f + 1.0f;
        expect_box(d.pieces[k], g.blink_marker + glm::vec3(0.4f * std::cos(a), 0.05f, 0.4f * std::sin(a)),
                   0.05f, {0.33f, 0.09f, 0.6f, 1.0f}, "bead " + std::to_string(k));
    }
    expect_span(d.pieces[10], g.blink_marker, g.blink_marker + glm::vec3(0.0f, 1.8f, 0.0f), 0.015f,
                {0.198f, 0.054f, 0.36f, 1.0f}, "post");
}

// The drone's lamp hangs 0.2 under it.
TEST(GadgetPlaces, TheDroneLampHangsUnderIt) {
    GadgetsState g;
    g.drone.active = 0x101;
    g.drone.position = {3.0f, 4.0f, 5.0f};
    const Drawn d = draw_gadgets(g, GadgetDrawView{});
    ASSERT_EQ(d.pieces.size(), 1u);
    expect_box(d.pieces[0], {3.0f, 3.8f, 5.0f}, 0.02f, {0.6f, 1.9f, 2.0f, 8.0f}, "drone lamp");
    g.drone.active = 0x100;
    EXPECT_TRUE(draw_gadgets(g, GadgetDrawView{}).pieces.empty()) << "only the flag's low byte counts";
}

// The wave widens at 40 m/s and fades until 1.2 s; the marks fade over 8 s, a creature's bobbing.
TEST(GadgetPlaces, TheScanWaveWidensAndItsMarksFade) {
    GadgetsState g;
    g.scan = ScanResult{{{{10.0f, 0.0f, 0.0f}, 0}, {{0.0f, 0.0f, 10.0f}, 1}}, 0.5f, {1.0f, 2.0f, 3.0f}};
    GadgetDrawView v;
    v.clock = 0.5f;
    Drawn d = draw_gadgets(g, v);
    ASSERT_EQ(d.pieces.size(), 50u);
    const float w = 2.0f * (1.0f - 0.5f / 1.2f);
    expect_box(d.pieces[0], {21.0f, 1.2f, 3.0f}, 0.12f, {0.25f * w, w, 0.35f * w, 1.0f}, "wave bead 0");
    expect_box(d.pieces[12], {1.0f, 1.2f, 23.0f}, 0.12f, {0.25f * w, w, 0.35f * w, 1.0f}, "wave bead 12");
    const float f = 1.0f - 0.5f / 8.0f;
    expect_box(d.pieces[48], {10.0f, 0.0f, 0.0f}, 1.04f, {0.045f * f, 0.18f * f, 0.063f * f, 1.0f},
               "ore mark");
    expect_box(d.pieces[49], {0.0f, 1.3f + 0.1f * std::sin(1.5f), 10.0f}, 0.14f,
               {2.5f * f, 0.75f * f, 0.375f * f, 1.0f}, "creature mark");
    // The wave's last frame and the first without it.
    for (const float age : {1.19f, 1.2f}) {
        g.scan->age = age;
        EXPECT_EQ(draw_gadgets(g, v).pieces.size(), age < 1.2f ? 50u : 2u) << age;
    }
}

// From outside, 18 dots on five rows of the bubble and, when struck, six crackle spans; half a
// flash makes the dots 0.075 and three times as bright as 1.
TEST(GadgetPlaces, TheShieldDotsItsRowsAndCracklesWhenStruck) {
    GadgetsState g;
    GadgetDrawView v;
    v.feet = {0.0f, 10.0f, 0.0f};
    v.view_mode = 1;
    g.shield_hit_flash = 0.175f;
    v.clock = 0.5f;
    const Drawn d = draw_gadgets(g, v);
    ASSERT_EQ(d.pieces.size(), 24u);
    const glm::vec3 S{0.0f, 11.0f, 0.0f};
    // Dot j lies on row 7j mod 5: rows 0 to 4 at heights −0.9, −0.54, −0.18, 0.18 and 0.54.
    const float heights[5] = {-0.9f, -0.54f, -0.18f, 0.18f, 0.54f};
    const float radii[5] = {1.1f * std::sqrt(0.4375f), 1.1f * std::sqrt(0.7975f), 1.1f * std::sqrt(0.9775f),
                            1.1f * std::sqrt(0.9775f), 1.1f * std::sqrt(0.7975f)};
    for (int j = 0; j < 18; ++j) {
        const int row = (7 * j) % 5;
        const float a = kTwoPi * float(j) / 18.0f + 0.45f;
        expect_box(d.pieces[j],
                   S + glm::vec3(radii[row] * std::cos(a), heights[row], radii[row] * std::sin(a)), 0.075f,
                   {0.75f, 1.95f, 3.0f, 1.0f}, "dot " + std::to_string(j));
    }
    for (int k = 0; k < 6; ++k) {
        const float a0 = 1.047f * float(k), a1 = 1.047f * float(k + 1);
        expect_span(d.pieces[18 + k], S + glm::vec3(1.1f * std::cos(a0), -0.22f, 1.1f * std::sin(a0)),
                    S + glm::vec3(1.1f * std::cos(a1), 0.33f, 1.1f * std::sin(a1)), 0.03f,
                    {0.375f, 0.975f, 1.5f, 1.0f}, "crackle " + std::to_string(k));
    }
}

// Facing −z at clock 0: the jetpack's puffs fall from the nozzles 0.12 to either side of the back,
// shrinking and dimming as they age; the glider's spar and seven panels; the boots' two glows.
TEST(GadgetPlaces, TheWornGadgetsSitOnTheBody) {
    GadgetsState g;
    GadgetDrawView v;
    v.feet = {0.0f, 5.0f, 0.0f};
    v.view_mode = 1;
    g.jetpack_thrust = 1;
    v.gliding = 1;
    g.boots_on = 1;
    v.held = item::Jetpack;
    const Drawn d = draw_gadgets(g, v);
    ASSERT_EQ(d.pieces.size(), 10u + 1u + 8u + 2u);
    EXPECT_TRUE(d.models.empty()) << "the held jetpack is not drawn on the back too";
    const glm::vec3 K{0.0f, 6.15f, 0.3f};
    // Puff k of side σ is g = |fmod(0.2k + σ, 1)| old: 0, 0.8, 0.6, 0.4, 0.2 on the left and 0,
    // 0.2, 0.4, 0.6, 0.8 on the right.
    const float ages[2][5] = {{0.0f, 0.8f, 0.6f, 0.4f, 0.2f}, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}};
    size_t at = 0;
    for (const float side : {-1.0f, 1.0f})
        for (int k = 0; k < 5; ++k) {
            const float a = ages[side > 0.0f ? 1 : 0][k], e = (1.0f - a) * 4.0f + 0.5f;
            expect_box(d.pieces[at++], K + glm::vec3(0.12f * side, -0.35f - 0.7f * a, 0.0f),
                       (1.0f - a) * 0.09f + 0.02f, {e, 0.45f * e, 0.08f * e, 1.0f},
                       "puff " + std::to_string(k));
        }
    expect_box(d.pieces[at++], K - glm::vec3(0.0f, 0.6f, 0.0f), 0.02f, {2.0f, 0.9f, 0.16f, 6.0f}, "jet lamp");
    const glm::vec3 G{0.0f, 7.05f, 0.0f};
    expect_span(d.pieces[at++], G - glm::vec3(1.4f, 0.0f, 0.0f), G + glm::vec3(1.4f, 0.0f, 0.0f), 0.06f,
                {0.45f, 0.225f, 0.05f, 1.0f}, "spar");
    for (int k = -3; k <= 3; ++k) {
        const models::PosedPart& p = d.pieces[at++];
        const float ak = float(std::abs(k));
        expect_vec(glm::vec3(p.model[3]), G + glm::vec3(0.4f * float(k), -0.04f * ak, -0.1f), "panel");
        EXPECT_NEAR(p.model[2].z, 0.9f - 0.08f * ak, kTol);
        EXPECT_NEAR(p.model[1].y, 0.02f, kTol);
        EXPECT_EQ(p.packed_material, 0u);
        expect_tint(p,
                    k % 2 == 0 ? glm::vec4(0.85f, 0.38f, 0.08f, 1.0f) : glm::vec4(0.9f, 0.88f, 0.82f, 1.0f),
                    "panel");
    }
    expect_box(d.pieces[at++], {-0.11f, 5.02f, 0.0f}, 0.07f, {0.36f, 0.9f, 1.8f, 1.0f}, "left boot");
    expect_box(d.pieces[at++], {0.11f, 5.02f, 0.0f}, 0.07f, {0.36f, 0.9f, 1.8f, 1.0f}, "right boot");
}

// A new flash rings 0.3 around its point, all 0.2 up; at 0.4 s the ring is 0.78 wide and its
// sparks climb; the last flash's lamp stands 1 above it.
TEST(GadgetPlaces, FlashesSpreadAndClimbAsTheyAge) {
    GadgetsState g;
    g.teleport_rings = {{{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},
                        {{5.0f, 1.0f, 5.0f}, {0.0f, 0.5f, 1.0f}, 0.4f}};
    const Drawn d = draw_gadgets(g, GadgetDrawView{});
    ASSERT_EQ(d.pieces.size(), 33u);
    for (int k = 0; k < 16; ++k) {
        const float a0 = kTwoPi * float(k) / 16.0f;
        expect_box(d.pieces[k], {0.3f * std::cos(a0), 1.2f, 0.3f * std::sin(a0)}, 0.09f,
                   {3.5f, 0.0f, 0.0f, 1.0f}, "new spark " + std::to_string(k));
        const float a1 = a0 + 1.2f;
        expect_box(d.pieces[16 + k],
                   {5.0f + 0.78f * std::cos(a1), 1.2f + 0.8f * float(k) / 16.0f, 5.0f + 0.78f * std::sin(a1)},
                   0.05f, {0.0f, 1.0f, 2.0f, 1.0f}, "old spark " + std::to_string(k));
    }
    EXPECT_NEAR(d.pieces[32].model[3].x, 5.0f, kTol);
    EXPECT_NEAR(d.pieces[32].model[3].y, 2.0f, kTol);
    EXPECT_NEAR(d.pieces[32].model[3].z, 5.0f, kTol);
    EXPECT_NEAR(d.pieces[32].tint.y, 1.0f, kTol);
    EXPECT_NEAR(d.pieces[32].tint.z, 2.0f, kTol);
}

}  // namespace gadget_places
}  // namespace
}  // namespace mf::game
