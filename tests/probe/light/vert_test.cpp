#include "probe/light/vert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "base/panic.h"
#include "probe/light/vert_walks.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(VertSwitches, ClockFieldAndWalkList) {
    const struct {
        std::optional<std::string> clock;
        float want;
    } clocks[] = {{std::nullopt, 330.0f}, {"", 330.0f},    {"abc", 330.0f},
                  {"900", 900.0f},        {"12.5", 12.5f}, {"12x", 330.0f}};
    for (const auto& c : clocks)
        EXPECT_EQ(vert_switches(c.clock, std::nullopt, std::nullopt).clock, c.want)
            << c.clock.value_or("(unset)");
    EXPECT_TRUE(vert_switches(std::nullopt, "off", std::nullopt).field_off);
    for (const char* f : {"OFF", "off ", "", "of"})
        EXPECT_FALSE(vert_switches(std::nullopt, std::string(f), std::nullopt).field_off) << f;

    const struct {
        std::optional<std::string> only;
        const char* name;
        bool runs;
    } picks[] = {
        {std::nullopt, "hill_walk", true},
        {std::nullopt, "sealed", true},
        {"hill_walk,lake_surface", "lake_surface", true},
        {"hill_walk,lake_surface", "hill_walk", true},
        {"hill_walk,lake_surface", "sealed", false},
        {"lake_surface, hill_walk", "hill_walk", false},  // the space counts
        {"Hill_walk", "hill_walk", false},
        {"", "hill_walk", false},
        {"sealed", "sealed", true},
        {"sealed", "meadow_shaft", false},
        {"hill", "hill_walk", false},
    };
    for (const auto& p : picks)
        EXPECT_EQ(vert_selected(p.only, p.name), p.runs) << p.only.value_or("(unset)") << " / " << p.name;
}

