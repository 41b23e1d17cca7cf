#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "glm/vec3.hpp"
#include "world/relief/finite_map.h"
#include "world/relief/palette.h"
#include "world/relief/relief.h"
#include "world/relief/relief_cells.h"
#include "world/relief/relief_services.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

GeneratorOptions limited(uint32_t limit) {
    GeneratorOptions o;
    o.map_limit = limit;
    return o;
}

TEST(FiniteMap, LimitInsetAndEdge) {
    const uint64_t none = 0xF1'0001, seven = 0xF1'0002, small = 0xF1'0003, huge = 0xF1'0004, hell = 0xF1'0005;
    register_world_kind(none, WorldKind::Biomes);
    register_world_kind(seven, WorldKind::Biomes);
    register_world_kind(small, WorldKind::Islands);
    register_world_kind(huge, WorldKind::Biomes);
    register_world_kind(hell, WorldKind::Hell);
    register_world_settings(seven, limited(7000));
    register_world_settings(small, limited(50));
    register_world_settings(huge, limited(100000));
    register_world_settings(hell, limited(7000));

    EXPECT_FALSE(map_limit_enabled(none));
    EXPECT_FALSE(is_finite_map(none));
    EXPECT_EQ(edge_inset(none), 440.0f);
    EXPECT_EQ(map_edge_half(none), 7536.0f);
    EXPECT_EQ(map_limit_falloff(none, 7220, 0).zone, MapLimitZone::Inside);

    EXPECT_EQ(map_limit_enabled(small), 128.0f);
    EXPECT_EQ(map_limit_enabled(huge), 7000.0f);
    EXPECT_TRUE(is_finite_map(small));
    EXPECT_FALSE(is_finite_map(hell));
    EXPECT_EQ(edge_inset(seven), 32.0f);
    EXPECT_EQ(map_edge_half(seven), 7128.0f);

    struct Case {
        int32_t x, z;
        MapLimitZone zone;
    };
    const Case cases[] = {
        {0, 0, MapLimitZone::Inside},
        {7020, 0, MapLimitZone::Inside},  // t = 20, under inset − 6: no noise needed
        {-7020, 0, MapLimitZone::Inside},
        {7220, 0, MapLimitZone::Beyond},
        {0, -7220, MapLimitZone::Beyond},
        {7488, 0, MapLimitZone::Beyond},
        {7566, 0, MapLimitZone::Beyond},
        // The rounded corner: inside on the diagonal where a square corner would be out.
        {6800, 6800, MapLimitZone::Inside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_limit_falloff(seven, c.x, c.z).zone, c.zone) << c.x << "," << c.z;
    // The rim band lies between.
    bool rim = false;
    for (int32_t x = 7020; x < 7220; ++x)
        rim |= map_limit_falloff(seven, x, 0).zone == MapLimitZone::Rim;
    EXPECT_TRUE(rim);
}

TEST(FiniteMap, RegionCellsLieInlandInsideTheSquare) {
    const uint64_t seed = 0xF1'0010;
    const std::vector<RegionCell> cells = region_cells(seed);
    ASSERT_FALSE(cells.empty());
    for (size_t i = 0; i < cells.size(); ++i) {
        const RegionCell& c = cells[i];
        EXPECT_EQ(c.x, (static_cast<float>(c.k) + 0.5f) * 384.0f);
        EXPECT_GT(c.inland, 0.9f);
        EXPECT_LE(std::max(std::fabs(c.x), std::fabs(c.z)), 7000.0f - 200.0f);
        if (i > 0) {
            EXPECT_TRUE(cells[i - 1].j < c.j || (cells[i - 1].j == c.j && cells[i - 1].k < c.k));
        }
    }
}

TEST(FiniteMap, ForcedCellsGiveMissingArchetypesARegion) {
    size_t forced_total = 0;
    for (const uint64_t seed : {0xF1'0020ull, 1ull, 42ull}) {
        const std::vector<RegionCell> cells = region_cells(seed);
        std::vector<std::pair<int32_t, int32_t>> keys;
        for (const RegionCell& c : cells)
            keys.emplace_back(c.k, c.j);
        const std::vector<uint64_t> natural = cell_archetypes(seed, keys);
        std::array<int, 34> count{};
        for (const uint64_t a : natural)
            ++count[a];

        const auto forced = forced_relief_cells(seed);
        forced_total += forced->size();
        std::set<uint64_t> forced_archetypes;
        const auto [hx, hz] = home_point(seed);
        for (const auto& [key, a] : *forced) {
            EXPECT_EQ(count[a], 0) << "archetype " << a << " already had a region";
            EXPECT_TRUE(forced_archetypes.insert(a).second) << "archetype " << a << " forced twice";
            const float x = (static_cast<float>(key.first) + 0.5f) * 384.0f;
            const float z = (static_cast<float>(key.second) + 0.5f) * 384.0f;
            EXPECT_GE(std::hypot(x - static_cast<float>(hx), z - static_cast<float>(hz)), 900.0f);
            // The lookup shows a tile of the forced archetype there.
            const ReliefCell cell = relief_cell(seed, key.first, key.second);
            EXPECT_EQ(relief_tile_group(a).end() !=
                          std::find(relief_tile_group(a).begin(), relief_tile_group(a).end(), cell.tile),
                      true);
        }
        // Cells far outside the square never consult the forced map.
        EXPECT_EQ(relief_cell(seed, 30, 0), pick_relief_cell(seed, 30, 0));
    }
    EXPECT_GT(forced_total, 0u) << "no seed needed a forced cell";
}

TEST(FiniteMap, WrapKeepsThePlayerInOnePeriod) {
    const uint64_t biomes = 0xF1'0030, finite = 0xF1'0031;
    register_world_kind(biomes, WorldKind::Biomes);
    register_world_kind(finite, WorldKind::Biomes);
    register_world_settings(finite, limited(7000));
    struct Case {
        float x;
        std::optional<std::pair<float, float>> shift;
    };
    for (const Case& c : {Case{8191.5f, std::nullopt}, Case{8192.0f, std::pair{-16384.0f, 0.0f}},
                          Case{-8192.0f, std::nullopt}, Case{-8193.0f, std::pair{16384.0f, 0.0f}}}) {
        glm::vec3 player{c.x, 70.0f, 5.0f};
        WrapScene scene{&player};
        EXPECT_EQ(wrap_finite_world(WorldKind::Biomes, biomes, scene), c.shift) << c.x;
        if (c.shift) {
            EXPECT_EQ(player, glm::vec3(c.x + c.shift->first, 70.0f, 5.0f));
        }
    }

    // What moves with the player: near things, and the boat aboard whatever its distance.
    glm::vec3 player{8200.0f, 64.0f, 0.0f};
    std::vector<glm::vec3> items = {{8200.0f + 1499.0f, 3.0f, 0.0f}, {8200.0f - 1501.0f, 3.0f, 0.0f}};
    std::vector<glm::vec3> boats = {{8200.0f, 3.0f, 2000.0f}, {8200.0f, 3.0f, -2000.0f}};
    std::vector<std::pair<glm::vec3, glm::vec3>> creatures = {
        {{8210.0f, 60.0f, 0.0f}, {8300.0f, 60.0f, 0.0f}}};
    WrapScene scene{&player, boats, 0, {}, creatures, items};
    ASSERT_EQ(wrap_finite_world(WorldKind::Biomes, biomes, scene), (std::pair{-16384.0f, 0.0f}));
    EXPECT_EQ(player.x, 8200.0f - 16384.0f);
    EXPECT_EQ(items[0].x, 8200.0f + 1499.0f - 16384.0f);
    EXPECT_EQ(items[1].x, 8200.0f - 1501.0f);
    EXPECT_EQ(boats[0].x, 8200.0f - 16384.0f);
    EXPECT_EQ(boats[1].x, 8200.0f);
    EXPECT_EQ(creatures[0].second.x, 8300.0f - 16384.0f);

    // Worlds that never wrap, and a player lost in NaN.
    for (const auto& [kind, seed] :
         {std::pair{planet_world_kind(5), biomes}, std::pair{planet_world_kind(7), biomes},
          std::pair{WorldKind::Islands, biomes}, std::pair{WorldKind::Hell, biomes},
          std::pair{WorldKind::Biomes, finite}}) {
        glm::vec3 far{50000.0f, 0.0f, 0.0f};
        WrapScene s{&far};
        EXPECT_FALSE(wrap_finite_world(kind, seed, s));
        EXPECT_EQ(far.x, 50000.0f);
    }
    glm::vec3 lost{NAN, 0.0f, 9000.0f};
    WrapScene s{&lost};
    EXPECT_FALSE(wrap_finite_world(WorldKind::Biomes, biomes, s));
    EXPECT_EQ(world_period(WorldKind::Moon, biomes), 6288.0f);
    EXPECT_EQ(world_period(planet_world_kind(0), biomes), 8784.0f);
    EXPECT_EQ(world_period(planet_world_kind(4), biomes), 6288.0f);
}

TEST(OreRarity, FollowsTheRegisteredOption) {
    EXPECT_EQ(ore_rarity_of_seed(0x0E'0000), 193u);
    struct Case {
        uint64_t seed;
        OreAbundance ores;
        uint64_t modulus;
    };
    for (const Case& c :
         {Case{0x0E'0001, OreAbundance::Rare, 300}, Case{0x0E'0002, OreAbundance::Normal, 193},
          Case{0x0E'0003, OreAbundance::Rich, 110}}) {
        GeneratorOptions o;
        o.ores = c.ores;
        o.caves = false;  // so that even "normal" stores an entry
        register_world_settings(c.seed, o);
        EXPECT_EQ(ore_rarity_of_seed(c.seed), c.modulus);
    }
}

TEST(Palette, KnownNamesAndTheStoneFallback) {
    struct Case {
        const char* name;
        Block block;
    };
    const Case cases[] = {
        {"Grass", Block::Grass},
        {"Timber", Block::Timber},
        {"Andesite", Block::Andesite},
        {"CoarseDirt", Block::CoarseDirt},
        {"DarkStone", Block::DarkStone},
        {"Water", Block::Water},
        {"Driftwood", Block::Driftwood},
        {"Stone", Block::Stone},
        {"grass", Block::Stone},
        {"Log", Block::Stone},
        {"Snow", Block::Stone},
        {"Basalt", Block::Stone},
        {"", Block::Stone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_block(c.name), c.block) << c.name;
    EXPECT_EQ(static_cast<int>(palette_block("CoarseDirt")), 58);
    EXPECT_EQ(static_cast<int>(palette_block("Calcite")), 49);
}

}  // namespace
}  // namespace mf::world
