#include "world/planets/moon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mf::world {
namespace {

float level(uint64_t, float, float) {
    return 12.0f;
}
// Rises one block every three along x: every spot has a slope of 1.
float ramp(uint64_t, float x, float) {
    return std::floor(x / 3.0f);
}
// Steep everywhere but a level shelf around (40, 0).
float shelf(uint64_t, float x, float z) {
    if (std::abs(x - 40.5f) < 5.0f && std::abs(z - 0.5f) < 5.0f) return 30.0f;
    return std::floor(x / 3.0f) * 2.0f;
}

TEST(MoonArrival, LevelSlopedAndWrapped) {
    EXPECT_EQ(moon_arrival_spot(1, 10, -20, &level), (BlockPos{10, 12, -20}));
    // Beyond the wrap the relief is the twin's, the spot keeps its own coordinates.
    EXPECT_EQ(moon_arrival_spot(1, 3144 + 100, 7000, &level), (BlockPos{3244, 12, 7000}));
    // A slope of 1 everywhere: ring 0 scores 10, no ring beats it, the wanted point stays.
    EXPECT_EQ(moon_arrival_spot(1, 30, 0, &ramp), (BlockPos{30, 10, 0}));
    // The search goes on past sloped rings until it finds the shelf (ring 4 along +x).
    EXPECT_EQ(moon_arrival_spot(1, 4, 0, &shelf), (BlockPos{40, 30, 0}));
    // The real relief: the spot is one the search could pick and stands on its relief height.
    const BlockPos p = moon_arrival_point(1, 7, 8);
    EXPECT_LE(std::abs(p.x - 7), 63);
    EXPECT_LE(std::abs(p.z - 8), 63);
    EXPECT_EQ(p.y, std::clamp(static_cast<int32_t>(
                                  std::round(moon_wrapped_height(1, static_cast<float>(wrap_moon(p.x)) + 0.5f,
                                                                 static_cast<float>(wrap_moon(p.z)) + 0.5f))),
                              -24, 91));
}

TEST(MoonBlocks, LayersAndPockets) {
    MoonColumn c;
    c.height = 40;
    c.surface = Block::Regolith;
    EXPECT_EQ(moon_block_at(5, c, 0, 40, 0), Block::Air);
    EXPECT_EQ(moon_block_at(5, c, 0, 39, 0), Block::Regolith);
    EXPECT_EQ(moon_block_at(5, c, 0, 37, 0), Block::Regolith);
    EXPECT_EQ(moon_block_at(5, c, 0, -27, 0), Block::MoonRock);
    EXPECT_EQ(moon_block_at(5, c, 0, 28, 0), Block::MoonRock) << "depth 11 and deeper";
    c.ice = true;
    EXPECT_EQ(moon_block_at(5, c, 0, 38, 0), Block::MoonIce);
    EXPECT_EQ(moon_block_at(5, c, 0, 36, 0), Block::Regolith) << "ice only at depths 1 and 2";
    c.ice = false;
    c.mare = 0.8f;
    EXPECT_EQ(moon_block_at(5, c, 0, 38, 0), Block::MareBasalt);
    c.mare = 0.0f;
    c.surface = Block::MoonRock;
    EXPECT_EQ(moon_block_at(5, c, 0, 38, 0), Block::MoonRock);
    c.surface = Block::Regolith;

    // Between depths 4 and 10: anorthosite with pockets of moon rock in 5 × 3 × 5 cells that
    // repeat with the Moon's period.
    int pockets = 0, rock = 0;
    for (int32_t x = -40; x < 40; ++x) {
        for (int32_t y = 30; y <= 35; ++y) {
            for (int32_t z = -40; z < 40; ++z) {
                const Block b = moon_block_at(5, c, x, y, z);
                EXPECT_TRUE(b == Block::MoonRock || b == Block::Anorthosite);
                EXPECT_EQ(b, moon_block_at(5, c, x + 6288, y, z - 6288));
                const int32_t cx = x - ((x % 5) + 5) % 5, cz = z - ((z % 5) + 5) % 5,
                              cy = y - ((y % 3) + 3) % 3;
                EXPECT_EQ(b, moon_block_at(5, c, cx, cy, cz)) << "one block per pocket cell";
                pockets += b == Block::MoonRock;
                ++rock;
            }
        }
    }
    EXPECT_GT(pockets, 0);
    EXPECT_LT(pockets, rock / 3);
}

// Columns 6288 apart are one column, and the relief runs on across the seam without a cliff.
TEST(MoonColumns, WrapWithoutASeam) {
    constexpr uint64_t kSeed = 0x3007'0001;
    for (const int32_t z : {0, 1500, -2900}) {
        const MoonColumn a = moon_column(kSeed, 3143, z), b = moon_column(kSeed, -3145, z);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.surface, b.surface);
        float previous = moon_wrapped_height(kSeed, 2900.5f, static_cast<float>(z) + 0.5f);
        float worst = 0.0f;
        for (int32_t x = 2901; x < 2901 + 600; ++x) {
            const float h = moon_wrapped_height(kSeed, static_cast<float>(wrap_moon(x)) + 0.5f,
                                                static_cast<float>(z) + 0.5f);
            worst = std::max(worst, std::abs(h - previous));
            previous = h;
        }
        EXPECT_LT(worst, 3.0f) << "z " << z;
    }
}

// The surface rules over a stretch from the equator to the pole: ice only on level polar ground,
// moon rock on every steep column, maria and highlands both present, and the ground not level.
TEST(MoonColumns, SurfaceBlocksFollowSlopeLatitudeAndMaria) {
    constexpr uint64_t kSeed = 0x3007'0002;
    int32_t lowest = 1 << 20, highest = -(1 << 20), ice = 0, basalt = 0, regolith = 0;
    for (int32_t z = -3100; z < 3100; z += 37) {
        for (int32_t x = -3100; x < 3100; x += 211) {
            const MoonColumn c = moon_column(kSeed, x, z);
            lowest = std::min(lowest, c.height);
            highest = std::max(highest, c.height);
            const int32_t east = moon_column(kSeed, x + 1, z).height;
            const int32_t south = moon_column(kSeed, x, z + 1).height;
            const bool polar = std::abs(static_cast<float>(z) + 0.5f) > 2263.6802f;
            if (c.ice) {
                ++ice;
                EXPECT_TRUE(polar);
                EXPECT_EQ(c.surface, Block::MoonIce);
                EXPECT_EQ(moon_block_at(kSeed, c, x, c.height - 3, z), Block::MoonIce);
                EXPECT_NE(moon_block_at(kSeed, c, x, c.height - 4, z), Block::MoonIce);
            }
            if (!polar && std::max(std::abs(east - c.height), std::abs(south - c.height)) >= 2) {
                EXPECT_EQ(c.surface, Block::MoonRock) << x << ", " << z;
            }
            basalt += c.surface == Block::MareBasalt;
            regolith += c.surface == Block::Regolith;
        }
    }
    EXPECT_GT(ice, 0);
    EXPECT_GT(basalt, 0);
    EXPECT_GT(regolith, 0);
    EXPECT_GT(highest - lowest, 30);
}

}  // namespace
}  // namespace mf::world
