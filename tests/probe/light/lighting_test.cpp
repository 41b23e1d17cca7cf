#include "probe/light/lighting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "base/num.h"

namespace mf::probe {
namespace {

using Bytes = std::vector<uint8_t>;

// A W x H image, every pixel (v, v, v, 255).
Bytes grey_image(uint32_t w, uint32_t h, uint8_t v) {
    Bytes out;
    for (uint32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), {v, v, v, 255});
    return out;
}

double soil_number(const base::json::Value::Object& o, const char* key) {
    const auto* d = std::get_if<double>(&o.at(key).data);
    return d ? *d : std::nan("");
}

void set_pixel(Bytes& image, uint32_t w, uint32_t col, uint32_t row, uint8_t r, uint8_t g, uint8_t b) {
    const size_t i = (size_t(row) * w + col) * 4;
    image[i] = r;
    image[i + 1] = g;
    image[i + 2] = b;
}

// The solar disc region of a small image is its four middle pixels (radius 1): their mean
// brightening is the centre difference; the mean runs over every pixel of A.
TEST(LightingPair, CentreAndMeanDifferences) {
    Bytes a = grey_image(8, 8, 10);
    const Bytes b = grey_image(8, 8, 10);
    set_pixel(a, 8, 3, 3, 40, 40, 40);  // +30 in the disc
    set_pixel(a, 8, 4, 4, 22, 10, 10);  // +4 in the disc
    set_pixel(a, 8, 0, 0, 70, 70, 70);  // +60 outside it
    const LightingPair m = measure_lighting_pair(a, b, 8, 8, 1.0f);
    EXPECT_FLOAT_EQ(m.radius_pixels, 1.0f);
    EXPECT_FLOAT_EQ(m.centre_difference, 34.0f / 4.0f);
    EXPECT_FLOAT_EQ(m.mean_difference, 94.0f / 64.0f);
    EXPECT_EQ(m.brightened, 2u);  // +4 is not over 5

    // The disc's radius at the probe's size and the sun views' 32 degrees.
    const Bytes wide = grey_image(320, 200, 0);
    EXPECT_NEAR(measure_lighting_pair(wide, wide, 320, 200, 32.0f * base::kRadiansPerDegree).radius_pixels,
                4.2618327f, 1e-5f);

    // An odd image: the region is the middle pixel alone; its neighbour one pixel away is out.
    Bytes odd = grey_image(7, 7, 10);
    set_pixel(odd, 7, 3, 3, 40, 40, 40);
    set_pixel(odd, 7, 4, 3, 100, 100, 100);
    EXPECT_FLOAT_EQ(measure_lighting_pair(odd, grey_image(7, 7, 10), 7, 7, 1.0f).centre_difference, 30.0f);

    // One pixel in the region: its own difference; none: 0.
    Bytes one = grey_image(1, 1, 50);
    EXPECT_FLOAT_EQ(measure_lighting_pair(one, grey_image(1, 1, 20), 1, 1, 1.0f).centre_difference, 30.0f);
    EXPECT_FLOAT_EQ(measure_lighting_pair({}, {}, 4, 4, 1.0f).centre_difference, 0.0f);
}

TEST(LightingPair, ViewChecksByName) {
    struct Case {
        const char* name;
        float centre;
        float mean;
        uint32_t active;
        uint32_t detailed;
        int remaining;
        bool ok;
        ViewVerdict verdict;
    };
    const Case cases[] = {
        {"sun-photosphere", 17.5f, 0.0f, 0, 0, 3, true, ViewVerdict::Record},
        {"sun-photosphere", 17.0f, 0.0f, 0, 0, 3, true, ViewVerdict::Drop},   // exactly 17 is dropped
        {"sun-photosphere", 17.0f, 0.0f, 0, 0, 0, false, ViewVerdict::Drop},  // the sixteenth fails
        {"sun-cloud", 6.9f, 0.0f, 0, 0, 0, true, ViewVerdict::Record},
        {"sun-cloud", 7.0f, 0.0f, 0, 0, 0, false, ViewVerdict::Drop},
        {"sun-roof", -3.0f, 0.0f, 0, 0, 0, true, ViewVerdict::Record},
        {"placed-lantern-detail", 0.0f, 3.5f, 5, 1, 0, true, ViewVerdict::Record},
        {"placed-lantern-detail", 0.0f, 90.0f, 5, 0, 0, false, ViewVerdict::Drop},
        {"placed-lantern-detail", 0.0f, 3.0f, 5, 2, 0, false, ViewVerdict::Drop},
        {"hall-lanterns", 0.0f, 5.5f, 1, 0, 0, true, ViewVerdict::Record},
        {"hall-lanterns", 0.0f, 40.0f, 0, 3, 0, false, ViewVerdict::Drop},
        {"hall-lanterns", 0.0f, 5.0f, 4, 3, 0, false, ViewVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.centre) + " " + std::to_string(c.mean));
        LightingPair m;
        m.centre_difference = c.centre;
        m.mean_difference = c.mean;
        const auto v = judge_lighting_view(c.name, m, c.active, c.detailed, c.remaining);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) EXPECT_EQ(*v, c.verdict);
    }
    LightingPair cloud;
    cloud.centre_difference = 22.854166f;
    EXPECT_EQ(judge_lighting_view("sun-cloud", cloud, 0, 0, 0).error().message(),
              "The intervening cloud or roof must extinguish the solar disc (sun-cloud: 22.854166)");
}

