#include "world/hell/hell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "base/switches.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_generator.h"
#include "world/hell/hell_flora.h"
#include "world/hell/hell_flora_survey.h"
#include "world/hell/hell_land.h"
#include "world/hell/hell_map.h"
#include "world/hell/hell_relief.h"
#include "world/relief/relief_atlas.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kHellTestSeed = 0x4E11'5EED;

uint64_t hell_registered_hell(uint64_t seed) {
    register_world_kind(seed, WorldKind::Hell);
    return seed;
}

// ---- Relief ----

TEST(HellRelief, EmbeddedAtlasGroupsTilesByArchetype) {
    const HellRelief& r = hell_relief();
    ASSERT_EQ(r.tiles.size(), 80u);
    EXPECT_EQ(r.tile, 384u);
    // Manifest order: basalt, chasm, hellcliffs, lavachannels, spires.
    const std::pair<uint8_t, uint16_t> first[] = {{0, 32}, {1, 0}, {2, 48}, {3, 64}, {4, 16}};
    for (const auto& [archetype, start] : first) {
        ASSERT_EQ(r.groups[archetype].size(), 16u) << hell_archetype_name(archetype);
        for (uint16_t k = 0; k < 16; ++k)
            EXPECT_EQ(r.groups[archetype][k], start + k);
    }
}

TEST(HellRelief, EmptyManifestGivesNothingToSample) {
    const std::string manifest = R"({"tile": 384, "columns": 8, "texel_m": 0.5, "tiles": []})";
    auto loaded = load_hell_relief(manifest, {});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().chain();
    EXPECT_TRUE(loaded->tiles.empty());
    EXPECT_EQ(loaded->texel_m, 1.0f);
    EXPECT_FALSE(hell_relief_layer(*loaded, kHellTestSeed, 0, 10.0f, 10.0f).has_value());
    EXPECT_FALSE(hell_relief_placement(*loaded, kHellTestSeed, 0, 0, 0, 2).has_value());
    auto broken = load_hell_relief("{", {});
    ASSERT_FALSE(broken.has_value());
    EXPECT_NE(broken.error().chain().find("hell relief manifest"), std::string::npos);
}

TEST(HellRelief, TileSampleRepeatsMirrored) {
    const HellRelief& r = hell_relief();
    const auto& t = r.tiles[5];
    for (const float v : {0.0f, 17.25f, 200.5f}) {
        EXPECT_FLOAT_EQ(sample_relief_tile(t, r.tile, -1.0f, v), sample_relief_tile(t, r.tile, 1.0f, v));
        EXPECT_FLOAT_EQ(sample_relief_tile(t, r.tile, 384.0f, v), sample_relief_tile(t, r.tile, 382.0f, v));
    }
    EXPECT_FLOAT_EQ(sample_relief_tile(t, r.tile, 3.0f, 4.0f),
                    static_cast<float>(t[3 + 384 * 4]) * 0.003921569f);
}

TEST(HellRelief, CellCentreReadsItsOwnTileAndLayersDiffer) {
    const HellRelief& r = hell_relief();
    int differing = 0;
    for (int32_t c = -3; c <= 3; ++c) {
        const float x = 320.0f * (static_cast<float>(c) + 0.5f);
        const float z = 320.0f * (static_cast<float>(-c) + 0.5f);
        const auto v = hell_floor_relief(kHellTestSeed, x, z);
        ASSERT_TRUE(v.has_value());
        EXPECT_GE(*v, 0.0f);
        EXPECT_LE(*v, 1.0f);
        // At the centre the cell's own tile is sampled at its centre plus the offset.
        const HellRegion region = hell_relief_height(kHellTestSeed, x, z).first;
        const uint8_t archetype = region == HellRegion::LavaSea          ? 2
                                  : region == HellRegion::BasaltTerraces ? 1
                                  : region == HellRegion::CrystalWastes  ? 3
                                  : region == HellRegion::BoneCanyons    ? 4
                                                                         : 0;
        const auto p = hell_relief_placement(r, kHellTestSeed, 0, c, -c, archetype);
        ASSERT_TRUE(p.has_value());
        EXPECT_FLOAT_EQ(
            *v, sample_relief_tile(r.tiles[p->tile], r.tile, p->offset_u + 192.0f, p->offset_v + 192.0f));
        const auto q = hell_relief_placement(r, kHellTestSeed, 1, c, -c, archetype);
        if (q->tile != p->tile) ++differing;
    }
    EXPECT_GT(differing, 3);
}

