#include "world/core/view_range.h"

#include <gtest/gtest.h>

namespace mf::world {
namespace {

// The one table of far distances, at its steps and their edges, and the streamed distance.
TEST(ViewRange, FarDistanceTableAndViewDistance) {
    const std::pair<int32_t, float> cases[] = {
        {-3, 672.0f},  {4, 672.0f},   {5, 784.0f},   {6, 896.0f},   {7, 1120.0f},  {8, 1344.0f},
        {9, 1696.0f},  {10, 2048.0f}, {11, 2560.0f}, {12, 3072.0f}, {13, 4096.0f}, {14, 4096.0f},
        {15, 5120.0f}, {16, 5120.0f}, {17, 6400.0f}, {20, 6400.0f}, {21, 8192.0f}, {40, 8192.0f}};
    for (const auto& [radius, far] : cases) {
        EXPECT_EQ(far_distance_of(radius), far) << radius;
        EXPECT_EQ(view_range_of(radius).far_distance, far) << radius;
        EXPECT_EQ(view_range_of(radius).radius, radius);
    }
    EXPECT_FLOAT_EQ(view_distance_of(12), 283.92f);
    EXPECT_FLOAT_EQ(view_distance_of(4), 91.92f);
    EXPECT_EQ(view_range_of(5).view_distance, view_distance_of(5));
}

}  // namespace
}  // namespace mf::world
