#include "world/gen/structures/settlements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/num.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/structures/headland_towers.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/towns/templates.h"
#include "world/water/coast.h"

namespace mf::world {
namespace {

constexpr uint64_t kSettlementsSeed = 0x5E77'0001;  // Biomes, no towns

uint64_t settlement_cell_hash(uint64_t seed, int32_t cx, int32_t cz) {
    return mix(widen(cx) * K1 ^ widen(cz) * K2 ^ seed ^ 0xda44);
}

TEST(TownSites, SitesLieOnDryLevelLowlandInOneCellOfFour) {
    int sites = 0, rejected = 0;
    for (int32_t cz = -12; cz <= 12; ++cz) {
        for (int32_t cx = -12; cx <= 12; ++cx) {
            const auto site = settlement_site_in_cell(kSettlementsSeed, cx, cz);
            const uint64_t h = settlement_cell_hash(kSettlementsSeed, cx, cz);
            if (h % 4 != 0) {
                EXPECT_FALSE(site) << "a cell whose hash has a low bit set has no site";
                continue;
            }
            const int32_t x = cx * 128 + static_cast<int32_t>(h % 60) + 34;
            const int32_t z = cz * 128 + static_cast<int32_t>((h >> 16) % 60) + 34;
            const Column c = column_with_options(kSettlementsSeed, x, z);
            bool ok = (c.terrain_class == 3 || c.terrain_class == 4) && c.height >= 7 &&
                      c.height >= c.water_level + 2;
            for (const auto& [ox, oz] : {std::pair{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}) {
                const Column p = column_with_options(kSettlementsSeed, x + ox, z + oz);
                ok = ok && p.height >= 6 && std::abs(p.height - c.height) <= 6 && p.height > p.water_level;
            }
            ASSERT_EQ(site.has_value(), ok) << cx << ", " << cz;
            if (site) {
                EXPECT_EQ(*site, (std::pair{x, z}));
                ++sites;
            } else {
                ++rejected;
            }
        }
    }
    EXPECT_GT(sites, 0);
    EXPECT_GT(rejected, 0);
}

TEST(TownSites, PadIsFlatWithinEighteenAndNaturalFromTwentySix) {
    int checked = 0;
    for (int32_t cz = -12; cz <= 12 && checked == 0; ++cz) {
        for (int32_t cx = -12; cx <= 12 && checked == 0; ++cx) {
            const auto site = settlement_site_in_cell(kSettlementsSeed, cx, cz);
            if (!site) continue;
            const int32_t level = column_with_options(kSettlementsSeed, site->first, site->second).height;
            for (int32_t dz = -30; dz <= 30; dz += 3) {
                for (int32_t dx = -30; dx <= 30; dx += 3) {
                    const int32_t x = site->first + dx, z = site->second + dz;
                    const int32_t d = std::max(std::abs(dx), std::abs(dz));
                    const Column natural = column_with_options(kSettlementsSeed, x, z);
                    const Column ground = settlement_ground_at(kSettlementsSeed, x, z);
                    if (d >= 26 || natural.height < natural.water_level) {
                        EXPECT_EQ(ground, natural) << dx << ", " << dz;
                        continue;
                    }
                    EXPECT_FALSE(ground.gap.present);
                    EXPECT_EQ(ground.surface, natural.surface);
                    EXPECT_EQ(ground.biome, natural.biome);
                    if (d <= 18) {
                        EXPECT_EQ(ground.height, level) << dx << ", " << dz;
                    }
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(SettlementGround, BiomesWorldRepeatsAndPlanetsStayNatural) {
    for (int32_t z : {-500, 77, 4000})
        EXPECT_EQ(settlement_ground_at(kSettlementsSeed, 8192, z),
                  settlement_ground_at(kSettlementsSeed, -8192, z));
    const uint64_t planet = 0x5E77'0002;
    register_world_kind(planet, planet_world_kind(3));
    for (int32_t x = -400; x <= 400; x += 37)
        EXPECT_EQ(settlement_ground_at(planet, x, x / 2), column_with_options(planet, x, x / 2));
}

TEST(TownGround, FootprintRingAndReturnToNature) {
    Template town;
    town.width = 10;
    town.depth = 8;
    town.ground.assign(80, GroundCell{12, Block::Gravel, std::nullopt});
    town.ground[3 * 10 + 2] = GroundCell{15, Block::Planks, 200};
    town.ground[3 * 10 + 9] = GroundCell{9, Block::Grass, std::nullopt};  // east edge of row 3
    SettlementPlan plan;
    plan.origin_x = 100;
    plan.origin_z = 200;
    plan.biome = Biome{BiomeKind::Plains, 0};
    Column natural;
    natural.height = 60;
    natural.soil_depth = 4;
    natural.gap = {true, 40, 44};
    natural.biome = {BiomeKind::Peaks, 0};
    natural.water_level = -60;
    natural.terrain_class = 6;
    natural.surface = Block::Stone;
    natural.strata_offset = 5;
    const int32_t row = 203;
    const int32_t east = 109;  // last footprint column

    const Column in = town_ground_column(1, natural, 102, row, plan, town);
    EXPECT_EQ(in.height, 15);
    EXPECT_EQ(in.soil_depth, 3);
    EXPECT_FALSE(in.gap.present);
    EXPECT_EQ(in.biome, *plan.biome);
    EXPECT_EQ(in.water_level, 120) << "cell water clamped";
    EXPECT_TRUE(in.has_water);
    EXPECT_EQ(in.terrain_class, 3);
    EXPECT_EQ(in.surface, Block::Planks);
    EXPECT_EQ(in.strata_offset, 0);
    EXPECT_EQ(town_ground_column(1, natural, 101, 201, plan, town).water_level, 3);

    struct Case {
        int32_t out;  // blocks east of the footprint
        int32_t height;
        Block surface;
        uint8_t terrain_class;
    } cases[] = {
        {2, 9, Block::Grass, 3},    // the edge cell's height
        {30, -3, Block::Sand, 0},   // fallen to the sea floor
        {59, 43, Block::Stone, 6},  // almost back, capped at 43
    };
    for (const Case& c : cases) {
        const Column g = town_ground_column(1, natural, east + c.out, row, plan, town);
        EXPECT_EQ(g.height, c.height) << c.out;
        EXPECT_EQ(g.surface, c.surface) << c.out;
        EXPECT_EQ(g.terrain_class, c.terrain_class) << c.out;
        EXPECT_EQ(g.water_level, 3);
        EXPECT_TRUE(g.has_water);
        EXPECT_FALSE(g.gap.present);
        EXPECT_EQ(g.soil_depth, 4);
    }
    Column low = natural;
    low.height = 20;
    EXPECT_EQ(town_ground_column(1, low, east + 59, row, plan, town).height, 20);
    EXPECT_EQ(town_ground_column(1, natural, east + 60, row, plan, town), natural);
    const Column shore = town_ground_column(1, natural, east + 25, row, plan, town);
    EXPECT_LT(shore.height, 5);
    EXPECT_EQ(shore.surface, Block::Sand);

    Template empty;
    EXPECT_EQ(town_ground_column(1, natural, 100, 200, plan, empty), natural);
}

TEST(CoastTowers, AHeadlandSiteCarriesATowerThatBlockAtReadsAsTheChunkDoes) {
    // An unregistered seed is a Biomes world without towns, so the coast features are built.
    std::optional<TowerSite> site;
    for (int32_t r = 0; r <= 20 && !site; ++r)
        for (int32_t cz = -r; cz <= r && !site; ++cz)
            for (int32_t cx = -r; cx <= r && !site; ++cx)
                if (std::max(std::abs(cx), std::abs(cz)) == r)
                    site = headland_tower_site(kSettlementsSeed, cx, cz);
    ASSERT_TRUE(site) << "no headland tower site found";
    const int32_t top = site->base + site->height - 1;
    const Chunk c =
        generate_chunk(kSettlementsSeed, ForestGenerator::Models, base::floor_div(site->x, kChunkSize),
                       base::floor_div(site->z, kChunkSize));
    World world = World::create(kSettlementsSeed, ForestGenerator::Models, WorldKind::Biomes, 2, 1);
    // The parapet ring one level below the battlements, four columns out on both axes.
    for (const auto& [dx, dz] : {std::pair{4, 0}, {-4, 0}, {0, 4}, {0, -4}}) {
        const BlockPos p{site->x + dx, top, site->z + dz};
        EXPECT_EQ(block_name(block_at(world, p)), block_name(Block::Stone)) << dx << ", " << dz;
    }
    int lanterns = 0;
    for (int32_t z = site->z - 5; z <= site->z + 5; ++z) {
        for (int32_t x = site->x - 5; x <= site->x + 5; ++x) {
            for (int32_t y = site->base - 3; y <= top + 3; ++y) {
                const BlockPos p{x, y, z};
                const Block b = block_at(world, p);
                lanterns += b == Block::Lantern;
                if (x < c.x0 || x >= c.x0 + kChunkSide || z < c.z0 || z >= c.z0 + kChunkSide) continue;
                ASSERT_EQ(block_name(c.block_at(p)), block_name(b)) << "at " << x << ", " << y << ", " << z;
            }
        }
    }
    EXPECT_GE(lanterns, 1);
}

}  // namespace
}  // namespace mf::world
