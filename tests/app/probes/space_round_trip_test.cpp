#include "app/probes/space_round_trip.h"

#include <gtest/gtest.h>

namespace mf::app {
namespace {

using base::json::Value;

TEST(SpaceRoundTrip, VerdictFailsOnPanicsWithTheirList) {
    EXPECT_TRUE(espace3_verdict(Value(Value::Object{{"panics", Value(Value::Array{})}})));
    const auto one = espace3_verdict(
        Value(Value::Object{{"panics", Value(Value::Array{Value("dive_moon: render: lost")})}}));
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().message(), "panics: [\"dive_moon: render: lost\"]");
    // A report without the list is no pass either.
    EXPECT_FALSE(espace3_verdict(Value(Value::Object{})));
}

}  // namespace
}  // namespace mf::app
