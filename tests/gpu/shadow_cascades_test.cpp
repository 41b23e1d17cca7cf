#include "gpu/shadow_cascades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <vector>

#include "gpu/frame.h"

namespace mf::gpu {
namespace {

// The light turned by `angle` radians (about an axis across it).
glm::vec3 turned(const glm::vec3& light, float angle) {
    const glm::vec3 across = glm::normalize(glm::cross(light, glm::vec3(0.0f, 1.0f, 0.0f)));
    return glm::vec3(glm::rotate(glm::mat4(1.0f), angle, across) * glm::vec4(light, 0.0f));
}

// A world point's position in texels of a map `texels` wide under `m`.
glm::vec2 texel_of(const glm::mat4& m, const glm::vec3& p, uint32_t texels) {
    const glm::vec4 c = m * glm::vec4(p, 1.0f);
    return (glm::vec2(c) + 1.0f) * (0.5f * float(texels));
}

// Recentred anywhere, a map keeps its texel grid: every world point falls at the same fraction of
// a texel, so shadow edges stay still while the map follows the camera.
TEST(ShadowCascades, MatricesKeepTheirTexelGridWhenRecentred) {
    const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, 0.7f, 0.3f));
    const glm::vec3 points[] = {{3.0f, 64.0f, -2.0f}, {-11.3f, 70.2f, 8.9f}, {0.4f, 58.0f, 17.7f}};
    for (const glm::vec3 moved :
         {glm::vec3(0.31f, 0.0f, 0.0f), glm::vec3(0.07f, 0.52f, -0.22f), glm::vec3(-5.13f, 1.9f, 3.3f)}) {
        const glm::mat4 a = shadow_matrix({1.0f, 64.0f, 2.0f}, light, 24.0f, 640);
        const glm::mat4 b = shadow_matrix(glm::vec3(1.0f, 64.0f, 2.0f) + moved, light, 24.0f, 640);
        for (const glm::vec3& p : points) {
            const glm::vec2 shift = texel_of(b, p, 640) - texel_of(a, p, 640);
            EXPECT_NEAR(shift.x, std::round(shift.x), 2e-3f) << moved.x << " " << moved.y << " " << moved.z;
            EXPECT_NEAR(shift.y, std::round(shift.y), 2e-3f) << moved.x << " " << moved.y << " " << moved.z;
        }
        // The centre moves less than half a texel (in each light axis) off where it was asked.
        const glm::vec2 centre = texel_of(b, glm::vec3(1.0f, 64.0f, 2.0f) + moved, 640);
        EXPECT_NEAR(centre.x, 320.0f, 0.5f + 1e-3f);
        EXPECT_NEAR(centre.y, 320.0f, 0.5f + 1e-3f);
    }
}

// What redraws each map of a CPU device once both are drawn: the camera leaving its cell (not a
// bob at the cell's border), the light turning by its map's step, terrain changes in its volume
// and, for the near map, moving casters at most six times a second.
TEST(ShadowCascades, EachMapRedrawsOnlyForWhatItShows) {
    const float near_step = sun_step_angle(near_shadow_extent_cpu, 640);
    const float far_step = sun_step_angle(far_shadow_extent, 640);
    ASSERT_LT(near_step, far_step);
    // The camera sits 0.49 of a near cell (0.31 blocks) from the cell's centre on x.
    const glm::vec3 camera{10.0f + 0.49f / 1.6f, 64.0f, 10.0f};
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f));
    struct Case {
        const char* what;
        glm::vec3 moved{0.0f};
        float turn = 0.0f;  // radians
        uint64_t near_uploads = 0, far_uploads = 0;
        uint32_t moving = 0;
        float later = 0.0f;  // seconds after the maps were drawn
        bool near, far;
    };
    const Case cases[] = {
        {"nothing changed", {}, 0.0f, 0, 0, 0, 0.05f, false, false},
        {"a bob over the cell border", {0.05f, -0.03f, 0.02f}, 0.0f, 0, 0, 0, 0.05f, false, false},
        {"a walk to the next near cell", {0.6f, 0.0f, 0.0f}, 0.0f, 0, 0, 0, 0.05f, true, false},
        {"a walk to the next far cell", {7.0f, 0.0f, 0.0f}, 0.0f, 0, 0, 0, 0.05f, true, true},
        {"the sun within a near step", {}, 0.6f * near_step, 0, 0, 0, 0.05f, false, false},
        {"the sun past a near step", {}, 1.5f * near_step, 0, 0, 0, 0.05f, true, false},
        {"the sun past a far step", {}, 1.5f * far_step, 0, 0, 0, 0.05f, true, true},
        {"the moon taking over", {}, 2.0f, 0, 0, 0, 0.05f, true, true},
        {"terrain changed in the near volume", {}, 0.0f, 1, 0, 0, 0.05f, true, true},
        {"terrain changed in the far volume", {}, 0.0f, 0, 1, 0, 0.05f, false, true},
        {"casters moved within the sixth", {}, 0.0f, 0, 0, 2, 0.05f, false, false},
        {"casters moved in the next sixth", {}, 0.0f, 0, 0, 2, 0.2f, true, false},
    };
    for (const Case& c : cases) {
        ShadowInputs in{camera, light, 100.0f, 0, 0, true, 640};
        ShadowCache near, far;
        ASSERT_TRUE(update_near_shadow(near, in));
        ASSERT_TRUE(update_far_shadow(far, in));
        const ShadowCache near_drawn = near, far_drawn = far;
        in.camera += c.moved;
        in.light = turned(light, c.turn);
        in.clock += c.later;
        in.near_uploads = c.near_uploads;
        in.far_uploads = c.far_uploads;
        in.moving_actors = c.moving;
        EXPECT_EQ(update_near_shadow(near, in), c.near) << c.what;
        EXPECT_EQ(update_far_shadow(far, in), c.far) << c.what;
        // A kept map keeps its matrix; a redrawn one takes the light it was drawn with.
        if (!c.near) EXPECT_EQ(near.matrix, near_drawn.matrix) << c.what;
        if (c.near) EXPECT_EQ(near.light, in.light) << c.what;
        if (!c.far) EXPECT_EQ(far.matrix, far_drawn.matrix) << c.what;
    }
}

