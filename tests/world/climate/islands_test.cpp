#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/column/island_cells.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"
#include "world/water/island_column.h"
#include "world/water/island_landmarks.h"
#include "world/water/island_links.h"

namespace mf::world {
namespace {

uint64_t islands_seed(uint64_t seed) {
    register_world_kind(seed, WorldKind::Islands);
    return seed;
}

TEST(IslandCells, CellBoundaries) {
    const std::pair<int32_t, int32_t> cases[] = {{320, 1}, {319, 0}, {-320, 0},  {-321, -1},
                                                 {959, 1}, {960, 2}, {-961, -2}, {0, 0}};
    for (const auto& [x, cell] : cases)
        EXPECT_EQ(island_cell_index(x), cell) << x;
}

TEST(IslandCells, IslandShapeStaysInItsRanges) {
    for (int32_t c = -3; c <= 3; ++c) {
        const IslandCell cell = island_cell(0x15'0001, c, -c);
        EXPECT_GE(cell.a, 201.0f);
        EXPECT_LT(cell.a, 244.0f);
        EXPECT_GE(cell.b, 130.0f);
        EXPECT_LT(cell.b, 191.0f);
        EXPECT_LE(std::abs(cell.centre_x - 640.0f * c), 36.0f);
        EXPECT_LE(std::abs(cell.centre_z + 640.0f * c), 36.0f);
        EXPECT_NEAR(cell.cos * cell.cos + cell.sin * cell.sin, 1.0f, 1e-5f);
    }
}

TEST(IslandCells, ColumnsOfAWholeCellKeepTheirInvariants) {
    const uint64_t seed = islands_seed(0x15'0002);
    int land = 0, river = 0, beach = 0, forest = 0, upland = 0;
    int32_t highest = -100;
    for (int32_t x = -320; x < 320; x += 3) {
        for (int32_t z = -320; z < 320; z += 3) {
            const Column c = island_cell_column(seed, x, z);
            ASSERT_GE(c.height, -58);
            ASSERT_LE(c.height, 84);
            ASSERT_EQ(c.biome.kind, BiomeKind::Classic);
            ASSERT_FALSE(c.gap.present);
            ASSERT_EQ(c.water_level, 3);
            ASSERT_TRUE(c.has_water);
            ASSERT_LE(c.terrain_class, 6);
            ASSERT_EQ(c.strata_offset, 0);
            if (c.surface == Block::Snow) {
                EXPECT_GE(c.height, 61);
            }
            EXPECT_EQ(c.soil_depth, c.surface == Block::Stone ? 0 : 4);
            land += c.height > 3;
            river += c.terrain_class == 2;
            beach += c.terrain_class == 1;
            forest += c.terrain_class == 4;
            upland += c.terrain_class >= 5;
            highest = std::max(highest, c.height);
        }
    }
    // One island with a river, beaches, forest and hills.
    EXPECT_GT(land, 2000);
    EXPECT_GT(river, 20);
    EXPECT_GT(beach, 20);
    EXPECT_GT(forest, 0);
    EXPECT_GT(highest, 20);
}

TEST(IslandCells, CellCornersAreOpenSea) {
    const uint64_t seed = islands_seed(0x15'0003);
    for (int32_t cx = -2; cx <= 2; ++cx) {
        for (int32_t cz = -2; cz <= 2; ++cz) {
            const int32_t x = 640 * cx + 319, z = 640 * cz + 319;
            const Column c = island_cell_column(seed, x, z);
            EXPECT_EQ(c.terrain_class, 0);
            EXPECT_TRUE(c.surface == Block::Sand || c.surface == Block::Gravel);
            // The sea floor noise lies 24 to 8 blocks below zero.
            EXPECT_GE(c.height, -24);
            EXPECT_LE(c.height, -8);
        }
    }
}

TEST(IslandCells, IslandsWorldsGenerateIslandCells) {
    const uint64_t seed = islands_seed(0x15'0004);
    EXPECT_EQ(generate_column(seed, 123, -77), island_cell_column(seed, 123, -77));
    EXPECT_EQ(column_with_options(seed, 123, -77), island_cell_column(seed, 123, -77));
}

TEST(ForestDensity, StaysInRangeAndLinksOnlyCountInBiomesWorlds) {
    const uint64_t islands = islands_seed(0x15'0005);
    const uint64_t biomes = 0x15'0006;
    float lo = 1.0f, hi = 0.0f;
    for (int32_t x = -500; x < 500; x += 13) {
        for (int32_t z = -500; z < 500; z += 17) {
            const float a = forest_density(islands, x, z);
            const float b = forest_density(biomes, x, z);
            ASSERT_GE(a, 0.0f);
            ASSERT_LE(a, 1.0f);
            ASSERT_GE(b, 0.0f);
            ASSERT_LE(b, 1.0f);
            lo = std::min(lo, a);
            hi = std::max(hi, a);
            EXPECT_EQ(island_link_proximity(islands, x, z), 0.0f);
        }
    }
    EXPECT_EQ(lo, 0.0f) << "open land exists";
    EXPECT_GT(hi, 0.43f) << "forest exists";
}

// Links and channels applied to hand-made columns.
struct LinkFixture : ::testing::Test {
    static constexpr uint64_t kSeed = 0x15'1000;

    static Column ground(int32_t height, BiomeKind kind = BiomeKind::Plains) {
        Column c;
        c.height = height;
        c.soil_depth = 3;
        c.biome = {kind, 0};
        c.water_level = 3;
        c.has_water = true;
        c.terrain_class = 3;
        c.surface = Block::Grass;
        return c;
    }

    // A link along +x from (−100, z0 + 0.5), 200 long, listed in the cells around the origin.
    static IslandLink straight_link(LinkKind kind, float base, float rise, float width) {
        IslandLink link;
        link.start_x = -100.0f;
        link.start_z = 0.5f;
        link.direction_x = 1.0f;
        link.direction_z = 0.0f;
        link.salt = 77;
        link.length = 200.0f;
        link.start_height = base;
        link.end_height = base;
        link.width = width;
        link.rise = rise;
        link.biome = {BiomeKind::Forest, 0};
        link.kind = static_cast<uint8_t>(kind);
        return link;
    }

    static void list_everywhere(LinkTable& table, uint16_t n) {
        for (int32_t cx = -1; cx <= 0; ++cx)
            for (int32_t cz = -1; cz <= 0; ++cz)
                table.grid[link_cell_key(cx, cz)].push_back(n);
    }

    static Column apply(const LinkTable& table, Column c, int32_t x = 0, int32_t z = 0) {
        apply_link_table(table, kSeed, x, z, c);
        return c;
    }
};

TEST_F(LinkFixture, ColumnOutsideTheGridIsUnchanged) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Causeway, 12.0f, 0.0f, 5.0f));
    table.grid[link_cell_key(5, 5)].push_back(0);
    EXPECT_EQ(apply(table, ground(-10)), ground(-10));
    EXPECT_EQ(apply(LinkTable{}, ground(-10)), ground(-10));
}

TEST_F(LinkFixture, LinksNeverLowerTheGround) {
    for (LinkKind kind : {LinkKind::Causeway, LinkKind::Arch, LinkKind::Ridge}) {
        LinkTable table;
        table.links.push_back(straight_link(kind, 6.0f, 4.0f, 5.0f));
        list_everywhere(table, 0);
        EXPECT_EQ(apply(table, ground(40)), ground(40)) << int(kind);
        const Column raised = apply(table, ground(-20));
        EXPECT_GT(raised.height, -20) << int(kind);
    }
}

TEST_F(LinkFixture, HighCausewayTakesTheLinkBiome) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Causeway, 14.0f, 0.0f, 5.0f));
    list_everywhere(table, 0);
    const Column c = apply(table, ground(-10, BiomeKind::Ocean));
    EXPECT_NEAR(c.height, 14, 1);
    EXPECT_EQ(c.surface, Block::Gravel) << "on the centre line";
    EXPECT_EQ(c.soil_depth, 0);
    EXPECT_EQ(c.biome.kind, BiomeKind::Forest);
    EXPECT_EQ(c.terrain_class, 3);
    EXPECT_EQ(c.strata_offset, 110);
}

TEST_F(LinkFixture, LowCausewayIsBeach) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Causeway, 2.0f, 0.0f, 5.0f));
    list_everywhere(table, 0);
    const Column c = apply(table, ground(-10, BiomeKind::Ocean));
    EXPECT_NEAR(c.height, 2, 1);
    EXPECT_EQ(c.surface, Block::Sand);
    EXPECT_EQ(c.biome.kind, BiomeKind::Beach);
    EXPECT_EQ(c.terrain_class, 1);
}

