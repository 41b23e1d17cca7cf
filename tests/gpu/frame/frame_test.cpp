#include "gpu/frame/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/num.h"
#include "gpu/frame/passes.h"
#include "gpu/lights/light_field.h"
#include "gpu/sky/curvature.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/far_sky_cover.h"
#include "gpu/terrain/far_tiles.h"

namespace mf::gpu {
namespace {

float depth_of(const glm::mat4& m, const glm::vec3& p) {
    const glm::vec4 c = m * glm::vec4(p, 1.0f);
    return c.z / c.w;
}

TEST(FrameProjection, ReversedInfiniteDepthWithFlippedY) {
    const float fov = base::kPi / 3.0f;
    const glm::mat4 p = camera_projection(fov, 1600, 900);
    EXPECT_FLOAT_EQ(depth_of(p, {0.0f, 0.0f, -near_plane}), 1.0f);
    EXPECT_NEAR(depth_of(p, {0.0f, 0.0f, -1.0e7f}), 0.0f, 1e-8f);
    EXPECT_GT(depth_of(p, {0.0f, 0.0f, -1.0f}), depth_of(p, {0.0f, 0.0f, -2.0f}));

    // A point on the top edge of the view lands at clip y = −1 (Y flipped), the side edge at x = 1.
    const float t = std::tan(fov / 2.0f);
    glm::vec4 top = p * glm::vec4(0.0f, t * 5.0f, -5.0f, 1.0f);
    EXPECT_NEAR(top.y / top.w, -1.0f, 1e-5f);
    glm::vec4 side = p * glm::vec4(t * 5.0f * 1600.0f / 900.0f, 0.0f, -5.0f, 1.0f);
    EXPECT_NEAR(side.x / side.w, 1.0f, 1e-5f);
}

TEST(FrameProjection, FlatWorldKeepsProjectionTimesViewExactly) {
    const glm::mat4 p = camera_projection(1.2f, 1280, 720);
    const glm::mat4 v = camera_view({10.0f, 70.0f, -4.0f}, {12.0f, 69.0f, 3.0f});
    const CameraMatrices m = camera_matrices(p, v, world_bending(std::nullopt));
    EXPECT_EQ(m.view_projection, p * v);
    const glm::mat4 round_trip = m.view_projection * m.inverse_view_projection;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(round_trip[c][r], c == r ? 1.0f : 0.0f, 1e-4f);
}

TEST(FrameProjection, BendingTurnsAboutThePivot) {
    const glm::vec3 pivot(100.0f, 50.0f, -20.0f);
    const glm::quat q = glm::angleAxis(0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::mat4 m = world_bending(CurvatureRotation{q, pivot});
    const glm::vec4 moved = m * glm::vec4(pivot, 1.0f);
    EXPECT_NEAR(glm::distance(glm::vec3(moved), pivot), 0.0f, 1e-4f);
    const glm::vec4 above = m * glm::vec4(pivot + glm::vec3(0.0f, 10.0f, 0.0f), 1.0f);
    EXPECT_NEAR(glm::distance(glm::vec3(above), pivot + q * glm::vec3(0.0f, 10.0f, 0.0f)), 0.0f, 1e-4f);
}

TEST(FrameSun, DirectionWrapsAndMoonFollows) {
    // A clock of −1 is the same place in the day as 1099.
    const glm::vec3 wrapped = raw_sun_direction(-1.0f);
    const glm::vec3 late = raw_sun_direction(1099.0f);
    EXPECT_NEAR(glm::distance(wrapped, late), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(raw_sun_direction(123.4f)), 1.0f, 1e-6f);

    const float a = 0.67f;  // t = 0
    const glm::vec3 at0 = glm::normalize(glm::vec3(-0.86f * std::cos(a), std::sin(a), 0.51f * std::cos(a)));
    EXPECT_NEAR(glm::distance(raw_sun_direction(0.0f), at0), 0.0f, 1e-6f);

    const glm::vec3 day(0.3f, 0.5f, 0.2f), night(0.3f, -0.2f, 0.2f);
    EXPECT_EQ(shadow_light_direction(day), day);
    const glm::vec3 moon = moon_direction(night);
    EXPECT_EQ(shadow_light_direction(night), moon);
    EXPECT_NEAR(glm::distance(moon, glm::normalize(glm::vec3(0.36f, 0.82f * 0.2f + 0.12f, -0.2f + 0.18f))),
                0.0f, 1e-6f);
}

TEST(FrameShadow, MatrixCentresTheSnappedCentre) {
    const glm::vec3 centre(37.5f, 80.0f, -12.5f);
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.8f, 0.3f));
    const glm::mat4 m = shadow_matrix(centre, light, 33.0f, 2048);
    const glm::vec4 c = m * glm::vec4(centre, 1.0f);
    const float texel_ndc = 2.0f / 2048.0f;
    EXPECT_LE(std::abs(c.x), texel_ndc);
    EXPECT_LE(std::abs(c.y), texel_ndc);
    EXPECT_NEAR(c.z, 0.5f, 1e-5f);  // 160 units from the light eye, 320 deep
    EXPECT_NEAR((m * glm::vec4(centre + 160.0f * light, 1.0f)).z, 0.0f, 1e-5f);
    // A light straight overhead must not break the matrix.
    const glm::mat4 overhead = shadow_matrix(centre, {0.0f, 1.0f, 0.0f}, 33.0f, 2048);
    EXPECT_TRUE(std::isfinite(overhead[0][0]) && std::isfinite(overhead[3][2]));
}

// The shadow pass culls back faces as the camera pass does, so a block face lit by the sun must wind
// in the shadow map as it winds on screen when the camera faces it: mirrored, the map would keep only
// the faces turned away from the light, which the face-direction cull leaves out, and terrain would
// cast no shadow (sunlight then reached a sealed tunnel deep under ground).
TEST(FrameShadow, AFaceTheLightFallsOnWindsAsTheCameraSeesIt) {
    // Twice the signed area of a triangle in framebuffer axes (x right, y down).
    const auto winding = [](const glm::mat4& m, const std::array<glm::vec3, 3>& t) {
        std::array<glm::vec2, 3> s;
        for (size_t i = 0; i < 3; ++i) {
            const glm::vec4 c = m * glm::vec4(t[i], 1.0f);
            s[i] = glm::vec2(c.x, c.y) / c.w;
        }
        const glm::vec2 a = s[1] - s[0], b = s[2] - s[0];
        return a.x * b.y - a.y * b.x;
    };
    const glm::vec3 centre(12.5f, -5.0f, -9.5f);
    struct Case {
        glm::vec3 light;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {glm::normalize(glm::vec3(-0.668f, 0.63f, 0.396f)), {0.0f, 1.0f, 0.0f}},   // floor, morning sun
        {glm::normalize(glm::vec3(-0.668f, 0.63f, 0.396f)), {-1.0f, 0.0f, 0.0f}},  // wall facing it
        {glm::normalize(glm::vec3(0.5f, 0.2f, -0.8f)), {0.0f, 0.0f, -1.0f}},       // low sun
        {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},                                  // overhead
    };
    for (const Case& c : cases) {
        ASSERT_GT(glm::dot(c.light, c.normal), 0.0f);
        // A face counter-clockwise seen from its front.
        const glm::vec3 u =
            std::abs(c.normal.y) > 0.5f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 v = glm::cross(c.normal, u);
        const std::array<glm::vec3, 3> face{centre, centre + u, centre + u + v};
        ASSERT_GT(glm::dot(glm::cross(face[1] - face[0], face[2] - face[0]), c.normal), 0.0f);
        const glm::mat4 camera = camera_projection(1.0f, 320, 200) *
                                 camera_view(centre + 6.0f * c.normal + glm::vec3(0.01f), centre);
        const float seen = winding(camera, face);
        const float lit = winding(shadow_matrix(centre, c.light, 24.0f, 640), face);
        ASSERT_NE(seen, 0.0f);
        EXPECT_EQ(seen > 0.0f, lit > 0.0f) << c.light.x << " " << c.light.y << " " << c.light.z;
    }
}

TEST(FrameShadow, CachesRebuildOnlyWhenAKeyChanges) {
    ShadowInputs in{{10.0f, 64.0f, 10.0f}, {0.0f, 0.8f, 0.6f}, 100.0, 0, false, 2048};
    ShadowCache near, far;
    EXPECT_TRUE(update_near_shadow(near, in));
    EXPECT_TRUE(update_far_shadow(far, in));
    EXPECT_FALSE(update_near_shadow(near, in));
    EXPECT_FALSE(update_far_shadow(far, in));

    in.camera.x += 0.2f;  // same 1/1.6 cell and 6-block cell
    in.clock += 0.1;      // time going on
    EXPECT_FALSE(update_near_shadow(near, in));
    EXPECT_FALSE(update_far_shadow(far, in));

    in.camera.x += 0.5f;  // next near cell
    EXPECT_TRUE(update_near_shadow(near, in));
    EXPECT_FALSE(update_far_shadow(far, in));

    in.near_uploads = 1;
    EXPECT_TRUE(update_near_shadow(near, in));
    EXPECT_TRUE(update_far_shadow(far, in));

    // Moving casters go to the live maps: time going on never redraws the still map.
    for (int sixth = 0; sixth < 4; ++sixth) {
        in.clock += 0.2;
        EXPECT_FALSE(update_near_shadow(near, in));
    }
}

TEST(FrameExposure, StepFollowsTheCameraSample) {
    struct Case {
        const char* what;
        glm::vec3 moved;
        glm::vec3 direction;
        double dt;
        float step;
    };
    const glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    const std::vector<Case> cases{
        {"small move", {5.9f, 0.0f, 0.0f}, ahead, 0.02, 0.02f},
        {"jump", {6.1f, 0.0f, 0.0f}, ahead, 0.02, 0.0f},
        {"turned", {0.0f, 0.0f, 0.0f}, glm::normalize(glm::vec3(1.0f, 0.0f, -1.0f)), 0.02, 0.0f},
        {"clock back", {0.0f, 0.0f, 0.0f}, ahead, -0.01, 0.0f},
        {"long pause", {0.0f, 0.0f, 0.0f}, ahead, 1.5, 0.0f},
        {"one second", {0.0f, 0.0f, 0.0f}, ahead, 1.0, 1.0f},
    };
    for (const Case& c : cases) {
        CameraSample sample;
        EXPECT_EQ(exposure_step(sample, {0.0f, 70.0f, 0.0f}, ahead, 10.0), 0.0f) << c.what;
        EXPECT_NEAR(exposure_step(sample, glm::vec3(0.0f, 70.0f, 0.0f) + c.moved, c.direction, 10.0 + c.dt),
                    c.step, 1e-6f)
            << c.what;
        EXPECT_EQ(sample.clock, 10.0 + c.dt) << c.what;
    }
}

TEST(FrameFootprints, MarksFadeAndClear) {
    FootprintHistory h;
    auto fp = update_footprints(h, glm::vec3(0.0f, 64.0f, 0.0f), 1.0);
    EXPECT_EQ(fp[0], glm::vec4(0.0f, 64.0f, 0.0f, 1.0f));
    EXPECT_EQ(fp[1], glm::vec4(0.0f, 64.0f, 0.0f, 1.0f));
    EXPECT_EQ(h.count, 1u);

    // Too close and too soon: no new mark; the old one fades.
    fp = update_footprints(h, glm::vec3(0.1f, 64.0f, 0.0f), 1.1);
    EXPECT_EQ(h.count, 1u);
    EXPECT_NEAR(fp[1].w, 1.0f - 0.1f / 1.05f, 1e-6f);
    fp = update_footprints(h, glm::vec3(0.3f, 64.0f, 0.0f), 1.2);
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(glm::vec3(fp[1]), glm::vec3(0.3f, 64.0f, 0.0f));

    // Time alone pushes marks; seven at most.
    for (int i = 0; i < 10; ++i)
        update_footprints(h, glm::vec3(0.3f, 64.0f, 0.0f), 1.5 + 0.3 * i);
    EXPECT_EQ(h.count, 7u);
    fp = update_footprints(h, glm::vec3(0.3f, 64.0f, 0.0f), 4.5);
    EXPECT_EQ(fp[7].w, 0.0f);  // older than 1.05 s

    // A jump clears the history.
    update_footprints(h, glm::vec3(10.0f, 64.0f, 0.0f), 4.6);
    EXPECT_EQ(h.count, 1u);

    // No foot: all zero, and the history starts over when it comes back.
    fp = update_footprints(h, std::nullopt, 4.7);
    for (const glm::vec4& v : fp)
        EXPECT_EQ(v, glm::vec4(0.0f));
    EXPECT_EQ(h.count, 0u);
    fp = update_footprints(h, glm::vec3(10.0f, 64.0f, 0.0f), 4.8);
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(fp[2], glm::vec4(0.0f));
}

void expect_near(const glm::vec4& a, const glm::vec4& b) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

TEST(FrameOccluders, PartsMergeIntoNearestBoxes) {
    const glm::vec3 cam(0.0f, 64.0f, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<glm::vec3> parts{
        {5.0f, 64.0f, 0.0f}, {5.5f, 65.5f, 0.2f},   // one body: joined
        {2.0f, 64.0f, 0.0f},                        // a second, nearer body
        {nan, 64.0f, 0.0f},  {40.0f, 64.0f, 0.0f},  // ignored: not finite, too far
        {2.0f, 70.0f, 0.0f},                        // above the y reach of the second: new box
    };
    const auto occ = build_occluders(parts, cam);
    expect_near(occ[0], {2.0f, 63.92f, 0.0f, 0.3f});  // radius raised to 0.3
    expect_near(occ[1], {5.25f, 63.92f, 0.1f, 0.53f});
    expect_near(occ[2], {2.0f, 69.92f, 0.0f, 0.3f});
    EXPECT_EQ(occ[3], glm::vec4(0.0f));

    // A long chain of parts: radius capped at 1.4.
    std::vector<glm::vec3> chain;
    for (int i = 0; i < 6; ++i)
        chain.push_back({1.0f + 0.6f * static_cast<float>(i), 64.0f, 0.0f});
    EXPECT_NEAR(build_occluders(chain, cam)[0].w, 1.4f, 1e-6f);

    // Many boxes: the eight nearest. Parts at 36 and 33 lie beyond 32 blocks.
    std::vector<glm::vec3> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({3.0f * static_cast<float>(12 - i), 64.0f, 0.0f});
    many.push_back({3.6f, 64.0f, 0.0f});  // joins the box at 3, which grows
    many.push_back({4.2f, 64.0f, 0.0f});  // joins again
    const auto nearest = build_occluders(many, cam);
    expect_near(nearest[0], {3.6f, 63.92f, 0.0f, 0.88f});
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(nearest[i].x, 3.0f * static_cast<float>(i + 1));
}

// The floors of a chunk behind a ridge are hidden up to where the ridge's horizon passes over
// the chunk's near side: the ridge x 40..64, z −100..164, 60 high, seen from (0, 20, 32), has the
// slope 40 / 146.69 at its far corner, so a box 192 away is hidden below 20 + 192 · 0.27268 =
// 72.35.
TEST(FrameOccluders, FloorsBehindTheNearGroundAreHiddenUpToItsHorizon) {
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    const std::vector<FarGroundSquare> ridge{{40.0f, -100.0f, 64.0f, 164.0f, 60.0f}};
    const std::vector<world::FaceSlice> up{{10, 0}, {40, 10}, {72, 20}, {73, 30}, {90, 40}};
    auto floor_of = [&](const Box3& box, std::span<const world::FaceSlice> planes,
                        std::span<const FarGroundSquare> ground) {
        float floor = 12345.0f;  // the visit sets it when the box shows at all
        cull_far_tiles_by_horizon({{{0, 0, 0}, box.min, box.max, far_no_top}}, eye, 0.0f,
                                  std::numeric_limits<float>::infinity(), ground,
                                  [&](const FarTileCandidate&, const FarHorizonView& view) {
                                      floor = hidden_floor(view, box, planes);
                                  });
        return floor;
    };
    const float none = -std::numeric_limits<float>::infinity();
    const Box3 behind{{192, -60, 24}, {216, 100, 48}};
    EXPECT_EQ(floor_of(behind, up, ridge), 72.0f);
    // Every plane under the horizon, or none.
    EXPECT_EQ(floor_of(behind, std::span(up).first(3), ridge), 72.0f);
    EXPECT_EQ(floor_of(behind, std::span(up).last(2), ridge), none);
    EXPECT_EQ(floor_of(behind, {}, ridge), none);
    // The same chunk 8 farther sees the horizon 2.2 higher: plane 73 goes under too.
    EXPECT_EQ(floor_of({{200, -60, 24}, {224, 100, 48}}, up, ridge), 73.0f);
    // Behind the eye, holding the eye, or with no ground, nothing is hidden.
    EXPECT_EQ(floor_of({{-216, -60, 24}, {-192, 100, 48}}, up, ridge), none);
    EXPECT_EQ(floor_of({{-12, -60, 24}, {12, 100, 48}}, up, ridge), none);
    EXPECT_EQ(floor_of(behind, up, {}), none);
    // Ground below the eye hides only the floors lower still: top 15 is the slope −5 / 40 at its
    // nearest point, and the box's far corner lies 216.59 away, so it is hidden below
    // 20 − 0.125 · 216.59 = −7.07.
    const std::vector<FarGroundSquare> low{{40.0f, -100.0f, 64.0f, 164.0f, 15.0f}};
    const std::vector<world::FaceSlice> deep{{-30, 0}, {-8, 10}, {-6, 20}, {10, 30}};
    EXPECT_EQ(floor_of(behind, deep, low), -8.0f);
}

// The eye at (0, 10, 0) looking along −z at 640×360 and a wall of land across the whole view 10
// to 12 before it; a box behind the wall, one before it and one that pierces it.
struct WallAhead {
    glm::vec3 eye{0.0f, 10.0f, 0.0f};
    glm::mat4 view_projection = camera_projection(1.2f, 640, 360) * camera_view(eye, {0.0f, 10.0f, -1.0f});
    LandDepth land = empty_land_depth(view_projection, eye, 256, 144);
    Box3 behind{{-2.0f, 8.0f, -30.0f}, {2.0f, 12.0f, -20.0f}};
    Box3 before{{-2.0f, 8.0f, -6.0f}, {2.0f, 12.0f, -4.0f}};
    Box3 through{{-2.0f, 8.0f, -30.0f}, {2.0f, 12.0f, -8.0f}};
    WallAhead() { draw_land_box(land, {{-100.0f, -40.0f, -12.0f}, {100.0f, 60.0f, -10.0f}}); }
};

// A chunk's terrain ranges lose the face slices wholly behind the land: a wall across the whole
// view 10 to 12 before the eye hides the slice boxes beyond it, never those before it, one that
// pierces it or one with no box. Six directions of three slices of ten indices each, then the
// solid mesh (180..200), which has no slices.
TEST(FrameOccluders, TerrainSlicesWhollyBehindTheLandAreLeftOut) {
    const auto& [eye, view_projection, land, behind, before, through] = WallAhead();
    ASSERT_TRUE(land_hides(land, behind));
    ChunkGpu chunk;
    chunk.face_starts = {0, 30, 60, 90, 120, 150, 180};
    // Per slice: 0 before the wall, 1 behind it, 2 through it, 3 no box (the list one short).
    // Hidden: slices 0 and 2 of direction 0, all of direction 1 and slice 1 of direction 3.
    const std::array<std::array<int, 3>, 6> kinds{
        {{1, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {2, 0, 3}}};
    for (uint32_t j = 0; j < 6; ++j) {
        for (uint32_t k = 0; k < 3; ++k) {
            chunk.face_slices[j].push_back({int32_t(k), chunk.face_starts[j] + 10 * k});
            const int kind = kinds[j][k];
            if (kind != 3) chunk.slice_boxes[j].push_back(kind == 1 ? behind : kind == 2 ? through : before);
        }
    }
    auto ranges = [](std::vector<std::pair<uint32_t, uint32_t>> spans) {
        FaceRanges r;
        for (const auto& [first, end] : spans)
            r.ranges[r.count++] = {first, end - first};
        return r;
    };
    auto spans = [](const FaceRanges& r) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t i = 0; i < r.count; ++i)
            out.emplace_back(r.ranges[i].first, r.ranges[i].first + r.ranges[i].count);
        return out;
    };
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char* what;
        Spans in;
        Spans want;
    };
    const std::vector<Case> cases{
        {"everything", {{0, 200}}, {{10, 20}, {60, 100}, {110, 200}}},
        {"ranges starting and ending inside slices",
         {{5, 15}, {25, 65}, {95, 125}, {178, 185}},
         {{10, 15}, {60, 65}, {95, 100}, {110, 125}, {178, 185}}},
        {"a range inside one hidden slice", {{21, 29}}, {}},
        {"the solid mesh only", {{180, 200}}, {{180, 200}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(ranges_past_land(ranges(c.in), chunk, land)), c.want) << c.what;
    // Without a depth the ranges stay as they are.
    EXPECT_EQ(spans(ranges_past_land(ranges({{0, 200}}), chunk, LandDepth{})), (Spans{{0, 200}}));

    // Hidden slices between shown ones split the ranges only as far as their room goes: the
    // slices past it stay drawn, and the ranges after it keep their own room.
    ChunkGpu many;
    const uint32_t n = 4 * kMostTerrainRanges;
    many.face_starts = {0, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n};
    for (uint32_t k = 0; k < n; ++k) {
        many.face_slices[0].push_back({int32_t(k), 10 * k});
        many.slice_boxes[0].push_back(k % 2 == 0 ? before : behind);
    }
    const FaceRanges split = ranges_past_land(ranges({{0, 10 * n - 100}, {10 * n, 10 * n + 50}}), many, land);
    ASSERT_LE(split.count, kMostTerrainRanges);
    ASSERT_GE(split.count, kMostTerrainRanges - 1);
    for (uint32_t i = 0; i + 2 < split.count; ++i)
        EXPECT_EQ(spans(split)[i], std::pair(20 * i, 20 * i + 10)) << i;
    EXPECT_EQ(spans(split)[split.count - 2], std::pair(20 * (split.count - 2), 10 * n - 100));
    EXPECT_EQ(spans(split)[split.count - 1], std::pair(10 * n, 10 * n + 50));
}

// Plant cells and pieces, grass cells and patches wholly behind the land are left out, never one
// before it or one that pierces it; without a depth (or an empty one) all of them draw.
TEST(FrameOccluders, PlantsAndGrassWhollyBehindTheLandAreLeftOut) {
    const auto& [eye, view_projection, land, behind, before, through] = WallAhead();
    const Frustum frustum = frustum_planes(view_projection);
    auto cell = [](float z0, float z1, uint32_t first, uint32_t count) {
        return GrassCell{{-2.0f, 8.0f, z0}, {2.0f, 12.0f, z1}, first, count};
    };
    ChunkGpu chunk;
    chunk.buffer.emplace();
    // Plants: before the wall, behind it, through it, then a cell in a piece before and one behind.
    chunk.packed.plant_cells[0] = cell(-6.0f, -4.0f, 0, 30);
    chunk.packed.plant_cells[1] = cell(-30.0f, -20.0f, 30, 30);
    chunk.packed.plant_cells[2] = cell(-30.0f, -8.0f, 60, 30);
    chunk.packed.plant_cells[3] = cell(-30.0f, -4.0f, 90, 48);
    chunk.plant_pieces = {{{{-1.0f, 9.0f, -6.0f}, {1.0f, 11.0f, -4.0f}}, {90, 24}},
                          {{{-1.0f, 9.0f, -30.0f}, {1.0f, 11.0f, -20.0f}}, {114, 24}}};
    // Grass: a cell before the wall (patches 0, 1), one behind it (2, 3), and one through it
    // whose patch 4 stands behind the wall and patch 5 before it.
    chunk.packed.grass_cells[0] = cell(-7.0f, -4.0f, 0, 2);
    chunk.packed.grass_cells[1] = cell(-30.0f, -20.0f, 2, 2);
    chunk.packed.grass_cells[2] = cell(-30.0f, -4.0f, 4, 2);
    chunk.patches = {{0.0f, 8.0f, -5.5f, 0.5f},  {0.5f, 8.0f, -5.0f, 0.5f},  {0.0f, 8.0f, -25.0f, 0.5f},
                     {0.5f, 8.0f, -24.0f, 0.5f}, {0.0f, 8.0f, -25.0f, 0.5f}, {0.0f, 8.0f, -5.5f, 0.5f}};
    // A second chunk in view, beyond the plant distance: its plants never draw.
    ChunkGpu beyond;
    beyond.buffer.emplace();
    beyond.packed.plant_cells[0] = cell(-6.0f, -4.0f, 0, 30);
    const std::vector<VisibleChunk> visible{{0.0f, &chunk}, {0.0f, &beyond}};

    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    auto plants = [&](const LandDepth* depth) {
        Spans out;
        for (const PlantDraw& d : plant_draws(visible, 1, frustum, eye, 0.0f, {}, depth)) {
            EXPECT_EQ(d.chunk, &chunk);
            out.emplace_back(d.span.first, d.span.count);
        }
        return out;
    };
    // Patches drawn, as (first, count).
    auto grass = [&](const LandDepth* depth) {
        Spans out;
        for (const GrassDraw& d : grass_draws(visible, frustum, eye, 0.0f, 1.0f, false, {}, {}, depth)) {
            EXPECT_EQ(d.chunk, &chunk);
            out.emplace_back(d.first, d.count);
        }
        return out;
    };
    ASSERT_TRUE(land_hides(land, grass_cell_reach(chunk.packed.grass_cells[1])));
    EXPECT_EQ(plants(&land), (Spans{{0, 30}, {60, 54}}));
    EXPECT_EQ(grass(&land), (Spans{{0, 2}, {5, 1}}));
    const LandDepth none;
    for (const LandDepth* depth : {static_cast<const LandDepth*>(nullptr), &none}) {
        EXPECT_EQ(plants(depth), (Spans{{0, 138}}));
        EXPECT_EQ(grass(depth), (Spans{{0, 2}, {2, 2}, {4, 2}}));
    }
}

// Scissor rectangles as (x, y, width, height), to compare against a table.
using Rects = std::vector<std::array<uint32_t, 4>>;
Rects rects(const std::vector<VkRect2D>& in) {
    Rects out;
    for (const VkRect2D& r : in)
        out.push_back({uint32_t(r.offset.x), uint32_t(r.offset.y), r.extent.width, r.extent.height});
    return out;
}

// The sky draws through bands of the rows of one row of 4 × 4 blocks, each cut into the runs of
// blocks holding a pixel the ground leaves open in the band's rows or the row on either side, or a
// pixel beside one; a band's run goes on down the scissor of the same run in the band before.
// A picture of 70 × 40 pixels: two words a row, the second holding 6 pixels (its last block 2).
TEST(FrameSky, TheSkysScissorsKeepToTheBlocksTheGroundLeavesOpen) {
    constexpr uint32_t kW = 70, kH = 40;
    static_assert(kSkyBlock == 4);
    struct Cover {
        uint32_t y0, y1, x0, x1;  // rows [y0, y1), columns [x0, x1) covered
    };
    // Covers, then opens, pixels of a picture `w` pixels wide.
    auto scissors = [&](std::vector<Cover> covers, std::vector<Cover> opens, uint32_t w) {
        LandDepth land = empty_land_depth(glm::mat4(1.0f), glm::vec3(0.0f), 4, 4, w, kH);
        const uint32_t words = (w + 63) / 64;
        for (const Cover& c : covers)
            for (uint32_t y = c.y0; y < c.y1; ++y)
                for (uint32_t x = c.x0; x < c.x1; ++x)
                    land.covered[y * words + x / 64] |= uint64_t{1} << (x % 64);
        for (const Cover& c : opens)
            for (uint32_t y = c.y0; y < c.y1; ++y)
                for (uint32_t x = c.x0; x < c.x1; ++x)
                    land.covered[y * words + x / 64] &= ~(uint64_t{1} << (x % 64));
        return rects(sky_scissors(land, w, kH));
    };
    struct Case {
        const char* what;
        std::vector<Cover> covers;
        std::vector<Cover> opens;
        Rects want;
    };
    const Cover all{0, kH, 0, kW};
    const auto column = [](uint32_t x0, uint32_t x1) { return Cover{0, kH, x0, x1}; };
    const std::vector<Case> cases{
        {"no ground", {}, {}, {{0, 0, kW, kH}}},
        {"ground over the rows from 24 down: a row of margin", {{24, kH, 0, kW}}, {}, {{0, 0, kW, 25}}},
        {"ground over the rows to 10: the first band starts a row above",
         {{0, 10, 0, kW}},
         {},
         {{0, 9, kW, 31}}},
        {"a hole in the ground from row 16: the first band under the open rows keeps them",
         {{16, kH, 0, kW}},
         {{16, kH, 30, 34}},
         {{0, 0, kW, 20}, {28, 20, 8, 20}}},
        {"ground over every pixel (the last word's spare bits never open)", {all}, {}, {}},
        {"two holes in one band: a scissor each",
         {all},
         {column(3, 4), column(50, 51)},
         {{0, 0, 8, kH}, {48, 0, 4, kH}}},
        {"holes in both words", {all}, {column(5, 6), column(67, kW)}, {{4, 0, 4, kH}, {64, 0, 6, kH}}},
        // A pixel open at a block's edge takes the block beside it, one inside it does not.
        {"the first pixel of a block", {all}, {column(8, 9)}, {{4, 0, 8, kH}}},
        {"the second pixel of a block", {all}, {column(9, 10)}, {{8, 0, 4, kH}}},
        {"the third pixel of a block", {all}, {column(10, 11)}, {{8, 0, 4, kH}}},
        {"the last pixel of a block", {all}, {column(11, 12)}, {{8, 0, 8, kH}}},
        {"the first pixel of the second word", {all}, {column(64, 65)}, {{60, 0, 8, kH}}},
        {"the last pixel of the first word", {all}, {column(63, 64)}, {{60, 0, 8, kH}}},
        {"only the last word's last pixel open", {all}, {column(69, kW)}, {{68, 0, 2, kH}}},
        {"only the first pixel open", {all}, {column(0, 1)}, {{0, 0, 4, kH}}},
        {"open in the first row only", {all}, {{0, 1, 10, kW}}, {{8, 0, kW - 8, 2}}},
        // Row 8 opens the bands of rows 4..7 (as the row after them) and 8..11; row 23 those of
        // rows 20..23 and 24..27 (as the row before them); row 14 only that of rows 12..15, not
        // 16..19, and row 37 only that of rows 36..39, not 32..35. The hole's scissor stops at a
        // band a row's scissor takes, and starts anew.
        {"a band takes one row of margin on either side, no more",
         {all},
         {column(30, 34), {0, 1, 0, 10}, {8, 9, 0, kW}, {14, 15, 0, kW}, {23, 24, 0, kW}, {37, 38, 0, kW}},
         {{0, 0, 12, 4},
          {28, 0, 8, 4},
          {0, 4, kW, 12},
          {28, 16, 8, 4},
          {0, 20, kW, 8},
          {28, 28, 8, 8},
          {0, 36, kW, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scissors(c.covers, c.opens, kW), c.want) << c.what;
    // A picture of two whole words a row: the last pixel of the second opens its last block.
    EXPECT_EQ(scissors({{0, kH, 0, 128}}, {{0, kH, 127, 128}}, 128), (Rects{{124, 0, 4, kH}}));
    // A depth that knows no pixels of this picture: the whole of it.
    for (const LandDepth& land :
         {LandDepth{}, empty_land_depth(glm::mat4(1.0f), glm::vec3(0.0f), 4, 4, kW, kH - 1)})
        EXPECT_EQ(rects(sky_scissors(land, kW, kH)), (Rects{{0, 0, kW, kH}}));
}

// With the far land's cover the sky leaves out, column by column from the bottom up, the blocks
// under it (a pixel of margin round each), passing over the blocks the near ground covers. A
// level camera at height 10 over 64 × 40 pixels: the eye's level runs along row 20, so with ground
// up to it all round the blocks from row 24 down lie under it.
TEST(FrameSky, TheSkyLeavesOutTheBlocksTheFarLandCovers) {
    constexpr uint32_t kW = 64, kH = 40;
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    const glm::mat4 vp =
        camera_projection(1.0f, kW, kH) * camera_view(eye, eye + glm::vec3(1.0f, 0.0f, 0.0f));
    const LandDepth open = empty_land_depth(vp, eye, 4, 4, kW, kH);
    // The near ground over rows 30 down, but for column 2 from row 36.
    LandDepth low = open;
    for (uint32_t y = 30; y < kH; ++y)
        low.covered[y] = y >= 36 ? ~uint64_t{0b100} : ~uint64_t{0};
    FarSkyCover level = empty_far_sky_cover({eye.x, eye.y, eye.z});
    level.slopes.assign(size_t(far_sky_bins), 0.0f);
    // Only the bins left of the view's centre (toward −z).
    FarSkyCover left = level;
    std::fill(left.slopes.begin() + far_sky_bins / 2, left.slopes.end(), far_no_top);
    FarSkyCover elsewhere = level;
    elsewhere.eye[1] = 11.0f;
    struct Case {
        const char* what;
        const LandDepth* land;
        const FarSkyCover* far;
        Rects want;
    };
    const Case cases[] = {
        {"no far land", &open, nullptr, {{0, 0, kW, kH}}},
        {"far ground up to the eye's level", &open, &level, {{0, 0, kW, 24}}},
        // The block of columns 28..31 reaches past the centre with its margin.
        {"far ground on the left only", &open, &left, {{0, 0, kW, 24}, {28, 24, 36, 16}}},
        {"a cover made for another eye", &open, &elsewhere, {{0, 0, kW, kH}}},
        {"bands the near ground covers go on to the blocks above", &low, &level, {{0, 0, kW, 24}}},
        {"the near ground alone", &low, nullptr, {{0, 0, kW, 32}, {0, 32, 4, 8}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rects(sky_scissors(*c.land, kW, kH, c.far)), c.want) << c.what;
}

// A slice that shows (its box pierces the wall) still loses its squares of faces wholly behind
// the land, never one before it or one that pierces it, and as far as the ranges' room goes.
TEST(FrameOccluders, SquaresOfAShownSliceBehindTheLandAreLeftOut) {
    const auto& [eye, view_projection, land, behind, before, through] = WallAhead();
    // Direction 0: slice 0 of squares before, behind, behind, through (0..40), slice 1 behind as a
    // whole (40..50), slice 2 of one square behind (50..60: a lone square is the slice); then the
    // solid mesh (60..70).
    ChunkGpu chunk;
    chunk.face_starts = {0, 60, 60, 60, 60, 60, 60};
    chunk.face_slices[0] = {{0, 0}, {1, 40}, {2, 50}};
    chunk.slice_boxes[0] = {through, behind, through};
    chunk.slice_groups.groups[0] = {{0, before}, {10, behind}, {20, behind}, {30, through}, {50, behind}};
    chunk.slice_groups.slice_first[0] = {0, 4, 4, 5};
    auto spans = [&](std::vector<std::pair<uint32_t, uint32_t>> in) {
        FaceRanges r;
        for (const auto& [first, end] : in)
            r.ranges[r.count++] = {first, end - first};
        const FaceRanges got = ranges_past_land(r, chunk, land);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t i = 0; i < got.count; ++i)
            out.emplace_back(got.ranges[i].first, got.ranges[i].first + got.ranges[i].count);
        return out;
    };
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(spans({{0, 70}}), (Spans{{0, 10}, {30, 40}, {50, 70}}));
    EXPECT_EQ(spans({{15, 35}, {45, 55}}), (Spans{{30, 35}, {50, 55}}));
    EXPECT_EQ(spans({{12, 28}}), Spans{});

    // Squares behind the land between shown ones split the ranges only as far as their room goes.
    ChunkGpu many;
    const uint32_t n = 4 * kMostTerrainRanges;
    many.face_starts = {0, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n};
    many.face_slices[0] = {{0, 0}};
    many.slice_boxes[0] = {through};
    for (uint32_t g = 0; g < n; ++g)
        many.slice_groups.groups[0].push_back({10 * g, g % 2 == 0 ? before : behind});
    many.slice_groups.slice_first[0] = {0, n};
    FaceRanges whole;
    whole.ranges[whole.count++] = {0, 10 * n};
    const FaceRanges split = ranges_past_land(whole, many, land);
    ASSERT_EQ(split.count, kMostTerrainRanges);
    for (uint32_t i = 0; i + 1 < split.count; ++i) {
        EXPECT_EQ(split.ranges[i].first, 20 * i) << i;
        EXPECT_EQ(split.ranges[i].count, 10u) << i;
    }
    EXPECT_EQ(split.ranges[split.count - 1].first, 20 * (split.count - 1));
    EXPECT_EQ(split.ranges[split.count - 1].first + split.ranges[split.count - 1].count, 10 * n);
}

// A shown slice's blocks of squares behind the land are left out whole, and the squares of a block
// that shows are judged one by one, whichever range the cut starts or ends in.
TEST(FrameOccluders, BlocksOfAShownSliceBehindTheLandAreLeftOutAndTheSquaresOfShownOnes) {
    const auto& [eye, view_projection, land, behind, before, through] = WallAhead();
    // Direction 0: one slice (0..70) of blocks 0..20 (squares before, behind; shown), 20..40 (two
    // squares behind; hidden) and 40..70 (squares through, behind, before; shown); then the solid
    // mesh (70..80).
    ChunkGpu chunk;
    chunk.face_starts = {0, 70, 70, 70, 70, 70, 70};
    chunk.face_slices[0] = {{0, 0}};
    chunk.slice_boxes[0] = {through};
    chunk.slice_groups.groups[0] = {{0, before},   {10, behind}, {20, behind}, {30, behind},
                                    {40, through}, {50, behind}, {60, before}};
    chunk.slice_groups.slice_first[0] = {0, 7};
    chunk.slice_groups.blocks[0] = {{0, through}, {2, behind}, {4, through}};
    chunk.slice_groups.slice_blocks[0] = {0, 3};
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    auto spans = [&](const ChunkGpu& c, Spans in) {
        FaceRanges r;
        for (const auto& [first, end] : in)
            r.ranges[r.count++] = {first, end - first};
        const FaceRanges got = ranges_past_land(r, c, land);
        Spans out;
        for (uint32_t i = 0; i < got.count; ++i)
            out.emplace_back(got.ranges[i].first, got.ranges[i].first + got.ranges[i].count);
        return out;
    };
    struct Case {
        const char* what;
        Spans in, want;
    };
    const Case cases[] = {
        {"the whole chunk", {{0, 80}}, {{0, 10}, {40, 50}, {60, 80}}},
        {"from inside the hidden block", {{25, 45}}, {{40, 45}}},
        {"from a hidden square to inside the last block", {{15, 65}}, {{40, 50}, {60, 65}}},
        {"two ranges across the blocks", {{5, 25}, {35, 55}}, {{5, 10}, {40, 50}}},
        {"the hidden block alone", {{20, 40}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(chunk, c.in), c.want) << c.what;

    // Blocks behind the land between shown ones split the ranges only as far as their room goes.
    ChunkGpu many;
    const uint32_t n = 4 * kMostTerrainRanges;
    many.face_starts = {0, 20 * n, 20 * n, 20 * n, 20 * n, 20 * n, 20 * n};
    many.face_slices[0] = {{0, 0}};
    many.slice_boxes[0] = {through};
    for (uint32_t b = 0; b < n; ++b) {
        many.slice_groups.groups[0].push_back({20 * b, b % 2 == 0 ? before : behind});
        many.slice_groups.groups[0].push_back({20 * b + 10, b % 2 == 0 ? before : behind});
        many.slice_groups.blocks[0].push_back({2 * b, b % 2 == 0 ? before : behind});
    }
    many.slice_groups.slice_first[0] = {0, 2 * n};
    many.slice_groups.slice_blocks[0] = {0, n};
    const Spans split = spans(many, {{0, 20 * n}});
    ASSERT_EQ(split.size(), kMostTerrainRanges);
    for (uint32_t i = 0; i + 1 < split.size(); ++i)
        EXPECT_EQ(split[i], (std::pair<uint32_t, uint32_t>{40 * i, 40 * i + 20})) << i;
    EXPECT_EQ(split.back(), (std::pair<uint32_t, uint32_t>{40 * (kMostTerrainRanges - 1), 20 * n}));
}

// The horizon of the ridge of FloorsBehindTheNearGroundAreHiddenUpToItsHorizon at the turn of a
// chunk behind it, kept as the frame keeps it: it hides a box 192 away below 72.35 and one 210
// away below 20 + 210 · 0.27268 = 77.26.
struct RidgeHorizon {
    std::shared_ptr<const std::array<float, far_horizon_bins>> bins;
    FarHorizonView view;
    RidgeHorizon() {
        const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
        const std::vector<FarGroundSquare> ridge{{40.0f, -100.0f, 64.0f, 164.0f, 60.0f}};
        cull_far_tiles_by_horizon(
            {{{0, 0, 0}, {192, -60, 24}, {216, 100, 48}, far_no_top}}, eye, 0.0f,
            std::numeric_limits<float>::infinity(), ridge,
            [&](const FarTileCandidate&, const FarHorizonView& at) {
                bins = std::make_shared<const std::array<float, far_horizon_bins>>(*at.bins);
                view = at;
                view.bins = bins.get();
            });
    }
};

// A chunk's slices and squares of faces under the horizon of the nearer ground are left out, each
// judged by its own box, alone or beside the land depth's; a box off the ridge's side never is.
// Direction 0: slice 0 of squares hidden (top 72 at 192), shown (73) and hidden (77 at 210)
// (0..30), slice 1 of one square shown (78 at 210) (30..40), slice 2 hidden as a whole without
// squares (40..50), slice 3 off the ridge's side, behind WallAhead's wall (50..60); the solid mesh
// (60..70).
TEST(FrameOccluders, FacesUnderTheNearGroundsHorizonAreLeftOut) {
    const RidgeHorizon horizon;
    ASSERT_TRUE(horizon.view.bins);
    const WallAhead wall;
    const Box3 low_near{{192, 60, 24}, {200, 72, 30}}, high_near{{192, 60, 24}, {200, 73, 30}};
    const Box3 low_far{{210, 60, 40}, {216, 77, 48}}, high_far{{210, 60, 40}, {216, 78, 48}};
    ASSERT_TRUE(land_hides(wall.land, wall.behind));
    ASSERT_FALSE(horizon.view.hides(wall.behind.min, wall.behind.max));
    ChunkGpu chunk;
    chunk.face_starts = {0, 60, 60, 60, 60, 60, 60};
    chunk.face_slices[0] = {{0, 0}, {1, 30}, {2, 40}, {3, 50}};
    chunk.slice_boxes[0] = {
        {{192, 60, 24}, {216, 77, 48}}, high_far, {{192, 60, 24}, {216, 70, 48}}, wall.behind};
    chunk.slice_groups.groups[0] = {{0, low_near}, {10, high_near}, {20, low_far}, {30, high_far}};
    chunk.slice_groups.slice_first[0] = {0, 3, 4, 4, 4};
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    auto spans = [&](const LandDepth& land, const FarHorizonView* view, Spans in = {{0, 70}}) {
        FaceRanges r;
        for (const auto& [first, end] : in)
            r.ranges[r.count++] = {first, end - first};
        const FaceRanges got = ranges_past_land(r, chunk, land, view);
        Spans out;
        for (uint32_t i = 0; i < got.count; ++i)
            out.emplace_back(got.ranges[i].first, got.ranges[i].first + got.ranges[i].count);
        return out;
    };
    const FarHorizonView no_bins;
    struct Case {
        const char* what;
        const LandDepth& land;
        const FarHorizonView* view;
        Spans in;
        Spans want;
    };
    const LandDepth none;
    const std::vector<Case> cases{
        {"the horizon alone", none, &horizon.view, {{0, 70}}, {{10, 20}, {30, 40}, {50, 70}}},
        {"the horizon and the land", wall.land, &horizon.view, {{0, 70}}, {{10, 20}, {30, 40}, {60, 70}}},
        {"the land alone", wall.land, nullptr, {{0, 70}}, {{0, 50}, {60, 70}}},
        {"a horizon with no bins", none, &no_bins, {{0, 70}}, {{0, 70}}},
        {"ranges inside slices", none, &horizon.view, {{5, 15}, {25, 45}}, {{10, 15}, {30, 40}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(c.land, c.view, c.in), c.want) << c.what;

    // Squares under the horizon between shown ones split the ranges only as far as their room goes.
    ChunkGpu many;
    const uint32_t n = 4 * kMostTerrainRanges;
    many.face_starts = {0, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n, 10 * n};
    many.face_slices[0] = {{0, 0}};
    many.slice_boxes[0] = {high_near};
    for (uint32_t g = 0; g < n; ++g)
        many.slice_groups.groups[0].push_back({10 * g, g % 2 == 0 ? high_near : low_near});
    many.slice_groups.slice_first[0] = {0, n};
    FaceRanges whole;
    whole.ranges[whole.count++] = {0, 10 * n};
    const FaceRanges split = ranges_past_land(whole, many, LandDepth{}, &horizon.view);
    ASSERT_EQ(split.count, kMostTerrainRanges);
    for (uint32_t i = 0; i + 1 < split.count; ++i) {
        EXPECT_EQ(split.ranges[i].first, 20 * i) << i;
        EXPECT_EQ(split.ranges[i].count, 10u) << i;
    }
    EXPECT_EQ(split.ranges[split.count - 1].first + split.ranges[split.count - 1].count, 10 * n);
}

// Kept terrain ranges answer as a fresh cut after any of their inputs changes, and are taken
// again only while none does: the same ridge and wall over the chunk of
// FacesUnderTheNearGroundsHorizonAreLeftOut.
TEST(FrameOccluders, KeptTerrainRangesAnswerAsAFreshCutWhateverChanged) {
    const RidgeHorizon ridge;
    WallAhead wall;
    wall.land.drawing = 1;  // the first drawing of a process, against no depth at all
    LandDepth open = empty_land_depth(wall.view_projection, wall.eye, 256, 144);
    open.drawing = 2;  // the wall gone: what it hid shows
    LandDepth unnamed = wall.land;
    unnamed.drawing = 0;
    ChunkGpu chunk;
    chunk.generation = 5;
    chunk.face_starts = {0, 60, 60, 60, 60, 60, 60};
    chunk.face_slices[0] = {{0, 0}, {1, 30}, {2, 40}, {3, 50}};
    chunk.slice_boxes[0] = {{{192, 60, 24}, {216, 77, 48}},
                            {{210, 60, 40}, {216, 78, 48}},
                            {{192, 60, 24}, {216, 70, 48}},
                            wall.behind};
    chunk.slice_groups.groups[0] = {{0, {{192, 60, 24}, {200, 72, 30}}},
                                    {10, {{192, 60, 24}, {200, 73, 30}}},
                                    {20, {{210, 60, 40}, {216, 77, 48}}},
                                    {30, {{210, 60, 40}, {216, 78, 48}}}};
    chunk.slice_groups.slice_first[0] = {0, 3, 4, 4, 4};
    // The same mesh uploaded again, its last slice now before the wall.
    ChunkGpu again = chunk;
    again.generation = 6;
    again.slice_boxes[0][3] = wall.before;
    // The ridge's horizon a little lower over every bin, from another eye, or with another top.
    auto lower = std::make_shared<std::array<float, far_horizon_bins>>(*ridge.bins);
    for (float& b : *lower)
        b -= 0.02f;
    FarHorizonView lowered = ridge.view, moved = ridge.view, topped = ridge.view;
    lowered.bins = lower.get();
    moved.eye[1] += 3.0f;
    topped.top = 0.2f;
    auto whole = [](uint32_t first, uint32_t end) {
        FaceRanges r;
        r.ranges[r.count++] = {first, end - first};
        return r;
    };
    struct Step {
        const char* what;
        const ChunkGpu& chunk;
        const LandDepth& land;
        const FarHorizonView* view;
        FaceRanges ranges;
        bool kept;  // answered from what was kept
    };
    const Step steps[] = {
        {"the first ask", chunk, wall.land, &ridge.view, whole(0, 70), false},
        {"the same again", chunk, wall.land, &ridge.view, whole(0, 70), true},
        {"the wall gone", chunk, open, &ridge.view, whole(0, 70), false},
        {"the wall back", chunk, wall.land, &ridge.view, whole(0, 70), false},
        {"the mesh uploaded again", again, wall.land, &ridge.view, whole(0, 70), false},
        {"the old mesh", chunk, wall.land, &ridge.view, whole(0, 70), false},
        {"other ranges", chunk, wall.land, &ridge.view, whole(5, 45), false},
        {"the horizon lower", chunk, wall.land, &lowered, whole(5, 45), false},
        {"the horizon's eye moved", chunk, wall.land, &moved, whole(5, 45), false},
        {"the horizon's top", chunk, wall.land, &topped, whole(5, 45), false},
        {"no horizon", chunk, wall.land, nullptr, whole(5, 45), false},
        {"no horizon again", chunk, wall.land, nullptr, whole(5, 45), true},
        {"no land", chunk, LandDepth{}, nullptr, whole(5, 45), false},
        {"no land again", chunk, LandDepth{}, nullptr, whole(5, 45), true},
        {"the wall after no land", chunk, wall.land, nullptr, whole(5, 45), false},
        {"a depth without a drawing", chunk, unnamed, nullptr, whole(5, 45), false},
        {"it again", chunk, unnamed, nullptr, whole(5, 45), false},
    };
    KeptTerrainRanges kept;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (const Step& step : steps) {
        const uint64_t before = kept.worked_out;
        const FaceRanges got = kept_ranges_past_land(kept, step.ranges, step.chunk, step.land, step.view);
        const FaceRanges want = ranges_past_land(step.ranges, step.chunk, step.land, step.view);
        ASSERT_EQ(got.count, want.count) << step.what;
        for (uint32_t i = 0; i < got.count; ++i) {
            EXPECT_EQ(got.ranges[i].first, want.ranges[i].first) << step.what;
            EXPECT_EQ(got.ranges[i].count, want.ranges[i].count) << step.what;
        }
        EXPECT_EQ(kept.worked_out == before, step.kept) << step.what;
        end_kept_ranges_frame(kept);
        seen.emplace_back(want.count, want.count > 0 ? want.ranges[want.count - 1].first : 0);
    }
    // The steps' inputs do differ in what they leave: the wall hides slice 3 (50..60), and the
    // mesh uploaded again shows it.
    EXPECT_EQ(seen[1], std::pair(3u, 60u));
    EXPECT_EQ(seen[2], std::pair(3u, 50u));
    EXPECT_EQ(seen[4], std::pair(3u, 50u));

    // A frame that does not ask for a chunk forgets it; a chunk with no generation is never kept.
    kept_ranges_past_land(kept, whole(0, 70), chunk, wall.land, &ridge.view);
    end_kept_ranges_frame(kept);
    end_kept_ranges_frame(kept);
    EXPECT_TRUE(kept.chunks.empty());
    ChunkGpu unnumbered = chunk;
    unnumbered.generation = 0;
    for (int i = 0; i < 2; ++i)
        kept_ranges_past_land(kept, whole(0, 70), unnumbered, wall.land, &ridge.view);
    EXPECT_TRUE(kept.chunks.empty());
}

// A chunk the ridge does not hide as a whole keeps the horizon of its turn for its faces, its bins
// its own (the walk's are gone once it ends); with the floors' switch off it keeps none.
TEST(FrameOccluders, ChunksInSightKeepTheHorizonOfTheirTurn) {
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    const std::vector<FarGroundSquare> ridge{{40.0f, -100.0f, 64.0f, 164.0f, 60.0f}};
    ChunkGpu chunk;
    chunk.packed.box = {{192, -60, 24}, {216, 100, 48}};
    const Box3 low_near{{192, 60, 24}, {200, 72, 30}}, high_near{{192, 60, 24}, {200, 73, 30}};
    for (const bool floors : {true, false}) {
        const std::vector<VisibleChunk> seen =
            chunks_in_sight({VisibleChunk{1.0f, &chunk}}, ridge, {eye[0], eye[1], eye[2]}, 0.0f, floors);
        ASSERT_EQ(seen.size(), 1u);
        if (!floors) {
            EXPECT_FALSE(seen[0].horizon.bins);
            continue;
        }
        ASSERT_TRUE(seen[0].horizon.bins);
        EXPECT_EQ(seen[0].horizon.bins, seen[0].horizon_bins.get());
        EXPECT_TRUE(seen[0].horizon.hides(low_near.min, low_near.max));
        EXPECT_FALSE(seen[0].horizon.hides(high_near.min, high_near.max));
    }
}

TEST(FrameValues, TablesAndCurvatureCoefficient) {
    const float pi = base::kPi;
    EXPECT_NEAR(cpu_curvature_coefficient(true, 6288, false, 0.0f, 64.0f), pi / 6288.0f, 1e-9f);
    EXPECT_NEAR(cpu_curvature_coefficient(false, 0, false, 16384.0f, 64.0f), 1.0f / 96000.0f, 1e-10f);
    EXPECT_NEAR(cpu_curvature_coefficient(false, 0, false, 16384.0f, 2600.0f), 1.0f / (2.0f * 2608.0f),
                2e-7f);
    EXPECT_EQ(cpu_curvature_coefficient(false, 0, true, 16384.0f, 64.0f), 0.0f);
    EXPECT_EQ(cpu_curvature_coefficient(false, 0, false, 0.0f, 64.0f), 0.0f);

    EXPECT_EQ(globe_curvature(false, 6288), glm::vec2(0.0f));
    EXPECT_EQ(globe_curvature(true, 6288).y, 6288.0f);
    EXPECT_EQ(sky_origin_world_code(true, true, 16384.0f), -1.0f);
    EXPECT_EQ(sky_origin_world_code(false, true, 16384.0f), -2.0f);
    EXPECT_EQ(sky_origin_world_code(false, false, 16384.0f), 16384.0f);
}

TEST(FrameValues, ToneAndSpace) {
    struct Case {
        ToneInputs in;
        glm::vec4 tone;
    };
    const std::vector<Case> cases{
        {{0, 1, false, false, 0, 7, 0}, {1.0f, 1.0f, 0.0f, 7.0f}},
        {{43, 0, true, true, 3, 7, 1}, {0.0f, 2.0f, 7.0f, 7.0f}},
        {{50, 1, false, false, 0, 7, 2}, {0.0f, 1.0f, 0.0f, 0.0f}},  // (2 & 6) == 2: no lights
        {{51, 0, false, true, 0, 9, 3}, {1.0f, 0.0f, 1.0f, 0.0f}},
        {{0, 0, false, false, 0, 9, 4}, {1.0f, 0.0f, 0.0f, 9.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_tone(c.in), c.tone) << c.in.renderer_value;

    EXPECT_EQ(frame_space(2.5f, 0x3f800000u, true, true, 0), glm::vec4(2.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(frame_space(-1.0f, 0u, true, true, 3), glm::vec4(-1.0f, 0.0f, 0.0f, 3.0f));
    EXPECT_EQ(frame_space(2.0f, 0u, false, false, 3), glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
}

TEST(FrameValues, WeatherBlockOfTheWrongLengthUploadsZeros) {
    std::vector<std::byte> prepared(sizeof(WeatherBlock), std::byte{7});
    auto ok = weather_block_bytes(prepared);
    EXPECT_EQ(ok.data(), prepared.data());
    prepared.pop_back();
    auto zeros = weather_block_bytes(prepared);
    ASSERT_EQ(zeros.size(), 65648u);
    for (std::byte b : zeros)
        ASSERT_EQ(b, std::byte{0});
}

// The calm display skips the rain, lightning and underwater steps: only a view where each of them
// adds nothing is calm. A light drizzle or the last glimmer of a flash is not.
TEST(FrameValues, OnlyAViewWithoutRainFlashOrWaterIsCalm) {
    struct Case {
        float rain, flash, underwater;
        bool calm;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, true},   {0.001f, 0.0f, 0.0f, false},        {-0.5f, 0.0f, 0.0f, false},
        {0.0f, 1e-6f, 0.0f, false}, {0.0f, 0.0f, 0.5f, true},           {0.0f, 0.0f, 0.51f, false},
        {0.0f, 0.0f, 1.0f, false},  {std::nanf(""), 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        WeatherBlock block{};
        block.rain.x = c.rain;
        block.flash.x = c.flash;
        // Wind, the bolt and the puddle map do not matter.
        block.wind = glm::vec4(3.0f);
        block.bolt = glm::vec4(9.0f);
        block.cols[5] = 255;
        const auto bytes = std::as_bytes(std::span(&block, 1));
        EXPECT_EQ(display_view_is_calm(bytes, c.underwater), c.calm)
            << "rain " << c.rain << " flash " << c.flash << " underwater " << c.underwater;
    }
    // No weather block prepared: the zeros uploaded are calm.
    EXPECT_TRUE(display_view_is_calm(weather_block_bytes({}), 0.0f));
}

// The bare display skips the flame and far-light halos: only a view without a lantern and with an
// empty far-light list is bare. Pools past the first colourless slot are never read. A view
// without a lantern skips the flame halos, whatever its far lights.
TEST(FrameValues, OnlyAViewWithoutLanternsOrFarLightsIsBare) {
    struct Case {
        float lanterns;
        glm::vec4 first_colour, second_colour;
        bool bare, flameless;
    };
    const glm::vec4 none(0.0f), ember(0.8f, 0.3f, 0.0f, 0.0f);
    const Case cases[] = {
        {0.0f, none, none, true, true},
        {0.9f, none, none, true, true},
        {1.0f, none, none, false, false},
        {std::nanf(""), none, none, false, false},
        {0.0f, ember, none, false, true},
        {0.0f, {0.0f, 0.0f, 1e-6f, 0.0f}, none, false, true},
        {0.0f, {0.0f, 0.0f, 0.0f, 5.0f}, none, true, true},
        {0.0f, none, ember, true, true},
        {0.0f, {std::nanf(""), 0.0f, 0.0f, 0.0f}, none, false, true},
        {2.0f, ember, none, false, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->tone.w = c.lanterns;
        // The pool's place and size do not matter.
        block->far_lights[0] = glm::vec4(10.0f, 20.0f, 30.0f, 4.0f);
        block->far_lights[1] = c.first_colour;
        block->far_lights[3] = c.second_colour;
        EXPECT_EQ(display_view_is_bare(*block), c.bare)
            << "lanterns " << c.lanterns << " first colour " << c.first_colour.x << "," << c.first_colour.y
            << "," << c.first_colour.z;
        EXPECT_EQ(display_view_is_flameless(*block), c.flameless) << "lanterns " << c.lanterns;
    }
}

// The plain sky skips the Hell, Moon, night, aurora, sky-body and rainbow steps: only a view where
// each adds nothing to any pixel is plain. The camera looks along -z with a vertical field of 1.0
// at 16:9; its corner rays lie 0.851 rad off the centre ray.
TEST(FrameValues, OnlyAHomeDaylightViewWithoutTheMoonOnScreenIsPlain) {
    const glm::vec3 eye(3.0f, 70.0f, -5.0f);
    const glm::mat4 view_projection =
        glm::perspective(1.0f, 16.0f / 9.0f, 0.1f, 1000.0f) *
        glm::lookAt(eye, eye + glm::vec3(0.0f, 0.0f, -1.0f), {0.0f, 1.0f, 0.0f});
    // The Moon `off` rad from the view's centre, toward the upper right corner.
    const glm::vec3 corner = glm::normalize(glm::vec3(std::tan(0.5f) * 16.0f / 9.0f, std::tan(0.5f), -1.0f));
    const glm::vec3 across = glm::normalize(glm::cross(glm::vec3(0.0f, 0.0f, -1.0f), corner));
    auto moon_at = [&](float off) {
        return glm::vec4(glm::angleAxis(off, across) * glm::vec3(0.0f, 0.0f, -1.0f), 0.0f);
    };
    const float widest = std::acos(-corner.z);
    struct Case {
        const char* what;
        float world, sun_y, body, aurora, rainbow;
        glm::vec4 moon;
        bool plain;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"plain", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(2.0f), true},
        {"sunrise", 3000.0f, 0.0f, 0.0f, 0.0f, 0.0f, moon_at(2.0f), true},
        {"night", 3000.0f, -0.01f, 0.0f, 0.0f, 0.0f, moon_at(2.0f), false},
        {"no sun", 3000.0f, nan, 0.0f, 0.0f, 0.0f, moon_at(2.0f), false},
        {"Hell", -1.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(2.0f), false},
        {"the Moon", -2.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(2.0f), false},
        {"a sky body", 3000.0f, 0.4f, 0.6f, 0.0f, 0.0f, moon_at(2.0f), false},
        {"a faint body", 3000.0f, 0.4f, 0.5f, 0.0f, 0.0f, moon_at(2.0f), true},
        {"aurora", 3000.0f, 0.4f, 0.0f, 1e-6f, 0.0f, moon_at(2.0f), false},
        {"rainbow", 3000.0f, 0.4f, 0.0f, 0.0f, 0.1f, moon_at(2.0f), false},
        {"no rainbow", 3000.0f, 0.4f, 0.0f, 0.0f, -1.0f, moon_at(2.0f), true},
        {"moon ahead", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(0.0f), false},
        {"moon in the corner", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(widest), false},
        {"moon's rim in the corner", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(widest + 0.025f), false},
        {"moon past the corner", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(widest + 0.06f), true},
        {"moon behind", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, moon_at(3.1f), true},
        {"no moon", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, glm::vec4(0.0f), true},
        {"moon not a number", 3000.0f, 0.4f, 0.0f, 0.0f, 0.0f, glm::vec4(nan), false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->inverse_view_projection = glm::inverse(view_projection);
        block->eye_time = glm::vec4(eye, 12.0f);
        block->sky_origin.w = c.world;
        block->sun = glm::vec4(0.0f, c.sun_y, -0.9f, 0.32f);
        block->body[0].w = c.body;
        block->moon = c.moon;
        WeatherBlock weather{};
        weather.magic = {c.aurora, c.rainbow, 0.0f, 0.0f};
        weather.rain.x = 1.0f;  // rain does not matter
        EXPECT_EQ(sky_view_is_plain(*block, std::as_bytes(std::span(&weather, 1))), c.plain) << c.what;
    }
    // No weather block prepared: the zeros uploaded are plain.
    auto block = std::make_unique<Frame>();
    block->inverse_view_projection = glm::inverse(view_projection);
    block->eye_time = glm::vec4(eye, 12.0f);
    block->sun.y = 0.5f;
    block->sky_origin.w = 3000.0f;
    EXPECT_TRUE(sky_view_is_plain(*block, weather_block_bytes({})));
}

// The fair sky skips the altocumulus and the mantle: only a cover short of the altocumulus's 0.375
// is fair.
TEST(FrameValues, OnlyACoverShortOfTheAltocumulusIsFair) {
    const float nan = std::nanf("");
    const std::array<std::pair<float, bool>, 8> cases{{{0.0f, true},
                                                       {-1.0f, true},
                                                       {0.25f, true},
                                                       {0.369f, true},
                                                       {0.37f, false},
                                                       {0.375f, false},
                                                       {0.9f, false},
                                                       {nan, false}}};
    for (const auto& [cover, fair] : cases) {
        auto block = std::make_unique<Frame>();
        block->weather = glm::vec4(cover, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ(sky_view_is_fair(*block), fair) << "cover " << cover;
    }
}

// The grounded sky skips the planet below and the solar bodies: only where the sky's share of space
// is 0 for every pixel, up to and at 1200 m over the home world, at any height off it.
TEST(FrameValues, OnlyAnEyeAtMost1200MUpOrOffTheHomeWorldIsGrounded) {
    const float nan = std::nanf("");
    const float above = std::nextafter(1200.0f, 2000.0f);
    struct Case {
        const char* what;
        float world, planet_world, eye_y;
        bool grounded;
    };
    const Case cases[] = {
        {"the ground", 0.0f, 0.0f, 80.0f, true},
        {"at 1200 m", 0.0f, 0.0f, 1200.0f, true},
        {"just over 1200 m", 0.0f, 0.0f, above, false},
        {"high up", 0.0f, 0.0f, 9000.0f, false},
        {"high over a round home world", 16384.0f, 0.0f, above, false},
        {"low over a round home world", 16384.0f, 0.0f, 1200.0f, true},
        {"high on the Moon", -2.0f, 0.0f, 9000.0f, true},
        {"high in Hell", -1.0f, 0.0f, 9000.0f, true},
        {"high on a planet's world", 0.0f, 2.0f, 9000.0f, true},
        {"planet byte under a half", 0.0f, 0.5f, 9000.0f, false},
        {"planet byte just over a half", 0.0f, 0.51f, 9000.0f, true},
        {"between the Moon's and Hell's codes", -1.5f, 0.0f, 9000.0f, false},
        {"just under the Moon's edge", -1.51f, 0.0f, 9000.0f, true},
        {"just inside Hell's upper edge", -0.51f, 0.0f, 9000.0f, true},
        {"at Hell's upper edge", -0.5f, 0.0f, 9000.0f, false},
        {"height not a number", 0.0f, 0.0f, nan, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->sky_origin.w = c.world;
        block->space.w = c.planet_world;
        block->eye_time = glm::vec4(0.5f, c.eye_y, 0.5f, 12.0f);
        EXPECT_EQ(sky_view_is_grounded(*block), c.grounded) << c.what;
    }
}

// The quiet ground skips the lantern, crack and far-map steps: only a frame where each adds nothing
// to any near fragment is quiet.
TEST(FrameValues, OnlyAFrameWithoutLanternsMiningOrFarColourNearbyIsQuiet) {
    struct Case {
        float lanterns, mining, far_map, far_distance, farthest;
        bool quiet;
    };
    // The far map's colour begins at 0.8 × 784 = 627.2 blocks.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 784.0f, 200.0f, true},          {0.9f, 0.0f, 1.0f, 784.0f, 200.0f, true},
        {1.0f, 0.0f, 1.0f, 784.0f, 200.0f, false},         {0.0f, 0.3f, 1.0f, 784.0f, 200.0f, false},
        {0.0f, -1.0f, 1.0f, 784.0f, 200.0f, true},         {0.0f, 0.0f, 1.0f, 784.0f, 626.0f, true},
        {0.0f, 0.0f, 1.0f, 784.0f, 626.5f, false},         {0.0f, 0.0f, 0.0f, 784.0f, 5000.0f, true},
        {0.0f, std::nanf(""), 1.0f, 784.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->tone.w = c.lanterns;
        block->mining.w = c.mining;
        block->far_map.z = c.far_map;
        block->camera_light.x = c.far_distance;
        EXPECT_EQ(near_surface_is_quiet(*block, c.farthest), c.quiet)
            << "lanterns " << c.lanterns << " mining " << c.mining << " far map " << c.far_map << " farthest "
            << c.farthest;
    }
}

// In a frame with lanterns or a block being mined, a chunk is quiet ground when no lantern box, as
// the surface tests it (widened by 0.01), and no mined block meets its box widened by the plants'
// tenth of a block, and it lies nearer than the far map's colour.
TEST(FrameValues, AChunkNoLanternOrMinedBlockReachesIsQuiet) {
    struct Lantern {
        glm::vec3 lo, hi;
    };
    struct Case {
        const char* what;
        float lanterns;
        std::vector<Lantern> boxes;
        glm::vec4 mining;
        float box_x;  // the chunk spans x from box_x to box_x + 24
        float curvature;
        bool quiet;
    };
    const glm::vec4 no_mining{0.0f, 0.0f, 0.0f, 0.0f};
    const Lantern inside{{4.0f, 10.0f, 4.0f}, {12.0f, 18.0f, 12.0f}};
    const Lantern beyond{{24.12f, 10.0f, 4.0f}, {40.0f, 18.0f, 12.0f}};
    const Lantern touching{{24.1f, 10.0f, 4.0f}, {40.0f, 18.0f, 12.0f}};
    const Lantern above{{4.0f, 40.11f, 4.0f}, {12.0f, 50.0f, 12.0f}};
    const Case cases[] = {
        {"no lantern", 0.0f, {}, no_mining, 0.0f, 0.0f, true},
        {"a fading lantern only", 0.9f, {inside}, no_mining, 0.0f, 0.0f, true},
        {"a lantern over the chunk", 1.0f, {inside}, no_mining, 0.0f, 0.0f, false},
        {"a lantern beyond the margins", 1.0f, {beyond}, no_mining, 0.0f, 0.0f, true},
        {"a lantern within the margins", 1.0f, {touching}, no_mining, 0.0f, 0.0f, false},
        {"a lantern above the chunk's top", 1.0f, {above}, no_mining, 0.0f, 0.0f, true},
        {"the second of two lanterns", 2.0f, {beyond, inside}, no_mining, 0.0f, 0.0f, false},
        {"a lantern past the count", 1.0f, {beyond, inside}, no_mining, 0.0f, 0.0f, true},
        {"a block mined in the chunk", 0.0f, {}, {6.0f, 20.0f, 6.0f, 0.4f}, 0.0f, 0.0f, false},
        {"a block mined beside the chunk", 0.0f, {}, {24.2f, 20.0f, 6.0f, 0.4f}, 0.0f, 0.0f, true},
        {"a block mined, not begun", 0.0f, {}, {6.0f, 20.0f, 6.0f, 0.0f}, 0.0f, 0.0f, true},
        {"a chunk short of the far colour", 0.0f, {}, no_mining, 600.0f, 0.0f, true},
        {"a chunk reaching the far colour", 0.0f, {}, no_mining, 602.0f, 0.0f, false},
        {"a round world", 0.0f, {}, no_mining, 0.0f, 1e-5f, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->eye_time = glm::vec4(0.0f, 50.0f, 0.0f, 0.0f);
        // The far map's colour begins at 0.8 × 784 = 627.2 blocks.
        block->far_map.z = 1.0f;
        block->camera_light.x = 784.0f;
        block->tone.w = c.lanterns;
        block->mining = c.mining;
        block->globe.x = c.curvature;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            block->lanterns[3 * i] = glm::vec4(c.boxes[i].lo, 1.0f);
            block->lanterns[3 * i + 1] = glm::vec4(c.boxes[i].lo, 8.0f);
            block->lanterns[3 * i + 2] = glm::vec4(c.boxes[i].hi, 1.0f);
        }
        const Box3 box{{c.box_x, 0.0f, 0.0f}, {c.box_x + 24.0f, 40.0f, 24.0f}};
        EXPECT_EQ(box_surface_is_quiet(*block, box), c.quiet) << c.what;
    }
    auto block = std::make_unique<Frame>();
    EXPECT_FALSE(box_surface_is_quiet(*block, empty_box())) << "a chunk without vertices";
}

// A far-voxel tile is quiet by the box of its vertices, from its skirts' foot to its tree tops: a
// lantern or a pool just over the tops or under the foot reaches it or not by the box's margins,
// and the far map's colour counts from its farthest corner.
TEST(FrameValues, AFarTileIsQuietByTheBoxOfItsVertices) {
    struct Case {
        const char* what;
        float far_x;                   // the tile spans x from far_x - 64 to far_x, z from 0 to 64
        float lantern_lo, lantern_hi;  // heights of a lantern's box over the tile (none when equal)
        float pool_y;                  // a pool of radius 12 over the tile's middle (none at 0)
        bool quiet;
    };
    const Case cases[] = {
        {"short of the far colour", 622.8f, 0.0f, 0.0f, 0.0f, true},
        {"its farthest corner in the far colour", 623.0f, 0.0f, 0.0f, 0.0f, false},
        {"a lantern among the tree tops", 400.0f, 89.0f, 95.0f, 0.0f, false},
        {"a lantern over them", 400.0f, 90.2f, 95.0f, 0.0f, true},
        {"a lantern at the skirts' foot", 400.0f, -30.0f, -19.95f, 0.0f, false},
        {"a lantern under it", 400.0f, -30.0f, -20.2f, 0.0f, true},
        {"a pool reaching the tree tops", 400.0f, 0.0f, 0.0f, 101.9f, false},
        {"a pool over them", 400.0f, 0.0f, 0.0f, 102.2f, true},
    };
    FarTileGpu tile;
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->eye_time = glm::vec4(0.0f, 50.0f, 0.0f, 0.0f);
        // The far map's colour begins at 0.8 × 784 = 627.2 blocks.
        block->far_map.z = 1.0f;
        block->camera_light.x = 784.0f;
        const float mid = c.far_x - 32.0f;
        if (c.lantern_lo != c.lantern_hi) {
            block->tone.w = 1.0f;
            block->lanterns[0] = glm::vec4(mid, c.lantern_hi, 32.0f, 1.0f);
            block->lanterns[1] = glm::vec4(mid - 4.0f, c.lantern_lo, 28.0f, 8.0f);
            block->lanterns[2] = glm::vec4(mid + 4.0f, c.lantern_hi, 36.0f, 1.0f);
        }
        if (c.pool_y != 0.0f) {
            block->far_lights[0] = glm::vec4(mid, c.pool_y, 32.0f, 12.0f);
            block->far_lights[1] = glm::vec4(12.0f, 4.0f, 1.0f, 1.0f);
        }
        tile.bounds_min = {c.far_x - 64.0f, -20.0f, 0.0f};
        tile.bounds_max = {c.far_x, 90.0f, 64.0f};
        EXPECT_EQ(far_tile_is_quiet(*block, tile), c.quiet) << c.what;
    }
}

// The near lookup gives exactly 1 for a point outside the near map's square or past its depth; a
// box skips it only when every point of it does, as the shader computes it in floats. The sun
// stands 53° high in the x-y plane (direction 0.6, 0.8, 0) over the eye at the origin, the map 48
// blocks across and 160 deep: its x is (-0.8 x + 0.6 y) / 24, its y is z / 24 and its depth
// -0.6 x - 0.8 y + 80, past the map beyond 160. A far tile is judged by the whole box of its
// vertices: with its ground beyond the map, tree tops reaching back over it keep the lookup.
TEST(FrameValues, OnlyABoxWhollyBeyondTheNearShadowMapSkipsIt) {
    struct Case {
        const char* what;
        glm::vec3 lo, hi;
        float offset;  // the eye and the boxes moved this far along x and z
        float curvature;
        bool beyond;
        bool straddles;  // some point of the box takes the lookup
    };
    const Case cases[] = {
        {"over the eye", {-8, -8, -8}, {8, 8, 8}, 0, 0, false, true},
        // The map's x reaches -1 at -0.8 x + 0.6 y = -24: the corner (x0, 16) is 0.8 x0 - 33.6 beyond.
        {"half a block past the x edge", {42.5f, 0, -8}, {58.5f, 16, 8}, 0, 0, true, false},
        {"within the margin of the x edge", {42.1f, 0, -8}, {58.1f, 16, 8}, 0, 0, false, false},
        {"across the x edge", {40, 0, -8}, {56, 16, 8}, 0, 0, false, true},
        {"half a block past the y edge", {-8, -8, 24.5f}, {8, 8, 40}, 0, 0, true, false},
        {"across the y edge", {-8, -8, 20}, {8, 8, 40}, 0, 0, false, true},
        {"on the y edge's other side", {-8, -8, -40}, {8, 8, -24.5f}, 0, 0, true, false},
        // Depth 84.8 above 80 at its nearest corner (-56, -64).
        {"below the map's depth", {-64, -72, -8}, {-56, -64, 8}, 0, 0, true, false},
        {"across the map's depth", {-64, -72, -8}, {-56, -56, 8}, 0, 0, false, true},
        // Nearer to the sun than the map's near plane: the lookup is taken there.
        {"above the map's near plane", {60, 80, -8}, {68, 88, 8}, 0, 0, false, true},
        // The faces can lie in one plane, or the box shrink to a point.
        {"a point past the x edge", {50, 8, 0}, {50, 8, 0}, 0, 0, true, false},
        {"around the map, every corner outside", {-100, -8, -100}, {100, 8, 100}, 0, 0, false, true},
        // Far from the origin the rounding of the places grows, and the margin with it.
        {"half a block past, far out", {42.5f, 0, -8}, {58.5f, 16, 8}, 100000, 0, false, false},
        {"four blocks past, far out", {47, 0, -8}, {63, 16, 8}, 100000, 0, true, false},
        {"past the x edge on a round world", {42.5f, 0, -8}, {58.5f, 16, 8}, 0, 1e-5f, false, false},
        // A far tile 64 blocks across beyond the x edge, its skirts down to -20: its tree tops at 100
        // lean back into the map (-0.8 * 100 + 0.6 * 100 > -24 at its near corner).
        {"a far tile beyond the x edge", {100, -20, -32}, {164, 40, 32}, 0, 0, true, false},
        {"its tree tops over the map", {100, -20, -32}, {164, 100, 32}, 0, 0, false, true},
    };
    FarTileGpu tile;
    for (const Case& c : cases) {
        const glm::vec3 shift(c.offset, 0.0f, c.offset);
        auto block = std::make_unique<Frame>();
        const glm::vec3 sun(0.6f, 0.8f, 0.0f);
        block->sun_projection = glm::ortho(-24.0f, 24.0f, -24.0f, 24.0f, 0.0f, 160.0f) *
                                glm::lookAt(shift + 80.0f * sun, shift, glm::vec3(0.0f, 0.0f, 1.0f));
        block->globe.x = c.curvature;
        const Box3 box{{shift.x + c.lo.x, c.lo.y, shift.z + c.lo.z},
                       {shift.x + c.hi.x, c.hi.y, shift.z + c.hi.z}};
        EXPECT_EQ(box_is_beyond_near_shadow(*block, box), c.beyond) << c.what;
        tile.bounds_min = box.min;
        tile.bounds_max = box.max;
        EXPECT_EQ(far_tile_is_beyond_near_shadow(*block, tile), c.beyond) << c.what << ", as a far tile";
        // The shader's test on points through the box, in floats: how many take the lookup.
        size_t looked_up = 0;
        constexpr int kSteps = 8;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j)
                for (int k = 0; k <= kSteps; ++k) {
                    const glm::vec3 t = glm::vec3(float(i), float(j), float(k)) / float(kSteps);
                    const glm::vec3 p = glm::mix(glm::vec3(box.min[0], box.min[1], box.min[2]),
                                                 glm::vec3(box.max[0], box.max[1], box.max[2]), t);
                    const glm::vec4 ndc = block->sun_projection * glm::vec4(p, 1.0f);
                    const glm::vec2 uv = glm::vec2(ndc) * 0.5f + 0.5f;
                    looked_up += !(uv.x < 0.0f || uv.y < 0.0f || uv.x > 1.0f || uv.y > 1.0f || ndc.z > 1.0f);
                }
        EXPECT_EQ(looked_up > 0, c.straddles) << c.what;
    }
    auto block = std::make_unique<Frame>();
    EXPECT_FALSE(box_is_beyond_near_shadow(*block, empty_box())) << "a box without vertices";
}

// A far light pool lights the ground, and so keeps the ground from being quiet, only while it is
// within the list, has a radius and a weight, the lamps are on, and it lies beyond the near
// lanterns' distance; a box is kept from quiet only by a pool whose sphere meets it.
TEST(FrameValues, FarPoolsLightTheGroundBeyondTheNearLanterns) {
    struct Case {
        const char* what;
        glm::vec4 pool, colour;
        float lamp_mode, control;
        bool gap_before;  // a colourless slot 0 ahead of the pool
        bool lights;
        float box_x;  // a chunk from box_x to box_x + 24 across x
        bool box_quiet;
    };
    const glm::vec4 torch{12.0f, 4.0f, 1.0f, 1.0f};
    const glm::vec4 far{62.0f, 10.0f, 0.0f, 13.0f};
    const Case cases[] = {
        {"a pool 62 blocks off", far, torch, 0, 0, false, true, 48.0f, false},
        {"its sphere short of the box", far, torch, 0, 0, false, true, 75.3f, true},
        {"just within the near lanterns' reach",
         {23.8f, 10.0f, 0.0f, 13.0f},
         torch,
         0,
         0,
         false,
         false,
         0.0f,
         true},
        // The shader's weight rises from nothing at the reach itself.
        {"exactly at the reach", {24.0f, 10.0f, 0.0f, 13.0f}, torch, 0, 0, false, false, 0.0f, true},
        {"just past it", {24.2f, 10.0f, 0.0f, 13.0f}, torch, 0, 0, false, true, 0.0f, false},
        {"no radius (under cover)", {62.0f, 10.0f, 0.0f, 0.0f}, torch, 0, 0, false, false, 48.0f, true},
        {"no weight", far, {12.0f, 4.0f, 1.0f, 0.0f}, 0, 0, false, false, 48.0f, true},
        {"lamp-light mode 2", far, torch, 2, 0, false, false, 48.0f, true},
        {"lamp-light mode 3", far, torch, 3, 0, false, false, 48.0f, true},
        {"lamp-light mode 1", far, torch, 1, 0, false, true, 48.0f, false},
        {"lighting control 3", far, torch, 0, 3, false, false, 48.0f, true},
        {"lighting control 5", far, torch, 0, 5, false, true, 48.0f, false},
        {"behind a colourless slot", far, torch, 0, 0, true, false, 48.0f, true},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->eye_time = glm::vec4(0.0f, 10.0f, 0.0f, 0.0f);
        block->moon.w = c.lamp_mode;
        block->camera_light = glm::vec4(784.0f, 0.0f, 0.0f, c.control);
        const size_t i = c.gap_before ? 1 : 0;
        block->far_lights[2 * i] = c.pool;
        block->far_lights[2 * i + 1] = c.colour;
        EXPECT_EQ(pool_lights_ground(*block, i), c.lights) << c.what;
        EXPECT_EQ(near_surface_is_quiet(*block, 200.0f), !c.lights) << c.what;
        const Box3 box{{c.box_x, 0.0f, 0.0f}, {c.box_x + 24.0f, 40.0f, 24.0f}};
        EXPECT_EQ(box_surface_is_quiet(*block, box), c.box_quiet) << c.what;
    }
    auto block = std::make_unique<Frame>();
    EXPECT_FALSE(pool_lights_ground(*block, 32)) << "past the last slot";
}

// The terrain skips the lava glow and the lamp bounce only where both add nothing: the chunk holds
// no lava (an empty lava list outside Hell, whose chunks keep none) and no fragment takes lamp light
// from the field (the field is not read, or the uploaded one lit no cell). Plants hold no lava code:
// for them the field alone decides.
TEST(FrameValues, AChunkWithoutLavaInAFrameWithoutLampLightIsGlowless) {
    struct Case {
        const char* what;
        float world;                         // sky_origin w: a planet's extent, -1 Hell, -2 the Moon
        float share;                         // globe w: the share with which the field is read
        std::optional<uint64_t> lamp_cells;  // the uploaded field's; none before the first
        bool lava;
        bool lampless, glowless;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"no lava, no lamp light", 40000.0f, 1.0f, 0, false, true, true},
        {"a flat world", 0.0f, 1.0f, 0, false, true, true},
        {"the Moon", -2.0f, 1.0f, 0, false, true, true},
        {"lava in the chunk", 40000.0f, 1.0f, 0, true, true, false},
        {"Hell keeps no lava list", -1.0f, 1.0f, 0, false, true, false},
        {"one lamp cell in the field", 40000.0f, 1.0f, 1, false, false, false},
        {"lamp light, the field fading in", 40000.0f, 0.25f, 12, false, false, false},
        {"lamp light in a field not read", 40000.0f, 0.0f, 12, false, true, true},
        {"a share that is no number", 40000.0f, nan, 12, false, true, true},
        {"no field yet, read", 40000.0f, 1.0f, std::nullopt, false, false, false},
        {"no field yet, not read", 40000.0f, 0.0f, std::nullopt, false, true, true},
        {"lava and lamp light", 40000.0f, 1.0f, 3, true, false, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<Frame>();
        block->sky_origin = glm::vec4(-20.0f, -15.0f, -20.0f, c.world);
        block->globe.w = c.share;
        FieldAnswer field;
        if (c.lamp_cells) field.stats.lamp_cells = *c.lamp_cells;
        world::ChunkLight light;
        if (c.lava) light.lava_glow = {{3, 10, 3}};
        const bool lampless = field_is_lampless(*block, c.lamp_cells ? &field : nullptr);
        EXPECT_EQ(lampless, c.lampless) << c.what;
        EXPECT_EQ(chunk_surface_is_glowless(*block, light, lampless), c.glowless) << c.what;
    }
}

// The dry ground skips the wetness and ripple steps: only a frame without rain, and without a
// column whose ground holds a puddle (a weather word's top four bits) while the map is on and the
// weather's puddle level is above 0, is dry. The word's roof, canopy and density bits are not wetness.
TEST(FrameValues, OnlyAFrameWithoutRainOrPuddlesIsDry) {
    struct Case {
        float rain;
        float puddles;  // the weather's puddle level
        float map_on;   // the map vector's y
        size_t column;  // the column given `word`; past the map's end for none
        uint32_t word;
        bool dry;
    };
    const size_t none = 16384;
    const Case cases[] = {
        {0.0f, 0.0f, 128.0f, none, 0u, true},          {-0.5f, 0.5f, 128.0f, none, 0u, true},
        {0.001f, 0.0f, 0.0f, none, 0u, false},         {std::nanf(""), 0.0f, 0.0f, none, 0u, false},
        {0.0f, 0.5f, 128.0f, 0, 1u << 28, false},      {0.0f, 0.5f, 128.0f, 16383, 0xF0000000u, false},
        {0.0f, 0.5f, 128.0f, 8191, 0x0FFFFFFFu, true},  // roof, canopy, density: dry ground
        {0.0f, 0.0f, 128.0f, 8191, 1u << 28, true},     // no puddles left
        {0.0f, 0.5f, 0.0f, 8191, 1u << 28, true},       // the map is off
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {c.rain, 0.0f, 0.0f, c.puddles};
        block->map = {-64.0f, c.map_on, -64.0f, 0.0f};
        // The flash, wind and bolt do not matter.
        block->flash = glm::vec4(1.0f);
        block->wind = glm::vec4(3.0f);
        if (c.column < none) block->cols[c.column] = c.word;
        const auto bytes = std::as_bytes(std::span(block.get(), 1));
        EXPECT_EQ(near_surface_is_dry(bytes), c.dry)
            << "rain " << c.rain << " puddles " << c.puddles << " column " << c.column << " word " << c.word;
    }
    // No weather block prepared: the zeros uploaded are dry; a short block is not read.
    EXPECT_TRUE(near_surface_is_dry(weather_block_bytes({})));
    const std::array<std::byte, 16> short_block{};
    EXPECT_FALSE(near_surface_is_dry(short_block));
    // Soaked ground (rain z) stays wet after the rain has stopped, whatever the map holds.
    for (const float soaked : {1.0f, 0.01f, std::nanf("")}) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {0.0f, 0.0f, soaked, 0.0f};
        EXPECT_FALSE(near_surface_is_dry(std::as_bytes(std::span(block.get(), 1)))) << "soaked " << soaked;
    }
}

// A chunk's ground and plants skip the wetness steps when no column they cover holds a puddle: the
// chunk's x and z, widened by a tenth of a block for the plants' sway, as the surface reads the map
// (floor of the offset from its origin); columns beyond the map are dry. Rain wets every chunk.
TEST(FrameValues, AChunkNoPuddleLiesUnderIsDry) {
    struct Case {
        const char* what;
        float rain;
        float puddles;
        float box_x;       // the box spans x and z from here, 24 blocks across
        int32_t column_x;  // the one column holding a puddle, in map cells (-1: none)
        int32_t column_z;
        bool dry;
    };
    // The map's origin is (-64, -64): world x = cell - 64.
    const Case cases[] = {
        {"a puddle under the chunk", 0.0f, 1.0f, 0.0f, 70, 70, false},
        {"a puddle in the sway margin below x", 0.0f, 1.0f, 0.0f, 63, 70, false},
        {"a puddle under the chunk's far edge", 0.0f, 1.0f, 0.0f, 88, 88, false},
        {"a puddle beyond the margin below x", 0.0f, 1.0f, 0.0f, 62, 70, true},
        {"a puddle beyond the margin above z", 0.0f, 1.0f, 0.0f, 70, 89, true},
        {"no puddle in the map", 0.0f, 1.0f, 0.0f, -1, 0, true},
        {"no puddle level", 0.0f, 0.0f, 0.0f, 70, 70, true},
        {"rain and no puddle", 0.5f, 0.0f, 0.0f, -1, 0, false},
        {"a chunk beyond the map, puddles at its edge", 0.0f, 1.0f, 70.0f, 127, 127, true},
        {"a chunk across the map's edge", 0.0f, 1.0f, 50.0f, 127, 127, false},
        {"a chunk before the map", 0.0f, 1.0f, -100.0f, 0, 0, true},
        {"a chunk reaching into the map", 0.0f, 1.0f, -88.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {c.rain, 0.0f, 0.0f, c.puddles};
        block->map = {-64.0f, 128.0f, -64.0f, 0.0f};
        // Roof and canopy bits everywhere are not wetness.
        for (uint32_t& w : block->cols)
            w = 0x0FFFFFFFu;
        if (c.column_x >= 0) block->cols[size_t(c.column_z * 128 + c.column_x)] |= 1u << 28;
        const auto bytes = std::as_bytes(std::span(block.get(), 1));
        const Box3 box{{c.box_x, 0.0f, c.box_x}, {c.box_x + 24.0f, 40.0f, c.box_x + 24.0f}};
        EXPECT_EQ(box_surface_is_dry(bytes, box), c.dry) << c.what;
        // The frame's own rule sees every puddle of the map.
        EXPECT_EQ(near_surface_is_dry(bytes), c.rain <= 0.0f && (c.column_x < 0 || c.puddles <= 0.0f))
            << c.what;
    }
    const auto dry = std::make_unique<WeatherBlock>();
    const auto bytes = std::as_bytes(std::span(dry.get(), 1));
    EXPECT_FALSE(box_surface_is_dry(bytes, empty_box())) << "a chunk without vertices";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(box_surface_is_dry(bytes, Box3{{0.0f, 0.0f, nan}, {24.0f, 40.0f, 24.0f}})) << "NaN";
    const std::array<std::byte, 16> short_block{};
    EXPECT_FALSE(box_surface_is_dry(short_block, Box3{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}));
}

// A chunk's grass reaches its cells' boxes, widened sideways by each cell's height; cells without
// patches add nothing.
TEST(FrameValues, AChunksGrassReachesItsCellsWidenedByTheirHeight) {
    PackedChunkMesh packed;
    EXPECT_FALSE(chunk_grass_reach(packed).min[0] <= chunk_grass_reach(packed).max[0]) << "no grass";
    packed.grass_cells[0] = {{0.0f, 3.0f, 0.0f}, {8.0f, 4.5f, 8.0f}, 0, 5};
    packed.grass_cells[4] = {{8.0f, 5.0f, 8.0f}, {16.0f, 5.5f, 16.0f}, 5, 2};
    packed.grass_cells[8] = {{-90.0f, -90.0f, -90.0f}, {90.0f, 90.0f, 90.0f}, 7, 0};
    const Box3 reach = chunk_grass_reach(packed);
    EXPECT_EQ(reach.min, (std::array<float, 3>{-1.5f, 3.0f, -1.5f}));
    EXPECT_EQ(reach.max, (std::array<float, 3>{16.5f, 5.5f, 16.5f}));
}

// Six planes where only the first one, x ≥ 0 scaled by `scale`, can turn a box away.
Frustum one_wall(float scale) {
    Frustum f;
    f.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1000.0f));
    f[0] = glm::vec4(scale, 0.0f, 0.0f, 0.0f);
    return f;
}

TEST(FrustumBox, KeepsBoxesWithinTheMarginOfEveryPlane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scale, min_x, max_x;
        bool seen;
    };
    const Case cases[] = {
        {1.0f, -3.0f, 2.0f, true},          // straddles the plane
        {1.0f, -3.0f, -1.0f, false},        // wholly outside
        {1.0f, -3.0f, -0.25f, true},        // farthest corner exactly at the margin
        {1.0f, -3.0f, -0.2500001f, false},  // just beyond it
        {1.0f, -0.2f, -0.2f, true},         // a point within the margin
        {1.0f, -0.3f, -0.3f, false},        // a point beyond it
        {2.0f, -0.2f, -0.2f, false},        // the margin is in the plane's own units
        {-1.0f, 0.3f, 0.5f, false},         // a plane facing the other way reads the low side
        {-1.0f, 0.2f, 0.3f, true},         {1.0f, -3.0f, nan, false},  // a sum that is not a number
        {1.0f, 1.0f, 0.5f, false},                                     // an empty box
    };
    for (const Case& c : cases) {
        const Box3 box{{c.min_x, 0.0f, 0.0f}, {c.max_x, 1.0f, 1.0f}};
        EXPECT_EQ(frustum_has_box(one_wall(c.scale), box), c.seen)
            << "plane x scale " << c.scale << ", box x " << c.min_x << " .. " << c.max_x;
    }
}

TEST(FrustumBox, ACameraSeesWhatIsBeforeItAndNotWhatIsBehind) {
    const glm::mat4 view_projection = camera_projection(base::kPi / 3.0f, 1600, 900);
    const Frustum f = frustum_planes(view_projection);
    EXPECT_TRUE(frustum_has_box(f, Box3{{-1.0f, -1.0f, -12.0f}, {1.0f, 1.0f, -10.0f}}));
    EXPECT_FALSE(frustum_has_box(f, Box3{{-1.0f, -1.0f, 10.0f}, {1.0f, 1.0f, 12.0f}}));
    EXPECT_FALSE(frustum_has_box(f, Box3{{400.0f, -1.0f, -12.0f}, {402.0f, 1.0f, -10.0f}}));
}

}  // namespace
}  // namespace mf::gpu