// ---- The switch ----

TEST(HellLandSwitch, ValuesAsTabled) {
    struct Case {
        std::optional<std::string_view> value;
        bool enabled;
        bool structures;
    };
    const Case cases[] = {
        {std::nullopt, true, true}, {"0", false, false},    {" 0", true, true}, {"0 ", true, true},
        {"relief", true, false},    {"Relief", true, true}, {"", true, true},   {"1", true, true},
    };
    for (const Case& c : cases) {
        const HellLandSwitch s = hell_land_switch(c.value);
        EXPECT_EQ(s.enabled, c.enabled) << (c.value ? *c.value : "unset");
        EXPECT_EQ(s.structures, c.structures) << (c.value ? *c.value : "unset");
    }
    // The process's flags are the table's answer for what it read.
    const HellLandSwitch live = hell_land_switch(base::switch_value(base::Switch::HellLand));
    EXPECT_EQ(hell_land_enabled(), live.enabled);
    EXPECT_EQ(hell_structures_enabled(), live.structures);
}

// Run by the "hell_land_off" and "hell_land_relief" tests with the variable set; skipped otherwise.
TEST(HellLandLive, LandOffLeavesTheGeneratorAlone) {
    if (base::switch_value(base::Switch::HellLand) != "0") GTEST_SKIP() << "needs MORROWFEN_HELL_LAND=0";
    for (int i = 0; i < 200; ++i) {
        const float x = 37.0f * static_cast<float>(i) - 3000.0f, z = 11.0f * static_cast<float>(i);
        EXPECT_EQ(shape_hell_floor(kHellTestSeed, x, z, 0.7f, 3.25f, 120.0f), 3.25f);
        EXPECT_EQ(hell_floor_spires(kHellTestSeed, x, z, 7, 120), 7);
        EXPECT_EQ(hell_land_mass(kHellTestSeed, i - 100, i % 7, 254).present, 0u);
    }
}

TEST(HellLandLive, WithoutFullModeNoDressingIsPlaced) {
    const auto value = base::switch_value(base::Switch::HellLand);
    if (value != "0" && value != "relief") GTEST_SKIP() << "needs MORROWFEN_HELL_LAND=0 or relief";
    EXPECT_EQ(hell_land_enabled(), value == "relief");
    const uint64_t seed = hell_registered_hell(0x4E11'0FF0);
    for (const ChunkKey key : {ChunkKey{0, 0}, ChunkKey{-3, 2}, ChunkKey{5, -4}}) {
        const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, key.cx, key.cz);
        for (std::size_t i = 0; i < kChunkCells; ++i) {
            const auto b = static_cast<Block>(chunk.blocks.get(i));
            EXPECT_TRUE(b != Block::Nylium && b != Block::SoulSand && b != Block::WeepingObsidian &&
                        b != Block::HellBrimstone)
                << block_id(b);
            const BlockPos p = chunk.position_of(i);
            if (p.y == -26 || p.y == 253) {
                EXPECT_NE(b, Block::HellBedrock);
            }
        }
    }
}

// ---- Columns ----

