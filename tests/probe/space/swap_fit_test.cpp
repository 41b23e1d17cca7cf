#include "probe/space/swap_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;

double fit_member(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m && m->as_number() ? *m->as_number() : std::nan("");
}

ProbeCamera looking(glm::vec3 eye, glm::vec3 direction, float fov) {
    const glm::vec3 t = eye + direction;
    return ProbeCamera{{eye.x, eye.y, eye.z}, {t.x, t.y, t.z}, fov};
}

// A flat ground at `height` over a body so large that the grid's rays see it as flat.
GroundSampler flat_at(float height) {
    return [height](float, float) { return height; };
}

constexpr float kHugeBody = 1.0e5f;

TEST(SwapFit, PixelRayPutsRowZeroAtTheTopAndSpreadsByTheFieldOfView) {
    const ProbeCamera cam = looking({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.5707964f);
    // 2 × 2 image at 90°: the top-right pixel looks half right and half up.
    const glm::vec3 top_right = pixel_ray(cam, 2, 2, 1, 0);
    const glm::vec3 want = glm::normalize(glm::vec3(0.5f, 0.5f, -1.0f));
    EXPECT_NEAR(top_right.x, want.x, 1e-6f);
    EXPECT_NEAR(top_right.y, want.y, 1e-6f);
    EXPECT_NEAR(top_right.z, want.z, 1e-6f);
    // A wide image widens x by its aspect only.
    const glm::vec3 wide = pixel_ray(cam, 4, 2, 3, 1);
    const glm::vec3 want_wide = glm::normalize(glm::vec3(1.5f, -0.5f, -1.0f));
    EXPECT_NEAR(wide.x, want_wide.x, 1e-6f);
    EXPECT_NEAR(wide.y, want_wide.y, 1e-6f);
}

TEST(SwapFit, ApproximateAcosAndAngles) {
    for (float c : {-1.0f, -0.7f, -0.2f, 0.0f, 0.3f, 0.9f, 0.999f, 1.0f})
        EXPECT_NEAR(approx_acos(c), std::acos(c), 2e-6f) << c;
    EXPECT_NEAR(degrees(3.1415927f), 180.0f, 1e-4f);
    EXPECT_NEAR(degrees(direction_angle({1.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f})), 90.0f, 1e-3f);
    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(rotation_angle(id, turn), 0.5f, 1e-4f);
    // q and −q are the same rotation.
    EXPECT_NEAR(rotation_angle(turn, -turn), 0.0f, 1e-3f);
}

TEST(SwapFit, RayGridAgreesOnOneGroundAndCountsTheGaps) {
    const ProbeCamera down = looking({0.0f, 30.0f, 0.0f}, {0.0f, -1.0f, -1.2f}, 1.0f);
    RaySide before{down, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), {0.0f, 30.0f, 0.0f}, flat_at(0.0f)};
    RaySide after = before;
    const RayGrid same = cast_ray_grid(before, after, kHugeBody);
    ASSERT_GT(same.both, 0u);
    EXPECT_EQ(same.one_side, 0u);
    EXPECT_EQ(same.ground_gaps.size(), same.both);
    for (float g : same.ground_gaps)
        EXPECT_EQ(g, 0.0f);
    for (float d : same.distance_gaps)
        EXPECT_EQ(d, 0.0f);
    ASSERT_EQ(same.limb_gaps.size(), kGridColumns);
    for (float l : same.limb_gaps)
        EXPECT_EQ(l, 0.0f);

    // The after side's ground 5 m higher: every ray that meets both grounds is shorter after and
    // sees the before ground 5 m off.
    after.ground = flat_at(5.0f);
    const RayGrid raised = cast_ray_grid(before, after, kHugeBody);
    ASSERT_GT(raised.both, 0u);
    for (float g : raised.ground_gaps)
        EXPECT_NEAR(g, 5.0f, 1e-3f);
    for (float d : raised.distance_gaps)
        EXPECT_GT(d, 1.0f);

    // An after ground no ray reaches: every hit is on one side only and no column adds a limb gap.
    after.ground = flat_at(-5000.0f);
    const RayGrid missed = cast_ray_grid(before, after, kHugeBody);
    EXPECT_EQ(missed.both, 0u);
    EXPECT_EQ(missed.one_side, same.both);
    EXPECT_TRUE(missed.limb_gaps.empty());
    EXPECT_TRUE(sample_summary(missed.limb_gaps).is_null());
}

