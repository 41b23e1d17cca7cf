// The shape table of auxiliary bytes, code by code, built from its families; box overlaps against
// query boxes; the centre span.
#include "world/towns/block_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace mf::world {
namespace {

using Box = std::array<int32_t, 6>;

// A box turned by q quarter turns about the cell's vertical axis: (x, z) → (16 − z, x) per turn.
Box turned(Box b, int q) {
    for (int i = 0; i < q; ++i)
        b = {16 - b[5], b[1], b[0], 16 - b[2], b[4], b[3]};
    return b;
}

std::vector<Box> posts_and_arms(int m, Box post, std::vector<Box> arms) {
    std::vector<Box> out{post};
    for (int q = 0; q < 4; ++q)
        if (m & (1 << q))
            for (const Box& a : arms)
                out.push_back(turned(a, q));
    return out;
}

std::vector<Box> expected_shape(int c) {
    if (c == 1) return {{0, 0, 0, 16, 8, 16}};
    if (c == 2) return {{0, 8, 0, 16, 16, 16}};
    if (c >= 3 && c <= 6) return {{0, 0, 0, 16, 8, 16}, turned({0, 8, 0, 16, 16, 8}, c - 3)};
    if (c >= 7 && c <= 10) return {{0, 8, 0, 16, 16, 16}, turned({0, 0, 0, 16, 8, 8}, c - 7)};
    if (c >= 11 && c <= 14) return {turned({0, 0, 13, 16, 16, 16}, c - 11)};
    if (c >= 15 && c <= 30) return posts_and_arms(c - 15, {7, 0, 7, 9, 16, 9}, {{7, 0, 0, 9, 16, 7}});
    if (c >= 31 && c <= 46)
        return posts_and_arms(c - 31, {6, 0, 6, 10, 16, 10}, {{7, 6, 0, 9, 9, 6}, {7, 12, 0, 9, 15, 6}});
    if (c >= 47 && c <= 62) return posts_and_arms(c - 47, {4, 0, 4, 12, 16, 12}, {{4, 0, 0, 12, 13, 4}});
    if (c == 63) return {{7, 0, 7, 9, 16, 9}};
    if (c == 64) return {{4, 2, 4, 12, 12, 12}, {6, 12, 6, 10, 16, 10}, {5, 0, 5, 11, 2, 11}};
    if (c == 65) return {{0, 0, 0, 16, 1, 16}};
    if (c >= 66 && c <= 69) {
        std::vector<Box> out;
        for (const Box& b : {Box{3, 0, 14, 5, 16, 16}, Box{11, 0, 14, 13, 16, 16}, Box{5, 2, 14, 11, 4, 16},
                             Box{5, 8, 14, 11, 10, 16}, Box{5, 14, 14, 11, 16, 16}})
            out.push_back(turned(b, c - 66));
        return out;
    }
    if (c == 70) return {{0, 0, 0, 16, 3, 16}};
    if (c == 71) return {{0, 13, 0, 16, 16, 16}};
    if (c >= 72 && c <= 80) {
        const int f = c - 72, g = (f % 3) * 8, h = (f / 3) * 8;
        const int p[5] = {h, h + ((g - h) >> 2), h + ((g - h) >> 1), h + ((3 * (g - h)) >> 2), g};
        std::vector<Box> out;
        for (int k = 0; k < 4; ++k) {
            const int lo = std::min(p[k], p[k + 1]), hi = std::max(p[k], p[k + 1]);
            out.push_back({7, lo == 0 ? 0 : lo - 1, 4 * k, 9, hi == 16 ? 16 : hi + 1, 4 * k + 4});
        }
        return out;
    }
    if (c >= 81 && c <= 82) {
        std::vector<Box> out;
        for (const Box& b : {Box{0, 3, 7, 16, 12, 9}, Box{3, 12, 7, 5, 16, 9}, Box{11, 12, 7, 13, 16, 9}})
            out.push_back(turned(b, c - 81));
        return out;
    }
    if (c >= 83 && c <= 146) {
        const int b = c - 83;
        if (b == 0) return {{4, 0, 4, 12, 16, 12}};
        std::vector<Box> out;
        const Box through[3] = {{0, 4, 4, 16, 12, 12}, {4, 0, 4, 12, 16, 12}, {4, 4, 0, 12, 12, 16}};
        bool complete[3] = {};
        for (int axis = 0; axis < 3; ++axis) {
            complete[axis] = (b >> (2 * axis) & 3) == 3;
            if (complete[axis]) out.push_back(through[axis]);
        }
        bool first = out.empty();
        for (int bit = 0; bit < 6; ++bit) {
            const int axis = bit / 2;
            if (!(b & (1 << bit)) || complete[axis]) continue;
            Box arm{4, 4, 4, 12, 12, 12};
            const bool positive = bit % 2 == 0;
            arm[axis] = positive ? (first ? 4 : 12) : 0;
            arm[axis + 3] = positive ? 16 : (first ? 12 : 4);
            first = false;
            out.push_back(arm);
        }
        return out;
    }
    if (c >= 147 && c <= 210) {
        const int f = c - 147;
        std::vector<Box> out{{4, 0, 4, 12, 6, 12}};
        if (f & 1) out.push_back({12, 0, 5, 16, 5, 11});
        if (f & 2) out.push_back({0, 0, 5, 4, 5, 11});
        if (f & 16) out.push_back({5, 0, 12, 11, 5, 16});
        if (f & 32) out.push_back({5, 0, 0, 11, 5, 4});
        if (f & 4) out.push_back({5, 6, 5, 11, 16, 11});
        return out;
    }
    if (c >= 211 && c <= 217) {
        std::vector<Box> out{{3, 3, 3, 13, 13, 13}};
        if (c <= 216) {
            const int d = c - 211, axis = d / 2;
            Box stub{7, 7, 7, 9, 9, 9};
            stub[axis] = d % 2 == 0 ? 13 : 0;
            stub[axis + 3] = d % 2 == 0 ? 16 : 3;
            out.push_back(stub);
        }
        return out;
    }
    if (c >= 218 && c <= 221) return {{0, 0, 0, 16, 2 * (c - 217), 16}};
    return {};
}

TEST(ShapeTable, EveryCodeGivesItsFamilysBoxesInOrder) {
    for (int code = 0; code < 256; ++code) {
        const BlockShape shape = block_shape(static_cast<uint8_t>(code));
        std::vector<Box> got;
        for (std::size_t i = 0; i < shape.count; ++i) {
            const ShapeBox& b = shape.boxes[i];
            got.push_back({b.x0, b.y0, b.z0, b.x1, b.y1, b.z1});
        }
        EXPECT_EQ(got, expected_shape(code)) << "code " << code;
    }
    // Rows as the table tells them.
    EXPECT_EQ(expected_shape(4), (std::vector<Box>{{0, 0, 0, 16, 8, 16}, {8, 8, 0, 16, 16, 16}}));
    EXPECT_EQ(expected_shape(73),
              (std::vector<Box>{
                  {7, 0, 0, 9, 3, 4}, {7, 1, 4, 9, 5, 8}, {7, 3, 8, 9, 7, 12}, {7, 5, 12, 9, 9, 16}}));
    EXPECT_EQ(expected_shape(88), (std::vector<Box>{{4, 4, 4, 16, 12, 12}, {4, 12, 4, 12, 16, 12}}));
    EXPECT_EQ(expected_shape(96), (std::vector<Box>{{4, 0, 4, 12, 16, 12}, {12, 4, 4, 16, 12, 12}}));
    EXPECT_EQ(expected_shape(213), (std::vector<Box>{{3, 3, 3, 13, 13, 13}, {7, 13, 7, 9, 16, 9}}));
    EXPECT_EQ(expected_shape(46).size(), 9u);
    EXPECT_EQ(expected_shape(210).size(), 6u);
}

// A box overlaps a query box only when it reaches strictly into it on all three axes: faces that
// touch do not overlap.
TEST(ShapeTable, OverlapsAreStrictOnEveryFace) {
    struct Case {
        uint8_t code;
        std::array<float, 3> lo, hi;
        bool overlaps;
    };
    const std::array<float, 3> origin{10.0f, 20.0f, -5.0f};
    const Case cases[] = {
        {1, {10.2f, 20.49f, -4.8f}, {10.4f, 20.6f, -4.6f}, true},  // into the lower slab's top
        {1, {10.2f, 20.5f, -4.8f}, {10.4f, 20.6f, -4.6f}, false},  // on its top face
        {2, {10.2f, 20.4f, -4.8f}, {10.4f, 20.51f, -4.6f}, true},  // into the upper slab's underside
        {2, {10.2f, 20.4f, -4.8f}, {10.4f, 20.5f, -4.6f}, false},
        {63, {10.3f, 20.2f, -4.6f}, {10.44f, 20.3f, -4.5f}, true},  // the post spans 7/16 to 9/16
        {63, {10.3f, 20.2f, -4.6f}, {10.4375f, 20.3f, -4.5f}, false},
        {63, {10.5625f, 20.2f, -4.6f}, {10.7f, 20.3f, -4.5f}, false},
        {11, {10.2f, 20.2f, -4.2f}, {10.3f, 20.3f, -4.1f}, true},  // the panel from 13/16 on z
        {11, {10.2f, 20.2f, -4.3f}, {10.3f, 20.3f, -4.1875f}, false},
    };
    for (const Case& c : cases) {
        bool hit = false;
        block_shape_overlaps(c.code, origin, c.lo, c.hi, hit);
        EXPECT_EQ(hit, c.overlaps) << int(c.code) << " " << c.lo[0] << " " << c.lo[1] << " " << c.lo[2];
    }
}

// Rays meet the nearest box of a shape where they enter it: t along the ray, the normal against
// the entry axis; a ray starting inside a box hits at t = 0 with no normal.
TEST(ShapeTable, RaysEnterTheNearestBoxOnItsFace) {
    struct Case {
        uint8_t code;
        std::array<float, 3> start, direction;
        float t;
        std::array<int32_t, 3> normal;
    };
    const std::array<float, 3> origin{4.0f, -2.0f, 7.0f};
    const Case cases[] = {
        {2, {4.5f, -3.0f, 7.5f}, {0.0f, 1.0f, 0.0f}, 1.5f, {0, -1, 0}},       // up into the upper slab
        {1, {4.5f, 0.0f, 7.5f}, {0.0f, -1.0f, 0.0f}, 1.5f, {0, 1, 0}},        // down onto the lower slab
        {63, {3.0f, -1.5f, 7.5f}, {1.0f, 0.0f, 0.0f}, 1.4375f, {-1, 0, 0}},   // the post from −x
        {63, {5.0f, -1.5f, 7.5f}, {-2.0f, 0.0f, 0.0f}, 0.21875f, {1, 0, 0}},  // and from +x, twice as fast
        {11, {4.5f, -1.5f, 6.0f}, {0.0f, 0.0f, 1.0f}, 1.8125f, {0, 0, -1}},   // the panel at 13/16 on z
        {1, {4.5f, -1.8f, 7.5f}, {0.0f, 1.0f, 0.0f}, 0.0f, {0, 0, 0}},        // from inside
    };
    for (const Case& c : cases) {
        ShapeRayHit hit;
        block_shape_ray_hit(c.code, origin, c.start, c.direction, hit);
        ASSERT_EQ(hit.hit, 1u) << int(c.code);
        EXPECT_FLOAT_EQ(hit.t, c.t) << int(c.code);
        EXPECT_EQ(hit.normal, c.normal) << int(c.code);
    }
    // A ray that passes beside the post misses it.
    ShapeRayHit miss;
    block_shape_ray_hit(63, origin, {3.0f, -1.5f, 7.3f}, {1.0f, 0.0f, 0.0f}, miss);
    EXPECT_EQ(miss.hit, 0u);
}

}  // namespace
}  // namespace mf::world