TEST(HellColumns, PlatformsLavafallsAndDeterminism) {
    int platforms = 0, falls = 0, spans = 0, lakes = 0;
    for (int32_t cz = -2; cz <= 2; ++cz) {
        for (int32_t cx = -2; cx <= 2; ++cx) {
            const HellCell cell = hell_cell(kHellTestSeed, cx, cz);
            if (cell.found != 1) continue;
            ++platforms;
            // Every column within 10 of the centre reports the platform, whatever its base.
            for (const auto& [dx, dz] : {std::pair{0, 0}, {10, 0}, {-6, 8}, {0, -10}}) {
                const HellColumn c = hell_column(kHellTestSeed, cell.x + dx, cell.z + dz);
                EXPECT_TRUE(c.platform);
                EXPECT_EQ(c.floor, cell.floor);
                EXPECT_GE(c.ceiling, std::min(cell.floor + 16, 254));
                EXPECT_LE(c.ceiling, 254);
                EXPECT_EQ(hell_surface_block(kHellTestSeed, c, cell.x + dx, cell.z + dz), Block::Obsidian);
            }
            EXPECT_FALSE(hell_column(kHellTestSeed, cell.x + 11, cell.z).platform);
        }
    }
    EXPECT_GT(platforms, 10);
    for (int32_t z = -400; z < 400; z += 3) {
        for (int32_t x = -400; x < 400; x += 3) {
            const HellColumn c = hell_column(kHellTestSeed, x, z);
            if (c.lava_column) {
                ++falls;
                EXPECT_EQ(c.has_span, 0u);
                EXPECT_EQ(c.lava_level, -12);
            }
            if (c.has_span == 1) {
                ++spans;
                EXPECT_GT(c.span_top - c.span_bottom, 1);
                EXPECT_GT(c.span_bottom, std::max(c.floor, c.lava_level) + 2);
                EXPECT_LT(c.span_top, c.ceiling - 4);
            }
            if (!c.solid && c.lava_level > c.floor) ++lakes;
            if (!c.solid) {
                EXPECT_LT(c.floor, c.ceiling);
            }
        }
    }
    EXPECT_GT(falls, 0);
    EXPECT_GT(spans, 100);
    EXPECT_GT(lakes, 100);

    // The same column on another thread, with its own empty caches.
    std::vector<HellColumn> there;
    std::thread([&] {
        for (int32_t i = 0; i < 50; ++i)
            there.push_back(hell_column(kHellTestSeed, 97 * i - 2000, 61 * i));
    }).join();
    for (int32_t i = 0; i < 50; ++i) {
        const HellColumn c = hell_column(kHellTestSeed, 97 * i - 2000, 61 * i);
        EXPECT_EQ(c.floor, there[i].floor);
        EXPECT_EQ(c.ceiling, there[i].ceiling);
        EXPECT_EQ(c.has_span, there[i].has_span);
        EXPECT_EQ(c.span_bottom, there[i].span_bottom);
        EXPECT_EQ(c.lava_level, there[i].lava_level);
        EXPECT_EQ(c.solid, there[i].solid);
    }
}

TEST(HellColumns, BaseColumnLimits) {
    for (int32_t i = 0; i < 4000; ++i) {
        const int32_t x = (i % 80) * 37 - 1500, z = (i / 80) * 41 - 1000;
        const HellColumnBase b = hell_column_base(kHellTestSeed, x, z);
        EXPECT_LE(b.ceiling, 254);
        if (b.solid) continue;
        EXPECT_GE(b.floor, -25);
        // Open space of at least 40 unless the roof cap cuts it; spires stop 6 under the roof.
        EXPECT_GE(b.ceiling, std::min(b.floor + 6, 254));
    }
}

TEST(HellColumns, LandMassesStayInsideTheirCell) {
    int present = 0;
    for (int32_t cz = -12; cz <= 12; ++cz) {
        for (int32_t cx = -12; cx <= 12; ++cx) {
            const HellLandMass m = hell_land_mass(kHellTestSeed, cx, cz, 254);
            if (m.present == 0) continue;
            ++present;
            EXPECT_GE(m.centre_x - m.radius, 88.0f * static_cast<float>(cx) + 2.99f);
            EXPECT_LE(m.centre_x + m.radius, 88.0f * static_cast<float>(cx + 1) - 2.99f);
            EXPECT_GE(m.centre_z - m.radius, 88.0f * static_cast<float>(cz) + 2.99f);
            EXPECT_LE(m.centre_z + m.radius, 88.0f * static_cast<float>(cz + 1) - 2.99f);
            EXPECT_GE(m.radius, 8.0f);
            EXPECT_LT(m.radius, 26.0f);
        }
    }
    if (hell_land_enabled()) {
        EXPECT_GT(present, 5);
    }
}

