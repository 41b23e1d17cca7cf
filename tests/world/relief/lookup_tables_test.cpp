#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "world/climate/biome.h"
#include "world/core/srgb.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_services.h"

namespace {

TEST(LookupTables, SrgbToLinear) {
    const auto& t = mf::world::srgb_to_linear();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[255], 1.0f);
    EXPECT_FLOAT_EQ(t[10], 10.0f / 255.0f / 12.92f);  // the linear segment
    EXPECT_FLOAT_EQ(t[11], std::pow((11.0f / 255.0f + 0.055f) / 1.055f, 2.4f));
    for (size_t i = 1; i < 256; ++i)
        EXPECT_LT(t[i - 1], t[i]) << i;
}

TEST(LookupTables, ReliefTilesByArchetype) {
    const auto& groups = mf::world::relief_tiles_by_archetype();
    const char* names[] = {
        "alpine",      "archipelago", "atoll",    "badlands",      "canyonlands", "cirque",   "cliffcoast",
        "delta",       "downs",       "drumlins", "dunes",         "dunesea",     "falls",    "fjord",
        "glacial",     "gullies",     "headland", "hills",         "islets",      "karst",    "lakebasin",
        "lavaplateau", "mesaisles",   "plateau",  "ricehills",     "ridgevalley", "saltflat", "seastacks",
        "steppe",      "swamp",       "tepui",    "tropicvolcano", "valley",      "volcanic"};
    ASSERT_EQ(groups.size(), 34u);
    size_t total = 0;
    for (size_t a = 0; a < groups.size(); ++a) {
        EXPECT_EQ(groups[a].name, names[a]);
        EXPECT_GE(groups[a].tiles.size(), 10u) << names[a];
        EXPECT_LE(groups[a].tiles.size(), 50u) << names[a];
        // The same tiles the atlas files under that archetype.
        uint64_t index = 0;
        while (index < 34 && mf::world::archetype_name(index) != names[a])
            ++index;
        ASSERT_LT(index, 34u) << names[a];
        EXPECT_EQ(groups[a].tiles, mf::world::relief_tile_group(index)) << names[a];
        total += groups[a].tiles.size();
    }
    EXPECT_EQ(total, 668u);
    EXPECT_EQ(groups[6].tiles.size(), 50u);  // cliffcoast
    EXPECT_EQ(groups[9].tiles.size(), 10u);  // drumlins
}

TEST(LookupTables, ManifestTilesWithoutArchetypeStillCount) {
    const auto groups = mf::world::tiles_by_archetype(
        R"({"tile": 64, "tiles": [{"id": "a_0", "archetype": "hills"}, {"id": "x"}, 7,)"
        R"( {"id": "v_0", "archetype": "valley"}, {"id": "a_1", "archetype": "hills"}, {"archetype": 3}]})");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "hills");
    EXPECT_EQ(groups[0].tiles, (std::vector<uint16_t>{0, 4}));
    EXPECT_EQ(groups[1].name, "");
    EXPECT_EQ(groups[1].tiles, (std::vector<uint16_t>{1, 2, 5}));
    EXPECT_EQ(groups[2].name, "valley");
    EXPECT_TRUE(mf::world::tiles_by_archetype("{\"tiles\": 5}").empty());
    EXPECT_TRUE(mf::world::tiles_by_archetype("{\"tiles\": [").empty());
}

}  // namespace
