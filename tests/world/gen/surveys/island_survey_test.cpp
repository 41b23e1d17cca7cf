// The island survey: null off Biomes worlds; on one, its counts, shares and spawn disc agree with
// each other and with the generator's islands.
#include "world/gen/surveys/island_survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "world/climate/islands.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr uint64_t kIslandSurveySeed = 12345;

const Value& island_member(const Value& v, std::string_view key) {
    static const Value none;
    const Value* m = v.find(key);
    EXPECT_NE(m, nullptr) << key;
    return m ? *m : none;
}

uint64_t island_count(const Value& v) {
    const auto* n = std::get_if<uint64_t>(&v.data);
    return n ? *n : ~0ull;
}

// A share with at most one decimal.
bool in_tenths(const Value& v) {
    const auto* d = std::get_if<double>(&v.data);
    return d && std::fabs(*d * 10.0 - std::round(*d * 10.0)) < 1e-6;
}

TEST(IslandSurvey, CountSummariesSortUnsignedAndRoundTheMeanHalfAway) {
    const Value null;
    struct Case {
        std::vector<uint64_t> counts;
        uint64_t islands;
        Value min, median, max;
        double mean;
    } cases[] = {
        {{5, 1, 3, 2}, 4, Value(uint64_t(1)), Value(uint64_t(3)), Value(uint64_t(5)), 2.8},
        {{}, 0, null, null, null, 0.0},
        {{7}, 1, Value(uint64_t(7)), Value(uint64_t(7)), Value(uint64_t(7)), 7.0},
        {{0, 0, 0, 1}, 4, Value(uint64_t(0)), Value(uint64_t(0)), Value(uint64_t(1)), 0.3},  // 0.25
        {{1ull << 63, 1},
         2,
         Value(uint64_t(1)),
         Value(uint64_t(1ull << 63)),
         Value(uint64_t(1ull << 63)),
         std::round(double(1ull << 62) * 10.0) / 10.0},
    };
    for (const Case& c : cases) {
        const Value v = count_summary(c.counts);
        const std::string text = base::json::to_compact(v);
        ASSERT_NE(v.as_object(), nullptr) << text;
        EXPECT_EQ(v.as_object()->size(), 5u) << text;
        EXPECT_EQ(island_count(island_member(v, "islands")), c.islands) << text;
        EXPECT_EQ(island_member(v, "min"), c.min) << text;
        EXPECT_EQ(island_member(v, "median"), c.median) << text;
        EXPECT_EQ(island_member(v, "max"), c.max) << text;
        const auto* mean = std::get_if<double>(&island_member(v, "mean").data);
        ASSERT_NE(mean, nullptr) << text;
        EXPECT_EQ(*mean, c.mean) << text;
    }
}

TEST(IslandSurvey, NullOffBiomesWorlds) {
    register_world_kind(kIslandSurveySeed + 3, WorldKind::Islands);
    EXPECT_TRUE(survey_islands(kIslandSurveySeed + 3).is_null());
}

TEST(IslandSurvey, CountsSharesAndTheSpawnDiscAgree) {
    register_world_kind(kIslandSurveySeed, WorldKind::Biomes);
    const Value report = survey_islands(kIslandSurveySeed);
    ASSERT_NE(report.as_object(), nullptr);
    EXPECT_EQ(island_member(report, "area_km"), Value(10.0));

    // One planned entry per island of the square, and at most one found entry per island.
    const auto [sx, sz] = world_spawn_point(kIslandSurveySeed);
    const auto islands = islands_in_rect(kIslandSurveySeed, float(sx) - 5000.0f, float(sz) - 5000.0f,
                                         float(sx) + 5000.0f, float(sz) + 5000.0f);
    uint64_t counted = 0;
    for (const auto& [size, n] : *island_member(report, "islands_by_size").as_object()) {
        counted += island_count(n);
        const Value::Array* planned =
            island_member(island_member(report, "regions_planned_per_island"), size).as_array();
        ASSERT_NE(planned, nullptr) << size;
        EXPECT_EQ(planned->size(), island_count(n)) << size;
        if (const Value* found = island_member(report, "region_biomes_found_on_land").find(size))
            EXPECT_LE(found->as_array()->size(), island_count(n)) << size;
    }
    EXPECT_EQ(counted, islands.size());
    ASSERT_GT(counted, 0u);

    // Land shares in tenths of a percent that add up to about the whole land.
    EXPECT_TRUE(in_tenths(island_member(report, "land_percent")));
    double total = 0.0;
    const Value::Object& coverage = *island_member(report, "land_coverage_percent").as_object();
    for (const auto& [slug, share] : coverage) {
        EXPECT_TRUE(in_tenths(share)) << slug;
        total += std::get<double>(share.data);
    }
    EXPECT_NEAR(total, 100.0, 0.05 * double(coverage.size()) + 1e-9);
    EXPECT_EQ(island_count(island_member(report, "land_biomes")), coverage.size());

    // The spawn disc: the sorted 2 km list is the first-seen keys; the 1 km count those seen by 1000 m.
    const Value& spawn = island_member(report, "spawn");
    EXPECT_EQ(island_member(spawn, "at"), Value(Value::Array{Value(double(sx)), Value(double(sz))}));
    const Value::Array& list = *island_member(spawn, "list_2km").as_array();
    const Value::Object& first = *island_member(spawn, "first_seen_m").as_object();
    EXPECT_EQ(list.size(), island_count(island_member(spawn, "biomes_within_2km")));
    ASSERT_EQ(list.size(), first.size());
    uint64_t near = 0;
    auto it = first.begin();
    for (const Value& slug : list) {
        EXPECT_EQ(*slug.as_string(), it->first);
        const uint64_t d = island_count(it->second);
        EXPECT_LE(d, 2000u);
        near += d <= 1000 ? 1 : 0;
        ++it;
    }
    EXPECT_EQ(near, island_count(island_member(spawn, "biomes_within_1km")));
    EXPECT_NE(island_member(spawn, "zone").as_string(), nullptr);
}

}  // namespace
}  // namespace mf::world
