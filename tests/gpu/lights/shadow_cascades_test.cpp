#include "gpu/lights/shadow_cascades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/geometry.h"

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
// bob at the cell's border), the light turning by its map's step and terrain changes in its
// volume; the clock going on alone redraws neither.
TEST(ShadowCascades, EachMapRedrawsOnlyForWhatItShows) {
    const float near_step = sun_step_angle(near_shadow_extent_cpu, 640);
    const float far_step = sun_step_angle(far_shadow_extent, 640);
    // The near map's step turns a shadow cast from 4 blocks up by one of its 0.075-block texels.
    EXPECT_NEAR(near_step, 0.075f / 4.0f, 1e-6f);
    ASSERT_LT(near_step, far_step);
    // The camera sits 0.49 of a near cell (0.31 blocks) from the cell's centre on x.
    const glm::vec3 camera{10.0f + 0.49f / 1.6f, 64.0f, 10.0f};
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f));
    struct Case {
        const char* what;
        glm::vec3 moved{0.0f};
        float turn = 0.0f;  // radians
        uint64_t near_uploads = 0, far_uploads = 0;
        double later = 0.0;  // seconds after the maps were drawn
        bool near, far;
    };
    const Case cases[] = {
        {"nothing changed", {}, 0.0f, 0, 0, 0.05, false, false},
        {"a minute later", {}, 0.0f, 0, 0, 60.0, false, false},
        {"a bob over the cell border", {0.05f, -0.03f, 0.02f}, 0.0f, 0, 0, 0.05, false, false},
        {"a bob to the edge of the margin", {0.15f, 0.0f, 0.0f}, 0.0f, 0, 0, 0.05, false, false},
        {"a step past the margin", {0.2f, 0.0f, 0.0f}, 0.0f, 0, 0, 0.05, true, false},
        {"a walk to the next near cell", {0.6f, 0.0f, 0.0f}, 0.0f, 0, 0, 0.05, true, false},
        {"a walk to the next far cell", {7.0f, 0.0f, 0.0f}, 0.0f, 0, 0, 0.05, true, true},
        {"the sun within a near step", {}, 0.6f * near_step, 0, 0, 0.05, false, false},
        {"the sun past a near step", {}, 1.5f * near_step, 0, 0, 0.05, true, false},
        {"the sun past a far step", {}, 1.5f * far_step, 0, 0, 0.05, true, true},
        {"the moon taking over", {}, 2.0f, 0, 0, 0.05, true, true},
        {"terrain changed in the near volume", {}, 0.0f, 1, 0, 0.05, true, true},
        {"terrain changed in the far volume", {}, 0.0f, 0, 1, 0.05, false, true},
    };
    for (const Case& c : cases) {
        ShadowInputs in{camera, light, 100.0, 0, true, 640};
        ShadowCache near, far;
        ASSERT_TRUE(update_near_shadow(near, in));
        ASSERT_TRUE(update_far_shadow(far, in));
        const ShadowCache near_drawn = near, far_drawn = far;
        in.camera += c.moved;
        in.light = turned(light, c.turn);
        in.clock += c.later;
        in.near_uploads = c.near_uploads;
        in.far_uploads = c.far_uploads;
        EXPECT_EQ(update_near_shadow(near, in), c.near) << c.what;
        EXPECT_EQ(update_far_shadow(far, in), c.far) << c.what;
        // A kept map keeps its matrix and generation; a redrawn one takes the light it was drawn
        // with and counts the redraw.
        if (!c.near) EXPECT_EQ(near.matrix, near_drawn.matrix) << c.what;
        if (c.near) EXPECT_EQ(near.light, in.light) << c.what;
        EXPECT_EQ(near.generation, near_drawn.generation + (c.near ? 1 : 0)) << c.what;
        if (!c.far) EXPECT_EQ(far.matrix, far_drawn.matrix) << c.what;
    }
}

// A bob that keeps crossing the border of two cells never recentres the map; a walk that goes on
// past it does, once.
TEST(ShadowCascades, ABobbingCameraKeepsTheMap) {
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f));
    ShadowInputs in{{10.0f + 0.5f / 1.6f, 64.0f, 10.0f}, light, 100.0, 0, false, 1536};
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

ActorPose caster_at(glm::vec3 at, float yaw = 0.0f, uint32_t material = 120, uint32_t shape = 1) {
    ActorPose p{};
    p.model = glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    p.tint = {1.0f, 1.0f, 1.0f, 1.0f};
    p.tags = {material, shape, 0, 0};
    for (glm::mat4& n : p.neighbours)
        n = glm::mat4(1.0f);
    return p;
}

