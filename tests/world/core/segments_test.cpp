#include "world/core/segments.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Seg {
    float x, z, dx, dz, len;
};

float distance(const Seg& a, const Seg& b) {
    return mf::world::segment_distance_2d(a.x, a.z, a.dx, a.dz, a.len, b.x, b.z, b.dx, b.dz, b.len);
}

TEST(SegmentDistance, Cases) {
    struct Case {
        const char* what;
        Seg a, b;
        float want;
    };
    const Case cases[] = {
        {"an X", {0, 0, 1, 0, 10}, {0, 0, 0, 1, 10}, 0.0f},
        {"a slanted X", {1, 1, 0.6f, 0.8f, 6}, {1, 1, 0.8f, -0.6f, 4}, 0.0f},
        {"parallel, 3 apart", {0, 0, 1, 0, 10}, {0, 3, 1, 0, 10}, 3.0f},
        {"touching at an end", {0, 0, 1, 0, 10}, {5, 5, 0, 1, 10}, 0.0f},
        {"a T short of the bar", {0, 0, 1, 0, 10}, {0, 4, 0, 1, 6}, 1.0f},
        {"end to end", {0, 0, 1, 0, 10}, {11, 0, 1, 0, 2}, 5.0f},
        {"a point beside a segment", {0, 4, 1, 0, 0}, {0, 0, 1, 0, 10}, 4.0f},
        {"a segment beside a point", {0, 0, 1, 0, 10}, {8, 3, 0, 1, 0}, std::hypot(3.0f, 3.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(distance(c.a, c.b), c.want) << c.what;
        EXPECT_FLOAT_EQ(distance(c.b, c.a), c.want) << c.what << " (swapped)";
    }
}

}  // namespace
