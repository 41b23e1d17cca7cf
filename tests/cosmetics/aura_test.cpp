// Aura glyphs: how many, where around the avatar, and the shape of each glyph.
#include "cosmetics/aura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "glyph_span.h"

namespace mf::cosmetics {
namespace {

using testing::span;

// The extent of a glyph's boxes along an axis.
float extent(const std::vector<CosmeticBox>& boxes, const glm::vec3& axis) {
    const auto [lo, hi] = span(boxes, axis);
    return hi - lo;
}

TEST(CosmeticAura, GlyphsFollowTheirMasks) {
    const glm::vec3 camera(0, 0, 10);
    const struct {
        const char* motif;
        float size, width, height;
        size_t boxes;
    } cases[] = {
        {"coeur", 0.03f, 0.21f, 0.18f, 7}, {"bulle", 0.12f, 0.12f, 0.12f, 6},
        {"cube", 0.1f, 0.1f, 0.1f, 1},     {"nothing", 0.1f, 0.1f, 0.1f, 1},
        {"etoile", 0.02f, 0.1f, 0.1f, 6},  {"eclair", 0.01f, 0.04f, 0.06f, 6},
        {"note", 0.01f, 0.06f, 0.06f, 11}, {"feuille", 0.09f, 0.09f, 0.09f, 3},
        {"flocon", 0.02f, 0.1f, 0.1f, 9},  {"etincelle", 0.06f, 0.06f, 0.06f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motif);
        std::vector<CosmeticBox> out;
        emit_fx_shape(out, c.motif, {0, 0, 0}, c.size, camera, 0.0f, {1, 0, 0, 1});
        EXPECT_EQ(out.size(), c.boxes);
        EXPECT_NEAR(extent(out, {1, 0, 0}), c.width, 1e-5f);
        EXPECT_NEAR(extent(out, {0, 1, 0}), c.height, 1e-5f);
        // Centred on the position.
        for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}) {
            const auto [lo, hi] = span(out, axis);
            EXPECT_NEAR(lo + hi, 0.0f, 1e-5f);
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                                [](const CosmeticBox& b) { return b.material == kGlowMaterial; }));
    }
    // Straight below the camera the glyph faces up, its columns along world X; a quarter turn
    // counter-clockwise lays a row along the camera's up.
    std::vector<CosmeticBox> below;
    emit_fx_shape(below, "cube", {0, 0, 0}, 0.1f, {0, 5, 0}, 0.0f, {1, 1, 1, 1});
    EXPECT_NEAR(below[0].transform[0].x, 0.1f, 1e-6f);
    EXPECT_NEAR(below[0].transform[2].y, 0.06f, 1e-6f);
    // A camera right at the glyph leaves it facing +Z; one just 0.2 m off still turns it.
    std::vector<CosmeticBox> at_eye;
    emit_fx_shape(at_eye, "cube", {1, 2, 3}, 0.1f, {1, 2, 3}, 0.0f, {1, 1, 1, 1});
    EXPECT_NEAR(at_eye[0].transform[2].z, 0.06f, 1e-6f);
    EXPECT_NEAR(at_eye[0].transform[0].x, 0.1f, 1e-6f);
    std::vector<CosmeticBox> close;
    emit_fx_shape(close, "cube", {1, 2, 3}, 0.1f, {1.2f, 2, 3}, 0.0f, {1, 1, 1, 1});
    EXPECT_NEAR(close[0].transform[2].x, 0.06f, 1e-6f);
    EXPECT_NEAR(close[0].transform[0].z, -0.1f, 1e-6f);
    std::vector<CosmeticBox> turned;
    emit_fx_shape(turned, "cube", {0, 0, 0}, 0.1f, camera, std::numbers::pi_v<float> / 2, {1, 1, 1, 1});
    EXPECT_NEAR(turned[0].transform[0].y, 0.1f, 1e-6f);
}

TEST(CosmeticAura, ParticlesAreCountedAndPlacedByType) {
    const glm::vec3 camera(0, 1, 20);
    AvatarSample at;
    at.position = {5, 60, -3};
    std::vector<CosmeticBox> out;
    for (const auto& [nombre, count] : {std::pair{0u, 1u}, {100u, 40u}, {7u, 7u}}) {
        out.clear();
        Fx fx;
        fx.type = "orbite";
        fx.nombre = nombre;
        EXPECT_EQ(emit_aura(fx, at, camera, out), count);
    }
    // Four orbiting particles at time 0 stand a quarter turn apart at the radius (0.8 m when none).
    Fx orbit;
    orbit.type = "orbite";
    orbit.nombre = 4;
    out.clear();
    emit_aura(orbit, at, camera, out);
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 d = glm::vec3(out[i].transform[3]) - at.position;
        const float angle = std::numbers::pi_v<float> / 2 * float(i);
        EXPECT_NEAR(d.x, 0.8f * std::cos(angle), 1e-4f);
        EXPECT_NEAR(d.z, 0.8f * std::sin(angle), 1e-4f);
    }
    // The vortex adds a ground cube for every third particle.
    Fx vortex;
    vortex.type = "vortex";
    vortex.nombre = 24;
    out.clear();
    EXPECT_EQ(emit_aura(vortex, at, camera, out), 32u);
}

