// Rays against shaped cells: slabs, stairs both ways up, posts and snow layers, as their boxes
// stand in the cell.
#include "world/towns/shape_boxes.h"

#include <gtest/gtest.h>

#include <optional>

namespace mf::world {
namespace {

TEST(ShapeBoxRays, RaysMeetTheBoxesOfTheShapeByte) {
    struct Case {
        const char* what;
        uint8_t shape;
        std::array<float, 3> origin, direction;
        std::optional<float> distance;
        std::array<int32_t, 3> normal;
    };
    // The cell (2, 5, -3): x 2..3, y 5..6, z −3..−2.
    const Case cases[] = {
        {"down onto a lower slab", 1, {2.5f, 7.0f, -2.5f}, {0.0f, -1.0f, 0.0f}, 1.5f, {0, 1, 0}},
        {"up under an upper slab", 2, {2.5f, 4.0f, -2.5f}, {0.0f, 1.0f, 0.0f}, 1.5f, {0, -1, 0}},
        {"along a stair's step", 3, {1.0f, 5.75f, -2.25f}, {1.0f, 0.0f, 0.0f}, std::nullopt, {}},
        {"into a stair's back", 3, {1.0f, 5.75f, -2.75f}, {1.0f, 0.0f, 0.0f}, 1.0f, {-1, 0, 0}},
        {"under an upside-down stair's open half",
         7,
         {1.0f, 5.25f, -2.25f},
         {1.0f, 0.0f, 0.0f},
         std::nullopt,
         {}},
        {"into an upside-down stair's lower back",
         7,
         {1.0f, 5.25f, -2.75f},
         {1.0f, 0.0f, 0.0f},
         1.0f,
         {-1, 0, 0}},
        {"an upside-down stair from below", 8, {2.25f, 4.0f, -2.5f}, {0.0f, 1.0f, 0.0f}, 1.5f, {0, -1, 0}},
        {"beside a fence post", 15, {1.0f, 5.5f, -2.8f}, {1.0f, 0.0f, 0.0f}, std::nullopt, {}},
        {"into a fence post", 15, {1.0f, 5.5f, -2.5f}, {1.0f, 0.0f, 0.0f}, 1.4375f, {-1, 0, 0}},
        {"onto two snow layers", 219, {2.5f, 8.0f, -2.5f}, {0.0f, -2.0f, 0.0f}, 1.375f, {0, 1, 0}},
        {"from inside a lower slab", 1, {2.5f, 5.25f, -2.5f}, {1.0f, 0.0f, 0.0f}, 0.0f, {0, 0, 0}},
        {"beyond the reach", 1, {2.5f, 9.0f, -2.5f}, {0.0f, -1.0f, 0.0f}, std::nullopt, {}},
        {"a byte without boxes", 230, {1.0f, 5.5f, -2.5f}, {1.0f, 0.0f, 0.0f}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto hit = block_shape_boxes_at(Block::Stone, c.shape, {2, 5, -3}, c.origin, c.direction, 3.0f);
        ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.what;
        if (!hit) continue;
        EXPECT_FLOAT_EQ(hit->distance, *c.distance) << c.what;
        EXPECT_EQ(hit->normal, c.normal) << c.what;
    }
}

}  // namespace
}  // namespace mf::world
