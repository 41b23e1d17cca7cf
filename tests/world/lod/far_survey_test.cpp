#include "world/lod/far_survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/switches.h"
#include "world/lod/far_plan.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

double number(const Value& v) {
    if (const auto* d = std::get_if<double>(&v.data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v.data)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&v.data)) return static_cast<double>(*i);
    ADD_FAILURE() << "not a number";
    return 0.0;
}

double member(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    EXPECT_NE(v, nullptr) << key;
    return v ? number(*v) : 0.0;
}

// The summary's order statistics: median the upper middle, p95 at n·95/100, two decimals, null
// for nothing and for a non-finite value.
TEST(FarSurveySummary, OrderStatisticsRoundedToTwoDecimals) {
    const Value four = summarize_samples({3.0f, 1.0f, 2.0f, 4.0f});
    EXPECT_EQ(member(four, "mean"), 2.5);
    EXPECT_EQ(member(four, "median"), 3.0);
    EXPECT_EQ(member(four, "p95"), 4.0);
    EXPECT_EQ(member(four, "max"), 4.0);

    std::vector<float> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(static_cast<float>(i) + 0.123f);
    const Value h = summarize_samples(hundred);
    EXPECT_EQ(member(h, "median"), 51.12);
    EXPECT_EQ(member(h, "p95"), 96.12);
    EXPECT_EQ(member(h, "max"), 100.12);
    EXPECT_EQ(member(h, "mean"), 50.62);

    EXPECT_TRUE(summarize_samples({}).is_null());
    const Value inf = summarize_samples({1.0f, std::numeric_limits<float>::infinity()});
    for (const char* key : {"max", "mean", "median", "p95"})
        EXPECT_TRUE(inf.find(key)->is_null()) << key;
    EXPECT_EQ(member(summarize_samples({1.0f, std::numeric_limits<float>::infinity(), 0.5f}), "median"), 1.0);
}

// A survey of an Islands world: every planned level in order, each surveyed on about six tiles
// (all of them below twelve) with at most forty draws a tile, and the tiles standing close to the
// ground they replace.
TEST(FarSurvey, LevelsOfAnIslandsWorld) {
    base::ScopedSwitch no_far_cache(base::Switch::FarCache, "");
    constexpr uint64_t kSeed = 0x5EED'F00D;
    register_world_kind(kSeed, WorldKind::Islands);
    const std::array<float, 3> eye{40.0f, 90.0f, -30.0f};
    constexpr float kReach = 1200.0f;
    const Value result = survey_far_voxels(kSeed, eye, kReach);
    EXPECT_EQ(member(result, "reach_m"), kReach);
    ASSERT_NE(result.find("eye"), nullptr);
    EXPECT_EQ(number(result.find("eye")->as_array()->at(2)), -30.0);

    std::array<size_t, 6> planned{};
    for (const PlannedTile& t : plan_far_tiles_fresh(eye[0], eye[2], kReach, 0.0f))
        ++planned[t.lod];
    const Value::Array& levels = *result.find("levels")->as_array();
    size_t next = 0;
    for (uint8_t lod = 0; lod < 6; ++lod) {
        if (planned[lod] == 0) continue;
        ASSERT_LT(next, levels.size());
        const Value& level = levels[next++];
        EXPECT_EQ(member(level, "level"), lod);
        EXPECT_EQ(member(level, "cell_m"), 2 << lod);
        EXPECT_EQ(member(level, "regions"), static_cast<double>(planned[lod]));
        const size_t step = std::max<size_t>(planned[lod] / 6, 1);
        const size_t surveyed = (planned[lod] + step - 1) / step;
        const double compared = member(level, "cells_compared");
        EXPECT_GT(compared, 0.0) << int{lod};
        EXPECT_LE(compared, 40.0 * static_cast<double>(surveyed)) << int{lod};
        EXPECT_EQ(member(level, "old_horizon_texels_per_metre"), std::exp2(-(std::min<int>(lod, 4) + 1)));
        EXPECT_EQ(member(level, "tiles_per_metre"), 1.0);
        const double walls = member(level, "height_steps_drawn_as_walls");
        EXPECT_GE(walls, 0.0);
        EXPECT_LE(walls, 1.0);
        EXPECT_GE(member(*level.find("distance_m"), "max"), member(*level.find("distance_m"), "median"));
        EXPECT_GE(member(*level.find("distance_m"), "mean"), 1.0);
        // The tiles' tops follow the ground: half the columns within a cell's height of it.
        EXPECT_LE(member(*level.find("height_abs_error_m"), "median"), static_cast<double>(2 << lod) + 1.0)
            << int{lod};
        EXPECT_LE(member(*level.find("colour_error_srgb"), "median"), 60.0) << int{lod};
        if (lod == 0) {
            // Cells of two blocks drawn against the 2 × 2 columns under them: within a block.
            EXPECT_LE(member(*level.find("height_abs_error_m"), "p95"), 1.0);
            EXPECT_LE(member(*level.find("height_abs_error_m"), "mean"), 0.5);
            EXPECT_LE(member(*level.find("colour_error_srgb"), "mean"), 10.0);
        }
    }
    EXPECT_EQ(next, levels.size());
    EXPECT_GE(member(result, "seconds"), 0.0);
}

}  // namespace
}  // namespace mf::world