// Two readbacks of a 4-pixel view: 16 colour bytes, then 16 depth bytes.
TEST(ControlPairs, DepthMustAgreeAndColourIsMeasured) {
    const uint64_t n = 16;
    Bytes a(32, 0);
    Bytes b(32, 0);
    for (size_t i = 0; i < n; ++i)
        a[i] = 10;
    a[4] = 16;  // one pixel's red by 6 over b
    b[8] = 5;   // another's red by 5 under a: not changed
    const auto m = measure_control_pair("daylight-in-hall", a, b, n);
    ASSERT_TRUE(m.has_value());
    // Pixel by pixel (a minus b over three channels): 10, 12, 8.33, 10; their mean.
    EXPECT_NEAR(m->mean_difference, (30.0f + 36.0f + 25.0f + 30.0f) / 3.0f / 4.0f, 1e-5f);
    EXPECT_EQ(m->changed, 4u);  // every pixel's green and blue differ by 10

    Bytes moved = b;
    moved[31] = 1;
    EXPECT_EQ(measure_control_pair("paving-relief", a, moved, n).error().message(),
              "The material/lighting control changed geometric depth for paving-relief");
    const Bytes shorter(b.begin(), b.end() - 4);
    EXPECT_FALSE(measure_control_pair("paving-relief", a, shorter, n).has_value());
}

TEST(ControlPairs, ChecksByName) {
    const uint64_t bytes = 320 * 200 * 4;  // 640 changed pixels is one in a hundred
    struct Case {
        const char* name;
        uint64_t changed;
        float mean;
        bool ok;
    };
    const Case cases[] = {
        {"paving-relief", 640, 0.0f, false},     {"paving-relief", 641, 0.0f, true},
        {"daylight-at-opening", 0, 1.5f, false}, {"daylight-at-opening", 0, 1.6f, true},
        {"daylight-in-hall", 0, -4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge_control_pair(c.name, {c.changed, c.mean}, bytes).has_value(), c.ok);
    }
}

// The lamp in hand lights the ground: red brighter by more than 5 in the left six tenths of the
// columns and below the middle row.
TEST(HandheldLamp, GroundPixelsCountBelowAndLeft) {
    struct Case {
        uint32_t col, row;
        uint8_t red_a, red_b;
        uint64_t count;
    };
    // 10 x 10: columns 0..5 and rows 6..9 count.
    const Case cases[] = {
        {0, 9, 100, 50, 1},  {5, 6, 100, 50, 1}, {6, 9, 100, 50, 0},  // column 6 is out
        {2, 5, 100, 50, 0},                                           // row 5 is the middle row
        {2, 8, 56, 50, 1},   {2, 8, 55, 50, 0},                       // by 6 / by exactly 5
        {2, 8, 255, 251, 0},                                          // 251 or more in B never counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        Bytes a = grey_image(10, 10, 0);
        Bytes b = grey_image(10, 10, 0);
        set_pixel(a, 10, c.col, c.row, c.red_a, 0, 0);
        set_pixel(b, 10, c.col, c.row, c.red_b, 0, 0);
        EXPECT_EQ(ground_pixels_brightened(a, b, 10, 10), c.count);
    }
}