TEST_F(LinkFixture, ArchLeavesAnOpeningOverLowGround) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Arch, 10.0f, 10.0f, 6.0f));
    list_everywhere(table, 0);
    // x = −1 lies at t = 99.5 of 200: q is almost 0, the deck at 20.
    const Column c = apply(table, ground(-20), -1, 0);
    EXPECT_EQ(c.height, 20);
    ASSERT_TRUE(c.gap.present);
    EXPECT_EQ(c.gap.gap_bottom, -20);
    EXPECT_EQ(c.gap.gap_top, 15) << "round(19.99975 - 4.5)";
    EXPECT_EQ(c.surface, Block::Grass);
    EXPECT_EQ(c.biome.kind, BiomeKind::Forest);
    // Over deep ground the opening stops at −59.
    const Column deep = apply(table, ground(-70), -1, 0);
    ASSERT_TRUE(deep.gap.present);
    EXPECT_EQ(deep.gap.gap_bottom, -59);
    // Ground just under the underside leaves no opening.
    EXPECT_FALSE(apply(table, ground(15), -1, 0).gap.present);
}

TEST_F(LinkFixture, TallRidgeCarriesATunnel) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Ridge, 10.0f, 30.0f, 8.0f));
    list_everywhere(table, 0);
    const Column centre = apply(table, ground(0), -1, 0);
    ASSERT_TRUE(centre.gap.present);
    EXPECT_EQ(centre.gap.gap_bottom, 10);
    EXPECT_EQ(centre.gap.gap_top, 16) << "6 high on the centre line";
    EXPECT_GE(centre.height, 19);
    // z = 3 lies 3 blocks off the line: the path floor is cut by 2, the tunnel is 4 high.
    const Column edge = apply(table, ground(0), -1, 3);
    ASSERT_TRUE(edge.gap.present);
    EXPECT_EQ(edge.gap.gap_top - edge.gap.gap_bottom, 4);
    // Ground already higher than the ridge top gets only the tunnel.
    const Column hill = apply(table, ground(80), -1, 0);
    EXPECT_EQ(hill.height, 80);
    ASSERT_TRUE(hill.gap.present);
    EXPECT_EQ(hill.gap.gap_bottom, 10);
    EXPECT_EQ(hill.surface, Block::Grass);
}

