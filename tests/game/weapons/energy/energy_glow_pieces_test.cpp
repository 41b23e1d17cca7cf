// The glowing pieces of the energy effects: every piece is the unit cube with an alpha of 1 unless
// it marks a lamp, the flares of a live beam turn with the clock about their own axes, and a
// graviton bolt's core and the four sparks that circle its line of flight.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

const EnergyWeapon& glow_weapon(size_t index) {
    return energy_catalog().weapons.at(index);
}

glm::vec3 axis_of(const models::PosedPart& p, int i) {
    return glm::vec3(p.model[i]);
}

// Every source at once: a cryo beam on a target, bolts of each drawn shape, a straight trace and
// an arc, a fresh and a cooled mark, a spark, a field, and a charging, flashing, overheated weapon.
TEST(EnergyGlowPieces, EveryPieceIsTheUnitCubeAndOnlyLampsBendTheAlpha) {
    WeaponsState w;
    ensure_heat_lists(w);
    w.beam = {70, {0, 1, 0}, {0, 1, -8}, 1};
    w.energy_bolts = {{20, {0, 2, 0}, {0, 0, -30}, 0.2f, 5, 1.0f},
                      {52, {1, 2, 0}, {0, 0, -30}, 0.2f, 5, 1.4f},
                      {80, {2, 2, 0}, {0, 0, -20}, 0.2f, 5, 1.0f},
                      {10, {3, 2, 0}, {0, 0, -70}, 0.2f, 5, 1.0f}};
    w.energy_beams = {{{0, 0, 0}, {0, 0, -3}, {1, 0, 0}, 0.05f, 0.02f, 0.5f, 0, 0},
                      {{0, 0, 0}, {0, 0, -4}, {0, 0, 1}, 0.05f, 0.02f, 0.5f, 9, 1}};
    w.energy_scorches = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}, {2, 1, 0.5f}, 0.3f, 0.5f, 24.0f},
        {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.1f, 0.1f, 0.1f}, {2, 1, 0.5f}, 0.3f, 5.0f, 24.0f}};
    w.energy_sparks = {{{0, 1, 0}, {0, 1, 0}, {1, 1, 0}, 0.1f, 0.4f, 0.035f}};
    w.energy_fields = {{{0, 0, 0}, 3.0f, {1, 0, 1}, 0.3f, 1.6f, 9}};
    w.energy_timer_a = 0.05f;
    w.charging = 1;
    w.charge_time = 0.5f;
    w.energy_overheated[52] = 1;
    std::vector<models::PosedPart> out;
    build_energy_vfx(w, {3.25f, kFirstEnergy + 52, 1.0f, {0.0f, 1.5f, 0.0f}}, out);
    ASSERT_GT(out.size(), 50u);
    int lamps = 0, cooled = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const models::PosedPart& p = out[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.shape, 0u);
        if (is_lamp_marker(p)) {
            ++lamps;
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(glm::length(axis_of(p, a)), 0.02f, 1e-6f);
            continue;
        }
        EXPECT_EQ(p.tint.w, 1.0f);
        if (p.packed_material == 0)
            ++cooled;
        else
            EXPECT_EQ(p.packed_material, kEnergyGlowMaterial);
    }
    EXPECT_EQ(lamps, 2) << "the beam's and the last bolt's";
    EXPECT_EQ(cooled, 1) << "only the cooled mark is plain";
}

