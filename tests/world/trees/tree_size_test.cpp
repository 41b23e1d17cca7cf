#include "world/trees/tree_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec4.hpp>

#include "base/num.h"

namespace mf::world {
namespace {

TEST(TreeSize, ClassesVariantsAndRows) {
    struct Case {
        uint8_t size, size_class, variant;
        float width, height, tint_blue;
    };
    const Case cases[] = {
        {0, 0, 0, 0.82f, 0.84f, 0.93f},  {2, 0, 2, 0.82f, 0.84f, 0.93f},   {3, 1, 0, 1.03f, 0.92f, 0.97f},
        {7, 2, 1, 0.92f, 1.0f, 1.0f},    {11, 3, 2, 0.97f, 1.10f, 1.02f},  {12, 4, 0, 1.04f, 1.16f, 0.84f},
        {14, 4, 2, 1.04f, 1.16f, 0.84f}, {255, 4, 0, 1.04f, 1.16f, 0.84f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree_size_class(c.size), c.size_class) << int(c.size);
        EXPECT_EQ(tree_variant(c.size), c.variant) << int(c.size);
        const TreeSizeRow& r = tree_size_row(c.size);
        EXPECT_EQ(r.width, c.width) << int(c.size);
        EXPECT_EQ(r.height, c.height) << int(c.size);
        EXPECT_EQ(r.tint[2], c.tint_blue) << int(c.size);
        const TreeScale s = tree_scale(1.5f, c.size);
        EXPECT_FLOAT_EQ(s.sx, 1.5f * c.width);
        EXPECT_FLOAT_EQ(s.sy, 1.5f * c.height);
    }
}

// The five rows of the size table, every column: width and height factors, then the tint.
TEST(TreeSize, EveryRowOfTheSizeTable) {
    constexpr float kRows[5][5] = {
        {0.82f, 0.84f, 1.05f, 1.07f, 0.93f}, {1.03f, 0.92f, 0.98f, 1.02f, 0.97f},
        {0.92f, 1.0f, 1.0f, 1.0f, 1.0f},     {0.97f, 1.1f, 0.93f, 0.97f, 1.02f},
        {1.04f, 1.16f, 0.92f, 0.89f, 0.84f},
    };
    for (uint8_t row = 0; row < 5; ++row) {
        const TreeSizeRow& r = tree_size_row(static_cast<uint8_t>(3 * row + 1));
        EXPECT_EQ(r.width, kRows[row][0]) << int(row);
        EXPECT_EQ(r.height, kRows[row][1]) << int(row);
        EXPECT_EQ(r.tint, (std::array<float, 3>{kRows[row][2], kRows[row][3], kRows[row][4]})) << int(row);
    }
}

TEST(TreeSize, InstanceTransform) {
    const TreeScale s{1.25f, 2.0f};
    // Yaw 0: the scale on the diagonal, the position last.
    const glm::mat4 m = tree_instance_transform({3.0f, 4.0f, 5.0f}, 0.0f, s);
    EXPECT_EQ(m[0], glm::vec4(1.25f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m[1], glm::vec4(0.0f, 2.0f, 0.0f, 0.0f));
    EXPECT_EQ(m[2], glm::vec4(0.0f, 0.0f, 1.25f, 0.0f));
    EXPECT_EQ(m[3], glm::vec4(3.0f, 4.0f, 5.0f, 1.0f));
    // A quarter turn about +Y takes +X to −Z and +Z to +X, scaled by sx; heights scale by sy.
    const glm::mat4 q = tree_instance_transform({0.0f, 0.0f, 0.0f}, base::kHalfPi, s);
    const glm::vec4 x = q * glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 z = q * glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 y = q * glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, -1.25f, 1e-6f);
    EXPECT_NEAR(z.x, 1.25f, 1e-6f);
    EXPECT_NEAR(z.z, 0.0f, 1e-6f);
    EXPECT_NEAR(y.y, 2.0f, 1e-6f);
    // Any yaw keeps horizontal lengths at sx.
    for (float yaw : {0.3f, 2.0f, 4.5f}) {
        const glm::vec4 p =
            tree_instance_transform({0.0f, 0.0f, 0.0f}, yaw, s) * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(std::hypot(p.x, p.z), 1.25f, 1e-5f) << yaw;
        EXPECT_NEAR(std::atan2(-p.z, p.x), std::remainder(yaw, base::kTwoPi), 1e-5f) << yaw;
    }
}

}  // namespace
}  // namespace mf::world