TEST_F(LinkFixture, ChannelCutsBedsAndBanks) {
    LinkTable table;
    LinkChannel channel;
    channel.start_x = -50.0f;
    channel.start_z = 0.5f;
    channel.length = 100.0f;
    channel.half_width = 4.0f;
    table.channels.push_back(channel);
    list_everywhere(table, 0);

    const Column bed = apply(table, ground(12), 0, 0);
    EXPECT_LE(bed.height, 0);
    EXPECT_GE(bed.height, -2);
    EXPECT_EQ(bed.biome.kind, BiomeKind::Ocean);
    EXPECT_EQ(bed.surface, Block::Sand);
    EXPECT_EQ(bed.soil_depth, 3);

    // z = 6 lies on the bank (4 to 7.2 from the line, give or take the wobble of 1.25).
    const Column bank = apply(table, ground(12), 0, 6);
    EXPECT_EQ(bank.height, 4);
    EXPECT_EQ(bank.biome.kind, BiomeKind::Beach);
    EXPECT_TRUE(bank.surface == Block::Gravel || bank.surface == Block::Limestone);
    EXPECT_EQ(apply(table, ground(2, BiomeKind::Plains), 0, 6), ground(2, BiomeKind::Plains))
        << "low land beside a channel is left alone";
    EXPECT_EQ(apply(table, ground(2, BiomeKind::Ocean), 0, 6).height, 4) << "sea beside a channel is banked";

    // An arch opening that spans the channel is left alone.
    Column arch = ground(20);
    arch.gap = {true, 2, 10};
    EXPECT_EQ(apply(table, arch, 0, 0), arch);
    // Exclusion circles keep the channel out.
    table.channels[0].circles.push_back({0.0f, 0.0f, 10.0f});
    EXPECT_EQ(apply(table, ground(12), 0, 0), ground(12));
}