TEST(SwapFit, ShaderAgainstFormulaCountsTheFourCases) {
    PreSwap before;
    before.camera = looking({0.0f, 30.0f, 0.0f}, {0.0f, -0.3f, -1.0f}, 1.0f);
    before.viewpoint = {0.0f, 30.0f, 0.0f};
    constexpr uint32_t w = 8, h = 6;
    // The formula: the lower rows meet the ground, the upper ones the sky. The shader's mask says
    // body on the left half.
    std::vector<float> mask(w * h, 0.0f);
    for (uint32_t i = 0; i < h; ++i)
        for (uint32_t j = 0; j < w / 2; ++j)
            mask[i * w + j] = 255.0f;
    const ShaderFormula c = compare_shader_formula(before, mask, w, h, kHugeBody, flat_at(0.0f));
    EXPECT_EQ(c.pixels, uint64_t{w * h});
    EXPECT_EQ(c.both_moon + c.both_sky + c.formula_only + c.shader_only, c.pixels);
    EXPECT_GT(c.both_moon, 0u);
    EXPECT_GT(c.both_sky, 0u);
    EXPECT_EQ(c.both_moon, c.formula_only);  // the ground rows split evenly between the halves
    EXPECT_EQ(c.shader_only, c.both_sky);
    // A mask shorter than the image reads as sky where it ends.
    const ShaderFormula short_mask = compare_shader_formula(before, {}, w, h, kHugeBody, flat_at(0.0f));
    EXPECT_EQ(short_mask.shader_only + short_mask.both_moon, 0u);
}

