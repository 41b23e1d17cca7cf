// The river line of Islands-world islands and the world's outer edge are complete here. The
// rest are stand-ins until the island layout of Biomes worlds exists: a plain two-noise
// landscape for the base column, no link records, no link circles, one Plains island sample
// everywhere, and water that never freezes.
#include "world/water/islands.h"

#include <algorithm>
#include <cstdlib>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"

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
    const float n = 0.7f * value_noise(seed ^ 0x51a1, X / 380.0f, Z / 380.0f) +
                    0.3f * value_noise(seed ^ 0x51a2, X / 90.0f, Z / 90.0f);
    Column c;
    c.height = round_to_i32(-20.0f + 55.0f * n);
    c.soil_depth = 3;
    c.water_level = kSeaLevel;
    c.has_water = true;
    if (c.height < kSeaLevel) {
        c.biome = {BiomeKind::Ocean, 0};
        c.terrain_class = 0;
        c.surface = value_noise(seed ^ 0x51a3, X / 13.0f, Z / 13.0f) > 0.7f ? Block::Gravel : Block::Sand;
    } else if (c.height < 6) {
        c.biome = {BiomeKind::Beach, 0};
        c.terrain_class = 1;
        c.surface = Block::Sand;
    } else if (c.height > 28) {
        c.biome = {BiomeKind::Crags, 0};
        c.terrain_class = 5;
        c.surface = Block::Stone;
        c.soil_depth = 0;
    } else {
        const bool forest = value_noise(seed ^ 0x51a4, X / 60.0f, Z / 60.0f) > 0.55f;
        c.biome = {forest ? BiomeKind::Forest : BiomeKind::Plains, 0};
        c.terrain_class = forest ? 4 : 3;
        c.surface = Block::Grass;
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

IslandSample island_at(uint64_t, float, float) {
    static const IslandSample none = std::make_shared<const std::vector<IslandRecord>>();
    return none;
}

IslandShape island_shape(uint64_t, const IslandSample&) {
    IslandShape shape;
    shape.biome = {BiomeKind::Plains, 0};
    shape.biomes[0] = shape.biome;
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
