#include "probe/light/fire_lava.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <vector>

namespace mf::probe {
namespace {

// An image of grey pixels of the given lumas (R = G = B), `w` to a row.
std::vector<uint8_t> grey(const std::vector<uint8_t>& values) {
    std::vector<uint8_t> rgb;
    for (uint8_t v : values)
        rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

// The chamber is a 15 x 9 x 15 stone box with a 9 x 8 lava pool in its floor, one row shorter
// towards +z, and a torch in its corner; the cell 30 along +x shares the floor level.
TEST(FireLava, FixturesCarveTheChamberAndTheTorchCell) {
    const auto edits = fire_fixture_edits(100, 20, -50);
    ASSERT_EQ(edits.size(), 2025u + 378u);
    std::map<world::Block, int> chamber, cell;
    std::vector<world::BlockPos> torches;
    int32_t lava_z_min = 1000, lava_z_max = -1000;
    for (size_t i = 0; i < edits.size(); ++i) {
        (i < 2025 ? chamber : cell)[edits[i].block]++;
        if (edits[i].block == world::Block::Torch) torches.push_back(edits[i].pos);
        if (edits[i].block == world::Block::Lava) {
            EXPECT_EQ(edits[i].pos.y, 19);
            lava_z_min = std::min(lava_z_min, edits[i].pos.z);
            lava_z_max = std::max(lava_z_max, edits[i].pos.z);
        }
    }
    EXPECT_EQ(chamber[world::Block::Lava], 72);
    EXPECT_EQ(chamber[world::Block::Air], 13 * 6 * 13 - 1);
    EXPECT_EQ(lava_z_min, -54);
    EXPECT_EQ(lava_z_max, -47);
    EXPECT_EQ(cell[world::Block::Air], 5 * 4 * 7 - 1);
    EXPECT_EQ(cell[world::Block::Lava], 0);
    ASSERT_EQ(torches.size(), 2u);
    EXPECT_EQ(torches[0], (world::BlockPos{105, 20, -45}));
    EXPECT_EQ(torches[1], (world::BlockPos{130, 20, -49}));
    EXPECT_EQ(edits.front().pos, (world::BlockPos{93, 18, -57}));
    EXPECT_EQ(edits.back().pos, (world::BlockPos{133, 24, -46}));
}

// A flat image has no texture; a one-pixel spike gives the Laplacian and high-frequency sums of
// its neighbourhood; a rectangle on the border loses its outer ring; a one-pixel-wide image
// measures nothing.
TEST(FireLava, TextureStatsOverTheInnerPixels) {
    const TextureStats flat = texture_stats(grey(std::vector<uint8_t>(25, 77)), 5, {0, 5, 0, 5});
    EXPECT_EQ(flat.mean_abs_laplacian, 0.0);
    EXPECT_NEAR(flat.mean_luma, 77.0, 1e-9);
    EXPECT_EQ(flat.luma_std, 0.0);
    EXPECT_EQ(flat.distinct_colours, 1u);
    std::vector<uint8_t> spike(25, 0);
    spike[12] = 90;
    const TextureStats s = texture_stats(grey(spike), 5, {0, 5, 0, 5});
    // Nine inner pixels: the spike (|4·90| = 360) and its four side neighbours (90 each).
    const double c = 90.0 * (0.2126 + 0.7152 + 0.0722);
    EXPECT_NEAR(s.mean_abs_laplacian, (4 * c + 4 * c) / 9.0, 1e-6);
    EXPECT_NEAR(s.mean_luma, c / 9.0, 1e-9);
    EXPECT_EQ(s.distinct_colours, 2u);
    const double var = c * c / 9.0 - (c / 9.0) * (c / 9.0);
    const double high = (c - c / 9.0) * (c - c / 9.0) + 8 * (c / 9.0) * (c / 9.0);
    EXPECT_NEAR(s.high_frequency_share, high / (9.0 * var), 1e-9);
    const TextureStats none = texture_stats(grey(std::vector<uint8_t>(5, 200)), 1, {0, 1, 1, 4});
    EXPECT_EQ(none.mean_luma, 0.0);
    EXPECT_EQ(none.distinct_colours, 0u);
    EXPECT_EQ(none.high_frequency_share, 0.0);
}

// A vertical step is an axis-aligned edge, a diagonal step is not, a weak step is no edge.
TEST(FireLava, AxisEdgeShareCountsStrongAxisEdges) {
    auto image = [](auto value) {
        std::vector<uint8_t> v;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                v.push_back(value(x, y));
        return grey(v);
    };
    const PixelRect all{0, 6, 0, 6};
    EXPECT_EQ(axis_edge_share(image([](int x, int) { return x < 3 ? 0 : 255; }), 6, all), 1.0);
    EXPECT_EQ(axis_edge_share(image([](int x, int y) { return x + y < 6 ? 0 : 255; }), 6, all), 0.0);
    EXPECT_EQ(axis_edge_share(image([](int x, int) { return x < 3 ? 0 : 20; }), 6, all), 0.0);
}

// A luma change of 12 is no change; more is.
TEST(FireLava, ChangedPixelsOverTwelve) {
    const auto a = grey({10, 10, 10, 10});
    const auto b = grey({21, 23, 0, 10});
    const ChangedPixels c = changed_pixel_share(a, b, 2, {0, 2, 0, 2});
    EXPECT_EQ(c.count, 1u);
    EXPECT_NEAR(c.share, 0.25, 1e-12);
    EXPECT_EQ(changed_pixel_share(a, b, 2, {1, 1, 0, 2}).share, 0.0);
}

// Four luma bands with their edges, and the colour of the pixels brighter than 120; an empty
// rectangle counts nothing and gives no bright ratio.
TEST(FireLava, LavaBandsSplitAtTheirEdges) {
    const std::vector<uint8_t> rgb = grey({44, 46, 119, 121, 201, 199});
    const LavaBands b = lava_bands(rgb, 6, {0, 6, 0, 1});
    EXPECT_EQ(b.counts, (std::array<uint64_t, 4>{1, 2, 2, 1}));
    EXPECT_EQ(b.total, 6u);
    EXPECT_EQ(b.bright_rgb[0], 121.0 + 201.0 + 199.0);
    const LavaBands e = lava_bands(rgb, 6, {3, 3, 0, 1});
    EXPECT_EQ(e.total, 1u);
    EXPECT_EQ(e.bright_rgb, (std::array<double, 3>{1.0, 0.0, 0.0}));
}

// The target falls in the image's centre; a point above it lies higher (a smaller row).
TEST(FireLava, ProjectionCentresTheTargetAndFlipsY) {
    const std::array<float, 3> eye{10.35f, 5.78f, 1.6f}, target{10.5f, 5.74f, 2.5f};
    const auto c = project_to_pixel(eye, target, 1280, 720, target);
    EXPECT_NEAR(c[0], 640.0f, 0.01f);
    EXPECT_NEAR(c[1], 360.0f, 0.01f);
    const auto up = project_to_pixel(eye, target, 1280, 720, {10.5f, 6.0f, 2.5f});
    EXPECT_LT(up[1], 300.0f);
    const PixelRect box = flame_box(eye, target, 1280, 720, {10.5f, 5.7f, 2.5f});
    EXPECT_LT(box.y0, box.y1);
    EXPECT_LT(box.x0, 640u);
    EXPECT_GT(box.x1, 640u);
    EXPECT_LE(box.x1, 1280u);
    // A flame far off to the side clamps to the image.
    const PixelRect side = flame_box(eye, target, 1280, 720, {11.5f, 5.7f, 2.6f});
    EXPECT_EQ(side.x0, 0u);
}

// Flame pixels: 0.5 m counts, 1.4 m does not; red over blue by 41 counts, by 40 does not. The tip
// and root are the first and last third of the rows (at least one).
TEST(FireLava, FlameScanEdgesAndThirds) {
    const float at = 0.043f / 1.0f;
    struct Pixel {
        uint8_t r, g, b;
        float depth;
        bool flame;
    } cases[] = {{200, 100, 159, at, true},          {200, 100, 160, at, false},
                 {200, 100, 0, 0.043f / 0.5f, true}, {200, 100, 0, 0.043f / 1.4f, false},
                 {200, 100, 0, 0.0f, false},         {100, 60, 0, at, false}};
    for (const Pixel& p : cases) {
        const std::vector<uint8_t> rgb{p.r, p.g, p.b};
        const FlameScan s = scan_flame(rgb, std::vector<float>{p.depth}, 1, {0, 1, 0, 1});
        EXPECT_EQ(s.pixels, p.flame ? 1u : 0u) << int(p.b) << " " << p.depth;
    }
    // Rows of one flame pixel each, green over red rising by 0.05 a row from 0.5.
    auto rows = [&](int n) {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < n; ++i)
            rgb.insert(rgb.end(), {200, uint8_t(100 + 10 * i), 0});
        return scan_flame(rgb, std::vector<float>(size_t(n), at), 1, {0, 1, 0, uint64_t(n)});
    };
    const FlameScan one = rows(1);
    EXPECT_EQ(one.green_over_red_tip, one.green_over_red_root);
    const FlameScan five = rows(5);
    EXPECT_NEAR(five.green_over_red_tip, 0.5, 1e-12);
    EXPECT_NEAR(five.green_over_red_root, 0.7, 1e-12);
    const FlameScan six = rows(6);
    EXPECT_NEAR(six.green_over_red_tip, 0.525, 1e-12);
    EXPECT_NEAR(six.green_over_red_root, 0.725, 1e-12);
    EXPECT_EQ(six.rows, 6u);
    EXPECT_EQ(six.runs, 6u);
    const FlameScan empty = scan_flame({}, {}, 4, {0, 0, 0, 0});
    EXPECT_EQ(empty.pixels, 0u);
    EXPECT_TRUE(std::signbit(empty.green_over_red_tip) && empty.green_over_red_tip == 0.0);
    EXPECT_TRUE(std::signbit(empty.blue_over_red_mean));
}

// Two stretches of flame in one row are two tongues.
TEST(FireLava, FlameRunsCountStretches) {
    const uint8_t f[3] = {200, 100, 0}, n[3] = {0, 0, 0};
    std::vector<uint8_t> rgb;
    for (const uint8_t* p : {f, f, n, f, n})
        rgb.insert(rgb.end(), p, p + 3);
    const FlameScan s = scan_flame(rgb, std::vector<float>(5, 0.043f), 5, {0, 5, 0, 1});
    EXPECT_EQ(s.runs, 2u);
    EXPECT_EQ(s.pixels, 3u);
    EXPECT_EQ(s.distinct_colours, 1u);
}

// The torch camera sees 40 degrees high: points on the edges of its view land on the image's
// edges, the top row at the top; the width follows the aspect.
TEST(FireLava, ProjectionPutsTheViewsEdgesOnTheImagesEdges) {
    const float t = std::tan(20.0f * 3.14159265f / 180.0f);
    const float aspect = 1280.0f / 720.0f;
    struct Case {
        std::array<float, 3> point;
        float column, row;
    };
    const Case cases[] = {
        {{0.0f, t, -1.0f}, 640.0f, 0.0f},
        {{0.0f, -t, -1.0f}, 640.0f, 720.0f},
        {{t * aspect, 0.0f, -1.0f}, 1280.0f, 360.0f},
        {{-t * aspect, -0.5f * t, -1.0f}, 0.0f, 540.0f},
        {{t * aspect, t, -2.0f}, 960.0f, 180.0f},  // twice as far: half as far out
    };
    for (const Case& c : cases) {
        const auto px = project_to_pixel({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1280, 720, c.point);
        EXPECT_NEAR(px[0], c.column, 0.05f) << c.point[0] << "," << c.point[1] << "," << c.point[2];
        EXPECT_NEAR(px[1], c.row, 0.05f) << c.point[0] << "," << c.point[1] << "," << c.point[2];
    }
}

// The box is half-open: a flame pixel in column x1 or row y1 lies outside it.
TEST(FireLava, FlameScanStopsShortOfTheBoxsFarEdges) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 9; ++i)
        rgb.insert(rgb.end(), {200, 100, 0});
    const std::vector<float> depth(9, 0.043f);
    struct Case {
        PixelRect box;
        uint64_t pixels, rows;
    };
    for (const Case& c : {Case{{0, 2, 0, 1}, 2, 1}, Case{{1, 3, 1, 3}, 4, 2}, Case{{0, 3, 0, 2}, 6, 2},
                          Case{{2, 2, 0, 3}, 0, 0}}) {
        const FlameScan s = scan_flame(rgb, depth, 3, c.box);
        EXPECT_EQ(s.pixels, c.pixels)
            << c.box.x0 << ".." << c.box.x1 << " x " << c.box.y0 << ".." << c.box.y1;
        EXPECT_EQ(s.rows, c.rows) << c.box.x0 << ".." << c.box.x1 << " x " << c.box.y0 << ".." << c.box.y1;
    }
}

// A readback of colour then depth: the first three bytes of each pixel, then one f32 a pixel; a
// readback holding only the colour gives depths of 0.
TEST(FireLava, ReadbackSplitsIntoColourAndDepth) {
    const float depths[2] = {0.25f, 0.0625f};
    std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    bytes.resize(16);
    std::memcpy(bytes.data() + 8, depths, sizeof depths);
    const FireCapture c = split_fire_readback(bytes, 2);
    EXPECT_EQ(c.rgb, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(c.depth, (std::vector<float>{0.25f, 0.0625f}));
    const FireCapture colour_only = split_fire_readback(std::span(bytes).first(8), 2);
    EXPECT_EQ(colour_only.rgb, c.rgb);
    EXPECT_EQ(colour_only.depth, (std::vector<float>{0.0f, 0.0f}));
}

// The flame's report: runs per row to two places, the colour ratios to three, the root minus the
// tip taken before rounding; with no flame pixel the ratios are negative zero and the runs 0.
TEST(FireLava, TorchFlameReportRoundsItsFigures) {
    const ProbeCamera torch{{1.0f, 2.0f, 3.0f}, {1.5f, 2.0f, 4.0f}, 0.7f};
    FlameScan scan;
    scan.pixels = 40;
    scan.rows = 3;
    scan.runs = 5;
    scan.green_over_red_tip = 0.6124;
    scan.green_over_red_root = 0.7126;
    scan.blue_over_red_mean = 0.0416;
    scan.distinct_colours = 7;
    TextureStats stats;
    stats.mean_abs_laplacian = 12.3456;
    stats.high_frequency_share = 0.45678;
    const auto doc = torch_flame_report(torch, {10, 20, 30, 40}, scan, stats, {0.12345, 3});
    const auto number = [&](const char* key) {
        const auto* v = doc.find(key);
        return v && v->as_number() ? *v->as_number() : std::nan("");
    };
    EXPECT_EQ(number("tongue_runs_per_row"), 1.67);
    EXPECT_EQ(number("green_over_red_tip"), 0.612);
    EXPECT_EQ(number("green_over_red_root"), 0.713);
    EXPECT_EQ(number("root_minus_tip"), 0.1);  // 0.1002 before rounding, not 0.713 - 0.612
    EXPECT_EQ(number("blue_over_red_mean"), 0.042);
    EXPECT_EQ(number("box_sharpness_mean_abs_laplacian"), 12.35);
    EXPECT_EQ(number("box_high_frequency_share"), 0.457);
    EXPECT_EQ(number("share_changed_0_25s"), 0.123);
    EXPECT_EQ(number("flame_pixels"), 40.0);
    EXPECT_EQ(number("flame_rows"), 3.0);
    EXPECT_EQ(number("distinct_flame_colours_4bit"), 7.0);
    EXPECT_EQ(base::json::to_compact(*doc.find("box_px")), "[10,20,30,40]");
    EXPECT_EQ(base::json::to_compact(*doc.find("camera")), R"({"eye":[1.0,2.0,3.0],"target":[1.5,2.0,4.0]})");

    const auto empty = torch_flame_report(torch, {0, 0, 0, 0}, scan_flame({}, {}, 4, {0, 0, 0, 0}), {}, {});
    EXPECT_EQ(base::json::to_compact(*empty.find("green_over_red_tip")), "-0.0");
    EXPECT_EQ(base::json::to_compact(*empty.find("blue_over_red_mean")), "-0.0");
    EXPECT_EQ(base::json::to_compact(*empty.find("root_minus_tip")), "0.0");
    EXPECT_EQ(base::json::to_compact(*empty.find("tongue_runs_per_row")), "0.0");
}

}  // namespace
}  // namespace mf::probe