// The muzzle flare turns about Y by 9 t and is 2.2 beam widths; the impact flare of a beam that
// meets something turns about Z by 7 t and is 3.5 widths and a pulse of 0.05; the core is
// rgb × glow × 3.2.
TEST(EnergyGlowPieces, TheBeamsFlaresTurnWithTheClock) {
    WeaponsState w;
    ensure_heat_lists(w);
    const EnergyWeapon& W = glow_weapon(0);
    w.beam = {0, {0, 1, 0}, {0, 1, -8}, 1};
    for (const float t : {0.1f, 0.37f}) {
        SCOPED_TRACE(t);
        std::vector<models::PosedPart> out;
        build_energy_vfx(w, {t, kEmptyHand, 1.0f, {}}, out);
        ASSERT_EQ(out.size(), 4u) << "core, two flares and the lamp";
        const float width = (0.85f + 0.15f * std::sin(47.0f * t)) * W.width;
        EXPECT_NEAR(glm::length(axis_of(out[0], 0)), width, 1e-6f);
        EXPECT_NEAR(out[0].tint.r, W.rgb[0] * W.glow * 3.2f, 1e-5f);
        const float flare = 2.2f * width;
        const glm::vec3 muzzle_x = axis_of(out[1], 0);
        EXPECT_NEAR(muzzle_x.x, flare * std::cos(9.0f * t), 1e-5f);
        EXPECT_NEAR(muzzle_x.y, 0.0f, 1e-6f);
        EXPECT_NEAR(muzzle_x.z, -flare * std::sin(9.0f * t), 1e-5f);
        EXPECT_EQ(glm::vec3(out[1].tint), glm::vec3(3.0f));
        EXPECT_EQ(glm::vec3(out[1].model[3]), w.beam.from);
        const float impact = 3.5f * width + 0.05f * std::fabs(std::sin(31.0f * t));
        const glm::vec3 impact_x = axis_of(out[2], 0);
        EXPECT_NEAR(impact_x.x, impact * std::cos(7.0f * t), 1e-5f);
        EXPECT_NEAR(impact_x.y, impact * std::sin(7.0f * t), 1e-5f);
        EXPECT_NEAR(impact_x.z, 0.0f, 1e-6f);
        EXPECT_NEAR(out[2].tint.r, W.rgb[0] * 4.5f, 1e-5f);
        EXPECT_EQ(glm::vec3(out[2].model[3]), w.beam.to);
    }
}

// A graviton bolt: a dark core of 0.8 s turning about Y by 14 × its age, and four sparks of 0.25 s
// circling its line of flight at radius s (s its width × scale).
TEST(EnergyGlowPieces, AGravitonBoltsSparksCircleItsLineOfFlight) {
    WeaponsState w;
    ensure_heat_lists(w);
    const EnergyWeapon& W = glow_weapon(80);
    ASSERT_EQ(W.family, EnergyFamily::Graviton);
    const glm::vec3 P{2, 3, 4};
    const float age = 0.3f, scale = 1.2f, s = W.width * scale;
    w.energy_bolts = {{80, P, {0, 0, -20}, age, 5, scale}};
    std::vector<models::PosedPart> out;
    build_energy_vfx(w, {1.0f, kEmptyHand, 1.0f, {}}, out);
    ASSERT_EQ(out.size(), 6u) << "core, four sparks, the lamp";
    const glm::vec3 core_x = axis_of(out[0], 0);
    EXPECT_NEAR(core_x.x, 0.8f * s * std::cos(14.0f * age), 1e-6f);
    EXPECT_NEAR(core_x.z, -0.8f * s * std::sin(14.0f * age), 1e-6f);
    EXPECT_EQ(out[0].tint, glm::vec4(0.01f, 0.0f, 0.02f, 1.0f));
    EXPECT_EQ(glm::vec3(out[0].model[3]), P);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const glm::vec3 off = glm::vec3(out[k].model[3]) - P;
        EXPECT_NEAR(glm::length(off), s, 1e-5f);
        EXPECT_NEAR(off.z, 0.0f, 1e-5f) << "square to the flight";
        EXPECT_NEAR(glm::length(axis_of(out[k], 1)), 0.25f * s, 1e-6f);
        EXPECT_NEAR(out[k].tint.b, W.rgb[2] * 3.0f, 1e-5f);
    }
    // The sparks stand a quarter turn apart.
    const glm::vec3 a = glm::vec3(out[1].model[3]) - P, b = glm::vec3(out[2].model[3]) - P;
    EXPECT_NEAR(glm::dot(a, b), 0.0f, 1e-5f);
}

