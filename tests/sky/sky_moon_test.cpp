#include "sky/sky_moon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "world/core/block.h"

namespace mf::sky {
namespace {

TEST(SkyMoonSurface, FixedHeights) {
    struct Case {
        int32_t x, z;
        std::optional<int32_t> height;
    };
    const Case cases[] = {
        {2600, -3400, 7041},          // the sphere's top 7040.8 and a crater sum of about -0.10
        {2587, -3377, 7037},          // in a crater bowl
        {2601, -3392, 7044},          // on overlapping rims
        {3609, -3400, 6253},          // 1009.5 m from the axis
        {3610, -3400, std::nullopt},  // 1010.5 m: off the disc
        {1590, -3400, 6253},         {1589, -3400, std::nullopt},
        {3550, -3400, 6424},  // beyond 0.9 of the radius: the bare sphere
        {2540, -3310, 7035},         {2542, -3307, 7035},
        {0, 0, std::nullopt},        {INT32_MAX, INT32_MIN, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(site_cell_feature(c.x, c.z), c.height) << c.x << ", " << c.z;
    // A float position is floored to its column first.
    EXPECT_EQ(site_surface_at(2600.99f, -3399.01f), 7041.0f);
    EXPECT_EQ(site_surface_at(2587.2f, -3376.5f), 7037.0f);
    EXPECT_EQ(site_surface_at(std::nanf(""), 0.0f), std::nullopt);
}

// About 56 % of the cells hold a crater: the presence threshold over the fixed cell hashes.
TEST(SkyMoonSurface, CraterCells) {
    int count = 0;
    for (int32_t j = -29; j <= 28; ++j)
        for (int32_t i = -29; i <= 28; ++i)
            count += site_cell_has_crater(i, j) ? 1 : 0;
    EXPECT_EQ(count, 1874);
    EXPECT_EQ(site_cell_hash(0, 0), 0u);
    EXPECT_EQ(site_cell_hash(1, 0), 0x8da6b343u);
    EXPECT_EQ(site_cell_hash(1, 1), 0x8da6b343u ^ 0xd8163841u);
    EXPECT_EQ(site_cell_hash(-1, 0), 0x72594cbdu);
    for (uint32_t h : {0u, 1u, 0xffffffffu, 0x8da6b343u}) {
        const float u = site_cell_unit(h, 0x505b1893u);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

struct Box {
    int32_t x, z;
    float top, height;
};

std::vector<Box> boxes_of(const std::vector<models::PosedPart>& parts) {
    std::vector<Box> out;
    for (const models::PosedPart& p : parts) {
        const float h = p.model[1][1];
        out.push_back({static_cast<int32_t>(std::floor(p.model[3].x)),
                       static_cast<int32_t>(std::floor(p.model[3].z)), p.model[3].y + h / 2.0f, h});
    }
    return out;
}

TEST(SkyMoonPatch, HowManyBoxes) {
    struct Case {
        glm::vec3 viewpoint;
        size_t boxes;
    };
    const Case cases[] = {
        {{2600.5f, 7043.0f, -3399.5f}, 1517},  // the whole circle of 22 lies on the disc
        {{2600.5f, 7261.0f, -3399.5f}, 1517},  // exactly 220 m above the surface below
        {{2600.5f, 7261.1f, -3399.5f}, 0},     // higher
        {{2600.5f, 5000.0f, -3399.5f}, 1517},  // under the surface still draws
        {{3620.5f, 6300.0f, -3399.5f}, 0},     // off the disc, though columns within 22 lie on it
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        moon_surface_patch(c.viewpoint, parts);
        EXPECT_EQ(parts.size(), c.boxes) << c.viewpoint.y;
    }
    // At the rim only the columns on the disc are drawn.
    std::vector<models::PosedPart> rim;
    moon_surface_patch({3605.5f, 6300.0f, -3399.5f}, rim);
    EXPECT_GT(rim.size(), 500u);
    EXPECT_LT(rim.size(), 1517u);
    for (const Box& b : boxes_of(rim))
        EXPECT_TRUE(site_cell_feature(b.x, b.z)) << b.x;
}

// Each box fills its column from the surface down towards its lowest neighbour on the disc: 1 to
// 4 blocks, shaded in eight steps and textured by the column.
TEST(SkyMoonPatch, BoxesReachTowardsTheLowestNeighbour) {
    std::vector<models::PosedPart> parts;
    moon_surface_patch({3598.5f, 6300.0f, -3399.5f}, parts);
    ASSERT_FALSE(parts.empty());
    const uint32_t gravel = world::block_face_tile(world::Block::Gravel, 1, 1);
    const uint32_t andesite = world::block_face_tile(world::Block::Andesite, 0, 1);
    std::set<float> heights;
    const std::vector<Box> boxes = boxes_of(parts);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Box b = boxes[i];
        const int32_t h = *site_cell_feature(b.x, b.z);
        EXPECT_EQ(b.top, static_cast<float>(h));
        std::optional<int32_t> lowest;
        for (const auto& [nx, nz] : {std::pair{b.x + 1, b.z}, std::pair{b.x - 1, b.z},
                                     std::pair{b.x, b.z + 1}, std::pair{b.x, b.z - 1}})
            if (const auto n = site_cell_feature(nx, nz); n && (!lowest || *n < *lowest)) lowest = n;
        ASSERT_TRUE(lowest);
        const int32_t drop = h - *lowest;
        EXPECT_EQ(b.height, static_cast<float>(std::clamp(drop, 1, 4))) << b.x << ", " << b.z;
        heights.insert(b.height);
        const models::PosedPart& p = parts[i];
        const float k = p.tint.r / 0.62f;
        EXPECT_GE(k, 0.8f - 1e-6f);
        EXPECT_LE(k, 1.0f + 1e-6f);
        EXPECT_FLOAT_EQ(p.tint.g, 0.61f * k);
        EXPECT_EQ(p.packed_material, ((b.x ^ b.z) & 3) == 0 ? gravel : andesite);
        EXPECT_EQ(p.shape, 0);
    }
    EXPECT_EQ(heights, (std::set<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_NE(gravel, andesite);
}

// The relief is shown only off the Moon and the planets, from within the Moon's 4000 m zone, once
// a map is baked; while it is, the patch draws no box.
TEST(SkyMoonPatch, TheReliefShownTakesThePatchsPlace) {
    const glm::vec3 above{2600.0f, 7043.0f, -3400.0f};
    const glm::vec3 top = kSkyMoonCentre + glm::vec3(0.0f, 1040.7662f, 0.0f);
    struct Case {
        const char* what;
        MoonReliefView view;
        bool shown;
    };
    const Case cases[] = {
        {"over the Moon with a map", {false, 0, above, true}, true},
        {"no map baked", {false, 0, above, false}, false},
        {"no globe position yet", {false, 0, std::nullopt, true}, false},
        {"the open world is the Moon", {true, 0, above, true}, false},
        {"on planet 0", {false, 2, above, true}, false},
        {"on planet 4", {false, 6, above, true}, false},
        {"index 1 is no planet", {false, 1, above, true}, true},
        {"index 7 is no planet", {false, 7, above, true}, true},
        {"3999 m above the relief", {false, 0, top + glm::vec3(0.0f, 3999.0f, 0.0f), true}, true},
        {"4001 m above the relief", {false, 0, top + glm::vec3(0.0f, 4001.0f, 0.0f), true}, false},
        {"beside planet 4", {false, 0, glm::vec3(13000.0f, 13100.0f, 6000.0f), true}, false},
        {"on the overworld's ground", {false, 0, glm::vec3(0.0f, 70.0f, 0.0f), true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moon_relief_shown(c.view), c.shown) << c.what;

    std::vector<models::PosedPart> parts;
    moon_surface_patch(above, parts, true);
    EXPECT_TRUE(parts.empty());
    moon_surface_patch(above, parts, false);
    EXPECT_EQ(parts.size(), 1517u);
}

}  // namespace
}  // namespace mf::sky
