#include "diag/place/place_report.h"

#include <fmt/format.h>

#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "sky/planets.h"
#include "world/climate/biome.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/block.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/waters/waves.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_height.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/water/island_water.h"
#include "world/water/sea.h"

namespace mf::diag {
namespace {

constexpr uint8_t kind_islands = 8, kind_biomes = 9, kind_hell = 10, kind_moon = 11;

constexpr std::array<std::string_view, 7> zones = {"ocean",    "beach",     "river", "meadow",
                                                   "woodland", "highlands", "alpine"};
constexpr std::array<std::string_view, 3> island_sizes = {"small", "medium", "big"};

std::string lower(std::string_view text) {
    return base::ascii_lower(std::string(text));
}

std::string block_word(world::Block block) {
    return lower(world::block_name(block));
}

void moon_place(PlaceReport& r, uint64_t seed, int32_t bx, int32_t bz) {
    const world::MoonColumn column = world::moon_column(seed, bx, bz);
    r.biome = std::string(world::moon_region_name(seed, bx, bz));
    r.relief = block_word(column.surface);
    r.ground = r.level = column.height;
}

void planet_place(PlaceReport& r, uint64_t seed, uint8_t kind, int32_t bx, int32_t bz) {
    const world::PlanetColumn column = world::planet_surface_blocks(kind, seed, bx, bz);
    r.biome = "planet_" + std::string(sky::PLANETS[kind].id);
    if (column.fluid) r.water = fmt::format("{} {}", block_word(*column.fluid), column.fluid_level);
    r.relief = block_word(column.surface);
    r.ground = r.level = column.ground_height;
}

void terrain_place(PlaceReport& r, uint64_t seed, uint8_t kind, std::array<float, 3> p, int32_t bx,
                   int32_t bz) {
    const bool biomes = kind == kind_biomes;
    const world::Column column = world::sample_column_cached(seed, bx, bz);

    const world::IslandInfo island = world::island_info_at(seed, bx, bz);
    if (island.kind < island_sizes.size())
        r.island = fmt::format("#{:016x} {} ({} regions, interior {:.2f})", island.hash,
                               island_sizes[island.kind], island.site_count, island.land);
    else if (biomes)
        r.island = "open sea";

    const bool biomes_seed = world::world_kind_of_seed(seed) == world::WorldKind::Biomes;
    world::ClimateSample climate;
    if (biomes || biomes_seed) climate = world::climate_at(seed, float(bx), float(bz));
    if (biomes) r.climate = std::array<float, 3>{climate.temperature, climate.moisture, climate.relief};

    const world::WaterBody body = world::water_body_blend(seed, bx, bz, column.biome);
    const float chill = biomes_seed ? 1.0f - world::smooth01((climate.temperature - 0.08f) / 0.26f) : 0.0f;
    const char* frozen = world::sea_ice_at(seed, bx, bz) ? " frozen" : "";
    r.water = fmt::format("{} body {:.2f}/{:.2f}/{:.2f} turbidity {:.2f} chill {:.2f}{} openness {:.2f}",
                          world::water_kind_name(body.kind), body.body_rgb[0], body.body_rgb[1],
                          body.body_rgb[2], body.turbidity, chill, frozen, world::openness_at(seed, bx, bz));

    std::string relief = "-";
    if (biomes_seed) relief = world::relief_tile_label(world::relief_height_at(seed, p[0], p[2], 0.0f).tile);
    if (const world::ExtremeFeature* f = world::extreme_relief_cell(seed, float(bx), float(bz)))
        relief =
            fmt::format("EXTREME {} (r {:.0f} m, centre {:.0f} {:.0f}) | {}",
                        world::extreme_kind_info(f->kind).slug, f->radius, f->centre_x, f->centre_z, relief);
    r.relief = std::move(relief);

    r.biome = column.terrain_class < zones.size() ? std::string(zones[column.terrain_class]) : "-";
    r.ecozone = std::string(place_biome_slug(uint8_t(column.biome.kind), column.biome.ext));
    if (biomes) {
        const world::Biome region = world::island_biome_at(seed, bx, bz);
        r.region = std::string(place_biome_slug(uint8_t(region.kind), region.ext));
    }
    r.ground = column.height;
    // Dry columns and shallow seas read as the sea level.
    r.level = column.water_level < 4 ? 3 : column.water_level;
}

}  // namespace

std::string_view place_biome_slug(uint8_t biome, uint8_t secondary) {
    if (biome < world::kPlainBiomeCount) return world::biome_slug({world::BiomeKind(biome), 0});
    if (biome == uint8_t(world::BiomeKind::Ext)) return world::biome_slug(world::Biome::extended(secondary));
    return "classic";
}

PlaceReport place_report(uint64_t seed, uint8_t world_kind, std::array<float, 3> position) {
    PlaceReport r;
    r.generator = world::world_kind_debug(world_kind);
    const int32_t bx = base::floor_to<int32_t>(position[0]);
    const int32_t bz = base::floor_to<int32_t>(position[2]);
    if (world_kind == kind_moon)
        moon_place(r, seed, bx, bz);
    else if (world_kind < sky::PLANETS.size())
        planet_place(r, seed, world_kind, bx, bz);
    else if (world_kind == kind_islands || world_kind == kind_biomes || world_kind == kind_hell)
        terrain_place(r, seed, world_kind, position, bx, bz);
    return r;
}

PlaceReport place_report(const world::World& world, std::array<float, 3> position) {
    return place_report(world.seed(), uint8_t(world.kind()), position);
}

}  // namespace mf::diag
