#include "world/gen/column/column_generator.h"

#include "world/caves/cave_mouths.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/island_cells.h"
#include "world/hell/hell.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_column.h"
#include "world/water/island_links.h"
#include "world/water/sea_edge.h"

namespace mf::world {
namespace {

// The off-world columns of Moon and Hell: no water, Volcanic, upland class.
Column volcanic_column(int32_t height, Block surface) {
    Column c;
    c.height = height;
    c.soil_depth = 0;
    c.biome = {BiomeKind::Volcanic, 0};
    c.water_level = -60;
    c.has_water = false;
    c.terrain_class = 5;
    c.surface = surface;
    return c;
}

BiomeKind planet_biome(uint8_t kind) {
    switch (kind) {
        case 0:
            return BiomeKind::Jungle;
        case 1:
            return BiomeKind::Mushroom;
        case 2:
            return BiomeKind::Tundra;
        case 3:
            return BiomeKind::Desert;
        default:
            return BiomeKind::Volcanic;
    }
}

Column planet_column(uint8_t kind, uint64_t seed, int32_t x, int32_t z) {
    const PlanetColumn p = planet_surface_blocks(kind, seed, x, z);
    Column c;
    c.height = p.ground_height;
    c.surface = p.surface;
    c.biome = {planet_biome(kind), 0};
    if (p.fluid == Block::Water) {
        c.water_level = static_cast<int16_t>(p.fluid_level);
        c.has_water = c.height < p.fluid_level;
        c.terrain_class = c.has_water ? 0 : 5;
    } else {
        c.water_level = -28;
        c.has_water = false;
        c.terrain_class = 5;
    }
    return c;
}

// The rim band and the void beyond a finite map. The biome's second byte is kept.
void apply_map_limit(uint64_t seed, int32_t x, int32_t z, Column& c) {
    const MapLimitFalloff falloff = map_limit_falloff(seed, x, z);
    if (falloff.zone == MapLimitZone::Inside) return;
    if (falloff.zone == MapLimitZone::Rim) {
        c.height = round_to_i32(map_limit_rim_height(seed, static_cast<float>(x), static_cast<float>(z),
                                                     falloff.fraction, static_cast<float>(c.height)));
        c.water_level = kSeaLevel;
        c.has_water = true;
    } else {
        c.height = -60;
        c.water_level = -60;
        c.has_water = false;
    }
    c.soil_depth = 0;
    c.gap = {};
    c.biome.kind = BiomeKind::Ocean;
    c.terrain_class = 0;
    c.surface = Block::Rimstone;
    c.strata_offset = 0;
}

Column biomes_column(uint64_t seed, int32_t x, int32_t z) {
    wrap_biomes_coordinates(seed, x, z);
    Column c = finish_island_column(seed, x, z);
    apply_island_links(seed, x, z, c);
    if (cave_mouths_enabled(seed)) apply_cave_mouths(seed, x, z, c);
    apply_map_limit(seed, x, z, c);
    world_edge_falloff(x, z, c);
    return c;
}

}  // namespace

Column flat_column() {
    Column c;
    c.height = 8;
    c.soil_depth = 3;
    c.biome = {BiomeKind::Classic, 0};
    c.water_level = -60;
    c.has_water = false;
    c.terrain_class = 3;
    c.surface = Block::Grass;
    return c;
}

Column generate_column(uint64_t seed, int32_t x, int32_t z) {
    const WorldKind kind = world_kind_of_seed(seed);
    switch (kind) {
        case WorldKind::Moon: {
            const MoonColumn g = moon_column(seed, x, z);
            return volcanic_column(g.height, moon_block_at(seed, g, x, g.height - 1, z));
        }
        case WorldKind::Hell:
            return hell_generator_column(seed, hell_column(seed, x, z), x, z);
        case WorldKind::Islands: {
            Column c = island_cell_column(seed, x, z);
            world_edge_falloff(x, z, c);
            return c;
        }
        case WorldKind::Biomes:
            return biomes_column(seed, x, z);
        default:
            return planet_column(static_cast<uint8_t>(kind), seed, x, z);
    }
}

bool cave_mouths_enabled(uint64_t seed) {
    const SharedOptions& options = registered_world_settings(seed);
    return !options || (options->caves && options->world_type != WorldType::Flat);
}

Column hell_generator_column(uint64_t seed, const HellColumn& layout, int32_t x, int32_t z) {
    // The layout's floor is its first open level; a column solid all the way up stands at the top
    // of the world.
    const int32_t height = layout.solid ? kMaxY : layout.floor;
    return volcanic_column(height, hell_surface_block(seed, layout, x, z));
}

Column column_with_options(uint64_t seed, int32_t x, int32_t z) {
    const SharedOptions& options = registered_world_settings(seed);
    if (!options) return generate_column(seed, x, z);
    if (world_kind_of_seed(seed) != WorldKind::Islands) return generate_column(seed, x, z);
    Column c = options->world_type == WorldType::Flat ? flat_column() : generate_column(seed, x, z);
    apply_map_limit(seed, x, z, c);
    return c;
}

}  // namespace mf::world