TEST(HellColumns, SpiresStayBetweenFloorAndRoof) {
    for (int32_t i = 0; i < 3000; ++i) {
        const auto x = static_cast<float>((i % 60) * 3 - 90), z = static_cast<float>((i / 60) * 3 - 75);
        for (const auto& [floor, ceiling] : {std::pair{-20, 120}, {100, 104}, {0, 254}}) {
            const int32_t f = hell_floor_spires(kHellTestSeed, x, z, floor, ceiling);
            EXPECT_GE(f, floor);
            EXPECT_LE(f, std::max(floor, ceiling - 6));
        }
        // Rifts never cut below -15 and never by more than 30; mesas keep 26 under the roof.
        const float low = shape_hell_floor(kHellTestSeed, x * 40.0f, z * 40.0f, 0.1f, -15.0f, 200.0f);
        EXPECT_GE(low, -15.0f);
        EXPECT_EQ(shape_hell_floor(kHellTestSeed, x * 40.0f, z * 40.0f, 0.1f, -30.0f, -4.0f), -30.0f);
    }
}

// ---- Blocks ----

TEST(HellBlocks, SectionFillAgreesWithBlockAt) {
    const uint64_t seed = hell_registered_hell(kHellTestSeed);
    const HellCell cell = hell_cell(seed, 0, 0);
    ASSERT_EQ(cell.found, 1);
    const ChunkKey with_platform = chunk_key_of({cell.x, 0, cell.z});
    for (const ChunkKey key : {with_platform, ChunkKey{-2, -1}, ChunkKey{3, -5}}) {
        const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, key.cx, key.cz);
        int carved = 0, lava = 0, spans = 0, glows = 0;
        for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
            for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
                const HellColumn c = hell_column(seed, x, z);
                EXPECT_EQ(*chunk.height_at(x, z), c.floor);
                spans += c.has_span == 1 ? 1 : 0;
                for (int32_t y = kMinY; y <= 300; ++y) {
                    const Block b = chunk.block_at({x, y, z});
                    // The section builder's one placement sits on the platform's centre.
                    if (x == cell.x && z == cell.z && y == cell.floor - 1) {
                        EXPECT_EQ(b, Block::AscensionCore);
                        continue;
                    }
                    const Block plain = hell_block_at(seed, c, x, y, z);
                    // Its glow crystals hang in the air under the roof.
                    if (b == Block::GlowCrystal && plain == Block::Air) {
                        ++glows;
                        continue;
                    }
                    ASSERT_EQ(b, plain) << x << " " << y << " " << z;
                    if (b == Block::Air && (y < c.floor || y >= c.ceiling)) ++carved;
                    if (b == Block::Lava) ++lava;
                }
            }
        }
        EXPECT_GT(carved, 0) << key.cx << " " << key.cz;
        (void)lava;
        (void)spans;
        (void)glows;
    }
}

