#include "probe/runner/survey_checks.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

using base::json::Value;

Value parse(const char* text) {
    auto v = base::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : Value();
}

TEST(SurveyChecks, BiomeSurveySeedsNeedTheirCounts) {
    struct Case {
        const char* seed;
        bool passes;
    };
    const Case cases[] = {
        {R"({"land_ecozones": 9, "max_cliff_m": 12, "strata_kinds": 6})", true},
        {R"({"land_ecozones": 8, "max_cliff_m": 12, "strata_kinds": 6})", false},
        {R"({"land_ecozones": 9, "max_cliff_m": 11, "strata_kinds": 6})", false},
        {R"({"land_ecozones": 9, "max_cliff_m": -12, "strata_kinds": 6})", false},
        {R"({"land_ecozones": 9, "max_cliff_m": 12.5, "strata_kinds": 6})", false},
        {R"({"land_ecozones": 9, "max_cliff_m": 12, "strata_kinds": 5})", false},
        {R"({"land_ecozones": 9, "max_cliff_m": 12})", false},
        {R"({"land_ecozones": 9.0, "max_cliff_m": 12, "strata_kinds": 6})", false},
    };
    for (const Case& c : cases) {
        const std::string survey =
            std::string(R"({"seeds": [{"land_ecozones": 20, "max_cliff_m": 40, "strata_kinds": 9}, )") +
            c.seed + "]}";
        const auto r = check_biome_survey(parse(survey.c_str()));
        EXPECT_EQ(r.has_value(), c.passes) << c.seed;
        if (!r) {
            EXPECT_EQ(r.error().chain(),
                      "Biome survey below expectations: " + base::json::to_compact(parse(c.seed)));
        }
    }
    // Nothing to check without a list of seeds.
    EXPECT_TRUE(check_biome_survey(parse(R"({"seeds": 3})")).has_value());
    EXPECT_TRUE(check_biome_survey(parse(R"({"skipped": "not yet"})")).has_value());
}

TEST(SurveyChecks, CoastOfABiomesWorld) {
    struct Case {
        const char* report;
        bool passes;
    };
    const Case cases[] = {
        {R"({"coast": {"cliff_coast_pct": 15, "islets": 10, "arches": 1}, "fields": {"wheat_m2": 0.5}})",
         true},
        {R"({"coast": {"cliff_coast_pct": 14.9, "islets": 10, "arches": 1}, "fields": {"wheat_m2": 0.5}})",
         false},
        {R"({"coast": {"cliff_coast_pct": 30, "islets": 9, "arches": 1}, "fields": {"wheat_m2": 0.5}})",
         false},
        {R"({"coast": {"cliff_coast_pct": 30, "islets": 10, "arches": 0}, "fields": {"wheat_m2": 0.5}})",
         false},
        {R"({"coast": {"cliff_coast_pct": 30, "islets": 10, "arches": 1}, "fields": {"wheat_m2": 0}})",
         false},
        {R"({"coast": {"cliff_coast_pct": 30, "islets": 10, "arches": 1}})", false},
    };
    for (const Case& c : cases) {
        const Value report = parse(c.report);
        const auto r = check_seaside_report(true, report);
        EXPECT_EQ(r.has_value(), c.passes) << c.report;
        if (!r) {
            EXPECT_EQ(r.error().chain(),
                      "Coast ambiance below expectations: " + base::json::to_compact(report));
        }
        EXPECT_TRUE(check_seaside_report(false, report).has_value()) << c.report;
    }
}

TEST(SurveyChecks, SunsetMustBeRedderThanTheDayByMoreThanATwelfth) {
    EXPECT_TRUE(sunset_reddened({100, 100, 100}, {120, 90, 100}));
    EXPECT_FALSE(sunset_reddened({100, 100, 100}, {108, 90, 100}));  // exactly 0.08 more
    EXPECT_FALSE(sunset_reddened({100, 100, 100}, {100, 90, 110}));
}

TEST(SurveyChecks, FrameTimes) {
    EXPECT_EQ(frame_time_summary({}), parse(R"({"median": null, "n": 0, "p95": null})"));
    EXPECT_EQ(frame_time_summary({5, 1, 4, 2, 3}), parse(R"({"median": 3.0, "n": 5, "p95": 5.0})"));
    EXPECT_EQ(frame_time_summary({2, 1}), parse(R"({"median": 2.0, "n": 2, "p95": 2.0})"));
}

}  // namespace
}  // namespace mf::probe