TEST(SwapFit, MoonFitMeasuresTheGapsBetweenTheViews) {
    PreSwap before;
    before.camera = looking({0.0f, 30.0f, 0.0f}, {0.0f, -1.0f, -1.2f}, 1.0f);
    before.viewpoint = {0.0f, 30.0f, 0.0f};
    before.rotation = glm::angleAxis(-1.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    PostSwap after;
    after.camera = looking({3.0f, 30.0f, 4.0f}, {0.0f, -1.0f, -1.2f}, 1.0f);
    after.origin = {3.0f, 30.0f, 4.0f};
    after.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const Value fit =
        moon_swap_fit(before, ShaderFormula{12, 1, 2, 3, 6}, after, flat_at(0.0f), flat_at(0.0f), kHugeBody);
    EXPECT_NEAR(fit_member(fit, "eye_gap_m"), 5.0, 1e-4);
    EXPECT_NEAR(fit_member(fit, "rotation_gap_deg"), 57.2958, 0.01);
    EXPECT_NEAR(fit_member(fit, "polar_angle_deg"), 57.2958, 0.01);
    EXPECT_NEAR(fit_member(fit, "eye_height_m"), 30.0, 1e-4);
    const Value* pixels = fit.find("shader_vs_formula");
    ASSERT_TRUE(pixels);
    EXPECT_EQ(fit_member(*pixels, "shader_only"), 6.0);
    EXPECT_EQ(base::json::to_compact(*fit.find("grid")), "[96,60]");
    // The before rays are turned up by the ball's rotation: the views disagree, so some rays meet
    // the ground on one side only.
    EXPECT_GT(fit_member(fit, "rays_ground_on_one_side_only"), 0.0);
    for (const char* key : {"ground_height_gap_m", "distance_gap_m", "limb_row_gap_rows_of_60"})
        EXPECT_TRUE(fit.find(key)) << key;
}

TEST(SwapFit, RoundTripFitKeysByTargetAndBall) {
    const glm::vec3 moon(2600.0f, 6000.0f, -3400.0f);
    PreSwap pre;
    pre.camera = looking(moon + glm::vec3(0.0f, 1300.0f, 0.0f), {0.0f, -1.0f, -0.5f}, 1.0f);
    pre.viewpoint = {0.0f, 260.0f, 0.0f};
    pre.body = 10;
    pre.drawn = true;
    RoundTripAfter after;
    after.view.camera = looking({0.0f, 42.0f, 0.0f}, {0.0f, -1.0f, -0.5f}, 1.0f);
    after.view.origin = {0.0f, 42.0f, 0.0f};
    after.ground_at_arrival = 40.0f;
    after.sun_bent = space_sun_direction(300.0f);
    after.ground = flat_at(40.0f);

    // A place that is no body: only where the trip began and ended.
    const Value hell = round_trip_swap_fit(pre, 9, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 300.0f, after);
    ASSERT_TRUE(hell.as_object());
    EXPECT_EQ(base::json::to_compact(hell), "{\"at\":[4.0,5.0,6.0],\"from\":[1.0,2.0,3.0]}");

    // From outside the ball, with no bake yet: the measures are there, the rays say why not.
    const glm::vec3 p0 = moon + glm::vec3(0.0f, 1300.0f, 0.0f);
    const Value fit = round_trip_swap_fit(pre, 10, p0, {0.0f, 45.0f, 0.0f}, 300.0f, after);
    EXPECT_EQ(*fit.find("relief_drawn_before")->as_bool(), true);
    EXPECT_NEAR(fit_member(fit, "height_over_ground_after_m"), 5.0, 1e-4);
    EXPECT_NEAR(fit_member(fit, "height_over_ball_before_m"), 1300.0 - 1040.7662, 1e-2);
    const Value* dip = fit.find("limb_dip_deg");
    ASSERT_TRUE(dip);
    EXPECT_NEAR(fit_member(*dip, "ball_now"), std::acos(1040.7662 / 1300.0) * 57.29578, 1e-2);
    EXPECT_GT(fit_member(*dip, "world"), 0.0);
    EXPECT_EQ(base::json::to_compact(*fit.find("rays")), "{\"error\":\"relief not baked\"}");
    for (const char* key : {"sun", "home_planet"})
        EXPECT_TRUE(fit.find(key)) << key;
    // The bent sun of a flat world turned by no rotation is the sun itself.
    EXPECT_NEAR(fit_member(*fit.find("sun"), "gap_deg"), 0.0, 0.05);

    // From inside the ball the ball hides no horizon; a planet found before a trip to the Moon
    // was not the Moon drawn.
    pre.body = 2;
    const Value inside = round_trip_swap_fit(pre, 10, moon + glm::vec3(0.0f, 900.0f, 0.0f),
                                             {0.0f, 45.0f, 0.0f}, 300.0f, after);
    EXPECT_EQ(fit_member(*inside.find("limb_dip_deg"), "ball_now"), 0.0);
    EXPECT_EQ(*inside.find("relief_drawn_before")->as_bool(), false);

    // With a bake the rays are cast.
    after.relief = flat_at(40.0f);
    const Value baked = round_trip_swap_fit(pre, 10, p0, {0.0f, 45.0f, 0.0f}, 300.0f, after);
    const Value* rays = baked.find("rays");
    ASSERT_TRUE(rays && rays->as_object());
    EXPECT_TRUE(rays->find("rays_on_ground_both"));
    EXPECT_FALSE(rays->find("shader_vs_formula"));
}

TEST(SwapFit, SampledColoursAndTheirLogText) {
    // Fewer than 997 pixels: only the first is counted.
    std::vector<uint8_t> small(4 * 10, 0xFF);
    small[0] = 0x1F;
    const auto few = sampled_colours(small);
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few.begin()->first, "00e0e0");
    // 998 pixels: the first and the 998th.
    std::vector<uint8_t> image(4 * 998, 0x00);
    image[997 * 4] = 0xC3;
    const auto two = sampled_colours(image);
    EXPECT_EQ(colour_map_text(two), "{\"000000\": 1, \"c00000\": 1}");
    EXPECT_EQ(colour_map_text({}), "{}");
}

TEST(SwapFit, SunDirectionFollowsTheDay) {
    const glm::vec3 noon = space_sun_direction(0.0f);
    const float a = 0.67f;
    const glm::vec3 want = glm::normalize(glm::vec3(-0.86f * std::cos(a), std::sin(a), 0.51f * std::cos(a)));
    EXPECT_NEAR(noon.x, want.x, 1e-6f);
    EXPECT_NEAR(noon.y, want.y, 1e-6f);
    const glm::vec3 next_day = space_sun_direction(1100.0f);
    EXPECT_NEAR(next_day.y, noon.y, 1e-5f);
    EXPECT_NEAR(glm::length(space_sun_direction(275.0f)), 1.0f, 1e-5f);
}

TEST(SwapFit, BodiesOfTheFit) {
    ASSERT_TRUE(swap_body(10));
    EXPECT_EQ(swap_body(10)->code, 10);
    EXPECT_FLOAT_EQ(swap_body(3)->ball_0111, 650.0f);
    EXPECT_FLOAT_EQ(swap_body(0)->centre.y, 23000.0f);
    EXPECT_FALSE(swap_body(5));
    EXPECT_FALSE(swap_body(8));
}

}  // namespace
}  // namespace mf::probe
