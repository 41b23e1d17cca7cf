// A rocket's effects instance by instance: the two engine flames, the hull fire's tongues, and the
// parachute's panels and stripes, each where and as large as their recipe makes them.
#include "game/spacecraft/draw/rocket_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "game/records/saved/world_objects.h"
#include "models/animated.h"

namespace mf::game {
namespace {
namespace rocket_effects_cases {

void expect_matrix(const glm::mat4& got, const glm::mat4& want, const char* what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], want[c][r], 2e-4f) << what << " [" << c << "][" << r << "]";
}

glm::mat4 rot_y(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0.0f, 1.0f, 0.0f));
}

float frac(float x) {
    return x - std::trunc(x);
}

TEST(RocketEffectInstances, TheCoreAndOuterFlamesHangFromTheNozzle) {
    saved::Vessel v;
    v.position = {10.0f, 200.0f, -5.0f};
    v.thrust = 0.6f;
    const float t = 0.37f;
    std::vector<models::PosedPart> out;
    rocket_exhaust_instances(v, t, false, out);
    ASSERT_EQ(out.size(), 2u + 14u + 18u);
    const glm::vec3 nozzle = v.position + glm::vec3(0.0f, 1.9f, 0.0f), up{0.0f, 1.0f, 0.0f};
    const float L = (20.0f * 0.6f + 5.0f) * (0.85f + 0.15f * std::sin(37.0f * t) * std::cos(23.0f * t));
    expect_matrix(out[0].model,
                  glm::translate(glm::mat4(1.0f), nozzle - 0.5f * L * up) *
                      glm::scale(glm::mat4(1.0f), {2.6f, L, 2.6f}),
                  "core");
    EXPECT_EQ(out[0].tint, glm::vec4(6.9f, 2.95f, 0.96f, 1.0f));
    EXPECT_EQ(out[0].packed_material, 41u);
    expect_matrix(out[1].model,
                  glm::translate(glm::mat4(1.0f), nozzle - 0.35f * L * up) * rot_y(0.78f) *
                      glm::scale(glm::mat4(1.0f), {4.2f, 0.7f * L, 4.2f}),
                  "outer");
    EXPECT_EQ(out[1].tint, glm::vec4(4.425f, 1.78f, 0.33225f, 1.0f));
}

TEST(RocketEffectInstances, ABurningHullsTonguesRiseAroundItsShell) {
    saved::Vessel v;
    v.position = {0.0f, 50.0f, 0.0f};
    v.burning = 1;
    v.flame = 0.0f;
    const float t = 1.3f;
    std::vector<models::PosedPart> out;
    rocket_heat_instances(v, t, out);
    ASSERT_EQ(out.size(), 26u);
    for (uint32_t k = 0; k < 26; ++k) {
        const uint32_t sigma = k * 0x9E3779B9u;
        const float bearing = 6.2831855f * effect_hash(sigma);
        const float p = frac(effect_hash(sigma + 0x28B7BD67u) + 2.2f * t);
        const float y = 8.0f + 30.0f * effect_hash(sigma - 0x6950635Bu) + 2.5f * p;
        const glm::vec3 at = v.position + glm::vec3(5.9f * std::cos(bearing), y, 5.9f * std::sin(bearing));
        EXPECT_NEAR(glm::length(glm::vec3(out[k].model[3]) - at), 0.0f, 1e-3f) << k;
        const float r = (1.2f - p) * 0.6f;  // heat 0
        EXPECT_NEAR(glm::length(glm::vec3(out[k].model[1])), 2.4f * r, 1e-4f) << k;
        const float q = 0.7f - 0.5f * p;
        EXPECT_NEAR(out[k].tint.x, 5.5f * q + 1.4f, 1e-4f);
    }
}

TEST(RocketEffectInstances, TheChutesGoresAlternateRedAndWhiteAndLeanInward) {
    saved::Vessel v;
    v.chute_deployed = 1;
    v.chute_open = 0.5f;
    const float o = 0.5f;  // smoothstep(0.5)
    const float R = 15.0f * o, Hc = 55.0f + 14.0f * o;
    std::vector<models::PosedPart> out;
    rocket_chute_instances(v, glm::mat4(1.0f), out);
    ASSERT_EQ(out.size(), 41u);
    const glm::vec4 red{0.85f, 0.18f, 0.12f, 1.0f}, white{0.95f, 0.93f, 0.88f, 1.0f};
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        const float theta = 6.2831855f * static_cast<float>(i) / 16.0f;
        struct Panel {
            float r, h, w, lean;
        };
        for (const Panel p :
             {Panel{R, Hc, 6.2f * o, 0.35f}, Panel{0.62f * R, Hc + 3.2f * o, 4.2f * o, 0.85f}}) {
            const models::PosedPart& part = out[at++];
            expect_matrix(
                part.model,
                glm::translate(glm::mat4(1.0f), {p.r * std::cos(theta), p.h, p.r * std::sin(theta)}) *
                    rot_y(-theta) * glm::rotate(glm::mat4(1.0f), p.lean, glm::vec3(0.0f, 0.0f, 1.0f)) *
                    glm::scale(glm::mat4(1.0f), {0.25f, p.w, 0.62f * p.w}),
                "panel");
            EXPECT_EQ(part.tint, i % 2 == 0 ? red : white) << i;
        }
        if (i % 2 == 0) ++at;  // the suspension line
    }
    EXPECT_EQ(out.back().tint, red);
}

}  // namespace rocket_effects_cases
}  // namespace
}  // namespace mf::game