TEST(HellBlocks, LimitsAndKeptGround) {
    const HellColumn c = hell_column(kHellTestSeed, 40, 40);
    EXPECT_EQ(hell_block_at(kHellTestSeed, c, 40, 256, 40), Block::Air);
    for (const int32_t y : {254, 255, -27, -60})
        EXPECT_EQ(hell_block_at(kHellTestSeed, c, 40, y, 40), Block::HellBedrock) << y;
    // Ragged bedrock: half at -26 and 253, a fifth at -25 and 252, only in full mode.
    int at26 = 0, at25 = 0;
    for (int32_t i = 0; i < 400; ++i) {
        const HellColumn k = hell_column(kHellTestSeed, i, 3 * i);
        at26 += hell_block_at(kHellTestSeed, k, i, -26, 3 * i) == Block::HellBedrock ? 1 : 0;
        at25 += hell_block_at(kHellTestSeed, k, i, -25, 3 * i) == Block::HellBedrock ? 1 : 0;
    }
    if (hell_structures_enabled()) {
        EXPECT_NEAR(at26, 200, 40);
        EXPECT_NEAR(at25, 88, 30);
    } else {
        EXPECT_EQ(at26, 0);
        EXPECT_EQ(at25, 0);
    }
    // The top levels of ground are never carved: the five under a platform, one elsewhere.
    for (int32_t cz = -3; cz <= 3; ++cz) {
        for (int32_t cx = -3; cx <= 3; ++cx) {
            const HellCell cell = hell_cell(kHellTestSeed, cx, cz);
            if (cell.found != 1) continue;
            const HellColumn p = hell_column(kHellTestSeed, cell.x + 3, cell.z);
            for (int32_t y = p.floor - 5; y < p.floor; ++y)
                EXPECT_TRUE(is_solid(hell_block_at(kHellTestSeed, p, cell.x + 3, y, cell.z))) << y;
        }
    }
}

TEST(HellBlocks, SurfaceBlockAndColumnGenerator) {
    const uint64_t seed = hell_registered_hell(0x4E11'C011);
    int solid = 0;
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t x = 13 * i - 2600, z = 7 * i;
        const HellColumn c = hell_column(seed, x, z);
        const Column g = generate_column(seed, x, z);
        EXPECT_EQ(g.height, c.solid ? kMaxY : c.floor);
        EXPECT_EQ(g.surface, hell_surface_block(seed, c, x, z));
        if (c.solid) {
            ++solid;
            EXPECT_EQ(g.surface, Block::Hellstone);
        } else if (c.lava_column || c.lava_level > c.floor) {
            EXPECT_EQ(g.surface, Block::Lava);
        }
    }
    EXPECT_GT(solid, 0);
}

TEST(HellBlocks, SectionExtrasGiveOnePointPerCell) {
    const auto points = hell_section_extras(kHellTestSeed, -25, 47, 10, 4, 0x77);
    // x: -29 … 5 and z: 43 … 77 in cells of 10: cells -3 … 0 and 4 … 7, rows of z outer.
    ASSERT_EQ(points.size(), 16u);
    for (std::size_t n = 0; n < points.size(); ++n) {
        const int32_t i = -3 + static_cast<int32_t>(n % 4), j = 4 + static_cast<int32_t>(n / 4);
        EXPECT_EQ(base::floor_div(points[n].x, 10), i);
        EXPECT_EQ(base::floor_div(points[n].z, 10), j);
    }
    EXPECT_NE(points[0].hash, hell_section_extras(kHellTestSeed, -25, 47, 10, 4, 0x78)[0].hash);
}

// ---- Arrival ----

TEST(HellArrival, AlwaysSolidGroundWithOpenSpaceAbove) {
    for (uint64_t s = 0; s < 24; ++s) {
        const uint64_t seed = 0x4E11'A000 + s * 7919;
        for (const auto& [x0, z0] : {std::pair{0, 0}, {1234, -777}, {-5000, 300}}) {
            const BlockPos p = find_hell_arrival(seed, x0, z0);
            const HellColumn c = hell_column(seed, p.x, p.z);
            EXPECT_EQ(p.y, c.floor);
            EXPECT_TRUE(is_solid(hell_block_at(seed, c, p.x, p.y - 1, p.z))) << seed << " " << x0;
            // Open up to the roof: no span, lavafall or lava over the spot.
            for (int32_t y = p.y; y < c.ceiling; ++y)
                ASSERT_EQ(hell_block_at(seed, c, p.x, y, p.z), Block::Air) << seed << " " << x0 << " " << y;
            EXPECT_LE(c.lava_level, c.floor);
            EXPECT_GE(c.ceiling - c.floor, 30);
        }
    }
}

