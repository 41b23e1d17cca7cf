#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "world/biomes/terrain_block.h"
#include "world/climate/biome.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_generator.h"
#include "world/hell/hell.h"
#include "world/planets/planet_columns.h"
#include "world/relief/finite_map.h"
#include "world/relief/relief.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// A column (x, 0) on the positive x axis in the given zone of a finite map.
std::optional<int32_t> find_zone_x(uint64_t seed, MapLimitZone zone, float max_fraction = 1.0f) {
    for (int32_t x = 0; x < 2000; ++x) {
        const MapLimitFalloff f = map_limit_falloff(seed, x, 0);
        if (f.zone == zone && f.fraction <= max_fraction) return x;
    }
    return std::nullopt;
}

Column make_column(BiomeKind kind, int32_t height, int32_t soil, Block surface) {
    Column c;
    c.height = height;
    c.soil_depth = soil;
    c.biome = {kind, 0};
    c.surface = surface;
    c.water_level = -60;
    c.terrain_class = 3;
    return c;
}

TEST(BiomesWrap, FoldsOutsideTheFrameUnlessTheMapIsLimited) {
    const uint64_t seed = 0xB10'0001;
    struct Case {
        int32_t x, z, wx, wz;
    } cases[] = {{8192, 5, -8192, 5},
                 {8191, 5, 8191, 5},
                 {-8193, 0, 8191, 0},
                 {5, 16384 + 7, 5, 7},
                 {-8192, -8192, -8192, -8192}};
    for (const Case& c : cases) {
        int32_t x = c.x, z = c.z;
        wrap_biomes_coordinates(seed, x, z);
        EXPECT_EQ(std::pair(x, z), std::pair(c.wx, c.wz)) << c.x << "," << c.z;
    }
    EXPECT_EQ(generate_column(seed, 8192, 40), generate_column(seed, -8192, 40));

    GeneratorOptions limited;
    limited.map_limit = 4000;
    register_world_settings(0xB10'0002, limited);
    int32_t x = 8192, z = 0;
    wrap_biomes_coordinates(0xB10'0002, x, z);
    EXPECT_EQ(x, 8192);
}

TEST(ColumnGenerator, OffWorldColumnsAreDryVolcanicUpland) {
    const uint64_t moon = 0xB10'0010, hell = 0xB10'0011;
    register_world_kind(moon, WorldKind::Moon);
    register_world_kind(hell, WorldKind::Hell);
    for (uint64_t seed : {moon, hell}) {
        for (int32_t x : {-700, 0, 333}) {
            const Column c = generate_column(seed, x, 17);
            EXPECT_EQ(c.biome.kind, BiomeKind::Volcanic);
            EXPECT_EQ(c.terrain_class, 5);
            EXPECT_FALSE(c.has_water);
            EXPECT_EQ(c.water_level, -60);
            EXPECT_EQ(c.soil_depth, 0);
            EXPECT_FALSE(c.gap.present);
            EXPECT_NE(c.surface, Block::Air);
        }
    }
}

TEST(ColumnGenerator, CaveMouthsFollowTheSeedsOptions) {
    struct Case {
        const char* what;
        std::optional<GeneratorOptions> options;
        bool mouths;
    };
    GeneratorOptions no_caves;
    no_caves.caves = false;
    GeneratorOptions flat;
    flat.world_type = WorldType::Flat;
    GeneratorOptions islands_type;
    islands_type.world_type = WorldType::Islands;
    GeneratorOptions other;  // registered, caves on
    other.weather = false;
    const Case cases[] = {
        {"no registered options", std::nullopt, true},
        {"caves off", no_caves, false},
        {"Flat world", flat, false},
        {"Islands world type", islands_type, true},
        {"other options, caves on", other, true},
    };
    uint64_t seed = 0xC01'0900;
    for (const Case& c : cases) {
        ++seed;
        if (c.options) register_world_settings(seed, *c.options);
        EXPECT_EQ(cave_mouths_enabled(seed), c.mouths) << c.what;
    }
}

TEST(ColumnGenerator, HellColumnSolidToTheTopStandsAt1023) {
    const uint64_t seed = 0xC01'0910;
    register_world_kind(seed, WorldKind::Hell);
    const Column open = hell_generator_column(seed, HellColumn{.floor = 41, .ceiling = 120}, 5, 6);
    EXPECT_EQ(open.height, 41);
    const Column solid =
        hell_generator_column(seed, HellColumn{.floor = 40, .ceiling = 120, .solid = true}, 5, 6);
    EXPECT_EQ(solid.height, 1023);
    EXPECT_EQ(solid.biome.kind, BiomeKind::Volcanic);
    EXPECT_FALSE(solid.has_water);
    // The seed's columns are these.
    const Column c = generate_column(seed, 5, 6);
    EXPECT_EQ(c.height, hell_generator_column(seed, hell_column(seed, 5, 6), 5, 6).height);
}

TEST(ColumnGenerator, DryPlanetColumnsByKind) {
    const BiomeKind expected[8] = {BiomeKind::Jungle,   BiomeKind::Mushroom, BiomeKind::Tundra,
                                   BiomeKind::Desert,   BiomeKind::Volcanic, BiomeKind::Volcanic,
                                   BiomeKind::Volcanic, BiomeKind::Volcanic};
    for (uint8_t k = 0; k < 8; ++k) {
        const uint64_t seed = 0xB10'0100 + k;
        register_world_kind(seed, planet_world_kind(k));
        const Column c = generate_column(seed, 12, -40);
        EXPECT_EQ(c.biome.kind, expected[k]) << int(k);
        // Verdance and Mycora have water seas up to level 3; the others are dry to the column.
        const PlanetColumn p = planet_surface_blocks(k, seed, 12, -40);
        EXPECT_EQ(c.height, p.ground_height);
        EXPECT_EQ(c.water_level, k < 2 ? 3 : -28) << int(k);
        EXPECT_EQ(c.has_water, k < 2 && p.ground_height < 3);
        EXPECT_EQ(c.terrain_class, c.has_water ? 0 : 5);
    }
}

TEST(ColumnWithOptions, FlatIslandsWorldWithItsMapLimit) {
    const uint64_t seed = 0xB10'0200;
    register_world_kind(seed, WorldKind::Islands);
    GeneratorOptions options;
    options.world_type = WorldType::Flat;
    options.map_limit = 50;  // clamped to 128
    register_world_settings(seed, options);
    ASSERT_EQ(map_limit_enabled(seed), 128.0f);

    EXPECT_EQ(column_with_options(seed, 0, 0), flat_column());
    EXPECT_EQ(column_with_options(seed, -60, 90), flat_column());
    // The natural column underneath is the island world's, not the flat one.
    EXPECT_EQ(generate_column(seed, 0, 0).biome.kind, BiomeKind::Classic);

    const auto rim = find_zone_x(seed, MapLimitZone::Rim);
    ASSERT_TRUE(rim);
    const Column r = column_with_options(seed, *rim, 0);
    EXPECT_EQ(r.surface, Block::Rimstone);
    EXPECT_EQ(r.biome.kind, BiomeKind::Ocean);
    EXPECT_TRUE(r.has_water);
    EXPECT_EQ(r.water_level, 3);
    EXPECT_EQ(r.terrain_class, 0);
    EXPECT_EQ(r.soil_depth, 0);

    const Column beyond = column_with_options(seed, 1000, 0);
    EXPECT_EQ(beyond.height, -60);
    EXPECT_EQ(beyond.water_level, -60);
    EXPECT_FALSE(beyond.has_water);
    EXPECT_EQ(beyond.surface, Block::Rimstone);
    for (int32_t y = -60; y < 10; ++y)
        EXPECT_EQ(terrain_block_at(beyond, seed, 1000, y, 0), Block::Air);
}

TEST(ColumnWithOptions, FlatTypeOnlyFlattensIslandsKindSeeds) {
    const uint64_t seed = 0xB10'0300;  // a Biomes seed
    GeneratorOptions options;
    options.world_type = WorldType::Flat;
    register_world_settings(seed, options);
    EXPECT_EQ(column_with_options(seed, 100, 100), generate_column(seed, 100, 100));
    EXPECT_NE(column_with_options(seed, 100, 100).biome.kind, BiomeKind::Classic);
}

TEST(ColumnGenerator, BiomesMapLimitGivesRimAndVoid) {
    const uint64_t seed = 0xB10'0400;
    GeneratorOptions options;
    options.map_limit = 128;
    register_world_settings(seed, options);
    const auto rim = find_zone_x(seed, MapLimitZone::Rim, 0.15f);
    ASSERT_TRUE(rim);
    const Column r = generate_column(seed, *rim, 0);
    EXPECT_EQ(r.surface, Block::Rimstone);
    EXPECT_EQ(r.biome.kind, BiomeKind::Ocean);
    EXPECT_EQ(r.water_level, 3);
    // Near the limit the rim is solid Rimstone from its top down to −59.
    for (int32_t y = -59; y < r.height; ++y) {
        EXPECT_EQ(terrain_block_at(r, seed, *rim, y, 0), Block::Rimstone) << y;
    }
    const Column beyond = generate_column(seed, 900, 0);
    EXPECT_EQ(beyond.height, -60);
    EXPECT_FALSE(beyond.has_water);
    EXPECT_EQ(beyond.surface, Block::Rimstone);
    EXPECT_EQ(beyond.biome.kind, BiomeKind::Ocean);
}

TEST(ColumnGenerator, WorldEdgeTurnsToSea) {
    const uint64_t seed = 0xB10'0500;
    const Column far = generate_column(seed, 7900, 100);
    EXPECT_EQ(far.height, -27);
    EXPECT_EQ(far.biome.kind, BiomeKind::Ocean);
    EXPECT_EQ(far.surface, Block::Sand);
    EXPECT_EQ(far.water_level, 3);
    EXPECT_TRUE(far.has_water);
    EXPECT_EQ(far.terrain_class, 0);
    for (int32_t x = 7433; x <= 7832; x += 57) {
        const Column c = generate_column(seed, x, 0);
        EXPECT_LE(c.height, -3) << x;
        EXPECT_GE(c.height, -58) << x;  // a deeper sea floor keeps its depth along the curve
        EXPECT_EQ(c.biome.kind, BiomeKind::Ocean);
        EXPECT_TRUE(c.has_water);
    }
}

TEST(TerrainBlock, ClassicWaterStandsToSeaLevel) {
    Column c = make_column(BiomeKind::Classic, -5, 4, Block::Sand);
    c.has_water = true;
    c.water_level = 40;  // ignored by Classic columns
    EXPECT_EQ(terrain_block_at(c, 1, 0, -6, 0), Block::Sand);
    for (int32_t y = -5; y <= 2; ++y)
        EXPECT_EQ(terrain_block_at(c, 1, 0, y, 0), Block::Water) << y;
    for (int32_t y = 3; y <= 45; ++y)
        EXPECT_EQ(terrain_block_at(c, 1, 0, y, 0), Block::Air) << y;
}

TEST(TerrainBlock, SoilLayersByRule) {
    const uint64_t seed = 0xB10'0600;
    // Above y = 17 no ore can occur, so the blocks under the soil are plain rock.
    const int32_t h = 40;
    struct Case {
        BiomeKind kind;
        Block surface;
        std::vector<Block> below;  // depth 1, 2, …
    } cases[] = {
        {BiomeKind::Classic, Block::Grass, {Block::Dirt, Block::Dirt, Block::Dirt}},
        {BiomeKind::Forest, Block::Grass, {Block::Dirt, Block::Dirt, Block::Dirt, Block::Dirt}},
        {BiomeKind::Classic, Block::Sand, {Block::Sand, Block::Sand, Block::Dirt}},
        {BiomeKind::Classic, Block::Snow, {Block::Granite, Block::Dirt, Block::Dirt}},
        {BiomeKind::Peaks, Block::Snow, {Block::Snow, Block::Snow, Block::PackedIce, Block::PackedIce}},
        {BiomeKind::Tundra, Block::Snow, {Block::Dirt, Block::Dirt, Block::Dirt, Block::Dirt}},
        {BiomeKind::Desert, Block::Sand, {Block::Sand, Block::Sand, Block::Sand, Block::Sandstone}},
        {BiomeKind::Swamp, Block::Mud, {Block::Mud, Block::Mud, Block::Clay, Block::Clay}},
        {BiomeKind::Badlands,
         Block::RedSand,
         {Block::RedSand, Block::RedSand, Block::RedSandstone, Block::RedSandstone}},
        {BiomeKind::Plains, Block::Gravel, {Block::Gravel, Block::Gravel, Block::Gravel, Block::Gravel}},
    };
    for (const Case& k : cases) {
        const Column c = make_column(k.kind, h, 4, k.surface);
        EXPECT_EQ(terrain_block_at(c, seed, 3, h - 1, 3), k.surface);
        for (std::size_t d = 0; d < k.below.size(); ++d) {
            const int32_t y = h - 2 - static_cast<int32_t>(d);
            EXPECT_EQ(terrain_block_at(c, seed, 3, y, 3), k.below[d])
                << "biome " << int(k.kind) << " depth " << d + 1;
        }
        // The first layer past the soil is rock, not soil.
        const int32_t first_rock = h - 2 - static_cast<int32_t>(k.below.size());
        const Block rock = terrain_block_at(c, seed, 3, first_rock, 3);
        EXPECT_NE(rock, Block::Dirt);
        EXPECT_TRUE(is_solid(rock));
    }
}

TEST(TerrainBlock, OresKeepToTheirBands) {
    const uint64_t seed = 0xB10'0700;
    const Column classic = make_column(BiomeKind::Classic, 60, 1, Block::Stone);
    const Column plains = make_column(BiomeKind::Plains, 60, 1, Block::Stone);
    int coal = 0, iron = 0, gold = 0, diamond = 0;
    for (int32_t x = 0; x < 48; ++x) {
        for (int32_t z = 0; z < 48; ++z) {
            for (int32_t y = -60; y < 20; ++y) {
                const Block a = terrain_block_at(classic, seed, x, y, z);
                const Block b = terrain_block_at(plains, seed, x, y, z);
                if (a == Block::CoalOre) {
                    ++coal;
                    EXPECT_GT(y, -59);
                }
                if (a == Block::IronOre) {
                    ++iron;
                    EXPECT_TRUE(y >= -58 && y <= 16) << y;
                }
                if (a == Block::Ore) {
                    ++gold;
                    EXPECT_TRUE(y >= -58 && y <= 9) << y;
                }
                EXPECT_NE(a, Block::DiamondOre);
                EXPECT_NE(a, Block::DeepslateDiamondOre);
                if (b == Block::DiamondOre || b == Block::DeepslateDiamondOre) {
                    ++diamond;
                    EXPECT_TRUE(y >= -58 && y <= -13) << y;
                }
            }
        }
    }
    EXPECT_GT(coal, 0);
    EXPECT_GT(iron, 0);
    EXPECT_GT(gold, 0);
    EXPECT_GT(diamond, 0);
}

TEST(TerrainBlock, RicherOresMeanMoreOre) {
    auto count = [](uint64_t seed) {
        const Column c = make_column(BiomeKind::Classic, 60, 1, Block::Stone);
        int n = 0;
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t z = 0; z < 40; ++z)
                for (int32_t y = -50; y < 0; ++y)
                    n += terrain_block_at(c, seed, x, y, z) == Block::CoalOre;
        return n;
    };
    GeneratorOptions rare, rich;
    rare.ores = OreAbundance::Rare;
    rich.ores = OreAbundance::Rich;
    register_world_settings(0xB10'0800, rare);
    register_world_settings(0xB10'0801, rich);
    EXPECT_LT(count(0xB10'0800), count(0xB10'0801));
}

TEST(TerrainBlock, GapsHoldWaterOrHangingRoots) {
    const uint64_t seed = 0xB10'0900;
    Column dry = make_column(BiomeKind::Swamp, 30, 3, Block::Grass);
    dry.gap = {true, 10, 25};
    EXPECT_EQ(terrain_block_at(dry, seed, 0, 9, 0), Block::Moss) << "the gap's floor";
    int with_roots = 0;
    const int columns = 3000;
    for (int i = 0; i < columns; ++i) {
        const int32_t x = i % 61, z = i / 61;
        int length = 0;
        for (int32_t y = 10; y < 25; ++y) {
            const Block b = terrain_block_at(dry, seed, x, y, z);
            ASSERT_TRUE(b == Block::Air || b == Block::Root);
            if (b == Block::Root) {
                ++length;
                EXPECT_EQ(terrain_block_at(dry, seed, x, y + 1, z) == Block::Root || y == 24, true)
                    << "roots hang down from the top of the gap";
            }
        }
        EXPECT_LE(length, 9);
        with_roots += length > 0;
    }
    // One column in three qualifies; some of those draw a length of zero or less.
    EXPECT_GT(with_roots, columns / 8);
    EXPECT_LT(with_roots, columns / 3);

    Column wet = dry;
    wet.has_water = true;
    wet.water_level = 40;
    for (int32_t y = 10; y < 25; ++y) {
        EXPECT_EQ(terrain_block_at(wet, seed, 5, y, 5), y < 3 ? Block::Water : Block::Air) << y;
    }
    Column desert = dry;
    desert.biome.kind = BiomeKind::Desert;
    EXPECT_EQ(terrain_block_at(desert, seed, 0, 9, 0), Block::RedSand);
}

TEST(TerrainBlock, WaterAndLavaAboveTheGround) {
    Column lake = make_column(BiomeKind::Plains, 0, 3, Block::Sand);
    lake.has_water = true;
    lake.water_level = 6;
    EXPECT_EQ(terrain_block_at(lake, 7, 0, 5, 0), Block::Water);
    EXPECT_EQ(terrain_block_at(lake, 7, 0, 6, 0), Block::Air);
    Column magma = make_column(BiomeKind::Volcanic, 0, 0, Block::Magma);
    magma.water_level = 4;
    EXPECT_EQ(terrain_block_at(magma, 7, 0, 3, 0), Block::Lava);
    EXPECT_EQ(terrain_block_at(magma, 7, 0, 4, 0), Block::Air);
}

TEST(TerrainBlock, SameBlocksOnEveryThread) {
    const uint64_t seed = 0xB10'0A00;
    register_world_kind(seed, WorldKind::Islands);
    auto digest = [seed] {
        uint64_t h = 0;
        for (int32_t x = -200; x < 200; x += 7) {
            for (int32_t z = -200; z < 200; z += 7) {
                const Column c = generate_column(seed, x, z);
                h = h * 31 + static_cast<uint64_t>(c.height) * 7 + c.terrain_class;
                for (int32_t y = -60; y < 40; y += 3)
                    h = h * 131 + block_id(terrain_block_at(c, seed, x, y, z));
            }
        }
        return h;
    };
    const uint64_t here = digest();
    uint64_t there = 0;
    std::thread t([&] { there = digest(); });
    t.join();
    EXPECT_EQ(here, there);
}

// The walk up a column shares cell hashes between levels and, through one set of cells, between
// columns; it must give what each level gives alone, across ore pairs, strata cells of three and
// four levels, soil, gaps, water and the rim, whether the columns touch (one chunk's cells shared,
// tops rising and falling, above and below the ground) or lie far apart (cells of other columns
// met in the same slots).
TEST(TerrainBlock, ColumnWalkGivesEachLevelsBlock) {
    const uint64_t islands = 0xB10'0B00;
    const uint64_t biomes = 0xB10'0B01;
    const uint64_t limited = 0xB10'0B02;
    register_world_kind(islands, WorldKind::Islands);
    GeneratorOptions small_map;
    small_map.map_limit = 300;
    register_world_settings(limited, small_map);
    const std::optional<int32_t> rim_x = find_zone_x(limited, MapLimitZone::Rim);
    ASSERT_TRUE(rim_x.has_value());

    Column gap = make_column(BiomeKind::Swamp, 30, 3, Block::Grass);
    gap.gap = {true, 10, 25};
    Column deep_sea = make_column(BiomeKind::Ocean, -40, 2, Block::Sand);
    deep_sea.has_water = true;
    deep_sea.water_level = 4;
    Column high = make_column(BiomeKind::Plains, 120, 4, Block::Grass);
    high.strata_offset = 5;
    // Classic ground with thin soil under sand (a beach's sandstone) and bare snowy peaks.
    Column thin_sand = make_column(BiomeKind::Classic, 1, 1, Block::Sand);
    thin_sand.terrain_class = 0;
    Column bare_peak = make_column(BiomeKind::Classic, 60, 0, Block::Snow);
    Column rim = make_column(BiomeKind::Ocean, 20, 0, Block::Rimstone);
    rim.has_water = true;
    rim.water_level = 24;

    struct Case {
        const char* what;
        uint64_t seed;
        std::optional<Column> column;  // none: the seed's own columns
        int32_t x0, z0, step;
    } cases[] = {
        {"islands ground", islands, std::nullopt, -300, -300, 37},
        {"islands chunk", islands, std::nullopt, -7, -5, 1},
        {"thin soil under sand", islands, thin_sand, 40, 40, 1},
        {"bare snowy peak", islands, bare_peak, -40, 90, 5},
        {"high plains chunk", biomes, high, -20, 33, 1},
        {"high plains", biomes, high, -900, 400, 53},
        {"badlands", biomes, make_column(BiomeKind::Badlands, 50, 4, Block::RedSand), 70, -20, 13},
        {"dry gap", biomes, gap, -40, -40, 9},
        {"deep sea", biomes, deep_sea, 5, -70, 11},
        {"map rim", limited, rim, *rim_x, 0, 3},
    };
    std::vector<Block> walked(static_cast<std::size_t>(kMaxY - kMinY + 1));
    for (const Case& k : cases) {
        TerrainCells cells(k.seed);
        for (int32_t i = 0; i < 8; ++i) {
            for (int32_t j = 0; j < 8; ++j) {
                const int32_t x = k.x0 + i * k.step;
                const int32_t z = k.z0 + j * k.step;
                const Column c = k.column ? *k.column : column_with_options(k.seed, x, z);
                // Tops that rise and fall, so that a column asks for more cells than its neighbour:
                // above the ground, at it as the chunk fill asks, and cut off in the rock below it,
                // where the last cell asked for is read.
                constexpr int32_t kLifts[] = {3, 12, 21, 0, -1, -7};
                const int32_t top =
                    std::min(std::max(c.height, int32_t{c.water_level}) + kLifts[(i + j) % 6], kMaxY + 1);
                terrain_column_blocks(c, cells, x, z, top, walked.data());
                for (int32_t y = kMinY; y < top; ++y) {
                    ASSERT_EQ(walked[static_cast<std::size_t>(y - kMinY)],
                              terrain_block_at(c, k.seed, x, y, z))
                        << k.what << " at " << x << ", " << y << ", " << z;
                }
            }
        }
    }
}

// The ore and rock cells below the soil, against the cell hashes as the rules define them: each
// ore band at its edges, and Basalt, Granite and Marble by their remainders.
TEST(TerrainBlock, OresAndRockFollowTheCellHashes) {
    const uint64_t seed = 0xB10'0C00;
    const uint64_t p = ore_rarity_of_seed(seed);
    auto H = [seed](int32_t a, int32_t b, int32_t c, uint64_t salt) {
        return salted_mix(widen(a) * 0x517cc1b727220a95ull ^ widen(b) * 0xc4ceb9fe1a85ec53ull ^ seed ^
                              widen(c) * 0x9e3779b97f4a7c15ull,
                          salt);
    };
    const Column classic = make_column(BiomeKind::Classic, 60, 1, Block::Grass);
    const Column plains = make_column(BiomeKind::Plains, 60, 1, Block::Grass);
    int coal = 0, iron = 0, gold = 0, diamond = 0, basalt = 0, granite = 0, marble = 0;
    for (int32_t x = -12; x < 12; ++x) {
        for (int32_t z = -12; z < 12; ++z) {
            for (int32_t y = kMinY; y < 58; ++y) {
                const uint64_t m = H(x >> 1, y >> 1, z >> 1, 0x5912) % p;
                const bool diamond_cell = H(x >> 1, y >> 1, z >> 1, 0xd1a3) % 3 == 0;
                const uint64_t rock = H(base::floor_div(x, 9), y >> 2, base::floor_div(z, 9), 0xc635);
                const uint64_t veins =
                    H(base::floor_div(x, 7), base::floor_div(y, 3), base::floor_div(z, 7), 0x6a41);
                Block a = Block::Stone;  // rule A
                if (m < 3 && y > -59)
                    a = Block::CoalOre;
                else if (m >= 3 && m < 5 && y >= -58 && y <= 16)
                    a = Block::IronOre;
                else if (m == 5 && y >= -58 && y <= 9)
                    a = Block::Ore;
                else if (y < 0 && rock % 6 < 2)
                    a = Block::Basalt;
                else if (rock % 5 < 2)
                    a = Block::Granite;  // the column is 37 or higher
                else if (y < 8 && rock % 13 == 0)
                    a = Block::Marble;
                ASSERT_EQ(terrain_block_at(classic, seed, x, y, z), a) << x << ", " << y << ", " << z;

                const Block s = strata_block(seed, plains.biome, plains.strata_offset, y);
                const bool deep = s == Block::Deepslate;
                Block b = s;  // rule B
                if (m < 3 && y > -59)
                    b = deep ? Block::DeepslateCoalOre : Block::CoalOre;
                else if (m >= 3 && m < 5 && y >= -58 && y <= 16)
                    b = deep ? Block::DeepslateIronOre : Block::IronOre;
                else if (m == 5 && y >= -58 && y <= 9)
                    b = deep ? Block::DeepslateOre : Block::Ore;
                else if (m == 6 && y >= -58 && y <= -13 && diamond_cell)
                    b = deep ? Block::DeepslateDiamondOre : Block::DiamondOre;
                else if (y < -4 && rock % 7 == 0)
                    b = Block::Basalt;
                else if (y < 8 && veins % 23 == 0)
                    b = Block::Marble;
                ASSERT_EQ(terrain_block_at(plains, seed, x, y, z), b) << x << ", " << y << ", " << z;

                coal += a == Block::CoalOre;
                iron += a == Block::IronOre;
                gold += a == Block::Ore;
                diamond += b == Block::DiamondOre || b == Block::DeepslateDiamondOre;
                basalt += a == Block::Basalt;
                granite += a == Block::Granite;
                marble += a == Block::Marble || b == Block::Marble;
            }
        }
    }
    // Every rule had cells to decide.
    EXPECT_GT(coal, 0);
    EXPECT_GT(iron, 0);
    EXPECT_GT(gold, 0);
    EXPECT_GT(diamond, 0);
    EXPECT_GT(basalt, 0);
    EXPECT_GT(granite, 0);
    EXPECT_GT(marble, 0);
}

TEST(TerrainBlock, RimHoldsWaterUpToItsLevel) {
    Column rim = make_column(BiomeKind::Ocean, 20, 0, Block::Rimstone);
    rim.has_water = true;
    rim.water_level = 24;
    for (int32_t y = 20; y < 30; ++y)
        EXPECT_EQ(terrain_block_at(rim, 5, 0, y, 0), y < 24 ? Block::Water : Block::Air) << y;
}

}  // namespace
}  // namespace mf::world