// A 2 x 2 view straight down -z at the plane z = -5 from the origin with a 90 degree field: the
// pixel centres' rays leave at ±0.5 across and up.
TEST(SoilFixture, PixelsProjectOntoThePlane) {
    const ProbeCamera camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, base::kHalfPi};
    Bytes colour = grey_image(2, 2, 0);
    set_pixel(colour, 2, 1, 0, 9, 8, 7);
    const auto points = project_pixels_to_plane(2, 2, camera, colour, Axis::Z, -5.0f);
    ASSERT_EQ(points.size(), 4u);
    // Row 0 is the top; column 1 the right.
    EXPECT_NEAR(points[1].x, 2.5f, 1e-5f);
    EXPECT_NEAR(points[1].y, 2.5f, 1e-5f);
    EXPECT_NEAR(points[1].z, -5.0f, 1e-5f);
    EXPECT_EQ(points[1].r, 9.0f);
    EXPECT_EQ(points[1].b, 7.0f);
    EXPECT_NEAR(points[2].x, -2.5f, 1e-5f);
    EXPECT_NEAR(points[2].y, -2.5f, 1e-5f);
    // A plane behind the eye gives nothing.
    EXPECT_TRUE(project_pixels_to_plane(2, 2, camera, colour, Axis::Z, 5.0f).empty());
}

// Points on the wall (z = -5) at the middles of a 0.02 grid across x and y, coloured by a function
// of position.
template <typename Colour>
std::vector<SurfacePoint> wall_points(float x0, float x1, float y0, float y1, Colour colour) {
    std::vector<SurfacePoint> out;
    const int nx = int(std::lround((x1 - x0) / 0.02f));
    const int ny = int(std::lround((y1 - y0) / 0.02f));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float x = x0 + 0.02f * (float(i) + 0.5f);
            const float y = y0 + 0.02f * (float(j) + 0.5f);
            const auto [r, g, b] = colour(x, y);
            out.push_back({x, y, -5.0f, r, g, b});
        }
    return out;
}

TEST(SoilFixture, ColourStepAcrossALine) {
    // Bright above y = 88, dark below: the step is the whole difference. A white stripe just
    // beyond the 0.13 band above the line does not count.
    const auto points = wall_points(-1.0f, 1.0f, 87.5f, 88.5f, [](float, float y) {
        if (y >= 88.14f && y < 88.2f) return std::array<float, 3>{255.0f, 255.0f, 255.0f};
        return y >= 88.0f ? std::array<float, 3>{100.0f, 90.0f, 80.0f}
                          : std::array<float, 3>{40.0f, 30.0f, 20.0f};
    });
    const Window one[] = {{-1.0f, 0.0f}};
    EXPECT_NEAR(colour_step_across(points, Axis::Y, 88.0f, Axis::X, -5.5f, -4.5f, one), 60.0, 1e-9);
    // Inside the bright side there is no step.
    EXPECT_NEAR(colour_step_across(points, Axis::Y, 88.4f, Axis::X, -5.5f, -4.5f, one), 0.0, 1e-9);
    // No window qualifies: outside the third axis range, or a window with too few points.
    EXPECT_TRUE(std::isnan(colour_step_across(points, Axis::Y, 88.0f, Axis::X, -4.0f, -3.0f, one)));
    const Window narrow[] = {{0.0f, 0.25f}};  // along 0.1 .. 0.15: three columns of points
    const std::vector<SurfacePoint> sparse(points.begin(), points.begin() + 2);
    EXPECT_TRUE(std::isnan(colour_step_across(sparse, Axis::Y, 88.0f, Axis::X, -5.5f, -4.5f, narrow)));
}