TEST(HellArrival, SuitableStartIsKeptAndLavafallsAreFound) {
    const BlockPos p = find_hell_arrival(kHellTestSeed, 500, 500);
    EXPECT_EQ(find_hell_arrival(kHellTestSeed, p.x, p.z), p);
    int found = 0;
    for (int32_t i = 0; i < 30; ++i) {
        const auto x = static_cast<float>(150 * i - 2000), z = static_cast<float>(90 * i);
        const HellLanding l = nearest_hell_landing(kHellTestSeed, x, z);
        if (!l.found) continue;
        ++found;
        EXPECT_TRUE(
            hell_column(kHellTestSeed, static_cast<int32_t>(l.x), static_cast<int32_t>(l.z)).lava_column);
        EXPECT_LT(std::fabs(l.x - x), 88.0f + 44.0f);
    }
    EXPECT_GT(found, 5);
}

// ---- Light map ----

TEST(HellLightMap, GridOfLightsAroundTheChunk) {
    for (const ChunkKey key : {ChunkKey{0, 0}, ChunkKey{-7, 3}}) {
        const HellMapTile tile = hell_map_tile(kHellTestSeed, key.cx, key.cz);
        EXPECT_EQ(tile.values.size(), 5913u);
        EXPECT_EQ(tile.origin_x, 24 * key.cx - 4);
        EXPECT_EQ(tile.origin_y, -28);
        EXPECT_EQ(tile.origin_z, 24 * key.cz - 4);
        float hi = 0.0f;
        for (const float v : tile.values) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
            hi = std::max(hi, v);
        }
        ASSERT_FALSE(hell_map_lights(kHellTestSeed, key.cx, key.cz).empty());
        EXPECT_GT(hi, 0.05f);
        // Grid points read their own value; points outside the grid are clamped.
        const auto ox = static_cast<float>(tile.origin_x), oz = static_cast<float>(tile.origin_z);
        EXPECT_FLOAT_EQ(hell_map_cell(tile, ox + 8.0f, 12.0f, oz + 4.0f), tile.values[2 + 9 * 1 + 81 * 10]);
        EXPECT_FLOAT_EQ(hell_map_cell(tile, ox, -100.0f, oz), tile.values[0]);
        const float top = tile.values[81 * 71] + 0.999f * (tile.values[81 * 72] - tile.values[81 * 71]);
        EXPECT_NEAR(hell_map_cell(tile, ox, 400.0f, oz), top, 1e-5f);
    }
}

TEST(HellLightMap, LightUnderALavaSurfaceIsDimmed) {
    // Find a chunk lit by a lava surface and check the grid points straight under and over it.
    for (int32_t cx = -20; cx < 20; ++cx) {
        const auto lights = hell_map_lights(kHellTestSeed, cx, 0);
        const HellMapTile tile = hell_map_tile(kHellTestSeed, cx, 0);
        for (const HellLight& l : lights) {
            if (!l.lava_surface) continue;
            auto expected = [&](int32_t i, int32_t k, int32_t j) {
                const auto qx = static_cast<float>(tile.origin_x + 4 * i);
                const auto qy = static_cast<float>(-28 + 4 * j);
                const auto qz = static_cast<float>(tile.origin_z + 4 * k);
                float s = 0.0f;
                for (const HellLight& o : lights) {
                    const float d2 =
                        (qx - o.x) * (qx - o.x) + (qy - o.y) * (qy - o.y) + (qz - o.z) * (qz - o.z);
                    s += (o.lava_surface && o.y > qy + 1.0f ? 0.25f : 1.0f) * o.strength / (d2 + 40.0f);
                }
                return 1.0f - std::exp(-s / 4.0f);
            };
            const int32_t i =
                std::clamp(static_cast<int32_t>((l.x - static_cast<float>(tile.origin_x)) / 4.0f), 0, 8);
            const int32_t k =
                std::clamp(static_cast<int32_t>((l.z - static_cast<float>(tile.origin_z)) / 4.0f), 0, 8);
            const int32_t j = std::clamp(static_cast<int32_t>((l.y + 28.0f) / 4.0f), 2, 70);
            for (const int32_t jj : {j - 2, j - 1, j, j + 1, j + 2})
                EXPECT_NEAR(tile.values[i + 9 * k + 81 * jj], expected(i, k, jj), 1e-5f) << jj;
            return;
        }
    }
    FAIL() << "no lava surface found";
}

