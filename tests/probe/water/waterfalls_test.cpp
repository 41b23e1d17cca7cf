#include "probe/water/waterfalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "diag/repro.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::Block;

double num(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    if (!f) return std::numeric_limits<double>::quiet_NaN();
    if (const auto* d = std::get_if<double>(&f->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&f->data)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&f->data)) return static_cast<double>(*i);
    return std::numeric_limits<double>::quiet_NaN();
}

world::FallSighting fall_at(float x, float level, float z, float drop, float dx = 1.0f, float dz = 0.0f) {
    world::FallSighting f;
    f.brink_x = x;
    f.brink_level = level;
    f.brink_z = z;
    f.dir_x = dx;
    f.dir_z = dz;
    f.drop = drop;
    f.width = 4.0f;
    f.fall.top_level = static_cast<int32_t>(level);
    f.fall.bottom_level = static_cast<int32_t>(level - drop);
    return f;
}

TEST(WaterfallPixels, ClassesFollowTheCodeColours) {
    struct Case {
        uint8_t r, g, b, a, want;
    };
    const Case cases[] = {
        {255, 64, 128, 255, 5},  {10, 64, 128, 0, 5},     {10, 64, 128, 255, 0},   // pool foam
        {255, 128, 128, 255, 3}, {10, 128, 128, 0, 3},    {10, 128, 128, 200, 0},  // mist
        {0, 159, 128, 0, 3},     {203, 160, 128, 0, 1},   {204, 160, 128, 0, 2},   // green 160, red 204
        {0, 192, 128, 1, 0},     {255, 192, 128, 255, 0},                          // not coded water
        {0, 0, 255, 0, 4},       {0, 0, 255, 1, 0},                                // other water
        {255, 64, 127, 0, 0},    {255, 64, 129, 0, 0},                             // any other blue
    };
    std::vector<uint8_t> rgba;
    for (const Case& c : cases)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    rgba.insert(rgba.end(), {0, 0, 255});  // a partial pixel is no pixel
    const std::vector<uint8_t> classes = classify_water_pixels(rgba);
    ASSERT_EQ(classes.size(), std::size(cases));
    for (std::size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(classes[i], cases[i].want) << "case " << i;
}

TEST(WaterfallPixels, WhiteCountsAndClassStats) {
    const std::vector<uint8_t> normal{200, 200, 200, 0, 255, 255, 199, 255, 250, 240, 230, 9, 10, 20, 31, 0};
    EXPECT_EQ(count_white_pixels(normal), 2u);

    // Only the pixels that both pictures have are summed; classes past the picture are left out.
    const std::vector<uint8_t> classes{1, 1, 0, 1, 1, 1};
    const auto sums = water_class_sums(classes, normal);
    EXPECT_EQ(sums[1].count, 3u);
    EXPECT_EQ(sums[1].white, 1u);
    EXPECT_EQ(sums[1].rgb[2], 200.0 + 199.0 + 31.0);
    EXPECT_EQ(sums[0].count, 1u);
    EXPECT_EQ(sums[0].white, 1u);

    const Value stats = water_class_stats({3, 1, {1.0, 2.0, 100.0}});
    EXPECT_EQ(num(stats, "pixels"), 3.0);
    EXPECT_EQ(num(stats, "white_share"), 0.333);
    const Value& mean = *stats.find("mean_rgb");
    EXPECT_EQ(std::get<double>(mean.as_array()->at(0).data), 0.3);
    EXPECT_EQ(std::get<double>(mean.as_array()->at(2).data), 33.3);

    const Value none = water_class_stats({});
    EXPECT_EQ(num(none, "pixels"), 0.0);
    EXPECT_EQ(num(none, "white_share"), 0.0);
    for (const Value& c : *none.find("mean_rgb")->as_array())
        EXPECT_EQ(std::get<double>(c.data), 0.0);
}

// Ground of stone up to level 9 (its top at 10), a pool of water at x in [20, 30) up to level 9
// over stone to 5, and nothing at all (air every level) for x < −50.
Block test_block(int32_t x, int32_t y, int32_t z) {
    (void)z;
    if (x < -50) return Block::Air;
    if (x >= 20 && x < 30) return y <= 5 ? Block::Stone : (y <= 9 ? Block::Water : Block::Air);
    return y <= 9 ? Block::Stone : Block::Air;
}

TEST(WaterfallGeometry, SamplesAgainstTheBlocksBelow) {
    const world::FallSighting fall = fall_at(0.5f, 20.0f, 0.5f, 10.0f);
    // On the water (gap 0.1), floating 2 m over stone, buried 0.5 m in stone, over a void, and one
    // of no weight that counts for nothing but the sample count.
    const std::vector<world::SheetSample> samples{{25.5f, 10.1f, 0.5f, 0.5f},
                                                  {5.5f, 12.0f, 0.5f, 0.25f},
                                                  {5.5f, 9.5f, 0.5f, 0.25f},
                                                  {-60.5f, 10.0f, 0.5f, 1.0f},
                                                  {5.5f, 30.0f, 0.5f, 0.0f}};
    const Value g = fall_geometry(test_block, fall, samples);
    EXPECT_EQ(num(g, "samples"), 5.0);
    EXPECT_EQ(num(g, "weight"), 2.0);
    EXPECT_EQ(num(g, "on_water"), 0.25);
    EXPECT_EQ(num(g, "floating"), 0.625);  // 0.25 over stone and the void's 1.0
    EXPECT_EQ(num(g, "buried"), 0.125);
    EXPECT_EQ(num(g, "over_dry"), 0.25);
    // |0.1| 0.5 + 2 0.25 + 0.5 0.25 over the whole weight 2 (the void adds no gap).
    EXPECT_EQ(num(g, "mean_gap_m"), std::round((0.05 + 0.5 + 0.125) / 2.0 * 100.0) / 100.0);
    EXPECT_EQ(num(g, "max_floating_m"), 2.0);
    EXPECT_EQ(num(g, "max_buried_m"), 0.5);
    EXPECT_EQ(num(g, "fall_bottom"), 10.0);
    // The jet from x 0.5 lands 0.35 + 2.2 √(20 / 9.81) ≈ 3.49 m out, on stone at level 10.
    EXPECT_EQ(num(g, "landing_surface"), 10.0);
    EXPECT_FALSE(*g.find("landing_is_water")->as_bool());
}

TEST(WaterfallGeometry, NoWeightAndNoLanding) {
    const world::FallSighting fall = fall_at(-80.5f, 20.0f, 0.5f, 10.0f);
    const std::vector<world::SheetSample> samples{{-80.5f, 15.0f, 0.5f, 0.0f}};
    const Value g = fall_geometry(test_block, fall, samples);
    EXPECT_EQ(num(g, "samples"), 1.0);
    for (std::string_view k : {"weight", "on_water", "floating", "buried", "over_dry", "mean_gap_m",
                               "max_floating_m", "max_buried_m"})
        EXPECT_EQ(num(g, k), 0.0) << k;
    EXPECT_TRUE(g.find("landing_surface")->is_null());
    EXPECT_TRUE(g.find("landing_is_water")->is_null());
}

TEST(WaterfallViews, OffRayDistanceAndTheSeenFall) {
    // A negative drop throws 0.35 m and lands above the brink.
    const world::FallSighting up = fall_at(0.0f, 10.0f, 0.0f, -2.0f);
    const auto foot = fall_foot(up);
    EXPECT_FLOAT_EQ(foot[0], 0.35f);
    EXPECT_FLOAT_EQ(foot[1], 12.0f);

    const std::array<float, 3> eye{0.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, -1.0f};
    // Feet at x 3.35 and −2.65 (throw 0.35 each way), 10 m ahead, and one behind the eye.
    const world::FallSighting right = fall_at(3.0f, 0.0f, -10.0f, 0.0f);
    const world::FallSighting left = fall_at(-3.0f, 0.0f, -10.0f, 0.0f, -1.0f, 0.0f);
    const world::FallSighting behind = fall_at(0.0f, 0.0f, 2.65f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(off_ray_distance(right, eye, forward), 3.35f);
    EXPECT_FLOAT_EQ(off_ray_distance(behind, eye, forward), 3.0f);  // from the eye itself
    // Of the two at 3.35 m the earlier is seen; a nearer one later in the list wins.
    const std::vector<world::FallSighting> tie{fall_at(5.0f, 0.0f, -10.0f, 0.0f), left, right};
    EXPECT_EQ(seen_fall(tie, eye, forward), std::optional<std::size_t>(1));
    const std::vector<world::FallSighting> nearer{left, right, behind};
    EXPECT_EQ(seen_fall(nearer, eye, forward), std::optional<std::size_t>(2));
    EXPECT_EQ(seen_fall({}, eye, forward), std::nullopt);
}

TEST(WaterfallViews, CameraSearchTakesTheFirstClearSpot) {
    const world::FallSighting fall = fall_at(0.5f, 20.0f, 0.5f, 10.0f);
    // In open air the first candidate: height 0.15, distance factor 1, straight downstream.
    const auto open = fall_camera([](int32_t, int32_t, int32_t) { return Block::Air; }, fall);
    ASSERT_TRUE(open);
    const float s = 2.2f * std::sqrt(20.0f / 9.81f) + 0.35f;
    const float mx = (0.5f + 0.5f + s) / 2.0f;
    const float d = 8.0f + 8.0f + 1.6f + 6.0f;
    EXPECT_NEAR(open->eye[0], mx + d, 1e-4);
    EXPECT_NEAR(open->eye[1], 15.0f + 1.0f + 1.5f, 1e-4);
    EXPECT_NEAR(open->target[0], mx, 1e-4);
    EXPECT_NEAR(open->fov, 1.0821041f, 1e-7);

    // A strip of stone at z 0 blocks only the straight line: +0.5 rad is tried before −0.5. A wide
    // wall sends the search round to 0.9 rad, the first angle past it.
    const auto strip = fall_camera(
        [](int32_t x, int32_t, int32_t z) { return x >= 10 && z == 0 ? Block::Stone : Block::Air; }, fall);
    ASSERT_TRUE(strip);
    EXPECT_NEAR(strip->eye[0], mx + d * std::cos(0.5f), 1e-4);
    EXPECT_NEAR(strip->eye[2], 0.5f + d * std::sin(0.5f), 1e-4);
    const auto walled =
        fall_camera([](int32_t x, int32_t,
                       int32_t z) { return x >= 10 && z >= -4 && z <= 4 ? Block::Stone : Block::Air; },
                    fall);
    ASSERT_TRUE(walled);
    EXPECT_NEAR(walled->eye[2], 0.5f + d * std::sin(0.9f), 1e-4);
    // Water to level 18 holds every eye at height 0.15 (17.5) but blocks no sightline.
    const auto wet =
        fall_camera([](int32_t, int32_t y, int32_t) { return y <= 18 ? Block::Water : Block::Air; }, fall);
    ASSERT_TRUE(wet);
    EXPECT_NEAR(wet->eye[1], 21.0f, 1e-4);
    EXPECT_NEAR(wet->eye[0], mx + d, 1e-4);
    EXPECT_FALSE(fall_camera([](int32_t, int32_t, int32_t) { return Block::Stone; }, fall));
}

TEST(WaterfallViews, ReproCodeGivesTheFixedView) {
    const auto code = diag::decode_repro_code("MF1-0401TA009N2KNH2PQ992402VZZZZZNQYZZZNZMG001RACQ7318K0258");
    ASSERT_TRUE(code) << code.error().message();
    EXPECT_EQ(code->seed, 2473244027201930573ull);
    EXPECT_EQ(code->x, -165);
    EXPECT_EQ(code->y, -298);
    EXPECT_EQ(code->z, 53855);
    EXPECT_EQ(code->yaw, 42608);
    EXPECT_EQ(code->pitch, -7332);
    const ProbeCamera cam = repro_camera({-10.3125f, -18.625f, 3365.9375f}, code->yaw, code->pitch);
    EXPECT_FLOAT_EQ(cam.eye[1], -18.625f + 1.61f);
    const float f[3] = {cam.target[0] - cam.eye[0], cam.target[1] - cam.eye[1], cam.target[2] - cam.eye[2]};
    EXPECT_NEAR(f[1], std::sin(-0.7332f), 1e-6);
    EXPECT_NEAR(std::atan2(f[0], -f[2]), 4.0850f - 2.0f * 3.14159265f, 1e-3);  // yaw about 234°
    EXPECT_NEAR(cam.fov, 1.1868238f, 1e-7);
}

}  // namespace
}  // namespace mf::probe