TEST_F(LinkFixture, LaterRecordsSeeEarlierHeights) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Causeway, 14.0f, 0.0f, 5.0f));
    LinkChannel channel;
    channel.start_x = -50.0f;
    channel.start_z = 0.5f;
    channel.length = 100.0f;
    channel.half_width = 4.0f;
    table.channels.push_back(channel);
    list_everywhere(table, 0);
    list_everywhere(table, 1);
    // The causeway raises the sea floor, then the channel cuts through the causeway.
    const Column c = apply(table, ground(-10, BiomeKind::Ocean));
    EXPECT_LE(c.height, 0);
    EXPECT_EQ(c.biome.kind, BiomeKind::Ocean);
}

TEST_F(LinkFixture, GridNamingAMissingChannelEndsTheThread) {
    LinkTable table;
    list_everywhere(table, 3);
    Column c = ground(0);
    EXPECT_THROW(apply_link_table(table, kSeed, 0, 0, c), mf::Panic);
}

// A causeway's surface across its width, column by column, as its noise and shoulder give it: the
// crest base + 0.8 (n1 − 0.5), half-width (0.85 + 0.3 n2) · width, the shoulder falling 1.6 a
// block beyond it above level 9 (0.55 below), roughened by 0.6 (n3 − 0.5); the top block Gravel
// on the centre line, then Grass with one layer of soil, then MossyStone (Sand below the crest
// level 9, with grass only on most columns well inside).
TEST_F(LinkFixture, CausewaySurfaceFollowsItsCrestAndShoulders) {
    for (const float base : {14.0f, 7.0f}) {
        LinkTable table;
        table.links.push_back(straight_link(LinkKind::Causeway, base, 0.0f, 5.0f));
        list_everywhere(table, 0);
        const uint64_t ls = kSeed ^ 77;
        int grass = 0;
        for (int32_t x = -60; x <= 40; x += 20) {
            for (int32_t z = -12; z <= 12; ++z) {
                const float px = x + 0.5f, pz = z + 0.5f, j = std::fabs(pz - 0.5f);
                const float crest = base + 0.8f * (value_noise(ls ^ 1, px / 23.0f, pz / 23.0f) - 0.5f);
                const float hw = (0.85f + 0.3f * value_noise(ls ^ 2, px / 31.0f, pz / 31.0f)) * 5.0f;
                const float slope = crest > 9.0f ? 1.6f : 0.55f;
                const int32_t k = round_to_i32(crest - std::max(j - hw, 0.0f) * slope +
                                               0.6f * (value_noise(ls ^ 3, px / 4.0f, pz / 4.0f) - 0.5f));
                const Column c = apply(table, ground(-10, BiomeKind::Ocean), x, z);
                if (k < -3) {
                    EXPECT_EQ(c.height, -10) << x << " " << z;
                    continue;
                }
                EXPECT_EQ(c.height, k) << base << ": " << x << " " << z;
                if (crest > 9.0f) {
                    const Block top = j < 1.4f ? Block::Gravel : j < hw ? Block::Grass : Block::MossyStone;
                    EXPECT_EQ(c.surface, top) << x << " " << z;
                    EXPECT_EQ(c.soil_depth, top == Block::Grass ? 1 : 0) << x << " " << z;
                } else {
                    EXPECT_EQ(c.soil_depth, c.surface == Block::Grass ? 1 : 0) << x << " " << z;
                    if (c.surface == Block::Grass) {
                        ++grass;
                        EXPECT_GE(k, 5);
                        EXPECT_GE(j, 1.4f);
                        EXPECT_LT(j, hw - 1.5f);
                    } else if (k < 5 || j >= 1.4f) {
                        EXPECT_EQ(c.surface, Block::Sand) << x << " " << z;
                    }
                }
            }
        }
        if (base < 9.0f) {
            EXPECT_GT(grass, 0);
        }
    }
}

