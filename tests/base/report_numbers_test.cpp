#include "base/report_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mf::base::json {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ReportNumbers, FiniteValuesPassAndTheOthersAreNull) {
    EXPECT_EQ(finite_or_null(1.5), Value(1.5));
    EXPECT_EQ(finite_or_null(-0.25), Value(-0.25));
    EXPECT_EQ(finite_or_null(std::numeric_limits<double>::max()), Value(std::numeric_limits<double>::max()));
    for (const double v : {kNaN, kInf, -kInf})
        EXPECT_TRUE(finite_or_null(v).is_null()) << v;
}

TEST(ReportNumbers, RoundedToTheScaleHalvesAwayFromZero) {
    struct Case {
        double v, scale, expected;
    };
    for (const Case& c : {Case{1.25, 10.0, 1.3}, Case{-1.25, 10.0, -1.3}, Case{2.0 / 3.0, 100.0, 0.67},
                          Case{1234.5, 1.0, 1235.0}, Case{0.0004, 1000.0, 0.0}, Case{7.0, 0.5, 8.0}}) {
        EXPECT_EQ(rounded_to_scale(c.v, c.scale), c.expected) << c.v << " at " << c.scale;
        const std::optional<double> got = rounded_or_null(c.v, c.scale).as_number();
        ASSERT_TRUE(got) << c.v;
        EXPECT_EQ(*got, c.expected) << c.v << " at " << c.scale;
    }
    // Not finite before or after the scale: the product overflows, or the scale is 0.
    for (const auto& [v, scale] : {std::pair{kNaN, 10.0}, std::pair{kInf, 10.0}, std::pair{1e308, 10.0},
                                   std::pair{1.0, 0.0}})
        EXPECT_TRUE(rounded_or_null(v, scale).is_null()) << v << " at " << scale;
}

}  // namespace
}  // namespace mf::base::json