// Green that repeats with every block gives no block repeat, whatever its depth within a block.
TEST(SoilFixture, AFringeThatRepeatsEachBlockHasNoBlockRepeat) {
    const auto wall = wall_points(-4.0f, 4.0f, 88.0f, 89.0f, [](float x, float y) {
        const float reach = x - std::floor(x) < 0.5f ? 0.3f : 0.1f;
        return y >= 89.0f - reach ? std::array<float, 3>{20.0f, 60.0f, 10.0f}
                                  : std::array<float, 3>{60.0f, 40.0f, 30.0f};
    });
    const auto doc = soil_measures(wall, {});
    ASSERT_NE(doc.as_object(), nullptr);
    EXPECT_NEAR(soil_number(*doc.as_object(), "fringe_block_repeat_cm"), 0.0, 1e-6);
    // The lowest green points stand 0.29 and 0.09 below the top.
    EXPECT_NEAR(soil_number(*doc.as_object(), "fringe_depth_cm"), 19.0, 0.01);
}

TEST(SoilFixture, GrassFringeDepthSpreadAndRepeat) {
    // Green reaches 0.3 below the top on the left half and 0.1 on the right half.
    const auto wall = wall_points(-4.0f, 4.0f, 88.0f, 89.0f, [](float x, float y) {
        const float reach = x < 0.0f ? 0.3f : 0.1f;
        return y >= 89.0f - reach - 0.001f ? std::array<float, 3>{20.0f, 60.0f, 10.0f}
                                           : std::array<float, 3>{60.0f, 40.0f, 30.0f};
    });
    const auto doc = soil_measures(wall, {});
    const auto* o = doc.as_object();
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(soil_number(*o, "fringe_depth_cm"), 19.0, 0.01);
    EXPECT_NEAR(soil_number(*o, "fringe_spread_cm"), 10.0, 0.01);
    // Bins one block apart differ only across the middle: 50 of 350 pairs by 0.2.
    EXPECT_NEAR(soil_number(*o, "fringe_block_repeat_cm"), 50.0 * 0.2 / 350.0 * 100.0, 0.01);
    EXPECT_EQ(o->size(), 11u);
    // With no floor points the floor steps are null.
    EXPECT_TRUE(o->at("ground_interior_step").is_null());
}

// Counts of a list of edits by block, the last edit of a cell winning.
std::map<world::Block, int> lighting_block_counts(const std::vector<world::BlockEdit>& edits,
                                                  std::map<std::array<int32_t, 3>, world::Block>& cells) {
    cells.clear();
    for (const world::BlockEdit& e : edits)
        cells[{e.pos.x, e.pos.y, e.pos.z}] = e.block;
    std::map<world::Block, int> counts;
    for (const auto& [pos, block] : cells)
        ++counts[block];
    return counts;
}

