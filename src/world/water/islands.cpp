// The river line of Islands-world islands and the world's outer edge are complete here. The
// rest are stand-ins until the island layout of Biomes worlds exists: continents from a broad
// noise with the climate from three more, a biome picked from the climate, the base column built
// on the relief height field, no link records, no link circles, and water that never freezes.
#include "world/water/islands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.h"
#include "world/biomes/regions.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_cells.h"
#include "world/relief/relief_height.h"

namespace mf::world {
namespace {

int32_t wrap14(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18;
}

bool keeps_sea_surface(Block b) {
    return b == Block::Air || b == Block::Water || b == Block::Sand || b == Block::Gravel ||
           b == Block::Clay || !is_solid(b);
}

}  // namespace

Column biomes_base_column(uint64_t seed, int32_t x, int32_t z) {
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    const IslandSample hit = island_at(seed, X, Z);
    const float land = hit.land;
    const auto [hx, hz] = home_point(seed);
    const float extreme = extreme_relief_weight(seed, X, Z, land, static_cast<float>(hx), static_cast<float>(hz));
    const ReliefSample relief = land >= -0.14f ? relief_height_at(seed, X, Z, extreme) : ReliefSample{};
    const float w_land = 0.9f * smooth01(land / 0.5f);
    const float sea_floor = -5.0f - 30.0f * smooth01(-land / 1.5f) +
                            4.0f * (value_noise(seed ^ 0x51a5, X / 40.0f, Z / 40.0f) - 0.5f);
    const float base =
        land < 0.0f ? sea_floor + (3.0f - sea_floor) * smooth01((land + 0.14f) / 0.14f) : 3.0f;
    const float h = base + relief.height * w_land / 0.9f + 4.8f * smooth01(land / 0.11f);
    Column c;
    c.height = std::clamp(round_to_i32(h), -58, 760);
    c.soil_depth = 3;
    c.water_level = kSeaLevel;
    c.has_water = true;
    const Biome biome = island_shape(seed, hit).biome;
    if (c.height < kSeaLevel) {
        c.biome = {BiomeKind::Ocean, 0};
        c.terrain_class = 0;
        c.surface = value_noise(seed ^ 0x51a3, X / 13.0f, Z / 13.0f) > 0.7f ? Block::Gravel : Block::Sand;
    } else if (c.height < 6 && land < 0.17f) {
        c.biome = {BiomeKind::Beach, 0};
        c.terrain_class = 1;
        c.surface = Block::Sand;
    } else if (c.height > 95) {
        c.biome = {BiomeKind::Peaks, 0};
        c.terrain_class = 6;
        c.surface = Block::Snow;
        c.soil_depth = 0;
    } else if (relief.rock * w_land > 0.45f || relief.slope > 1.1f) {
        c.biome = biome;
        c.terrain_class = 5;
        c.surface = Block::Stone;
        c.soil_depth = 0;
    } else {
        c.biome = biome;
        const bool forest = value_noise(seed ^ 0x51a4, X / 60.0f, Z / 60.0f) > 0.55f;
        c.terrain_class = forest ? 4 : 3;
        switch (biome.kind) {
            case BiomeKind::Desert: c.surface = Block::Sand; break;
            case BiomeKind::Badlands: c.surface = Block::RedSand; break;
            case BiomeKind::Tundra: c.surface = Block::Snow; break;
            case BiomeKind::Taiga: c.surface = Block::Podzol; break;
            default:
                c.surface = island_surface_block(
                    biome, c.height, unit(mix(widen(x) * K1 ^ widen(z) * K2 ^ seed ^ 0x5e7f), 40));
                break;
        }
    }
    return c;
}

void distance_falloff(int32_t x, int32_t z, Column& c) {
    const int32_t m = std::max(std::abs(wrap14(x)), std::abs(wrap14(z)));
    if (m < 7433) return;
    c.gap = {};
    c.biome.kind = BiomeKind::Ocean;
    c.water_level = kSeaLevel;
    c.has_water = true;
    c.terrain_class = 0;
    if (m <= 7832) {
        const float f = clamp01(static_cast<float>(7832 - m) / 400.0f);
        const float S = f * f * (3.0f - 2.0f * f);
        const float low = static_cast<float>(std::min(c.height, -3));
        c.height = round_to_i32((low + 27.0f) * S - 27.0f);
        if (!keeps_sea_surface(c.surface)) c.surface = Block::Sand;
        return;
    }
    c.height = -27;
    c.soil_depth = 0;
    c.surface = Block::Sand;
    c.strata_offset = 0;
}

void build_link_table(uint64_t, LinkTable&) {}

LinkCircles island_link_points(uint64_t) {
    static const LinkCircles none = std::make_shared<const std::vector<LinkCircle>>();
    return none;
}

IslandSample island_at(uint64_t seed, float x, float z) {
    static const std::shared_ptr<const std::vector<IslandRecord>> none =
        std::make_shared<const std::vector<IslandRecord>>();
    const float n = 0.62f * value_noise(seed ^ 0x1a5d01, x / 1500.0f, z / 1500.0f) +
                    0.28f * value_noise(seed ^ 0x1a5d02, x / 430.0f, z / 430.0f) +
                    0.10f * value_noise(seed ^ 0x1a5d03, x / 120.0f, z / 120.0f);
    // Land around the origin, where Biomes worlds place the player.
    const float d = std::sqrt(x * x + z * z);
    const float home = std::max(0.0f, 1.0f - d / 1200.0f);
    const float shore = std::max(0.0f, 1.0f - d / 400.0f);
    IslandSample sample;
    sample.records = none;
    sample.shape_x = x;
    sample.shape_z = z;
    sample.land = std::max((n - 0.47f) * 7.0f + 1.2f * home, 2.0f * shore);
    return sample;
}

CoastSample coast_at(uint64_t seed, float x, float z) {
    const auto spread = [](float v) { return clamp01(0.5f + 1.8f * (v - 0.5f)); };
    CoastSample c;
    c.warmth = spread(value_noise(seed ^ 0xc0a5701, x / 2900.0f, z / 2900.0f));
    c.wetness = spread(value_noise(seed ^ 0xc0a5702, x / 2300.0f, z / 2300.0f));
    c.highland = clamp01(1.6f * (value_noise(seed ^ 0xc0a5703, x / 1700.0f, z / 1700.0f) - 0.35f));
    return c;
}

IslandShape island_shape(uint64_t seed, const IslandSample& sample) {
    const CoastSample cl = coast_at(seed, sample.shape_x, sample.shape_z);
    BiomeKind kind = BiomeKind::Plains;
    if (sample.land < -0.14f) {
        kind = BiomeKind::Ocean;
    } else if (cl.highland > 0.75f) {
        kind = BiomeKind::Crags;
    }
    IslandShape shape;
    shape.biome = {kind, 0};
    if (kind == BiomeKind::Plains) {
        // Land regions take the biome of a regional profile near their climate.
        const auto climate = [seed](float px, float pz) {
            const CoastSample c = coast_at(seed, px, pz);
            return std::pair{c.warmth, c.wetness};
        };
        shape.biome = region_biome_at(seed, static_cast<int32_t>(std::floor(sample.shape_x)),
                                      static_cast<int32_t>(std::floor(sample.shape_z)), climate);
    }
    shape.biomes[0] = shape.biome;
    shape.climate[0] = cl.warmth;
    shape.climate[1] = cl.wetness;
    shape.climate[2] = cl.highland;
    return shape;
}

BiomeParams blend_biome_params(const IslandShape&, float, float) {
    return {0.5f};
}

float island_layout_noise(const IslandCell& cell, float u) {
    const uint64_t h = cell.hash;
    return 43.0f * (value_noise(h ^ 0xa713, 0.012f * u, 0.14f) - 0.5f) +
           11.0f * (value_noise(h ^ 0x3f2c, 0.032f * u, 1.17f) - 0.5f) +
           (0.15f + 0.17f * unit(h, 17)) * cell.b;
}

bool water_is_ice(uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return false;
}

}  // namespace mf::world