// A bob that keeps crossing the border of two cells never recentres the map; a walk that goes on
// past it does, once.
TEST(ShadowCascades, ABobbingCameraKeepsTheMap) {
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f));
    ShadowInputs in{{10.0f + 0.5f / 1.6f, 64.0f, 10.0f}, light, 100.0f, 0, 0, false, 1536};
    ShadowCache near;
    ASSERT_TRUE(update_near_shadow(near, in));
    int redraws = 0;
    for (int frame = 0; frame < 60; ++frame) {
        ShadowInputs bob = in;
        bob.camera.x += 0.04f * std::sin(0.7f * float(frame));
        bob.camera.y += 0.03f * std::cos(0.7f * float(frame));
        redraws += update_near_shadow(near, bob);
    }
    EXPECT_EQ(redraws, 0);
    for (int frame = 0; frame < 20; ++frame) {
        in.camera.x += 0.05f;
        redraws += update_near_shadow(near, in);
    }
    EXPECT_EQ(redraws, 1);
}

PosedPart caster_at(glm::vec3 at, float yaw = 0.0f, uint32_t material = 120) {
    PosedPart p;
    p.model = glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    p.shape = 1;
    p.packed_material = material;
    p.tint = {1.0f, 1.0f, 1.0f, 1.0f};
    return p;
}

// Casters count as moved when an edge of their footprint in the map moved by a texel (a tree part
// by more than its sway in the wind): not for a nudge or a turn within it, and each one gained or
// lost counts.
TEST(ShadowCascades, CastersMoveWhenTheirFootprintMovesATexel) {
    const std::vector<models::ShapeBox> bounds(4, models::ShapeBox{{-0.6f, 0.0f, -0.1f}, {0.6f, 1.8f, 0.1f}});
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f));
    const glm::mat4 m = shadow_matrix({0.0f, 64.0f, 0.0f}, light, 24.0f, 640);  // 0.075 blocks a texel
    const std::vector<PosedPart> drawn{caster_at({1.0f, 64.0f, 0.0f}), caster_at({-3.0f, 64.0f, 4.0f}),
                                       caster_at({6.0f, 64.0f, -2.0f}, 0.0f, 176)};
    const std::vector<ShadowCasterMark> marks = shadow_caster_marks(drawn, m, 640, bounds);
    ASSERT_EQ(marks.size(), 3u);
    struct Case {
        const char* what;
        std::vector<PosedPart> now;
        uint32_t moved;
    };
    const Case cases[] = {
        {"unchanged", drawn, 0},
        {"nudged a centimetre", {caster_at({1.01f, 64.0f, 0.0f}), drawn[1], drawn[2]}, 0},
        {"turned a degree", {caster_at({1.0f, 64.0f, 0.0f}, 0.017f), drawn[1], drawn[2]}, 0},
        {"stepped half a block", {caster_at({1.5f, 64.0f, 0.0f}), drawn[1], drawn[2]}, 1},
        {"turned a quarter", {drawn[0], caster_at({-3.0f, 64.0f, 4.0f}, 1.57f), drawn[2]}, 1},
        {"both moved", {caster_at({1.0f, 64.5f, 0.0f}), caster_at({-3.0f, 64.0f, 3.0f}), drawn[2]}, 2},
        {"a tree swayed", {drawn[0], drawn[1], caster_at({6.3f, 64.1f, -2.1f}, 0.05f, 176)}, 0},
        {"a tree fell over", {drawn[0], drawn[1], caster_at({7.5f, 64.0f, -2.0f}, 1.57f, 176)}, 1},
        {"one gone", {drawn[0], drawn[2]}, 2},
        {"one come", {drawn[0], drawn[1], drawn[2], caster_at({5.0f, 64.0f, 5.0f})}, 1},
        {"one gone out of the map", {drawn[0], caster_at({-3.0f, 64.0f, 400.0f}), drawn[2]}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moved_shadow_casters(marks, shadow_caster_marks(c.now, m, 640, bounds)), c.moved) << c.what;
}

}  // namespace
}  // namespace mf::gpu