// The hall is a 15 x 9 x 26 box: a plank floor, a brick ceiling, brick walls with an opening 8
// wide and 5 high in the west wall, air inside and five lanterns at y = 84 placed last.
TEST(LightingFixtures, TheHallIsABrickBoxWithAnOpeningAndFiveLanterns) {
    using world::Block;
    const std::vector<world::BlockEdit> edits = lighting_hall_edits();
    ASSERT_EQ(edits.size(), 15u * 9u * 26u + 5u);
    std::map<std::array<int32_t, 3>, Block> cells;
    const auto counts = lighting_block_counts(edits, cells);
    ASSERT_EQ(cells.size(), 15u * 9u * 26u);
    EXPECT_EQ(counts.at(Block::Planks), 15 * 26);
    // The ceiling and seven rows of the 78 wall cells around the box, less the opening.
    EXPECT_EQ(counts.at(Block::Brick), 15 * 26 + 7 * 78 - 40);
    EXPECT_EQ(counts.at(Block::Air), 13 * 24 * 7 + 40 - 5);
    EXPECT_EQ(counts.at(Block::Lantern), 5);
    struct Cell {
        std::array<int32_t, 3> at;
        Block block;
    };
    const Cell probes[] = {
        {{-6, 81, 0}, Block::Planks},   {{8, 89, 7}, Block::Brick},    {{-6, 85, -10}, Block::Brick},
        {{8, 85, -10}, Block::Brick},   {{0, 85, -18}, Block::Brick},  {{0, 85, 7}, Block::Brick},
        {{6, 85, -10}, Block::Air},     {{-5, 85, 0}, Block::Air},     {{-6, 83, -5}, Block::Air},
        {{-6, 87, 2}, Block::Air},      {{-6, 82, 0}, Block::Brick},   {{-6, 88, 0}, Block::Brick},
        {{-6, 85, -6}, Block::Brick},   {{-6, 85, 3}, Block::Brick},   {{-3, 84, -14}, Block::Lantern},
        {{6, 84, -12}, Block::Lantern}, {{4, 84, -5}, Block::Lantern}, {{-4, 84, 4}, Block::Lantern},
        {{5, 84, 4}, Block::Lantern},
    };
    for (const Cell& c : probes)
        EXPECT_EQ(cells.at(c.at), c.block) << c.at[0] << "," << c.at[1] << "," << c.at[2];
    for (size_t i = edits.size() - 5; i < edits.size(); ++i)
        EXPECT_EQ(edits[i].block, Block::Lantern) << "the lanterns come after the box";
}

// The soil fixture clears a 17 x 18 x 10 box, then builds the wall (grass over four rows of dirt)
// at z = -6 and the floor strip at y = 79 in four materials, three columns each.
TEST(LightingFixtures, TheSoilWallAndTheFloorStrip) {
    using world::Block;
    const std::vector<world::BlockEdit> edits = soil_fixture_edits();
    ASSERT_EQ(edits.size(), 17u * 18u * 10u + 11u * 5u + 12u * 4u);
    for (size_t i = 0; i < 17u * 18u * 10u; ++i)
        ASSERT_EQ(edits[i].block, Block::Air) << "the box is cleared first";
    std::map<std::array<int32_t, 3>, Block> cells;
    const auto counts = lighting_block_counts(edits, cells);
    EXPECT_EQ(counts.at(Block::Grass), 11 + 12);
    EXPECT_EQ(counts.at(Block::Dirt), 44 + 12);
    EXPECT_EQ(counts.at(Block::Sand), 12);
    EXPECT_EQ(counts.at(Block::Stone), 12);
    struct Cell {
        std::array<int32_t, 3> at;
        Block block;
    };
    const Cell probes[] = {
        {{-5, 88, -6}, Block::Grass}, {{5, 88, -6}, Block::Grass},  {{0, 87, -6}, Block::Dirt},
        {{0, 84, -6}, Block::Dirt},   {{0, 89, -6}, Block::Air},    {{6, 86, -6}, Block::Air},
        {{-6, 79, -5}, Block::Grass}, {{-4, 79, -2}, Block::Grass}, {{-3, 79, -3}, Block::Sand},
        {{-1, 79, -3}, Block::Sand},  {{0, 79, -3}, Block::Stone},  {{2, 79, -4}, Block::Stone},
        {{3, 79, -4}, Block::Dirt},   {{5, 79, -5}, Block::Dirt},   {{0, 79, -1}, Block::Air},
    };
    for (const Cell& c : probes)
        EXPECT_EQ(cells.at(c.at), c.block) << c.at[0] << "," << c.at[1] << "," << c.at[2];
}