// A straight trace's dots stand every 0.5 along it on a helix of radius 0.05 + 0.12 (1 − f) round
// its line, turning from u = d × Y (X for an upright trace) toward v = u × d by 1.1 a dot.
TEST(EnergyGlowPieces, AStraightTracesDotsWindRoundItsLine) {
    struct Case {
        const char* what;
        glm::vec3 to, u, v;
    };
    for (const Case& c : {Case{"along -z", {0, 0, -10}, {1, 0, 0}, {0, 1, 0}},
                          Case{"along +x", {10, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          Case{"upright", {0, 10, 0}, {1, 0, 0}, {0, 0, 1}}}) {
        SCOPED_TRACE(c.what);
        WeaponsState w;
        ensure_heat_lists(w);
        const glm::vec3 from{1, 2, 3};
        w.energy_beams = {{from, from + c.to, {1, 0.5f, 0}, 0.05f, 0.2f, 0.5f, 0, 0}};
        std::vector<models::PosedPart> out;
        build_energy_vfx(w, {1.0f, kEmptyHand, 1.0f, {}}, out);
        ASSERT_EQ(out.size(), 21u) << "core and 20 dots; too old to light";
        const float f = 1.0f - 0.2f / 0.5f, r = 0.05f + 0.12f * (1.0f - f);
        const glm::vec3 d = glm::normalize(c.to);
        for (int j = 0; j < 20; ++j) {
            const models::PosedPart& dot = out[1 + j];
            const float th = 1.1f * j + 4.0f * 0.2f;
            const glm::vec3 off = glm::vec3(dot.model[3]) - (from + d * (0.5f * j));
            EXPECT_NEAR(glm::dot(off, c.u), r * std::cos(th), 1e-5f) << j;
            EXPECT_NEAR(glm::dot(off, c.v), r * std::sin(th), 1e-5f) << j;
            EXPECT_NEAR(glm::dot(off, d), 0.0f, 1e-5f) << j;
            EXPECT_NEAR(glm::length(axis_of(dot, 0)), 0.008f + 0.03f * f, 1e-6f);
            EXPECT_NEAR(dot.tint.r, 0.3f + 1.5f * f, 1e-5f);
        }
    }
}

// Traces light one lamp, at the end of the newest one younger than 0.1 s; older ones light none.
TEST(EnergyGlowPieces, OnlyATraceYoungerThanATenthOfASecondLights) {
    struct Case {
        float older_age, newer_age;
        int lamps;
        float lamp_z;
    };
    for (const Case c : {Case{0.05f, 0.099f, 1, -4.0f}, Case{0.05f, 0.1f, 1, -3.0f},
                         Case{0.1f, 0.1f, 0, 0.0f}, Case{0.2f, 0.0f, 1, -4.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.older_age << " then " << c.newer_age);
        WeaponsState w;
        ensure_heat_lists(w);
        w.energy_beams = {{{0, 0, 0}, {0, 0, -3}, {1, 0, 0}, 0.05f, c.older_age, 0.5f, 0, 0},
                          {{0, 0, 0}, {0, 0, -4}, {0, 1, 0}, 0.05f, c.newer_age, 0.5f, 0, 0}};
        std::vector<models::PosedPart> out;
        build_energy_vfx(w, {1.0f, kEmptyHand, 1.0f, {}}, out);
        int lamps = 0;
        for (const models::PosedPart& p : out)
            if (is_lamp_marker(p)) {
                ++lamps;
                EXPECT_EQ(p.model[3].z, c.lamp_z);
            }
        EXPECT_EQ(lamps, c.lamps);
    }
}

// A lift field's fourteen motes climb: each stands the fractional part of 0.1 i + 2 × age above
// the wave of the plain orbit, which a pull field keeps to.
TEST(EnergyGlowPieces, ALiftFieldsMotesClimbAboveThePlainOrbit) {
    for (const uint8_t kind : {uint8_t(9), uint8_t(8)}) {
        SCOPED_TRACE(int(kind));
        WeaponsState w;
        ensure_heat_lists(w);
        const float age = 0.33f;  // no mote's climb near a whole number
        w.energy_fields = {{{0, 0, 0}, 3.0f, {1, 0, 1}, age, 1.6f, kind}};
        std::vector<models::PosedPart> out;
        build_energy_vfx(w, {1.0f, kEmptyHand, 1.0f, {}}, out);
        ASSERT_EQ(out.size(), 16u);
        const float f = 1.0f - age / 1.6f;
        const float R = 3.0f * (0.25f + 0.2f * std::fabs(std::sin(9.0f * age)));
        for (int i = 0; i < 14; ++i) {
            const glm::vec3 at(out[1 + i].model[3]);
            const float th = 2.0f * 3.14159265f * i / 14.0f + 6.0f * age;
            const float climb = 0.1f * i + 2.0f * age;
            const float rise = kind == 9 ? climb - std::trunc(climb) : 0.0f;
            EXPECT_NEAR(at.y, rise + 0.2f * std::sin(3.0f * th), 1e-4f) << i;
            EXPECT_NEAR(std::hypot(at.x, at.z), std::sqrt(f) * R, 1e-4f) << i;
        }
    }
}

}  // namespace
}  // namespace mf::game
