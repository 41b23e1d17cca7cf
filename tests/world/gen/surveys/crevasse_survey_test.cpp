// The crevasse shape survey: its summaries and the counters of a square with and without
// crevasses that the columns really cut.
#include "world/gen/surveys/crevasse_survey.h"

#include <gtest/gtest.h>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

Value summary(double min, double p25, double median, double p75, double max) {
    return Value::Object{{"min", min}, {"p25", p25}, {"median", median}, {"p75", p75}, {"max", max}};
}

TEST(CrevasseSurvey, SummariesPickRoundedIndicesAndRoundTheirValues) {
    EXPECT_TRUE(distribution_summary({}).is_null());
    EXPECT_EQ(distribution_summary({7.4f}), summary(7, 7, 7, 7, 7));
    // Two values: indices round(0.25) = 0, round(0.5) = 1 and round(0.75) = 1.
    EXPECT_EQ(distribution_summary({9.5f, 2.0f}), summary(2, 2, 10, 10, 10));
    // Five values, unsorted: 0, 1, 2, 3, 4.
    EXPECT_EQ(distribution_summary({5.0f, 1.0f, 4.0f, 2.0f, 3.0f}), summary(1, 2, 3, 4, 5));
}

TEST(CrevasseSurvey, FlatLandHasNone) {
    const uint64_t seed = 0xc4e5'0001;
    register_world_kind(seed, WorldKind::Islands);
    GeneratorOptions flat;
    flat.world_type = WorldType::Flat;
    register_world_settings(seed, flat);
    const Value v = crevasse_shapes_survey(seed, 0, 0, 3200);
    for (const char* key : {"crevasses", "great", "great_wet", "great_with_boulder_bridges", "side_cracks",
                            "small_with_stream"})
        EXPECT_EQ(*v.find(key), Value(0)) << key;
    EXPECT_EQ(*v.find("great_pct"), Value(0.0));
    for (const char* key : {"length_m", "width_m", "depth_param_m", "cut_depth_m", "great_length_m",
                            "great_width_m", "great_cut_depth_m"})
        EXPECT_TRUE(v.find(key)->is_null()) << key;
}

TEST(CrevasseSurvey, CountedCrevassesCutAtLeastThreeBlocks) {
    const uint64_t seed = 0xc4e5'0002;
    register_world_kind(seed, WorldKind::Biomes);
    const Value v = crevasse_shapes_survey(seed, 0, 0, 6400);
    const auto count = [&](const char* key) { return std::get<uint64_t>(v.find(key)->data); };
    ASSERT_GT(count("crevasses"), 0u);
    EXPECT_GE(count("candidates_before_thinning"), count("crevasses"));
    EXPECT_LE(count("great"), count("crevasses"));
    EXPECT_LE(count("great_wet"), count("great"));
    EXPECT_LE(count("side_cracks"), 2 * count("crevasses"));
    const Value* cut = v.find("cut_depth_m");
    EXPECT_GE(std::get<double>(cut->find("min")->data), 3.0);
}

}  // namespace
}  // namespace mf::world