// The sun candidates: the first at (47, 52, -70), fifteen more on a circle of 60 around it; each
// view's eye is the point at height 105 of the sun ray through its candidate, looking along the
// sun. The cloud view's ray runs through (-7, 52, 68).
TEST(LightingFixtures, SunViewsLookUpTheSunRayFromHeight105) {
    const auto views = lighting_first_views();
    ASSERT_EQ(views.size(), 20u);
    const auto& s = kHallSun;
    const auto back_to_52 = [&](const LightingView& v) {
        const float t = (v.eye[1] - 52.0f) / s[1];
        return std::array<float, 3>{v.eye[0] - t * s[0], 52.0f, v.eye[2] - t * s[2]};
    };
    for (size_t i = 0; i < 17; ++i) {
        const LightingView& v = views[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string_view(v.name), i < 16 ? "sun-photosphere" : "sun-cloud");
        EXPECT_NEAR(v.eye[1], 105.0f, 1e-3f);
        EXPECT_EQ(v.look, s);
        EXPECT_EQ(v.fov_degrees, 32.0f);
        EXPECT_EQ(v.mode, 1);
        const auto p = back_to_52(v);
        if (i == 0) {
            EXPECT_NEAR(p[0], 47.0f, 1e-3f);
            EXPECT_NEAR(p[2], -70.0f, 1e-3f);
        } else if (i < 16) {
            const float a = base::kTwoPi * float(i - 1) / 15.0f;
            EXPECT_NEAR(p[0], 47.0f + 60.0f * std::cos(a), 1e-3f);
            EXPECT_NEAR(p[2], -70.0f + 60.0f * std::sin(a), 1e-3f);
        } else {
            EXPECT_NEAR(p[0], -7.0f, 1e-3f);
            EXPECT_NEAR(p[2], 68.0f, 1e-3f);
        }
    }
    struct Fixed {
        const char* name;
        std::array<float, 3> eye, look;
        float fov;
        uint8_t mode;
    };
    const Fixed fixed[] = {
        {"sun-roof", {-1.0f, 83.8f, 1.0f}, s, 32.0f, 1},
        {"placed-lantern-detail", {-3.13f, 85.62f, -12.25f}, {0.63f, -0.26f, -1.25f}, 48.0f, 2},
        {"hall-lanterns", {-1.0f, 83.8f, 1.0f}, {0.0f, 0.2f, -15.0f}, 64.0f, 2},
    };
    for (size_t i = 0; i < 3; ++i) {
        const LightingView& v = views[17 + i];
        EXPECT_EQ(std::string_view(v.name), fixed[i].name);
        EXPECT_EQ(v.eye, fixed[i].eye) << fixed[i].name;
        EXPECT_EQ(v.look, fixed[i].look) << fixed[i].name;
        EXPECT_EQ(v.fov_degrees, fixed[i].fov) << fixed[i].name;
        EXPECT_EQ(v.mode, fixed[i].mode) << fixed[i].name;
    }
}

// The two sides of a line are the half-open bands [0.03, 0.13) above it and [-0.13, -0.03) below:
// a bright point at each band edge changes the step exactly when it lies inside a band.
TEST(SoilFixture, ColourStepBandsAreHalfOpen) {
    std::vector<SurfacePoint> base;
    for (int i = 0; i < 6; ++i) {
        const float x = -0.5f + 0.2f * float(i);
        base.push_back({x, 0.08f, -5.0f, 100.0f, 100.0f, 100.0f});
        base.push_back({x, -0.08f, -5.0f, 40.0f, 40.0f, 40.0f});
    }
    const Window one[] = {{-1.0f, 1.0f}};
    ASSERT_NEAR(colour_step_across(base, Axis::Y, 0.0f, Axis::X, -5.5f, -4.5f, one), 60.0, 1e-9);
    struct Case {
        float delta;
        bool counts;
    };
    for (const Case& c : {Case{0.03f, true}, Case{0.13f, false}, Case{0.0299f, false}, Case{-0.13f, true},
                          Case{-0.03f, false}, Case{-0.1301f, false}}) {
        std::vector<SurfacePoint> points = base;
        points.push_back({0.0f, c.delta, -5.0f, 250.0f, 250.0f, 250.0f});
        const double step = colour_step_across(points, Axis::Y, 0.0f, Axis::X, -5.5f, -4.5f, one);
        EXPECT_EQ(std::abs(step - 60.0) > 1.0, c.counts) << c.delta << ": " << step;
    }
}

