// The block rules of Hell on hand-made columns: the top ground block of each region, the rock of
// massifs and deep ground, the ragged bedrock edges, the dressing of the ground's top levels and
// the ores.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "world/core/noise.h"
#include "world/hell/hell.h"
#include "world/hell/hell_land.h"

namespace mf::world {
namespace {

constexpr uint64_t kRulesWorld = 0x4E11'B10C;

HellColumn rules_column(HellRegion region, int32_t floor) {
    HellColumn c;
    c.region = region;
    c.floor = floor;
    c.ceiling = 200;
    return c;
}

// Shares of each block over n samples, and the tolerance for a share p: four standard errors
// and no less than 0.001.
using BlockShares = std::map<Block, double>;

double share_tolerance(double p, int n) {
    return std::max(0.001, 4.0 * std::sqrt(p * (1.0 - p) / n));
}

void expect_shares(const BlockShares& got, const BlockShares& want, int n, const char* what) {
    for (const auto& [block, p] : want) {
        const auto it = got.find(block);
        const double share = it == got.end() ? 0.0 : it->second;
        EXPECT_NEAR(share, p, share_tolerance(p, n)) << what << ": " << int(block_id(block));
    }
    for (const auto& [block, share] : got)
        EXPECT_TRUE(want.contains(block)) << what << ": unexpected " << int(block_id(block)) << " " << share;
}

TEST(HellBlockRules, TopGroundBlockSharesByRegion) {
    struct Case {
        const char* what;
        HellRegion region;
        int32_t floor;
        BlockShares shares;
    };
    const Case cases[] = {
        {"deep lava sea",
         HellRegion::LavaSea,
         -11,
         {{Block::Magma, 0.4}, {Block::Obsidian, 0.15}, {Block::Hellstone, 0.25}, {Block::Blackstone, 0.2}}},
        {"lava sea at -10", HellRegion::LavaSea, -10, {{Block::Hellstone, 0.8}, {Block::Blackstone, 0.2}}},
        {"basalt terraces",
         HellRegion::BasaltTerraces,
         40,
         {{Block::Magma, 0.07}, {Block::BasaltColumn, 0.93}}},
        {"deep crimson ash", HellRegion::CrimsonAshForest, -11, {{Block::Magma, 1.0}}},
        {"crimson ash at -10",
         HellRegion::CrimsonAshForest,
         -10,
         {{Block::Hellstone, 0.35}, {Block::Ash, 0.65}}},
        {"crystal wastes",
         HellRegion::CrystalWastes,
         40,
         {{Block::GlowCrystal, 0.03}, {Block::Hellstone, 0.97}}},
        {"bone canyons",
         HellRegion::BoneCanyons,
         40,
         {{Block::Bone, 0.3}, {Block::Hellstone, 0.3}, {Block::Ash, 0.4}}},
    };
    constexpr int kSide = 400;
    for (const Case& k : cases) {
        const HellColumn c = rules_column(k.region, k.floor);
        BlockShares got;
        for (int32_t z = 0; z < kSide; ++z)
            for (int32_t x = 0; x < kSide; ++x)
                got[hell_surface_block(kRulesWorld, c, x - 200, z - 200)] += 1.0 / (kSide * kSide);
        expect_shares(got, k.shares, kSide * kSide, k.what);
    }
}

TEST(HellBlockRules, DeepRockAndMassifRockShares) {
    // Deep rock, one sample per 2 m cube and per 11 x 7 x 11 cell: 3 in 97 magma, 1 in 97
    // obsidian below -16; the rest is 2 in 9 blackstone, 1 in 9 basalt and 6 in 9 hellstone.
    for (const bool low : {true, false}) {
        BlockShares got;
        int n = 0;
        for (int32_t z = 0; z < 300; z += 2)
            for (int32_t x = 0; x < 300; x += 2)
                for (int32_t t = 0; t < 7; ++t, ++n)
                    got[hell_deep_rock(kRulesWorld, 11 * x, low ? -20 - 14 * t : -16 + 14 * t, 11 * z)] +=
                        1.0;
        for (auto& [block, count] : got)
            count /= n;
        const double obsidian = low ? 1.0 / 97 : 0.0;
        const double rest = 1.0 - 3.0 / 97 - obsidian;
        BlockShares want{{Block::Magma, 3.0 / 97},
                         {Block::Blackstone, rest * 2 / 9},
                         {Block::BasaltColumn, rest / 9},
                         {Block::Hellstone, rest * 6 / 9}};
        if (low) want[Block::Obsidian] = obsidian;
        expect_shares(got, want, n, low ? "deep rock below -16" : "deep rock from -16 up");
    }
    // At -16 and above no obsidian; at -17 there is.
    int at16 = 0, at17 = 0;
    for (int32_t z = 0; z < 600; z += 2) {
        for (int32_t x = 0; x < 600; x += 2) {
            at16 += hell_deep_rock(kRulesWorld, x, -16, z) == Block::Obsidian ? 1 : 0;
            at17 += hell_deep_rock(kRulesWorld, x, -17, z) == Block::Obsidian ? 1 : 0;
        }
    }
    EXPECT_EQ(at16, 0);
    EXPECT_NEAR(at17 / 90000.0, 1.0 / 97, share_tolerance(1.0 / 97, 90000));

    // Massif rock, one sample per 13 x 5 x 13 cell: magma 3 in 89, ember ore 2 in 89, then 1 in 7
    // basalt, 2 in 7 blackstone and 4 in 7 hellstone, before ores and carving.
    HellColumn solid = rules_column(HellRegion::LavaSea, 40);
    solid.solid = true;
    BlockShares got;
    int n = 0;
    for (int32_t z = 0; z < 13 * 40; z += 13) {
        for (int32_t x = 0; x < 13 * 40; x += 13) {
            for (int32_t y = 10; y < 10 + 5 * 12; y += 5) {
                const Block b = hell_block_at(kRulesWorld, solid, x, y, z);
                if (b == Block::Air) continue;  // carved
                got[b] += 1.0;
                ++n;
            }
        }
    }
    for (auto& [block, count] : got)
        count /= n;
    // In full mode the ore step turns 2 in 157 of blackstone and hellstone into ember ore.
    const double ore = hell_structures_enabled() ? 2.0 / 157 : 0.0;
    const double rest = 1.0 - 5.0 / 89;
    expect_shares(got,
                  {{Block::Magma, 3.0 / 89},
                   {Block::EmberOre, 2.0 / 89 + rest * 6 / 7 * ore},
                   {Block::BasaltColumn, rest / 7},
                   {Block::Blackstone, rest * 2 / 7 * (1 - ore)},
                   {Block::Hellstone, rest * 4 / 7 * (1 - ore)}},
                  n, "massif rock");
}

TEST(HellBlockRules, BedrockIsRaggedTwoLevelsDeepAtBothEdges) {
    HellColumn solid = rules_column(HellRegion::CrystalWastes, 40);
    solid.solid = true;
    const bool full = hell_structures_enabled();
    const std::pair<int32_t, double> levels[] = {{-27, 1.0}, {-26, 0.5},  {-25, 0.22}, {-24, 0.0},
                                                 {251, 0.0}, {252, 0.22}, {253, 0.5},  {254, 1.0}};
    constexpr int kSide = 200;
    for (const auto& [y, p] : levels) {
        int bedrock = 0;
        for (int32_t z = 0; z < kSide; ++z) {
            for (int32_t x = 0; x < kSide; ++x) {
                // Every caller passes -28 and 255 as the limits.
                const Block b = y < -26 || y > 253
                                    ? hell_block_at(kRulesWorld, solid, x, y, z)
                                    : hell_structure_block(kRulesWorld, solid, x, y, z, Block::Hellstone,
                                                           false, 0, -28, 255);
                bedrock += b == Block::HellBedrock ? 1 : 0;
            }
        }
        const double want = (full || p == 1.0) ? p : 0.0;
        EXPECT_NEAR(bedrock / double(kSide * kSide), want, share_tolerance(want, kSide * kSide)) << y;
    }
}

TEST(HellBlockRules, GroundDressingReachesItsOwnDepths) {
    if (!hell_structures_enabled()) GTEST_SKIP() << "the dressing runs in the full mode only";
    struct Case {
        const char* what;
        HellRegion region;
        int32_t floor;
        int32_t depth;
        Block dressed;  // Air: none
    };
    const Case cases[] = {
        // Nylium on the top level only, and only where the ground is at -10 or higher.
        {"crimson top at -10", HellRegion::CrimsonAshForest, -10, 0, Block::Nylium},
        {"crimson top at 60", HellRegion::CrimsonAshForest, 60, 0, Block::Nylium},
        {"crimson top at -11", HellRegion::CrimsonAshForest, -11, 0, Block::Air},
        {"crimson second level", HellRegion::CrimsonAshForest, 60, 1, Block::Air},
        {"crimson third level", HellRegion::CrimsonAshForest, 60, 2, Block::Air},
        // Soul sand on the three top levels.
        {"bone top", HellRegion::BoneCanyons, 60, 0, Block::SoulSand},
        {"bone third level", HellRegion::BoneCanyons, 60, 2, Block::SoulSand},
        {"bone fourth level", HellRegion::BoneCanyons, 60, 3, Block::Air},
    };
    for (const Case& k : cases) {
        const HellColumn c = rules_column(k.region, k.floor);
        const int32_t y = k.floor - 1 - k.depth;
        int dressed = 0, open = 0;
        for (int32_t z = -150; z < 150; z += 3) {
            for (int32_t x = -150; x < 150; x += 3) {
                const auto fx = static_cast<float>(x), fz = static_cast<float>(z);
                const bool passes =
                    k.region == HellRegion::CrimsonAshForest
                        ? value_noise(kRulesWorld ^ 0x9171ull, 0.11f * fx, 0.11f * fz) > 0.4f
                        : value_noise(kRulesWorld ^ 0x5011ull, 0.07f * fx, 0.07f * fz) > 0.42f;
                for (const Block ground : {Block::Hellstone, Block::Ash}) {
                    const Block b = hell_structure_block(kRulesWorld, c, x, y, z, ground, false, 0, -28, 255);
                    const bool want = k.dressed != Block::Air && passes;
                    if (want) {
                        EXPECT_EQ(b, k.dressed) << k.what << " " << x << " " << z;
                    } else {
                        EXPECT_NE(b, Block::Nylium) << k.what << " " << x << " " << z;
                        EXPECT_NE(b, Block::SoulSand) << k.what << " " << x << " " << z;
                    }
                    dressed += b == Block::Nylium || b == Block::SoulSand ? 1 : 0;
                    open += passes ? 1 : 0;
                }
            }
        }
        EXPECT_GT(open, 1000) << k.what;
        if (k.dressed != Block::Air) {
            EXPECT_EQ(dressed, open) << k.what;
        } else {
            EXPECT_EQ(dressed, 0) << k.what;
        }
    }
}

TEST(HellBlockRules, OresComeInTwoMetreCubesAndBrimstoneStaysLow) {
    if (!hell_structures_enabled()) GTEST_SKIP() << "ores of the dressing run in the full mode only";
    HellColumn solid = rules_column(HellRegion::LavaSea, 40);
    solid.solid = true;
    const auto dress = [&](Block b, int32_t x, int32_t y, int32_t z) {
        return hell_structure_block(kRulesWorld, solid, x, y, z, b, false, 0, -28, 255);
    };
    // Each 2 m cube is all ore or none; a cube's neighbours along each axis agree only by chance.
    int cubes = 0, ore_cubes = 0;
    int agree[3] = {};
    for (int32_t z = -60; z < 60; z += 2) {
        for (int32_t y = 10; y < 70; y += 2) {
            for (int32_t x = -60; x < 60; x += 2) {
                const bool ore = dress(Block::Hellstone, x, y, z) == Block::EmberOre;
                ++cubes;
                for (int k = 1; k < 8; ++k) {
                    EXPECT_EQ(dress(Block::Hellstone, x + (k & 1), y + (k >> 1 & 1), z + (k >> 2)) ==
                                  Block::EmberOre,
                              ore)
                        << x << " " << y << " " << z;
                }
                if (!ore) continue;
                ++ore_cubes;
                agree[0] += dress(Block::Hellstone, x + 2, y, z) == Block::EmberOre ? 1 : 0;
                agree[1] += dress(Block::Hellstone, x, y + 2, z) == Block::EmberOre ? 1 : 0;
                agree[2] += dress(Block::Hellstone, x, y, z + 2) == Block::EmberOre ? 1 : 0;
            }
        }
    }
    EXPECT_NEAR(ore_cubes / double(cubes), 2.0 / 157, share_tolerance(2.0 / 157, cubes));
    for (const int a : agree)
        EXPECT_LT(a, ore_cubes / 10);
    // Basalt never turns to ember ore; the ore step's brimstone (1 in 157) only at y <= 1.
    int brimstone_low = 0, brimstone_high = 0, n = 0;
    for (int32_t z = 0; z < 400; z += 2) {
        for (int32_t x = 0; x < 400; x += 2, ++n) {
            for (const int32_t y : {0, 1, 2, 3}) {
                const Block b = dress(Block::BasaltColumn, x, y, z);
                EXPECT_NE(b, Block::EmberOre);
                (y <= 1 ? brimstone_low : brimstone_high) += b == Block::HellBrimstone ? 1 : 0;
            }
        }
    }
    EXPECT_NEAR(brimstone_low / (2.0 * n), 1.0 / 157, share_tolerance(1.0 / 157, n));
    EXPECT_EQ(brimstone_high, 0);
}

}  // namespace
}  // namespace mf::world
