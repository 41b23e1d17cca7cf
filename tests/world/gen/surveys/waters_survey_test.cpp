#include "world/gen/surveys/waters_survey.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

double waters_number(const Value& v) {
    if (const auto* d = std::get_if<double>(&v.data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v.data)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&v.data)) return static_cast<double>(*i);
    ADD_FAILURE() << "not a number";
    return 0.0;
}

// Every water column counts once in its ecozone and once in its water kind; the ocean buckets
// are 40 m apart up to the 400 m catch-all; shares are shares.
TEST(WatersSurvey, TheTablesOfOneSeedAddUp) {
    constexpr uint64_t kSeed = 0x3A7E'5001;
    register_world_kind(kSeed, WorldKind::Biomes);
    register_world_settings(kSeed, GeneratorOptions{});
    const std::array<uint64_t, 1> seeds{kSeed};
    const Value report = survey_waters(seeds);
    const auto& list = *report.find("seeds")->as_array();
    ASSERT_EQ(list.size(), 1u);
    const Value& one = list[0];
    EXPECT_EQ(waters_number(*one.find("seed")), static_cast<double>(kSeed));

    double zone_columns = 0.0;
    for (const auto& [slug, row] : *one.find("ice_by_ecozone")->as_object()) {
        zone_columns += waters_number(*row.find("water_columns"));
        for (const char* share : {"ice_share", "icy_water_share"}) {
            EXPECT_GE(waters_number(*row.find(share)), 0.0) << slug;
            EXPECT_LE(waters_number(*row.find(share)), 1.0) << slug;
        }
    }
    double kind_columns = 0.0;
    for (const auto& [name, row] : *one.find("water_kinds")->as_object()) {
        kind_columns += waters_number(*row.find("columns"));
        EXPECT_EQ(row.find("body_rgb")->as_array()->size(), 3u) << name;
    }
    EXPECT_GT(zone_columns, 1000.0);
    EXPECT_EQ(kind_columns, zone_columns);

    double last = -1.0, ocean_columns = 0.0;
    for (const Value& bucket : *one.find("ocean_depth_by_offshore_m")->as_array()) {
        const double from = waters_number(*bucket.find("from"));
        EXPECT_GT(from, last);
        EXPECT_EQ(std::fmod(from, 40.0), 0.0);
        EXPECT_LE(from, 400.0);
        EXPECT_LE(waters_number(*bucket.find("mean_depth_m")), waters_number(*bucket.find("max_depth_m")));
        EXPECT_GE(waters_number(*bucket.find("mean_depth_m")), 1.0);
        ocean_columns += waters_number(*bucket.find("columns"));
        last = from;
    }
    EXPECT_GT(ocean_columns, 0.0);
    EXPECT_LE(ocean_columns, zone_columns);
    EXPECT_GE(waters_number(*one.find("river_mean_current_mps")), 0.0);
}

// Icy water is a Biomes climate: other kinds of world never report it.
TEST(WatersSurvey, NoIcyWaterOutsideBiomesWorlds) {
    constexpr uint64_t kSeed = 0x3A7E'5002;
    register_world_kind(kSeed, WorldKind::Islands);
    register_world_settings(kSeed, GeneratorOptions{});
    const std::array<uint64_t, 1> seeds{kSeed};
    const Value report = survey_waters(seeds);
    const Value& one = (*report.find("seeds")->as_array())[0];
    ASSERT_FALSE(one.find("ice_by_ecozone")->as_object()->empty());
    for (const auto& [slug, row] : *one.find("ice_by_ecozone")->as_object())
        EXPECT_EQ(waters_number(*row.find("icy_water_share")), 0.0) << slug;
}

}  // namespace
}  // namespace mf::world