// ---- Flora ----

TEST(HellFlora, PropsStandOnDryGroundOrHangFromRock) {
    const auto& catalogue = flora_catalogue();
    int standing = 0, hanging = 0, wide = 0;
    for (uint64_t s = 0; s < 3; ++s) {
        const uint64_t seed = kHellTestSeed + s * 104729;
        for (int32_t cz = -6; cz < 6; ++cz) {
            for (int32_t cx = -6; cx < 6; ++cx) {
                const std::vector<FloraProp> props = hell_flora_at(seed, cx, cz);
                const HellRegion region =
                    hell_relief_height(seed, static_cast<float>(12 * cx + 6), static_cast<float>(12 * cz + 6))
                        .first;
                const int ground_max[5] = {4, 6, 11, 7, 6};
                int n_standing = 0;
                bool seen_hanging = false;
                for (std::size_t i = 0; i < props.size(); ++i) {
                    const FloraProp& p = props[i];
                    EXPECT_EQ(p.serial, static_cast<int32_t>(i));
                    EXPECT_EQ(p.cell_x, cx);
                    EXPECT_GE(p.x, static_cast<float>(12 * cx));
                    EXPECT_LT(p.x, static_cast<float>(12 * cx + 12));
                    const int32_t ix = static_cast<int32_t>(std::floor(p.x));
                    const int32_t iz = static_cast<int32_t>(std::floor(p.z));
                    const HellColumn c = hell_column(seed, ix, iz);
                    EXPECT_FALSE(c.solid);
                    EXPECT_FALSE(c.platform);
                    ASSERT_FALSE(p.supports.empty());
                    EXPECT_EQ(p.supports[0].x, ix);
                    EXPECT_EQ(p.supports[0].z, iz);
                    if (!p.hanging) {
                        EXPECT_FALSE(seen_hanging) << "standing props come first";
                        ++standing;
                        ++n_standing;
                        for (const SupportCell& sc : p.supports) {
                            EXPECT_TRUE(is_solid(sc.block));
                            EXPECT_FALSE(sc.block == Block::Lava || sc.block == Block::Magma ||
                                         sc.block == Block::Obsidian);
                        }
                        EXPECT_EQ(hell_block_at(seed, c, ix, p.level, iz), Block::Air);
                        EXPECT_EQ(p.supports[0].block, hell_block_at(seed, c, ix, p.level - 1, iz));
                        if (p.level == c.floor) {
                            EXPECT_FALSE(c.lava_column);
                            EXPECT_LE(c.lava_level, c.floor);
                        } else {
                            EXPECT_EQ(p.level, c.span_top);
                        }
                        const FloraPropEntry& e = catalogue[p.entry];
                        if (std::max(e.half_x, e.half_z) * p.scale > 0.6f)
                            ++wide;
                        else
                            EXPECT_EQ(p.supports.size(), 1u);
                        for (std::size_t k = 0; k < i; ++k) {
                            const FloraProp& o = props[k];
                            const FloraPropEntry& oe = catalogue[o.entry];
                            const float r =
                                std::min(std::hypot(e.half_x * p.scale, e.half_z * p.scale), 1.4f);
                            const float ro =
                                std::min(std::hypot(oe.half_x * o.scale, oe.half_z * o.scale), 1.4f);
                            EXPECT_GE(std::hypot(p.x - o.x, p.z - o.z), r + ro + 0.15f - 1e-4f);
                        }
                    } else {
                        seen_hanging = true;
                        ++hanging;
                        EXPECT_EQ(p.supports.size(), 1u);
                        const int32_t anchor = p.level - 1;
                        const Block rock = hell_block_at(seed, c, ix, anchor, iz);
                        EXPECT_EQ(p.supports[0].block, rock);
                        EXPECT_TRUE(is_solid(rock));
                        EXPECT_NE(rock, Block::GlowCrystal);
                        EXPECT_EQ(hell_block_at(seed, c, ix, anchor - 1, iz), Block::Air);
                        const int32_t lowest = (c.has_span == 1 && anchor == c.ceiling)
                                                   ? c.span_top
                                                   : std::max(c.floor, c.lava_level);
                        EXPECT_GE(p.y, static_cast<float>(lowest + 2) - 1e-3f);
                        for (std::size_t k = 0; k < i; ++k)
                            if (props[k].hanging) {
                                EXPECT_GE(std::hypot(p.x - props[k].x, p.z - props[k].z), 1.2f);
                            }
                    }
                }
                EXPECT_LE(n_standing, ground_max[static_cast<uint8_t>(region)] + 1);
            }
        }
    }
    EXPECT_GT(standing, 300);
    EXPECT_GT(hanging, 10);
    // Wide props (over 0.6 m) rest on their corner columns too; the catalogue decides whether any exist.
    std::printf("wide Hell flora props checked: %d\n", wide);
}

