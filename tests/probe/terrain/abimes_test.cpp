#include "probe/terrain/abimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "gpu/frame/frame.h"
#include "probe/terrain/abimes_measure.h"

namespace mf::probe {
namespace {

using base::json::Value;

double abyss_num(const Value& v, std::string_view key) {
    const Value* x = v.find(key);
    EXPECT_NE(x, nullptr) << key;
    if (!x) return NAN;
    if (const auto* d = std::get_if<double>(&x->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&x->data)) return double(*u);
    return double(std::get<int64_t>(x->data));
}

TEST(AbyssLumaStats, PercentilesSharesAndRounding) {
    EXPECT_EQ(base::json::to_compact(luma_stats({})), R"({"pixels":0})");

    const Value one = luma_stats({42.0});
    for (const char* k : {"mean", "p50", "p95", "p99", "max"})
        EXPECT_EQ(abyss_num(one, k), 42.0) << k;
    EXPECT_EQ(abyss_num(one, "share_above_40"), 1.0);
    EXPECT_EQ(abyss_num(one, "share_above_128"), 0.0);

    // Two values: every percentile reads index 0, the maximum the larger.
    const Value two = luma_stats({90.0, 10.0});
    EXPECT_EQ(abyss_num(two, "p50"), 10.0);
    EXPECT_EQ(abyss_num(two, "p95"), 10.0);
    EXPECT_EQ(abyss_num(two, "p99"), 10.0);
    EXPECT_EQ(abyss_num(two, "max"), 90.0);
    EXPECT_EQ(abyss_num(two, "mean"), 50.0);

    // A value at a threshold is not above it.
    const Value edges = luma_stats({8.0, 40.0, 128.0, 128.5});
    EXPECT_EQ(abyss_num(edges, "share_above_8"), 0.75);
    EXPECT_EQ(abyss_num(edges, "share_above_40"), 0.5);
    EXPECT_EQ(abyss_num(edges, "share_above_128"), 0.25);

    // Rounded after sorting, halves away from zero.
    EXPECT_EQ(abyss_num(luma_stats({1.25}), "p50"), 1.3);
    EXPECT_EQ(abyss_num(luma_stats({1.0, 2.0, 2.0}), "mean"), 1.67);
    // 100 values 0 … 99: indices ⌊q · 99⌋.
    std::vector<double> hundred;
    for (int i = 99; i >= 0; --i)
        hundred.push_back(double(i));
    const Value h = luma_stats(hundred);
    EXPECT_EQ(abyss_num(h, "p50"), 49.0);
    EXPECT_EQ(abyss_num(h, "p95"), 94.0);
    EXPECT_EQ(abyss_num(h, "p99"), 98.0);
}

std::vector<uint8_t> abyss_readback(const std::vector<std::array<uint8_t, 4>>& colour,
                              const std::vector<float>& depth) {
    std::vector<uint8_t> out;
    for (const auto& p : colour)
        out.insert(out.end(), p.begin(), p.end());
    for (const float d : depth) {
        uint8_t b[4];
        std::memcpy(b, &d, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

TEST(AbyssFramePixels, GeometryFlagsLumaAndLightStats) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const auto bytes =
        abyss_readback({{171, 171, 171, 0}, {170, 255, 255, 9}, {0, 0, 0, 0}, {10, 10, 10, 0}, {255, 0, 0, 0}},
                 {0.5f, -1.0f, -0.0f, tiny, std::nanf("")});
    const FramePixels f = frame_pixels(bytes, 20);
    ASSERT_EQ(f.luma.size(), 5u);
    EXPECT_EQ(f.geometry, (std::vector<uint8_t>{1, 0, 0, 1, 0}));
    EXPECT_NEAR(f.luma[4], 0.2126 * 255.0, 1e-9);
    const Value s = frame_light_stats(f.luma, f.geometry, f.rgba);
    EXPECT_EQ(abyss_num(s, "depth_coverage"), 0.4);
    EXPECT_EQ(abyss_num(s, "near_white_share"), 0.2);  // (171, 171, 171) only; the fourth byte never counts
    EXPECT_EQ(abyss_num(*s.find("geometry"), "pixels"), 2.0);
    EXPECT_EQ(abyss_num(*s.find("all"), "pixels"), 5.0);

    // A frame without geometry: no geometry statistics, all pixels still described.
    const auto sky = abyss_readback({{50, 60, 200, 0}, {50, 60, 200, 0}}, {0.0f, 0.0f});
    const FramePixels g = frame_pixels(sky, 8);
    const Value t = frame_light_stats(g.luma, g.geometry, g.rgba);
    EXPECT_EQ(abyss_num(t, "depth_coverage"), 0.0);
    EXPECT_EQ(base::json::to_compact(*t.find("geometry")), R"({"pixels":0})");
    EXPECT_EQ(abyss_num(*t.find("all"), "pixels"), 2.0);
    // Three empty lists measure as zero.
    const Value e = frame_light_stats({}, {}, {});
    EXPECT_EQ(abyss_num(e, "depth_coverage"), 0.0);
    EXPECT_EQ(abyss_num(e, "near_white_share"), 0.0);

    // A trailing piece shorter than a pixel is dropped.
    auto cut = abyss_readback({{1, 2, 3, 4}}, {1.0f});
    cut.push_back(7);
    EXPECT_EQ(frame_pixels(cut, 4).geometry.size(), 1u);
    EXPECT_EQ(abs_luma_changes(std::vector<double>{1.0, 5.0, 9.0}, std::vector<double>{4.0, 5.0}),
              (std::vector<double>{3.0, 0.0}));
}

TEST(AbyssLitDepths, QuantilesOfTheLitPixelsViewDepths) {
    EXPECT_FALSE(lit_view_depths(std::vector<double>{8.0, 3.0}, std::vector<float>{0.01f, 0.01f}));
    // One lit pixel: every quantile is its depth; sky counts as 0.043 / 1e-9 m.
    const auto sky = lit_view_depths(std::vector<double>{9.0}, std::vector<float>{0.0f});
    ASSERT_TRUE(sky);
    EXPECT_NEAR(abyss_num(*sky, "p10"), 4.3e7, 1e4);
    EXPECT_EQ(abyss_num(*sky, "p90"), abyss_num(*sky, "p10"));
    // Nine lit pixels at 1 … 9 m: p10 index 0, p50 index 4, p90 index 8.
    std::vector<double> luma(9, 50.0);
    std::vector<float> depth;
    for (int m = 9; m >= 1; --m)
        depth.push_back(gpu::near_plane / float(m));
    const auto nine = lit_view_depths(luma, depth);
    ASSERT_TRUE(nine);
    EXPECT_NEAR(abyss_num(*nine, "p10"), 1.0, 1e-5);
    EXPECT_NEAR(abyss_num(*nine, "p50"), 5.0, 1e-5);
    EXPECT_NEAR(abyss_num(*nine, "p90"), 9.0, 1e-5);
}

// A camera at the origin looking along −z at a wall whose face lies at z = −5: cells z ≤ −6
// are the wall, its kind chosen by the cell's x band.
TEST(AbyssBrightPixels, BlocksBehindTheSurfaceEverySeventhPixel) {
    constexpr uint32_t w = 70, h = 10;
    const ProbeCamera cam{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.2217305f};
    const std::vector<float> depth(w * h, gpu::near_plane / 5.0f);
    const std::vector<std::array<uint8_t, 4>> rgba(w * h, {200, 180, 160, 255});
    const auto wall = [](int32_t x, int32_t, int32_t z) {
        if (z > -6) return world::Block::Air;
        return world::Block(uint8_t(3 + ((x % 8) + 8) % 8));  // eight kinds side by side
    };
    // Bright pixels only off the seventh indices: nothing is scanned.
    std::vector<double> off(w * h, 0.0);
    for (size_t k = 0; k < off.size(); ++k)
        if (k % 7 != 0) off[k] = 200.0;
    const BrightPixels none = scan_bright_pixels(cam, w, h, off, rgba, depth, wall);
    EXPECT_EQ(base::json::to_compact(none.blocks), "{}");
    EXPECT_EQ(base::json::to_compact(none.examples), "[]");

    const std::vector<double> lit(w * h, 200.0);
    const BrightPixels all = scan_bright_pixels(cam, w, h, lit, rgba, depth, wall);
    const auto& blocks = std::get<Value::Object>(all.blocks.data);
    const auto& examples = std::get<Value::Array>(all.examples.data);
    uint64_t counted = 0;
    for (const auto& [name, n] : blocks) {
        EXPECT_NE(name, "Air");  // the lookup lies 3 cm behind the face
        counted += std::get<uint64_t>(n.data);
    }
    EXPECT_EQ(counted, 100u);  // 700 pixels, every seventh
    EXPECT_GE(blocks.size(), 7u);
    // Six examples at most, one per block kind, the first pixel of each.
    ASSERT_EQ(examples.size(), 6u);
    std::set<std::string> names;
    for (const Value& e : examples) {
        const auto& at = std::get<Value::Array>(e.find("at")->data);
        EXPECT_NEAR(std::get<double>(at[2].data), -5.0, 1e-3);
        names.insert(std::get<std::string>(e.find("block")->data));
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(base::json::to_compact(*examples[0].find("rgb")), "[200,180,160]");
    EXPECT_EQ(base::json::to_compact(*examples[0].find("pixel")), "[0.5,0.5]");
}

TEST(AbyssCave, SkyColumnCensusAndTorchCell) {
    const auto stone = [](int32_t, int32_t, int32_t) { return world::Block::Stone; };
    const auto air = [](int32_t, int32_t, int32_t) { return world::Block::Air; };
    EXPECT_EQ(sky_column_solids(air), 0u);
    EXPECT_EQ(sky_column_solids(stone), 48u);
    // Torches and lava never count as solid.
    EXPECT_EQ(sky_column_solids([](int32_t, int32_t y, int32_t) {
                  return y == 0 ? world::Block::Torch : y == 1 ? world::Block::Lava : world::Block::Air;
              }),
              0u);

    // The sphere holds the cells with dx² + dy² + dz² ≤ 144: (12, 0, 0) counts, (9, 8, 0) does not.
    uint64_t inside = 0;
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy)
            for (int dz = -12; dz <= 12; ++dz)
                inside += dx * dx + dy * dy + dz * dz <= 144 ? 1 : 0;
    const Value census = block_census([](int32_t x, int32_t y, int32_t z) {
        if (x == 1460 && y == -7 && z == 574) return world::Block::Torch;
        if (x == 1457 && y == 1 && z == 574) return world::Block::Lava;
        return world::Block::Stone;
    });
    EXPECT_EQ(abyss_num(census, "Torch"), 1.0);
    EXPECT_EQ(census.find("Lava"), nullptr);
    EXPECT_EQ(abyss_num(census, "Stone") + 1.0, double(inside));

    EXPECT_FALSE(abyss_torch_cell(stone));
    EXPECT_FALSE(abyss_torch_cell(air));
    // Ground at −9 in every column: the first distance (3 m, column (1450, 572)) takes level −8.
    const auto floor = [](int32_t, int32_t y, int32_t) {
        return y <= -9 ? world::Block::Stone : world::Block::Air;
    };
    const auto cell = abyss_torch_cell(floor);
    ASSERT_TRUE(cell);
    EXPECT_EQ(*cell, (std::array<int32_t, 3>{1450, -8, 572}));
    // Only column (1449, 573) has ground: distance 2 finds it.
    const auto only = [](int32_t x, int32_t y, int32_t z) {
        return x == 1449 && z == 573 && y <= -12 ? world::Block::Stone : world::Block::Air;
    };
    EXPECT_EQ(abyss_torch_cell(only), (std::array<int32_t, 3>{1449, -11, 573}));
}

TEST(AbyssDepths, FallSamplesPoolSearchAndSpread) {
    uint32_t samples = 0;
    for (uint32_t h = 0; h <= 488; ++h)
        samples += fall_sample_tick(h, 488) ? 1 : 0;
    EXPECT_EQ(samples, 10u);
    samples = 0;
    for (uint32_t h = 0; h <= 480; ++h)
        samples += fall_sample_tick(h, 480) ? 1 : 0;
    EXPECT_EQ(samples, 9u);  // a last tick on the minute is sampled once

    world::HellColumn dry;
    dry.floor = 0;
    dry.ceiling = 60;
    world::HellColumn shallow = dry, deep = dry, fall = dry;
    shallow.lava_level = 2;
    deep.lava_level = 3;
    fall.lava_level = 30;
    fall.lava_column = true;
    EXPECT_FALSE(lava_pool_column(0, 0, [&](int32_t, int32_t) { return shallow; }));
    EXPECT_FALSE(lava_pool_column(0, 0, [&](int32_t, int32_t) { return fall; }));
    // The first ring is 4 out, direction 0 along +x.
    EXPECT_EQ(lava_pool_column(10, 20, [&](int32_t, int32_t) { return deep; }),
              (std::array<int32_t, 2>{14, 20}));

    EXPECT_EQ(luma_interquartile({}), 0.0);
    EXPECT_EQ(luma_interquartile({5.0, 1.0, 3.0, 9.0}), 9.0 - 3.0);  // indices 3 and 1
}

}  // namespace
}  // namespace mf::probe