// The floor strip's measures: grey blocks of 40 (grass), 100 (sand), 160 (stone) and 220 (dirt),
// odd blocks brighter by 2 at x = -5 up to 12 at x = 5. The junctions step by the material
// change, the seams within a material (x = -5, -2, 1, 4) by 2, 4, 8 and 10, the block interiors
// not at all.
TEST(SoilFixture, FloorJunctionSeamAndInteriorSteps) {
    std::vector<SurfacePoint> floor;
    for (int i = 0; i < 600; ++i)
        for (int j = 0; j < 200; ++j) {
            const float x = -6.0f + 0.02f * (float(i) + 0.5f);
            const float z = -5.0f + 0.02f * (float(j) + 0.5f);
            const int block = int(std::floor(x));
            const float grey = std::min(40.0f + 60.0f * float((block + 6) / 3), 220.0f) +
                               (block & 1 ? float(block + 7) : 0.0f);
            floor.push_back({x, 80.0f, z, grey, grey, grey});
        }
    const auto doc = soil_measures({}, floor);
    const auto* o = doc.as_object();
    ASSERT_NE(o, nullptr);
    const auto* junctions = o->at("ground_junction_steps_grass_sand_stone_dirt").as_array();
    ASSERT_NE(junctions, nullptr);
    ASSERT_EQ(junctions->size(), 3u);
    const double want[] = {64.0, 54.0, 70.0};  // 104 | 40, 160 | 106, 230 | 160
    for (size_t k = 0; k < 3; ++k) {
        const auto* d = std::get_if<double>(&(*junctions)[k].data);
        ASSERT_NE(d, nullptr) << k;
        EXPECT_NEAR(*d, want[k], 1e-6) << k;
    }
    EXPECT_NEAR(soil_number(*o, "ground_same_material_edge_step"), 6.0, 1e-6);
    EXPECT_NEAR(soil_number(*o, "ground_interior_step"), 0.0, 1e-9);
    // No wall points: the wall's measures are null.
    EXPECT_TRUE(o->at("sod_to_soil_step").is_null());
}

// The sun candidates before the last are dropped at 17 or less, down to the last one left.
TEST(LightingPair, EveryPhotosphereCandidateButTheLastIsDropped) {
    LightingPair m;
    m.centre_difference = 12.5f;
    for (const int remaining : {15, 2, 1}) {
        const auto v = judge_lighting_view("sun-photosphere", m, 0, 0, remaining);
        ASSERT_TRUE(v.has_value()) << remaining;
        EXPECT_EQ(*v, ViewVerdict::Drop) << remaining;
    }
    EXPECT_EQ(judge_lighting_view("sun-photosphere", m, 0, 0, 0).error().message(),
              "The sun disc must appear on a clear line of sight (12.5)");
}

// Readbacks of the colour alone have no depth to differ; a readback shorter than the colour fails.
TEST(ControlPairs, ColourOnlyReadbacksAgreeInDepth) {
    const Bytes a(16, 9), b(16, 7);
    const auto m = measure_control_pair("daylight-in-hall", a, b, 16);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->changed, 0u);
    EXPECT_NEAR(m->mean_difference, 2.0f, 1e-6f);
    const Bytes short_a(12, 9), short_b(12, 7);
    EXPECT_FALSE(measure_control_pair("daylight-in-hall", short_a, short_b, 16).has_value());
}

// Bins one block (50 bins) apart are compared from the first bin on: green reaching 0.3 down in
// the first 2 cm of the wall and 0.1 everywhere else repeats but for that one pair.
TEST(SoilFixture, FringeBlockRepeatStartsAtTheFirstBin) {
    const auto wall = wall_points(-4.0f, 4.0f, 88.0f, 89.0f, [](float x, float y) {
        const float reach = x < -3.98f ? 0.3f : 0.1f;
        return y >= 89.0f - reach - 0.001f ? std::array<float, 3>{20.0f, 60.0f, 10.0f}
                                           : std::array<float, 3>{60.0f, 40.0f, 30.0f};
    });
    const auto doc = soil_measures(wall, {});
    ASSERT_NE(doc.as_object(), nullptr);
    EXPECT_NEAR(soil_number(*doc.as_object(), "fringe_block_repeat_cm"), 0.2 / 350.0 * 100.0, 1e-3);
}

}  // namespace
}  // namespace mf::probe
