// The height survey's summit walk and the chunk cost record.
#include "world/lod/height_survey.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

// Two cones, the higher at the origin; the walk refines a point to the cone's top.
int32_t two_cones(int32_t x, int32_t z, int32_t apart) {
    const auto cone = [](int32_t dx, int32_t dz, int32_t top) {
        return top - static_cast<int32_t>(std::sqrt(static_cast<float>(dx * dx + dz * dz)));
    };
    return std::max(cone(x, z, 500), cone(x - apart, z, 480));
}

TEST(HeightSurvey, SummitsStandEightHundredBlocksApart) {
    // The first summit is refined to (−1, 0): the grid (7 − 32 + 3i, −10 − 32 + 3j) column nearest
    // the cone's top. A second point 799 blocks from there is skipped, one 802 blocks away is not.
    for (const auto& [apart, count] : {std::pair{798, 1u}, std::pair{801, 2u}}) {
        const auto ground = [apart](int32_t x, int32_t z) { return two_cones(x, z, apart); };
        // The lower cone's point comes first: sorting puts the higher first.
        std::vector<HighPoint> points{{ground(apart, 0), apart, 0}, {ground(7, -10), 7, -10}};
        const std::vector<Summit> s = pick_summits(points, ground);
        ASSERT_EQ(s.size(), count) << apart;
        EXPECT_EQ(s[0].x, -1) << apart;
        EXPECT_EQ(s[0].z, 0) << apart;
        EXPECT_EQ(s[0].height, 499) << apart;
        if (count == 2) EXPECT_EQ(s[1].height, 480 - 1);
    }
    // At most ten, highest first; equal heights keep their order.
    std::vector<HighPoint> many;
    for (int32_t i = 0; i < 14; ++i)
        many.push_back({200, i * 1000, 0});
    const auto flat = [](int32_t, int32_t) { return 200; };
    const std::vector<Summit> ten = pick_summits(many, flat);
    ASSERT_EQ(ten.size(), 10u);
    for (size_t i = 0; i < ten.size(); ++i)
        EXPECT_EQ(ten[i].x, static_cast<int32_t>(i) * 1000 - 32);
    EXPECT_TRUE(pick_summits({}, flat).empty());
}

TEST(HeightSurvey, ChunkCostRecord) {
    const uint64_t seed = 0x4e16'0001;
    register_world_kind(seed, WorldKind::Biomes);
    const Value c = chunk_cost(seed, 0, 0);
    EXPECT_EQ(*c.find("chunk"), Value(Value::Array{Value(0), Value(0)}));
    EXPECT_EQ(*c.find("legacy_dense_kib"), Value(81));
    const auto count = [&](const char* key) { return std::get<uint64_t>(c.find(key)->data); };
    // The grid's size follows its present sections and its 676 height entries.
    EXPECT_EQ(count("grid_kib"),
              (10816 * count("sections") + 10816 * count("shape_sections") + 2 * 676) / 1024);
    EXPECT_GT(count("sections"), 0u);
    EXPECT_GT(count("opaque_vertices"), 0u);
}

}  // namespace
}  // namespace mf::world
