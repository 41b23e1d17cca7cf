// The biome sampling the motes read: the most frequent ordinary biome and catalogue region of
// the five island samples around a viewer, faded with height, on the worlds that have them.
#include "world/biomes/biome_motes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "world/climate/ext_biomes.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_water.h"

namespace mf::world {
namespace {

TEST(BiomeMotes, AltitudeFade) {
    const struct {
        float above;
        float fade;
    } cases[] = {{-10.0f, 1.0f}, {20.0f, 1.0f}, {50.0f, 0.5f}, {80.0f, 0.0f}, {200.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(altitude_fade(30.0f + c.above, 30), c.fade) << c.above;
}

TEST(BiomeMotes, OnlyIslandWorldsHaveBiomesAndHellHasNoRegion) {
    const uint64_t hell = 0xb10e'0001, moon = 0xb10e'0002;
    register_world_kind(hell, WorldKind::Hell);
    register_world_kind(moon, WorldKind::Moon);
    EXPECT_FALSE(dominant_biome_near(hell, 0, 10, 0, 0));
    EXPECT_FALSE(ext_region_near(hell, 0, 10, 0, 0));
    // Off the island worlds every sample is Classic: no ordinary biome is answered, no region.
    EXPECT_FALSE(dominant_biome_near(moon, 0, 10, 0, 0));
    EXPECT_FALSE(ext_region_near(moon, 0, 10, 0, 0));
}

TEST(BiomeMotes, TheMostFrequentSampleWins) {
    const uint64_t seed = 0xb10e'0003;
    register_world_kind(seed, WorldKind::Biomes);
    bool mixed = false, region = false;
    for (int i = 0; i < 400 && !(mixed && region); ++i) {
        const float x = static_cast<float>(i % 20) * 211.0f - 2000.0f;
        const float z = static_cast<float>(i / 20) * 197.0f - 2000.0f;
        const float y = 40.0f;
        const int32_t ground = 10;  // 30 above the ground: fade 5/6
        const auto samples = island_biomes_around(seed, x, y, z);
        const auto count = [&](auto same) {
            return static_cast<int>(std::count_if(samples.begin(), samples.end(), same));
        };
        const int plain = count([](Biome b) { return b.kind != BiomeKind::Ext; });
        const auto near = dominant_biome_near(seed, x, y, z, ground);
        ASSERT_EQ(near.has_value(), plain > 0);
        if (near) {
            const int n = count([&](Biome b) { return b.kind == near->biome.kind; });
            for (const Biome& b : samples) {
                if (b.kind != BiomeKind::Ext) EXPECT_LE(count([&](Biome o) { return o.kind == b.kind; }), n);
            }
            EXPECT_FLOAT_EQ(near->strength, altitude_fade(y, ground) * static_cast<float>(n) / 5.0f);
            mixed |= n < plain;
        }
        const auto look = ext_region_near(seed, x, y, z, ground);
        ASSERT_EQ(look.has_value(), plain < 5);
        if (look) {
            region = true;
            const auto it = std::find_if(samples.begin(), samples.end(), [&](Biome b) {
                return b.kind == BiomeKind::Ext && extended_biome(b.ext).ambience == look->ambience &&
                       extended_biome(b.ext).mote_kind == look->mote_kind;
            });
            ASSERT_NE(it, samples.end());
            EXPECT_EQ(look->mote_colour, extended_biome(it->ext).mote_color);
            EXPECT_EQ(look->sky_boost_2, extended_biome(it->ext).atmosphere[0]);
        }
    }
    EXPECT_TRUE(mixed);
    EXPECT_TRUE(region);
}

}  // namespace
}  // namespace mf::world
