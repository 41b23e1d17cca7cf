#include <gtest/gtest.h>

#include <string>

#include "probe/terrain/caves.h"

namespace mf::probe {
namespace {

using base::json::Value;

// A sound Biomes defect report with one total replaced.
Value defects_with(std::string_view key, Value v) {
    Value::Object totals{{"water_wall_cells", Value(0)},    {"water_over_air_cells", Value(0)},
                         {"seam_mismatch_cells", Value(0)}, {"floating_pieces", Value(0)},
                         {"surface_pits_1x1", Value(0)},    {"seam_cells_checked", Value(900)}};
    totals.insert_or_assign(std::string(key), std::move(v));
    return Value::Object{{"totals", Value(std::move(totals))}};
}

TEST(CaveChecks, DefectTotalsAtTheirLimits) {
    struct Case {
        std::string_view key;
        Value value;
        bool passes;
    };
    const Case cases[] = {
        {"floating_pieces", Value(12), true},      {"floating_pieces", Value(13), false},
        {"surface_pits_1x1", Value(12), true},     {"surface_pits_1x1", Value(13), false},
        {"water_wall_cells", Value(1), false},     {"water_over_air_cells", Value(1), false},
        {"seam_mismatch_cells", Value(1), false},  {"floating_pieces", Value(-1), false},
        {"floating_pieces", Value(2.0), false},    {"water_wall_cells", Value(nullptr), false},
        {"seam_cells_checked", Value(5000), true},
    };
    for (const Case& c : cases) {
        const Value report = defects_with(c.key, c.value);
        const auto r = check_cave_terrain(true, report);
        EXPECT_EQ(r.has_value(), c.passes) << c.key << " = " << base::json::to_compact(c.value);
        if (!r) {
            const std::string expected = "Terrain defects: " + base::json::to_compact(*report.find("totals"));
            EXPECT_EQ(r.error().message(), expected);
        }
        // Other kinds of world are not held to the totals.
        EXPECT_TRUE(check_cave_terrain(false, report).has_value());
    }
}

TEST(CaveChecks, MissingTotalsAreDefects) {
    const auto r = check_cave_terrain(true, Value(Value::Object{}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Terrain defects: null");
    EXPECT_TRUE(check_cave_terrain(false, Value(Value::Object{})).has_value());
    const Value one_missing(Value::Object{{"totals", Value(Value::Object{{"water_wall_cells", Value(0)}})}});
    EXPECT_FALSE(check_cave_terrain(true, one_missing).has_value());
}

Value cave_survey_of(Value pct, Value entrances, Value props) {
    return Value::Object{{"seed", Value(7)},
                         {"chunks_with_caves_pct", std::move(pct)},
                         {"entrances", std::move(entrances)},
                         {"cave_props_placed", std::move(props)}};
}

TEST(CaveChecks, SurveyShareEntrancesAndProps) {
    struct Case {
        Value pct, entrances, props;
        bool biomes;
        const char* fails;  // the start of the message, or null when it passes
    };
    const Case cases[] = {
        {Value(20.0), Value(1), Value(1), true, nullptr},
        {Value(20), Value(1), Value(1), true, nullptr},
        {Value(19.9), Value(1), Value(1), true, "Caves below expectations: "},
        {Value(19), Value(1), Value(1), false, "Caves below expectations: "},
        {Value(55.5), Value(0), Value(1), true, "Caves below expectations: "},
        {Value(55.5), Value(2.0), Value(1), false, "Caves below expectations: "},
        {Value(55.5), Value(-3), Value(1), false, "Caves below expectations: "},
        {Value("30"), Value(1), Value(1), false, "Caves below expectations: "},
        {Value(std::nan("")), Value(1), Value(1), false, "Caves below expectations: "},
        {Value(55.5), Value(1), Value(0), true, "No cave prop placed: "},
        {Value(55.5), Value(1), Value(1.0), true, "No cave prop placed: "},
        {Value(55.5), Value(1), Value(0), false, nullptr},
        {Value(55.5), Value(1), Value(nullptr), false, nullptr},
    };
    for (const Case& c : cases) {
        const Value survey = cave_survey_of(c.pct, c.entrances, c.props);
        const auto r = check_cave_survey(c.biomes, survey);
        const std::string shown = base::json::to_compact(survey);
        if (!c.fails) {
            EXPECT_TRUE(r.has_value()) << shown;
            continue;
        }
        ASSERT_FALSE(r.has_value()) << shown;
        EXPECT_EQ(r.error().message(), std::string(c.fails) + shown);
    }
    // A survey without the share fails like a small one.
    EXPECT_FALSE(check_cave_survey(false, Value(Value::Object{{"entrances", Value(3)}})).has_value());
}

}  // namespace
}  // namespace mf::probe