// An arch's deck: at s along the link, q = (2s − 1)², half-width (1 + 0.5 q²) · width, deck level
// base + (1 − q) · rise, its top round(deck − 1.4 (J / hw)² + 0.8 (n − 0.5)) and its underside
// round(deck − (4.5 + 7 q²)).
TEST_F(LinkFixture, ArchDeckRisesToItsMiddle) {
    LinkTable table;
    table.links.push_back(straight_link(LinkKind::Arch, 10.0f, 10.0f, 6.0f));
    list_everywhere(table, 0);
    const uint64_t ls = kSeed ^ 77;
    int spans = 0;
    for (int32_t x = -95; x <= 95; x += 7) {
        for (const int32_t z : {0, 2, 4}) {
            const float px = x + 0.5f, pz = z + 0.5f, j = std::fabs(pz - 0.5f);
            const float s = (px + 100.0f) / 200.0f;
            const float q = (2.0f * s - 1.0f) * (2.0f * s - 1.0f);
            const float hw = (1.0f + 0.5f * q * q) * 6.0f;
            if (j >= hw) continue;
            const float deck = 10.0f + (1.0f - q) * 10.0f;
            const int32_t top = round_to_i32(deck - 1.4f * (j / hw) * (j / hw) +
                                             0.8f * (value_noise(ls ^ 4, px / 3.0f, pz / 3.0f) - 0.5f));
            const int32_t under = round_to_i32(deck - (4.5f + 7.0f * q * q));
            const Column c = apply(table, ground(-20), x, z);
            EXPECT_EQ(c.height, top) << x << " " << z;
            ASSERT_EQ(c.gap.present, under + 20 >= 2) << x << " " << z;
            if (c.gap.present) {
                EXPECT_EQ(c.gap.gap_top, under) << x << " " << z;
                ++spans;
            }
        }
    }
    EXPECT_GT(spans, 40);
}

// A ridge's path is the band J < 3.4 about its centre line: a tall ridge is tunnelled under the
// path and closed beyond it; exactly 3.4 off the line lies outside.
TEST_F(LinkFixture, RidgePathEndsAtThreePointFourFromTheLine) {
    LinkTable table;
    IslandLink ridge = straight_link(LinkKind::Ridge, 10.0f, 30.0f, 8.0f);
    ridge.start_z = -2.9f;  // the column z = 0 lies exactly 3.4 from the line, z = −1 2.4 from it
    table.links.push_back(ridge);
    list_everywhere(table, 0);
    const Column on_path = apply(table, ground(0), -1, -1);
    ASSERT_TRUE(on_path.gap.present);
    EXPECT_EQ(on_path.gap.gap_bottom, 10);
    const Column off_path = apply(table, ground(0), -1, 0);
    EXPECT_FALSE(off_path.gap.present);
    EXPECT_GT(off_path.height, 19);
}

TEST(LinkTables, BoxesGoIntoEveryCellOf256BlocksTheyTouch) {
    LinkTable table;
    insert_box_into_link_cells(table, 7, 256.0f, 0.0f, 512.0f, 10.0f);
    insert_box_into_link_cells(table, 8, -0.5f, 255.0f, -0.25f, 257.0f);
    insert_box_into_link_cells(table, 9, 300.0f, 10.0f, 10.0f, 20.0f);  // an empty range adds nothing
    const std::vector<uint16_t> seven{7}, eight{8};
    ASSERT_EQ(table.grid.size(), 4u);
    EXPECT_EQ(table.grid.at(link_cell_key(1, 0)), seven);
    EXPECT_EQ(table.grid.at(link_cell_key(2, 0)), seven);
    EXPECT_EQ(table.grid.at(link_cell_key(-1, 0)), eight);
    EXPECT_EQ(table.grid.at(link_cell_key(-1, 1)), eight);
}