const std::vector<models::ShapeBox>& test_bounds() {
    static const std::vector<models::ShapeBox> bounds(
        4, models::ShapeBox{{-0.6f, 0.0f, -0.1f}, {0.6f, 1.8f, 0.1f}});
    return bounds;
}

constexpr float kTexel = 2.0f * near_shadow_extent_cpu / 640.0f;  // 0.075 blocks

std::vector<ShadowCasterMark> marks_of(const std::vector<ActorPose>& casters) {
    return shadow_caster_marks(casters, kTexel, test_bounds());
}

// Tracked casters as the still map's first drawing leaves them: every one in it.
struct Tracks {
    std::vector<TrackedCaster> casters;
    std::vector<uint32_t> moving_kinds;
    CasterSorting sort(const std::vector<ActorPose>& now, double clock, bool redraw = false,
                       std::span<const uint8_t> arrived = {}) {
        return sort_shadow_casters(casters, moving_kinds, marks_of(now), clock, redraw, arrived);
    }
};
Tracks first_drawn(const std::vector<ActorPose>& casters, double clock) {
    Tracks tracks;
    const std::vector<uint8_t> all(casters.size(), 1);
    const CasterSorting s = tracks.sort(casters, clock, true, all);
    EXPECT_TRUE(s.redraw);
    EXPECT_EQ(s.still, all);
    return tracks;
}

// A still caster moving redraws the still map once its footprint moved by a texel (a tree part
// by more than its sway in the wind): not for a nudge or a turn within it, nor for the same
// casters handed in another order. One gone redraws it; one come goes to the live maps.
TEST(ShadowCascades, StillCastersRedrawTheStillMapWhenTheyMoveATexel) {
    const std::vector<ActorPose> drawn{caster_at({1.0f, 64.0f, 0.0f}), caster_at({-3.0f, 64.0f, 4.0f}),
                                       caster_at({6.0f, 64.0f, -2.0f}, 0.0f, 176)};
    struct Case {
        const char* what;
        std::vector<ActorPose> now;
        bool redraw, movers_moved;
    };
    const Case cases[] = {
        {"unchanged", drawn, false, false},
        {"handed in another order", {drawn[2], drawn[0], drawn[1]}, false, false},
        {"nudged a centimetre", {caster_at({1.01f, 64.0f, 0.0f}), drawn[1], drawn[2]}, false, false},
        {"turned a degree", {caster_at({1.0f, 64.0f, 0.0f}, 0.017f), drawn[1], drawn[2]}, false, false},
        {"stepped a texel and a half",
         {caster_at({1.0f + 1.5f * kTexel, 64.0f, 0.0f}), drawn[1], drawn[2]},
         true,
         true},
        {"stepped half a block", {caster_at({1.5f, 64.0f, 0.0f}), drawn[1], drawn[2]}, true, true},
        {"turned a quarter", {drawn[0], caster_at({-3.0f, 64.0f, 4.0f}, 1.57f), drawn[2]}, true, true},
        {"another shape in its place",
         {caster_at({1.0f, 64.0f, 0.0f}, 0.0f, 120, 2), drawn[1], drawn[2]},
         true,
         true},
        {"a tree swayed", {drawn[0], drawn[1], caster_at({6.3f, 64.1f, -2.1f}, 0.05f, 176)}, false, false},
        {"a tree fell over", {drawn[0], drawn[1], caster_at({7.5f, 64.0f, -2.0f}, 1.57f, 176)}, true, true},
        {"one gone", {drawn[0], drawn[2]}, true, true},
        {"one come", {drawn[0], drawn[1], drawn[2], caster_at({5.0f, 64.0f, 5.0f})}, false, true},
    };
    for (const Case& c : cases) {
        Tracks tracks = first_drawn(drawn, 10.0);
        const CasterSorting s = tracks.sort(c.now, 10.1);
        EXPECT_EQ(s.redraw, c.redraw) << c.what;
        EXPECT_EQ(s.movers_moved, c.movers_moved) << c.what;
        ASSERT_EQ(s.still.size(), c.now.size()) << c.what;
        EXPECT_EQ(tracks.casters.size(), c.now.size()) << c.what;
    }
}