TEST(HellFlora, SameCellSameProps) {
    const auto a = hell_flora_at(kHellTestSeed, 3, -4);
    std::vector<FloraProp> b;
    std::thread([&] { b = hell_flora_at(kHellTestSeed, 3, -4); }).join();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].entry, b[i].entry);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
}

// The flora section of the Hell survey over the 5 x 5 cells around the cell of block (-1, 13),
// which is cell (-1, 1): every prop of those cells counted once, by species, hanging or on a span's
// deck, and the density over a 60-block square.
TEST(HellFloraSurvey, CountsTheCellsAroundTheCentre) {
    const uint64_t seed = kHellTestSeed;
    register_world_kind(seed, WorldKind::Hell);
    const base::json::Value v = survey_hell_flora(seed, -1, 13, 2);
    uint64_t props = 0, hanging = 0, on_decks = 0;
    for (int32_t cz = -1; cz <= 3; ++cz)
        for (int32_t cx = -3; cx <= 1; ++cx)
            for (const FloraProp& p : hell_flora_at(seed, cx, cz)) {
                ++props;
                hanging += p.hanging;
                const HellColumn c = hell_column(seed, int32_t(std::floor(p.x)), int32_t(std::floor(p.z)));
                on_decks += !p.hanging && c.has_span == 1 && c.span_top == p.level;
            }
    ASSERT_GT(props, 0u);
    EXPECT_EQ(*v.find("props"), base::json::Value(props));
    EXPECT_EQ(*v.find("hanging"), base::json::Value(hanging));
    EXPECT_EQ(*v.find("on_decks"), base::json::Value(on_decks));
    EXPECT_EQ(*v.find("per_km2"), base::json::Value(std::round(double(props) * 1e6 / 3600.0)));
    uint64_t by_species = 0;
    for (const auto& [id, n] : *v.find("by_species")->as_object()) {
        const uint64_t* count = std::get_if<uint64_t>(&n.data);
        ASSERT_NE(count, nullptr) << id;
        EXPECT_GT(*count, 0u) << id;
        by_species += *count;
    }
    EXPECT_EQ(by_species, props);
    uint64_t baked = 0;
    for (const FloraPropEntry& e : flora_catalogue())
        baked += !e.hell_weights.empty();
    EXPECT_EQ(*v.find("species_baked"), base::json::Value(baked));
    EXPECT_EQ(*survey_hell_flora(seed, 0, 0, -1).find("props"), base::json::Value(uint64_t{0}));
}

}  // namespace
}  // namespace mf::world