// An outlet channel runs from its feature along its ray: from 0.45 of the feature's radius out
// to 14 beyond the first sample (every 4 blocks from 0.4 of the radius) that lies at level 1 or
// lower in the ocean past 0.8 of the radius, once the ray has met ground of level 8 or more.
TEST(LinkTables, OutletChannelsEndAtTheirRaysFirstSea) {
    const uint64_t seed = 0x15'2000;
    const std::shared_ptr<const LinkTable> table = link_table_of_seed(seed);
    ASSERT_FALSE(table->channels.empty());
    for (const LinkChannel& ch : table->channels) {
        const ExtremeFeature* f = landmark_at(seed, ch.feature_x, ch.feature_z);
        ASSERT_NE(f, nullptr);
        const float r = f->radius;
        std::optional<float> end;
        bool high = false;
        for (float t = 0.4f * r; t < 1100.0f && !end; t += 4.0f) {
            const Column c =
                finish_island_column(seed, base::floor_to<int32_t>(ch.feature_x + ch.direction_x * t),
                                     base::floor_to<int32_t>(ch.feature_z + ch.direction_z * t));
            if (!high) {
                high = c.height >= 8;
                continue;
            }
            if (c.height <= 1 && c.biome.kind == BiomeKind::Ocean && t > 0.8f * r) end = t;
        }
        ASSERT_TRUE(end.has_value());
        EXPECT_NEAR(ch.start_x, ch.feature_x + ch.direction_x * 0.45f * r, 1e-3f);
        EXPECT_NEAR(ch.start_z, ch.feature_z + ch.direction_z * 0.45f * r, 1e-3f);
        EXPECT_NEAR(ch.end_x, ch.feature_x + ch.direction_x * (*end + 14.0f), 1e-3f);
        EXPECT_NEAR(ch.end_z, ch.feature_z + ch.direction_z * (*end + 14.0f), 1e-3f);
        EXPECT_GE(ch.half_width, 6.0f);
        EXPECT_LT(ch.half_width, 8.0f);
    }
}

// Distance from (px, pz) to the segment a–b, the projection clamped to it.
float links_segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    const float dx = bx - ax, dz = bz - az;
    const float t =
        std::clamp(((px - ax) * dx + (pz - az) * dz) / std::max(dx * dx + dz * dz, 0.001f), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, pz - az - t * dz);
}

// A link's axis runs 26 blocks beyond both coasts; every relief feature keeps its radius plus 90
// off it. These seeds have links that pass the margin by only a few blocks.
TEST(LinkTables, LinksKeepNinetyBlocksClearOfReliefFeatures) {
    float closest = 1e9f;
    for (const uint64_t seed : {20392617ull, 20497346ull, 21439907ull}) {
        ASSERT_TRUE(extreme_relief_allowed(seed));
        const auto table = link_table_of_seed(seed);
        const auto& features = extreme_relief_layout(seed).features;
        for (const IslandLink& l : table->links) {
            const float dx = l.coast_b_x - l.coast_a_x, dz = l.coast_b_z - l.coast_a_z;
            const float len = std::hypot(dx, dz);
            ASSERT_GT(len, 0.0f);
            const float sx = l.coast_a_x - dx / len * 26.0f, sz = l.coast_a_z - dz / len * 26.0f;
            const float ex = l.coast_b_x + dx / len * 26.0f, ez = l.coast_b_z + dz / len * 26.0f;
            for (const ExtremeFeature& f : features) {
                const float margin = links_segment_distance(f.centre_x, f.centre_z, sx, sz, ex, ez) - f.radius;
                EXPECT_GE(margin, 90.0f - 1e-2f) << "seed " << seed << " link at " << l.start_x << ", " << l.start_z;
                closest = std::min(closest, margin);
            }
        }
    }
    EXPECT_LT(closest, 95.0f);
}

TEST(LinkTables, OneSharedTablePerSeed) {
    const uint64_t seed = 0x15'2000;
    std::shared_ptr<const LinkTable> a, b;
    std::thread t1([&] { a = link_table_of_seed(seed); });
    std::thread t2([&] { b = link_table_of_seed(seed); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(link_table_of_seed(seed).get(), a.get());
    EXPECT_NE(link_table_of_seed(seed + 1).get(), a.get());
}

}  // namespace
}  // namespace mf::world
