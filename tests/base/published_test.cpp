#include "base/published.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mf::base {
namespace {

// A copy (the save store's, for the loader thread) holds what was published when it was made and
// goes its own way after; a copy over an older value replaces it.
TEST(Published, CopiesTakeASnapshotAndGoTheirOwnWay) {
    Published<std::optional<std::string>> first;
    EXPECT_EQ(first.snapshot(), std::nullopt);
    first.publish("alpha");
    Published<std::optional<std::string>> second(first);
    first.publish("beta");
    EXPECT_EQ(second.snapshot(), "alpha");
    EXPECT_EQ(first.snapshot(), "beta");
    second = first;
    first.publish(std::nullopt);
    EXPECT_EQ(second.snapshot(), "beta");
    second = second;
    EXPECT_EQ(second.snapshot(), "beta");
}

}  // namespace
}  // namespace mf::base
