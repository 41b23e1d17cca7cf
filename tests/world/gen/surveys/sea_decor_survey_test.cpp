// The sea decoration survey: its counts are those of the windows around the spawn point (a square
// shifted or a row short shows as a different count), and its totals, shares and per-cell figures
// agree with the counts behind them.
#include "world/gen/surveys/sea_decor_survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_decor.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr uint64_t kSurveySeed = 12345;

uint64_t count_of(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v) {
        ADD_FAILURE() << "no " << key;
        return 0;
    }
    const auto* n = std::get_if<uint64_t>(&v->data);
    if (!n) {
        ADD_FAILURE() << key << " is not a count";
        return 0;
    }
    return *n;
}

double number_of(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v) {
        ADD_FAILURE() << "no " << key;
        return -1.0;
    }
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* n = std::get_if<uint64_t>(&v->data)) return double(*n);
    ADD_FAILURE() << key << " is not a number";
    return -1.0;
}

uint64_t sum_of(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v || !v->as_object()) {
        ADD_FAILURE() << "no object " << key;
        return 0;
    }
    uint64_t sum = 0;
    for (const auto& [name, n] : *v->as_object()) {
        const auto* count = std::get_if<uint64_t>(&n.data);
        EXPECT_TRUE(count) << key << " " << name;
        sum += count ? *count : 0;
    }
    return sum;
}

double per_cell(uint64_t props, uint64_t cells) {
    return std::round(double(props) * 10.0 / double(cells == 0 ? 1 : cells)) / 10.0;
}

TEST(SeaDecorSurvey, CountsTheWindowsAroundTheSpawnPoint) {
    register_world_kind(kSurveySeed, WorldKind::Biomes);
    const Value report = survey_sea_decor(kSurveySeed);
    const auto [sx, sz] = world_spawn_point(kSurveySeed);

    // Sea decoration over 120 × 120 cells from (⌊sx/10⌋ − 60, ⌊sz/10⌋ − 60).
    const int32_t cx = base::floor_div(sx, kSeaDecorCell), cz = base::floor_div(sz, kSeaDecorCell);
    std::map<std::string, uint64_t> kinds;
    uint64_t placed = 0;
    for (int32_t dz = -60; dz < 60; ++dz)
        for (int32_t dx = -60; dx < 60; ++dx)
            for (const SeaDecor& d : sea_decor_of_cell(kSurveySeed, cx + dx, cz + dz)) {
                ++placed;
                ++kinds[sea_decor_catalogue()[d.entry].id];
            }
    ASSERT_GT(placed, 0u) << "the seed needs sea near its spawn point";
    EXPECT_EQ(count_of(report, "sea_props_placed"), placed);
    EXPECT_EQ(sum_of(report, "sea_props_per_kind"), placed);
    EXPECT_EQ(sum_of(report, "sea_props_per_habitat"), placed);
    EXPECT_EQ(count_of(report, "sea_prop_kinds_placed"), kinds.size());
    EXPECT_EQ(count_of(report, "sea_prop_kinds_baked"), sea_decor_catalogue().size());

    // River life over 200 × 200 tiles from (sx >> 3, sz >> 3), bucketed by water depth.
    const int32_t tx = sx >> 3, tz = sz >> 3;
    uint64_t cells = 0, props = 0;
    std::map<std::string, uint64_t> depths;
    for (int32_t dz = -100; dz < 100; ++dz)
        for (int32_t dx = -100; dx < 100; ++dx) {
            const auto pieces = river_life_of_tile(kSurveySeed, tx + dx, tz + dz);
            cells += pieces.empty() ? 0 : 1;
            for (const RiverLifePlacement& p : pieces) {
                ++props;
                const Column c = sample_column_cached(kSurveySeed, int32_t(std::floor(p.position[0])),
                                                      int32_t(std::floor(p.position[2])));
                ++depths[std::to_string(int32_t{c.water_level} - c.height)];
            }
        }
    ASSERT_GT(props, 0u) << "the seed needs rivers near its spawn point";
    const Value& river = *report.find("river_life");
    EXPECT_EQ(count_of(river, "cells_with_life"), cells);
    EXPECT_EQ(count_of(river, "props"), props);
    EXPECT_DOUBLE_EQ(number_of(river, "props_per_cell"), per_cell(props, cells));
    Value::Object want;
    for (const auto& [depth, n] : depths)
        want[depth] = Value(n);
    EXPECT_EQ(*river.find("props_by_water_depth_m"), Value(std::move(want)));

    // Sea life: its totals agree with its maps and its per-cell figure.
    const Value& sea = *report.find("sea_life");
    const uint64_t sea_props = count_of(sea, "props");
    EXPECT_EQ(sum_of(sea, "per_kind"), sea_props);
    EXPECT_EQ(sum_of(sea, "per_habitat"), sea_props);
    EXPECT_LE(count_of(sea, "props_glowing"), sea_props);
    EXPECT_DOUBLE_EQ(number_of(sea, "props_per_cell"), per_cell(sea_props, count_of(sea, "cells_with_life")));

    // The terrain sample: 1200 × 1200 columns, of which the arches are ocean and the quicksand
    // and lakes swamp.
    EXPECT_LE(count_of(report, "ocean_columns_sampled") + count_of(report, "swamp_columns_sampled"),
              1200u * 1200u);
    EXPECT_LE(count_of(report, "arch_columns_sampled"), count_of(report, "ocean_columns_sampled"));
    EXPECT_LE(count_of(report, "quicksand_columns_sampled"), count_of(report, "swamp_columns_sampled"));
    const double share = number_of(report, "swamp_lake_share_pct");
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 100.0);
}

}  // namespace
}  // namespace mf::world
