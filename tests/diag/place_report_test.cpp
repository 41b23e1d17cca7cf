#include "diag/place/place_report.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/block.h"
#include "world/gen/column/column_cache.h"
#include "world/planets/planet_columns.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_height.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_water.h"

namespace mf::diag {
namespace {

using world::WorldKind;

uint64_t seed_of(uint64_t seed, WorldKind kind) {
    world::register_world_kind(seed, kind);
    return seed;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(PlaceReport, BiomeBytesTakeThePlainTableOrTheExoticRow) {
    EXPECT_EQ(place_biome_slug(0, 0), "classic");
    EXPECT_EQ(place_biome_slug(7, 0), "autumn-forest");
    EXPECT_EQ(place_biome_slug(27, 5), "dune-sea");
    // 100 mod 72 = 28: the exotic catalogue's row 28, not the plain biome 28.
    EXPECT_EQ(place_biome_slug(28, 100), world::extended_biome(28).slug);
    EXPECT_NE(place_biome_slug(28, 100), place_biome_slug(28, 99));
    EXPECT_EQ(place_biome_slug(29, 0), "classic");
    EXPECT_EQ(place_biome_slug(255, 0), "classic");
}

// A full report on the home island of a Biomes seed, each field against the query behind it.
TEST(PlaceReport, BiomesColumnReportsEveryQuery) {
    const uint64_t seed = seed_of(0x9e22'0142, WorldKind::Biomes);
    const std::array<float, 3> p{12.7f, 80.0f, -5.2f};
    const int32_t bx = 12, bz = -6;
    const PlaceReport r = place_report(seed, 9, p);
    const world::Column column = world::sample_column_cached(seed, bx, bz);

    EXPECT_EQ(r.generator, "Biomes");
    constexpr std::array<std::string_view, 7> zones = {"ocean",    "beach",     "river", "meadow",
                                                       "woodland", "highlands", "alpine"};
    ASSERT_LT(column.terrain_class, zones.size());
    EXPECT_EQ(r.biome, zones[column.terrain_class]);
    EXPECT_EQ(r.ecozone, world::biome_slug(column.biome));
    EXPECT_EQ(r.region, world::biome_slug(world::island_biome_at(seed, bx, bz)));

    const world::IslandInfo info = world::island_info_at(seed, bx, bz);
    ASSERT_LT(info.kind, 3) << "the spawn lies on the home island";
    constexpr std::array<std::string_view, 3> sizes = {"small", "medium", "big"};
    EXPECT_EQ(r.island, fmt::format("#{:016x} {} ({} regions, interior {:.2f})", info.hash, sizes[info.kind],
                                    info.site_count, info.land));

    const world::ClimateSample c = world::climate_at(seed, float(bx), float(bz));
    ASSERT_TRUE(r.climate);
    EXPECT_EQ(*r.climate, (std::array<float, 3>{c.temperature, c.moisture, c.relief}));

    EXPECT_TRUE(std::regex_match(r.water, std::regex(R"([A-Z][a-z]+ body \d+\.\d\d/\d+\.\d\d/\d+\.\d\d )"
                                                     R"(turbidity \d+\.\d\d chill \d\.\d\d( frozen)? )"
                                                     R"(openness \d\.\d\d)")))
        << r.water;
    const float t = c.temperature;
    const float s = std::clamp((t - 0.08f) / 0.26f, 0.0f, 1.0f);
    EXPECT_NE(r.water.find(fmt::format(" chill {:.2f}", 1.0f - s * s * (3.0f - 2.0f * s))), std::string::npos)
        << r.water;

    const std::string label = world::relief_tile_label(world::relief_height_at(seed, p[0], p[2], 0.0f).tile);
    EXPECT_TRUE(r.relief == label || r.relief.ends_with(" | " + label)) << r.relief;
    EXPECT_EQ(r.ground, column.height);
    EXPECT_EQ(r.level, column.water_level < 4 ? 3 : column.water_level);
}

TEST(PlaceReport, BiomesOpenSeaAndIslandsWorld) {
    const uint64_t biomes = seed_of(0x9e22'0143, WorldKind::Biomes);
    bool sea = false;
    for (float x = 0.0f; x < 40000.0f && !sea; x += 397.0f) {
        if (world::island_info_at(biomes, int32_t(x), 3100).kind != 255) continue;
        sea = true;
        const PlaceReport r = place_report(biomes, 9, {x + 0.5f, 0.0f, 3100.5f});
        EXPECT_EQ(r.island, "open sea");
        EXPECT_TRUE(r.climate);
    }
    EXPECT_TRUE(sea) << "no open sea found";

    const uint64_t islands = seed_of(0x9e22'0144, WorldKind::Islands);
    const PlaceReport r = place_report(islands, 8, {3.0f, 70.0f, 4.0f});
    EXPECT_EQ(r.generator, "Islands");
    EXPECT_FALSE(r.climate);
    EXPECT_EQ(r.region, "-");
    EXPECT_EQ(r.island, "-");
    EXPECT_TRUE(r.relief == "-" || r.relief.starts_with("EXTREME")) << r.relief;
    EXPECT_EQ(r.water.find(" chill 0.00"), r.water.find(" chill")) << r.water;
}

// Dry columns (Hell's read −60) and shallow water read as level 3; higher water keeps its level.
TEST(PlaceReport, LowWaterLevelsReadAsThree) {
    struct World {
        uint64_t seed;
        WorldKind kind;
    };
    bool low = false, high = false;
    for (const World w : {World{0x9e22'0145, WorldKind::Hell}, World{0x9e22'0147, WorldKind::Biomes}}) {
        const uint64_t seed = seed_of(w.seed, w.kind);
        for (int32_t x = -3000; x < 3000; x += 13) {
            const world::Column c = world::sample_column_cached(seed, x, 40);
            const PlaceReport r = place_report(seed, uint8_t(w.kind), {float(x), 0.0f, 40.0f});
            if (c.water_level <= 2) {
                low = true;
                EXPECT_EQ(r.level, 3) << x;
            } else if (c.water_level >= 4) {
                high = true;
                EXPECT_EQ(r.level, c.water_level) << x;
            }
        }
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(PlaceReport, PlanetsAndMoon) {
    const uint64_t seed = 0x9e22'0146;
    bool dry = false;
    for (int32_t x = 0; x < 20000 && !dry; x += 211) {
        const world::PlanetColumn c = world::planet_surface_blocks(3, seed, x, -x);
        const PlaceReport r = place_report(seed, 3, {float(x) + 0.5f, 0.0f, float(-x) + 0.5f});
        EXPECT_EQ(r.generator, "Planet(Dunmar)");
        EXPECT_EQ(r.biome, "planet_dunmar");
        EXPECT_EQ(r.relief, lower(world::block_name(c.surface)));
        EXPECT_EQ(r.ground, c.ground_height);
        EXPECT_EQ(r.level, r.ground);
        EXPECT_EQ(r.ecozone, "-");
        EXPECT_FALSE(r.climate);
        if (c.fluid) {
            EXPECT_EQ(r.water, fmt::format("{} {}", lower(world::block_name(*c.fluid)), c.fluid_level));
        } else {
            dry = true;
            EXPECT_EQ(r.water, "-");
        }
    }
    EXPECT_TRUE(dry);
    EXPECT_EQ(place_report(seed, 5, {}).generator, "Planet(Belt)");
    EXPECT_EQ(place_report(seed, 5, {}).biome, "planet_belt");

    const PlaceReport moon = place_report(seed, 11, {100.0f, 0.0f, -2000.0f});
    EXPECT_EQ(moon.generator, "Moon");
    EXPECT_TRUE(std::regex_match(moon.biome, std::regex("lunar_(mare|highlands|rille|crater|polar_ice)")))
        << moon.biome;
    EXPECT_EQ(moon.ground, moon.level);
    EXPECT_EQ(moon.water, "-");
    EXPECT_EQ(moon.island, "-");
}

}  // namespace
}  // namespace mf::diag