// A caster's life between the maps: in the still map from its first drawing; once it walks, the
// still map is redrawn without it, nor with the others of its kind (its herd), and from then on
// they are drawn into the live maps only, each time one moved a texel, however long they stand.
// A tree part moving takes no other with it (a felled one stays moving). A caster of another
// kind that comes while the map stays is a moving one until it settles; on a moved map the casters
// that entered its volume join the still map at once, and the moving ones stay moving.
TEST(ShadowCascades, CastersMoveBetweenTheStillAndTheLiveMap) {
    const ActorPose tree = caster_at({1.0f, 64.0f, 0.0f}, 0.0f, 176);
    const ActorPose other_tree = caster_at({8.0f, 64.0f, 0.0f}, 0.0f, 176);
    const ActorPose beast = caster_at({-3.0f, 64.0f, 4.0f});
    const ActorPose herd = caster_at({-6.0f, 64.0f, 7.0f});
    Tracks tracks = first_drawn({tree, other_tree, beast, herd}, 10.0);
    const ActorPose walked = caster_at({-2.5f, 64.0f, 4.0f});
    const ActorPose walked_on = caster_at({-2.0f, 64.0f, 4.0f});
    const ActorPose nudged = caster_at({-2.0f + 0.5f * kTexel, 64.0f, 4.0f});
    const ActorPose felled = caster_at({2.5f, 64.0f, 0.0f}, 1.57f, 176);
    const ActorPose stray = caster_at({9.0f, 64.0f, 9.0f});  // of the herd's kind
    const ActorPose thrown = caster_at({3.0f, 66.0f, 1.0f}, 0.0f, 122);
    const ActorPose entered = caster_at({12.0f, 64.0f, 9.0f}, 0.0f, 124);
    const double settle = 4.0;  // seconds a new caster stands before it joins the still map
    struct Step {
        const char* what;
        double clock;
        std::vector<ActorPose> now;
        bool redraw, movers_moved;
        std::vector<uint8_t> still;
        bool map_moved = false;
        std::vector<uint8_t> arrived = {};
    };
    const Step steps[] = {
        {"standing", 10.1, {tree, other_tree, beast, herd}, false, false, {1, 1, 1, 1}},
        {"the beast walks: the still map lets its herd go",
         10.2,
         {tree, other_tree, walked, herd},
         true,
         true,
         {1, 1, 0, 0}},
        {"it walks on: the live maps alone",
         10.3,
         {tree, other_tree, walked_on, herd},
         false,
         true,
         {1, 1, 0, 0}},
        {"a nudge within a texel", 10.4, {tree, other_tree, nudged, herd}, false, false, {1, 1, 0, 0}},
        {"standing long stays moving",
         11.0 + 2.0 * settle,
         {tree, other_tree, nudged, herd},
         false,
         false,
         {1, 1, 0, 0}},
        {"one of its kind comes",
         30.0,
         {tree, other_tree, nudged, herd, stray},
         false,
         true,
         {1, 1, 0, 0, 0}},
        {"and stands", 31.0 + settle, {tree, other_tree, nudged, herd, stray}, false, false, {1, 1, 0, 0, 0}},
        {"a tree falls alone", 40.0, {felled, other_tree, nudged, herd, stray}, true, true, {0, 1, 0, 0, 0}},
        {"a stone thrown in",
         50.0,
         {felled, other_tree, nudged, herd, stray, thrown},
         false,
         true,
         {0, 1, 0, 0, 0, 0}},
        {"not yet settled",
         50.0 + 0.9 * settle,
         {felled, other_tree, nudged, herd, stray, thrown},
         false,
         false,
         {0, 1, 0, 0, 0, 0}},
        {"settled: the still map takes it",
         50.01 + settle,
         {felled, other_tree, nudged, herd, stray, thrown},
         true,
         true,
         {0, 1, 0, 0, 0, 1}},
        {"the map moves: movers stay",
         60.0,
         {felled, other_tree, nudged, herd, stray, thrown},
         true,
         true,
         {0, 1, 0, 0, 0, 1},
         true},
        {"the map moves: what entered it is still",
         60.1,
         {felled, other_tree, nudged, herd, stray, thrown, entered, caster_at({14.0f, 64.0f, 2.0f})},
         true,
         true,
         {0, 1, 0, 0, 0, 1, 1, 0},
         true,
         {0, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const Step& s : steps) {
        const CasterSorting sorted = tracks.sort(s.now, s.clock, s.map_moved, s.arrived);
        EXPECT_EQ(sorted.redraw, s.redraw) << s.what;
        EXPECT_EQ(sorted.movers_moved, s.movers_moved) << s.what;
        EXPECT_EQ(sorted.still, s.still) << s.what;
    }
}

// A tree part knocked aside goes to the live maps, and comes back once it has stood within its sway
// long enough, where a beast that walked stays moving however long it stands.
TEST(ShadowCascades, AMovedTreePartComesBackToTheStillMapOnceItStands) {
    const glm::vec3 foot{1.0f, 64.0f, 0.0f};
    const ActorPose beast = caster_at({-3.0f, 64.0f, 4.0f});
    const ActorPose walked = caster_at({-2.0f, 64.0f, 4.0f});
    const auto tree = [](glm::vec3 at) { return caster_at(at, 0.0f, 176); };
    Tracks tracks = first_drawn({tree(foot), beast}, 10.0);
    const glm::vec3 knocked = foot + glm::vec3(1.2f, 0.0f, 0.0f);
    const double knocked_at = 11.0;  // it stands 30 s from then before it is still again
    struct Step {
        const char* what;
        double clock;
        std::vector<ActorPose> now;
        bool redraw, movers_moved;
        std::vector<uint8_t> still;
    };
    const Step steps[] = {
        {"knocked aside as the beast walks", knocked_at, {tree(knocked), walked}, true, true, {0, 0}},
        {"swaying where it lies, not yet long enough",
         knocked_at + 29.0,
         {tree(knocked + glm::vec3(0.3f, 0.0f, 0.0f)), walked},
         false,
         false,
         {0, 0}},
        {"stood long enough: the still map takes the tree, not the beast",
         knocked_at + 30.01,
         {tree(knocked), walked},
         true,
         true,
         {1, 0}},
        {"and keeps it", knocked_at + 30.1, {tree(knocked), walked}, false, false, {1, 0}},
    };
    for (const Step& s : steps) {
        const CasterSorting sorted = tracks.sort(s.now, s.clock);
        EXPECT_EQ(sorted.redraw, s.redraw) << s.what;
        EXPECT_EQ(sorted.movers_moved, s.movers_moved) << s.what;
        EXPECT_EQ(sorted.still, s.still) << s.what;
    }
}

// A moving caster goes into the live map only when its shadow may land in the view: its box swept
// away from the light down through the map meets the camera's frustum.
TEST(ShadowCascades, AMoversShadowReachesTheViewAlongTheLight) {
    const glm::vec3 eye{0.0f, 64.0f, 0.0f};
    const Frustum view = frustum_planes(camera_projection(1.2f, 640, 360) *
                                        camera_view(eye, eye + glm::vec3(1.0f, 0.0f, 0.0f)));
    const glm::vec3 noon = glm::normalize(glm::vec3(0.05f, 1.0f, 0.05f));
    const glm::vec3 low_behind = glm::normalize(glm::vec3(-1.0f, 0.25f, 0.0f));  // the sun at the back
    const glm::vec3 low_ahead = glm::normalize(glm::vec3(1.0f, 0.25f, 0.0f));
    struct Case {
        const char* what;
        glm::vec3 at;  // the caster's lowest corner; it is 1 x 1.8 x 1 blocks
        glm::vec3 light;
        bool reaches;
    };
    const Case cases[] = {
        {"in front", {8.0f, 63.0f, 0.0f}, noon, true},
        {"behind, the sun overhead", {-6.0f, 63.0f, 0.0f}, noon, false},
        {"behind, the low sun at the back throws it ahead", {-6.0f, 63.0f, 0.0f}, low_behind, true},
        {"behind, the low sun ahead throws it farther back", {-6.0f, 63.0f, 0.0f}, low_ahead, false},
        {"above the view, its shadow falls into it", {8.0f, 80.0f, 0.0f}, noon, true},
        {"off to the side", {2.0f, 63.0f, 20.0f}, noon, false},
    };
    for (const Case& c : cases) {
        const glm::mat4 map = shadow_matrix(eye, c.light, near_shadow_extent_cpu, 640);
        const ShadowCasterMark mark{1, c.at, c.at + glm::vec3(1.0f, 1.8f, 1.0f), kTexel};
        EXPECT_EQ(shadow_may_reach_view(mark, map, c.light, view), c.reaches) << c.what;
    }
}

// The box holding every point a mover's shadow may darken: its box and its copy moved away from the
// light as far as the sweep goes (the map's far plane, or the limit), widened by the filter's reach.
TEST(ShadowCascades, AMoversSweptBoxHoldsItsBoxAndItsShiftedCopyWidened) {
    const glm::vec3 eye{0.0f, 64.0f, 0.0f};
    const ShadowCasterMark mark{1, {8.0f, 63.0f, 0.0f}, {9.0f, 64.8f, 1.0f}, kTexel};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const glm::mat4 noon = shadow_matrix(eye, up, near_shadow_extent_cpu, 640);
    // Straight down 5 blocks, widened by 0.5.
    const ShadowCasterMark down = shadow_sweep_box(mark, noon, up, 0.5f, 5.0f);
    EXPECT_EQ(down.min, glm::vec3(7.5f, 57.5f, -0.5f));
    EXPECT_EQ(down.max, glm::vec3(9.5f, 65.3f, 1.5f));
    // Without a limit, as far as takes its top corner to the map's far plane, 160 blocks under the
    // map's centre (the eye snapped to a texel): its foot goes as far.
    const ShadowCasterMark whole = shadow_sweep_box(mark, noon, up, 0.0f);
    EXPECT_NEAR(whole.min.y, 63.0f - (64.8f - (64.0f - 160.0f)), 0.1f);
    EXPECT_EQ(whole.max, mark.max);
    // A low sun at the back (+x is ahead) throws it forward and down.
    const glm::vec3 low = glm::normalize(glm::vec3(-1.0f, 1.0f, 0.0f));
    const ShadowCasterMark ahead = shadow_sweep_box(
        mark, shadow_matrix(eye, low, near_shadow_extent_cpu, 640), low, 0.0f, std::sqrt(2.0f) * 4.0f);
    EXPECT_NEAR(ahead.min.x, 8.0f, 1e-5f);
    EXPECT_NEAR(ahead.max.x, 13.0f, 1e-5f);
    EXPECT_NEAR(ahead.min.y, 59.0f, 1e-5f);
    EXPECT_NEAR(ahead.max.y, 64.8f, 1e-5f);
    EXPECT_EQ(ahead.min.z, 0.0f);
    EXPECT_EQ(ahead.max.z, 1.0f);
    // Without a limit the corner nearest the low sun (its back top) is what reaches the far plane:
    // the others get there sooner.
    const glm::mat4 low_map = shadow_matrix(eye, low, near_shadow_extent_cpu, 640);
    const ShadowCasterMark far = shadow_sweep_box(mark, low_map, low, 0.0f);
    const float s = far.max.x - mark.max.x;
    EXPECT_NEAR(far.min.y, mark.min.y - s, 1e-3f);
    EXPECT_NEAR((low_map * glm::vec4(mark.min.x + s, mark.max.y - s, mark.min.z, 1.0f)).z, 1.0f, 1e-4f);
}

// The sweep of a mover's shadow stops once its box (widened by the filter's reach) has sunk wholly
// into ground of whole cubes, which shades everything beyond it in the map; over a shaft or a pit
// it goes on until the box sinks in past it.
TEST(ShadowCascades, AMoversShadowIsSweptOnlyUntilItSinksIntoWholeGround) {
    const glm::vec3 eye{0.0f, 64.0f, 0.0f};
    const Frustum view = frustum_planes(camera_projection(1.2f, 640, 360) *
                                        camera_view(eye, eye + glm::vec3(1.0f, 0.0f, 0.0f)));
    const glm::vec3 noon = glm::normalize(glm::vec3(0.05f, 1.0f, 0.05f));
    const glm::vec3 low_behind = glm::normalize(glm::vec3(-1.0f, 0.25f, 0.0f));  // the sun at the back
    const float none = -std::numeric_limits<float>::infinity();
    const GroundTop flat = [](int32_t, int32_t) { return 63.0f; };
    // A trench across the shadow's way, from behind the caster to ahead of the camera.
    const GroundTop trench = [&](int32_t x, int32_t) { return x >= -16 && x <= 4 ? none : 63.0f; };
    const GroundTop shaft = [&](int32_t x, int32_t z) { return x == 8 && z == 0 ? none : 63.0f; };
    const GroundTop unknown = [&](int32_t, int32_t) { return none; };
    struct Case {
        const char* what;
        glm::vec3 at;  // the caster's lowest corner; it is 1 x 1.8 x 1 blocks
        glm::vec3 light;
        const GroundTop* ground;
        bool reaches;
    };
    const Case cases[] = {
        {"far behind, the low sun at the back: it lands behind the camera",
         {-20.0f, 63.0f, 0.0f},
         low_behind,
         &flat,
         false},
        {"the same over a trench: it lands ahead", {-20.0f, 63.0f, 0.0f}, low_behind, &trench, true},
        {"the same over unknown ground", {-20.0f, 63.0f, 0.0f}, low_behind, &unknown, true},
        {"above the view, it falls through it to the ground", {8.0f, 80.0f, 0.0f}, noon, &flat, true},
        {"behind, the sun overhead", {-6.0f, 63.0f, 0.0f}, noon, &flat, false},
    };
    for (const Case& c : cases) {
        const glm::mat4 map = shadow_matrix(eye, c.light, near_shadow_extent_cpu, 640);
        const ShadowCasterMark mark{1, c.at, c.at + glm::vec3(1.0f, 1.8f, 1.0f), kTexel};
        const float limit = shadow_landing_reach(mark, c.light, 2.0f * kTexel, 1.0f, 48.0f, *c.ground);
        EXPECT_EQ(shadow_may_reach_view(mark, map, c.light, view, limit), c.reaches) << c.what;
        // The old sweep, down to the map's far plane, never leaves out more.
        if (c.reaches) EXPECT_TRUE(shadow_may_reach_view(mark, map, c.light, view)) << c.what;
    }
    // Standing on the ground under the sun overhead, it sinks in once moved down by its height and
    // the widening; the diagonal and the bias are added. Over a shaft under it, never within reach.
    const ShadowCasterMark standing{1, {8.0f, 63.0f, 0.0f}, {9.0f, 64.8f, 1.0f}, kTexel};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const float widen = 2.0f * kTexel;
    const float diagonal = glm::length(glm::vec3(1.0f, 1.8f, 1.0f) + 2.0f * widen);
    const float sunk = std::ceil((1.8f + widen) / 0.5f) * 0.5f;
    EXPECT_NEAR(shadow_landing_reach(standing, up, widen, 1.0f, 48.0f, flat), sunk + diagonal + 1.0f, 1e-4f);
    EXPECT_TRUE(std::isinf(shadow_landing_reach(standing, up, widen, 1.0f, 48.0f, shaft)));
    // A low sun takes it farther before it sinks in.
    EXPECT_GT(shadow_landing_reach(standing, low_behind, widen, 1.0f, 48.0f, flat),
              shadow_landing_reach(standing, up, widen, 1.0f, 48.0f, flat) + 4.0f);
}

// The live maps are made again when a drawn mover went a texel from where it was drawn, came or
// went; not for the same movers in another order or a nudge, and a slow creep counts once it adds
// up to a texel.
TEST(ShadowCascades, DrawnMoversCountAsMovedOnceATexelFromWhereTheyWereDrawn) {
    const auto mark = [](uint32_t id, float x) {
        return ShadowCasterMark{id, {x, 64.0f, 0.0f}, {x + 1.0f, 65.8f, 1.0f}, kTexel};
    };
    std::vector<ShadowCasterMark> drawn = {mark(1, 0.0f), mark(2, 5.0f)};
    struct Step {
        const char* what;
        std::vector<ShadowCasterMark> now;
        bool moved;
        float drawn_x;  // where the first one is held as drawn afterwards
    };
    const Step steps[] = {
        {"the same", {mark(1, 0.0f), mark(2, 5.0f)}, false, 0.0f},
        {"another order", {mark(2, 5.0f), mark(1, 0.0f)}, false, 0.0f},
        {"a nudge", {mark(1, 0.5f * kTexel), mark(2, 5.0f)}, false, 0.0f},
        {"creeping on, a texel from where it was drawn",
         {mark(1, 1.1f * kTexel), mark(2, 5.0f)},
         true,
         1.1f * kTexel},
        {"one more comes", {mark(1, 1.1f * kTexel), mark(2, 5.0f), mark(2, 9.0f)}, true, 1.1f * kTexel},
        {"another kind in its place",
         {mark(1, 1.1f * kTexel), mark(2, 5.0f), mark(3, 9.0f)},
         true,
         1.1f * kTexel},
        {"one goes", {mark(1, 1.1f * kTexel), mark(2, 5.0f)}, true, 1.1f * kTexel},
        {"none left", {}, true, 0.0f},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(drawn_movers_moved(drawn, s.now), s.moved) << s.what;
        if (!drawn.empty()) EXPECT_FLOAT_EQ(drawn[0].min.x, s.drawn_x) << s.what;
        EXPECT_EQ(drawn.size(), s.now.size()) << s.what;
    }
}

}  // namespace
}  // namespace mf::gpu
