#include "base/weighted.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mf::base {
namespace {

const auto kSelf = [](auto w) { return w; };

// Every point of [0, total) over weights 3, 0, 2, 5, and the first point past them.
TEST(WeightedIndex, WholeWeightsCoverTheirShareInOrder) {
    const std::vector<uint32_t> weights{3, 0, 2, 5};
    const std::optional<std::size_t> expected[] = {0, 0, 0, 2, 2, 3, 3, 3, 3, 3, std::nullopt};
    for (uint64_t r = 0; r < std::size(expected); ++r)
        EXPECT_EQ(weighted_index(weights, r, kSelf), expected[r]) << r;
    EXPECT_EQ(weighted_index(std::vector<uint32_t>{}, uint64_t{0}, kSelf), std::nullopt);
}

// A point on a boundary belongs to the entry after it, and a point a float total rounds onto is
// past them all.
TEST(WeightedIndex, FloatPointsOnTheBoundaries) {
    const std::vector<float> weights{0.5f, 0.25f, 0.25f};
    struct Case {
        float r;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {{0.0f, 0},  {0.4999f, 0}, {0.5f, 1}, {0.7499f, 1},
                          {0.75f, 2}, {0.9999f, 2}, {1.0f, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(weighted_index(weights, c.r, kSelf), c.index) << c.r;
}

// The point keeps its own wider type: a 32-bit weight is compared with a 64-bit point as it is.
TEST(WeightedIndex, WidePointOverNarrowWeights) {
    struct Row {
        char name;
        uint32_t weight;
    };
    const Row rows[] = {{'a', UINT32_MAX}, {'b', 5}};
    const auto weight = [](const Row& row) { return row.weight; };
    EXPECT_EQ(weighted_index(rows, uint64_t{UINT32_MAX} - 1, weight), 0u);
    EXPECT_EQ(weighted_index(rows, uint64_t{UINT32_MAX} + 4, weight), 1u);
    EXPECT_EQ(weighted_index(rows, uint64_t{UINT32_MAX} + 5, weight), std::nullopt);
}

}  // namespace
}  // namespace mf::base