TEST(VertFrames, GreenShadeAndMeans) {
    const struct {
        std::array<uint8_t, 4> px;
        bool green;
    } cases[] = {
        {{40, 51, 30, 0}, true},  {{40, 50, 30, 0}, false},
        {{40, 51, 45, 0}, false}, {{0, 24, 0, 0}, false},  // too dark whatever the balance
        {{0, 25, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vert_green(c.px), c.green) << int(c.px[0]) << "," << int(c.px[1]) << "," << int(c.px[2]);

    // Sky only: no geometry, no shade.
    const VertFrame sky{{{100, 150, 250, 255}, {100, 150, 250, 255}}, {0, 0}};
    const VertMeasure s = measure_vert_frame(sky);
    EXPECT_FALSE(s.rgb_geometry);
    EXPECT_FALSE(s.shade_rgb);
    EXPECT_EQ(s.depth_coverage, 0.0);
    EXPECT_EQ(s.shade_share, 0.0);
    // A black frame: a mean red below 1 counts as 1.
    const VertMeasure b = measure_vert_frame({{{0, 0, 0, 0}}, {1}});
    EXPECT_EQ(b.g_over_r, 0.0);
    ASSERT_TRUE(b.shade_rgb);
    EXPECT_EQ(b.shade_share, 1.0);
    // Half ground (a dark green pixel), half sky.
    const VertMeasure m = measure_vert_frame({{{40, 51, 30, 0}, {200, 200, 200, 0}}, {1, 0}});
    EXPECT_EQ(m.green_share, 0.5);
    EXPECT_EQ(m.rgb[0], 120.0);
    EXPECT_EQ((*m.rgb_geometry)[1], 51.0);
    EXPECT_EQ(m.shade_share, 0.5);
    EXPECT_NEAR(m.g_over_r, 125.5 / 120.0, 1e-12);
    EXPECT_NEAR(m.luma, 0.2126 * 120.0 + 0.7152 * 125.5 + 0.0722 * 115.0, 1e-9);
}

TEST(VertFrames, WalkMaximaKeepTheFirstFrameThatReachesThem) {
    VertWalkLog log;
    double jump = 0.0;
    const auto frame = [](double green, double gr, double luma) {
        VertMeasure m;
        m.green_share = green;
        m.g_over_r = gr;
        m.luma = luma;
        return m;
    };
    std::vector<bool> shots;
    const double greens[] = {0.0, 0.2, 0.2, 0.1, 0.3, 0.3};
    const double lumas[] = {10.0, 20.0, 5.0, 20.0, 20.0, 5.0};
    for (uint64_t k = 0; k < 6; ++k)
        shots.push_back(log_vert_frame(log, k, frame(greens[k], greens[k] * 2.0, lumas[k]), jump));
    EXPECT_EQ(shots, (std::vector<bool>{false, true, false, false, true, false}));
    EXPECT_EQ(log.png_frame, 4u);
    EXPECT_EQ(log.max_green[1], 4.0);
    EXPECT_EQ(log.max_g_over_r[1], 4.0);
    EXPECT_EQ(log.max_jump[0], 15.0);  // frames 2 and 3 and 5 jump 15; the first is kept
    EXPECT_EQ(log.max_jump[1], 2.0);
    EXPECT_EQ(*log.g_over_r_at_top, 0.6);  // the last frame before 10

    // No green at all: no shot, the maxima stay at frame 0.
    VertWalkLog grey;
    for (uint64_t k = 0; k < 3; ++k)
        EXPECT_FALSE(log_vert_frame(grey, k, frame(0.0, 0.0, 1.0), jump));
    EXPECT_FALSE(grey.png_frame);
    EXPECT_EQ(grey.max_green[0], 0.0);
    EXPECT_EQ(grey.max_green[1], 0.0);
}

TEST(VertSealedCave, DarkFrameFigures) {
    const std::vector<std::array<uint8_t, 4>> black(4, {0, 0, 0, 255});
    const Value b = sealed_cave_figures(black);
    EXPECT_EQ(base::json::to_compact(b), R"({"max_luma":0.0,"mean_luma":0.0,"share_above_8":0.0})");
    // A grey of luma exactly 8 does not count; one of 9 does.
    const Value g = sealed_cave_figures(std::vector<std::array<uint8_t, 4>>{{8, 8, 8, 0}, {9, 9, 9, 0}});
    EXPECT_EQ(std::get<double>(g.find("share_above_8")->data), 0.5);
    EXPECT_EQ(std::get<double>(g.find("max_luma")->data), 9.0);
    EXPECT_EQ(base::json::to_compact(sealed_cave_figures({})),
              R"({"max_luma":0.0,"mean_luma":null,"share_above_8":null})");
}

// A square world of flat Grass at `height` over stone, with optional features.
struct VertFixture {
    int32_t height = 40;
    std::map<std::pair<int32_t, int32_t>, int32_t> heights;
    std::vector<world::TreeCrown> trees;

    VertGround reader() const {
        VertGround g;
        g.height = [this](int32_t x, int32_t z) {
            const auto it = heights.find({x, z});
            return it == heights.end() ? height : it->second;
        };
        g.block = [g_height = g.height](int32_t x, int32_t y, int32_t z) {
            return y <= g_height(x, z) ? world::Block::Stone : world::Block::Air;
        };
        g.grass = [](int32_t, int32_t) { return true; };
        g.trees = [this](std::array<float, 3>, float) { return trees; };
        return g;
    }
};

std::map<std::string, VertScenario> vert_walks_by_name(const VertFixture& ground, const VertPlaces& places) {
    std::map<std::string, VertScenario> out;
    for (VertScenario& w : build_vert_walks(ground.reader(), places))
        out.emplace(w.name, std::move(w));
    return out;
}

TEST(VertWalks, TimelinesShaftsAndTheWalksAFlatMeadowGives) {
    EXPECT_EQ(round_trip_timeline({{1, 2, 3}, {4, 5, 6}}, 3, 2).size(), 2u * 2u + 10u + 3u + 2u);
    EXPECT_THROW((void)round_trip_timeline({}, 1, 1), mf::Panic);
    // Shaft timelines: 232 frames on ground 40; 20 and 70 round 1.62 differently and give 234.
    for (const auto& [h, frames] : std::vector<std::pair<int32_t, size_t>>{{40, 232}, {20, 234}, {70, 234}}) {
        VertFixture g;
        g.height = h;
        const VertScenario s = shaft_scenario(g.reader(), "s", 0, 0, 14);
        EXPECT_EQ(s.path.size(), frames) << h;
        EXPECT_EQ(s.path.front()[1], float(h + 1) + 1.62f);
        // The 3 × 3 shaft clears every solid cell from the bottom up to the ground.
        EXPECT_EQ(s.edits.size(), 9u * 15u) << h;
    }

    VertFixture flat;
    VertPlaces p;
    p.spawn = {10, 20};
    p.woodland = {50, 50};
    p.river = {0, 0};
    p.beach = {0, 0};
    p.ocean = {0, 0};
    p.highest = {0, 0};
    p.sun = vert_sun_direction(330.0f);
    const auto walks = vert_walks_by_name(flat, p);
    // Always: the two shafts, the pit and its approach. The flat meadow has no cave, lake,
    // tunnel site or tree; its hill is the first Grass column of the scan, walking to the spawn.
    for (const char* name : {"meadow_shaft", "forest_shaft", "pit_descent", "pit_approach", "hill_walk"})
        EXPECT_TRUE(walks.contains(name)) << name;
    for (const char* name : {"cave_shaft", "lake_surface", "walk_into_tunnel", "cliff_fall",
                             "walk_under_canopy", "canopy_into_sun"})
        EXPECT_FALSE(walks.contains(name)) << name;
    // The spawn column is the meadow column: the pit lies 30 east, 9 × 9 down to −15.
    const VertScenario& pit = walks.at("pit_descent");
    EXPECT_EQ(pit.path[10][0], 40.5f);
    EXPECT_EQ(pit.edits.size(), 81u * 56u);
    EXPECT_EQ(walks.at("pit_approach").path.size(), 2u * 167u + 10u + 40u + 50u);
    EXPECT_NEAR(walks.at("pit_approach").path[10 + 166][0], 10.5f + 24.9f, 1e-4);

    // A basin 50 m deep near the river spot gives the lake; a ring of 4 m under the tree.
    VertFixture lake = flat;
    lake.heights[{3, 0}] = -4;
    lake.trees = {{0.0f, 60.0f, 45.0f, 60.0f, 70.0f, 3.0f}};
    const auto with_lake = vert_walks_by_name(lake, p);
    ASSERT_TRUE(with_lake.contains("lake_surface"));
    EXPECT_EQ(with_lake.at("lake_surface").path.size(), 150u);
    EXPECT_EQ(with_lake.at("lake_surface").path[10][0], 3.5f);
    ASSERT_TRUE(with_lake.contains("walk_under_canopy"));
    ASSERT_TRUE(with_lake.contains("canopy_into_sun"));
    // The first clear direction (+x) is 5 m out (radius 3 + 1.5 exceeded); the walk starts 15 m out.
    EXPECT_NEAR(with_lake.at("walk_under_canopy").path[0][0], 75.0f, 1e-4);
    // 15 / 0.15 in single precision lies just under 100: 100 points, not 101.
    EXPECT_EQ(with_lake.at("walk_under_canopy").path.size(), 2u * 100u + 10u + 60u + 60u);
}

TEST(VertWalks, MeadowHillAndTunnelSearches) {
    // A spawn column of height 5 is no meadow: the next Grass column of height 6 is.
    VertFixture low;
    low.height = 5;
    low.heights[{14, 20}] = 6;
    VertPlaces p;
    p.spawn = {10, 20};
    p.sun = vert_sun_direction(330.0f);
    const auto walks = vert_walks_by_name(low, p);
    EXPECT_EQ(walks.at("meadow_shaft").path[10][0], 14.5f);
    // The hill is that highest column; it walks toward the spawn (−x).
    const VertScenario& hill = walks.at("hill_walk");
    EXPECT_LT(hill.look[0], 0.0f);

    // A step of 6 blocks with 15 flat columns at its foot: the tunnel and the cliff.
    VertFixture step;
    step.height = 10;
    for (int32_t z = -130; z <= 130; ++z)
        for (int32_t x = -130; x <= 130; ++x)
            if (x <= 0) step.heights[{x, z}] = 16;
    VertPlaces q;
    q.spawn = {0, 0};
    q.sun = vert_sun_direction(330.0f);
    const auto cut = vert_walks_by_name(step, q);
    ASSERT_TRUE(cut.contains("walk_into_tunnel"));
    ASSERT_TRUE(cut.contains("cliff_fall"));
    const VertScenario& tunnel = cut.at("walk_into_tunnel");
    EXPECT_EQ(tunnel.path.size(), 2u * 147u + 10u + 60u + 60u);
    // It walks toward −x into the rise, at eye height over the foot's floor.
    EXPECT_EQ(tunnel.look[0], -0.9968017f);
    EXPECT_EQ(tunnel.path[10][1], 11.0f + 1.62f);
    // 3 × 3 cells in each of the 11 columns of the rise the tunnel passes (x = −10 … 0).
    EXPECT_EQ(tunnel.edits.size(), 99u);
}

TEST(VertWalks, SunDirectionOfTheSkyClock) {
    const auto s = vert_sun_direction(330.0f);
    EXPECT_NEAR(s[0], -0.424776f, 1e-5);
    EXPECT_NEAR(s[1], 0.553621f, 1e-5);
    EXPECT_NEAR(s[2], 0.716289f, 1e-5);
    EXPECT_LT(vert_sun_direction(900.0f)[1], 0.0f);           // below the horizon
    EXPECT_NEAR(vert_sun_direction(-770.0f)[0], s[0], 1e-5);  // a negative clock wraps
}

}  // namespace
}  // namespace mf::probe