// A ring sways about 1.05 m and its glyphs breathe by a fifth; a rising aura's glyphs turn by
// 2.399 rad from one to the next, drift with time and shrink as they climb.
TEST(CosmeticAura, RingsAndRisingGlyphs) {
    const glm::vec3 camera(0, 1, 20);
    AvatarSample at;
    at.position = {5, 60, -3};
    Fx ring;
    ring.type = "anneau";
    ring.motif = "cube";
    ring.nombre = 6;
    std::vector<CosmeticBox> out;
    ASSERT_EQ(emit_aura(ring, at, camera, out), 6u);
    for (size_t i = 0; i < out.size(); ++i) {
        const glm::vec3 d = glm::vec3(out[i].transform[3]) - at.position;
        EXPECT_NEAR(d.y, 1.05f, 1e-5f) << i;  // at time 0 the sway is 0
        EXPECT_NEAR(std::hypot(d.x, d.z), 0.8f, 1e-4f) << i;
        EXPECT_NEAR(glm::length(glm::vec3(out[i].transform[0])), 0.05f * (1.0f + 0.2f * std::sin(float(i))),
                    1e-5f)
            << i;
    }

    Fx rise;
    rise.type = "monte";
    rise.nombre = 3;
    rise.taille = 0.4f;
    at.t = 2.0f;
    out.clear();
    ASSERT_EQ(emit_aura(rise, at, camera, out), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const glm::vec3 d = glm::vec3(out[i].transform[3]) - at.position;
        const float angle = 2.399f * float(i) + 0.3f * 2.0f;
        EXPECT_NEAR(std::atan2(d.z, d.x), std::remainder(angle, 2.0f * std::numbers::pi_v<float>), 1e-4f)
            << i;
        // Height 2 φ, size (1 − 0.6 φ) · 0.4.
        const float phase = d.y / 2.0f;
        EXPECT_NEAR(glm::length(glm::vec3(out[i].transform[0])), (1.0f - 0.6f * phase) * 0.4f, 1e-4f) << i;
    }
}

// Blinking glyphs dim to 15 % at the trough of their flicker and shine fully at its crest.
TEST(CosmeticAura, BlinkingSwingsBetweenAFifteenthAndFull) {
    Fx blink;
    blink.type = "orbite";
    blink.nombre = 1;
    blink.lueur = 1;
    blink.clignote = true;
    const float a = unit_hash(0u ^ 0xE4A871E7u);
    const float pi = std::numbers::pi_v<float>;
    for (const auto& [phase, level] :
         {std::pair{pi / 2.0f, 1.0f}, {3.0f * pi / 2.0f, 0.15f}, {0.0f, 0.3625f}}) {
        AvatarSample s;
        s.t = (phase - 20.0f * a) / 4.0f;
        std::vector<CosmeticBox> out;
        emit_aura(blink, s, {0, 0, 9}, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].colour.r, level, 1e-3f) << phase;
    }
}

TEST(CosmeticAura, FallingFadesAndSparksJump) {
    // A falling particle fades out near the bottom of its cycle: find the time where its phase is
    // 0.95 (speed 1: phase = fract(0.4 t + a)).
    Fx fall;
    fall.type = "tombe";
    fall.nombre = 1;
    fall.lueur = 1;
    const float a = unit_hash(0u ^ 0xE4A871E7u);
    AvatarSample s;
    s.t = (0.95f - a + (a > 0.95f ? 1.0f : 0.0f)) / 0.4f;
    std::vector<CosmeticBox> out;
    emit_aura(fall, s, {0, 0, 9}, out);
    EXPECT_NEAR(out[0].colour.r, 0.4f, 1e-3f);
    EXPECT_NEAR(out[0].transform[3].y, 2.2f * 0.05f, 1e-3f);
    out.clear();
    s.t += 0.051f / 0.4f;  // just past phase 1: the top of the next cycle, full again
    emit_aura(fall, s, {0, 0, 9}, out);
    EXPECT_NEAR(out[0].colour.r, 1.0f, 1e-3f);
    EXPECT_NEAR(out[0].transform[3].y, 2.2f, 1e-2f);

    // Crackling sparks hold still within a ninth of a second, then jump; about 55 % show.
    Fx sparks;
    sparks.type = "crepite";
    sparks.nombre = 40;
    size_t shown = 0, frames = 0;
    for (int tick = 0; tick < 200; ++tick, ++frames) {
        std::vector<CosmeticBox> a0, a1;
        AvatarSample early, late;
        early.t = (float(tick) + 0.1f) / 9.0f;
        late.t = (float(tick) + 0.9f) / 9.0f;
        emit_aura(sparks, early, {0, 0, 9}, a0);
        emit_aura(sparks, late, {0, 0, 9}, a1);
        ASSERT_EQ(a0.size(), a1.size());
        for (size_t i = 0; i < a0.size(); ++i)
            EXPECT_EQ(a0[i].transform[3], a1[i].transform[3]);
        shown += a0.size();
    }
    EXPECT_NEAR(double(shown) / double(frames * 40), 0.55, 0.03);
}

}  // namespace
}  // namespace mf::cosmetics
