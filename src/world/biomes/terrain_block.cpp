#include "world/biomes/terrain_block.h"

#include <algorithm>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/pos.h"
#include "world/core/terrain_hash.h"
#include "world/relief/finite_map.h"
#include "world/relief/relief.h"
#include "world/water/island_water.h"

namespace mf::world {
namespace {

using base::floor_div;

// Hash of a 3-D cell of blocks.
uint64_t cell_hash(uint64_t seed, int32_t a, int32_t b, int32_t c, uint64_t salt) {
    return salted_mix(widen(a) * K1 ^ widen(b) * K3 ^ seed ^ widen(c) * K2, salt);
}

// Which ore the 2 × 2 × 2 ore cell holds, if any, for cells of both rules.
enum class Ore { None, Coal, Iron, Gold, Diamond };

// h % rarity, the three rarities as constants: a division by a variable cost as much as the rest
// of the ore test.
uint64_t rarity_remainder(uint64_t h, uint64_t rarity) {
    switch (rarity) {
        case 110:
            return h % 110;
        case 193:
            return h % 193;
        case 300:
            return h % 300;
        default:
            return h % rarity;
    }
}

// The cell hashes the rules read, kept for one column: levels of a column share their ore cell
// in pairs and their strata cells in threes and fours, so a walk up the column hashes each once.
struct ColumnHashes {
    uint64_t seed = 0;
    int32_t x = 0;
    int32_t z = 0;
    uint64_t rarity = 0;
    int32_t ore_cell = INT32_MIN;
    uint64_t ore_hash = 0;
    uint64_t ore_m = 0;
    int32_t rock_cell = INT32_MIN;
    uint64_t rock_hash = 0;
    int32_t marble_cell = INT32_MIN;
    uint64_t marble_hash = 0;

    ColumnHashes(uint64_t s, int32_t cx, int32_t cz) : seed(s), x(cx), z(cz) {}

    // h % rarity of the ore cell of level y.
    uint64_t ore_remainder(int32_t y) {
        if (ore_cell != y >> 1) {
            if (rarity == 0) rarity = ore_rarity_of_seed(seed);
            ore_cell = y >> 1;
            ore_hash = cell_hash(seed, x >> 1, ore_cell, z >> 1, 0x5912);
            ore_m = rarity_remainder(ore_hash, rarity);
        }
        return ore_m;
    }
    // The 9 × 4 × 9 rock cell of level y (Basalt, Granite, Marble of classic ground).
    uint64_t rock(int32_t y) {
        if (rock_cell != y >> 2) {
            rock_cell = y >> 2;
            rock_hash = cell_hash(seed, floor_div(x, 9), rock_cell, floor_div(z, 9), 0xc635);
        }
        return rock_hash;
    }
    // The 7 × 3 × 7 marble cell of level y.
    uint64_t marble(int32_t y) {
        if (marble_cell != floor_div(y, 3)) {
            marble_cell = floor_div(y, 3);
            marble_hash = cell_hash(seed, floor_div(x, 7), marble_cell, floor_div(z, 7), 0x6a41);
        }
        return marble_hash;
    }
};

// Inlined into the column walk: the call cost as much as the tests.
[[gnu::always_inline]] inline Ore ore_at(ColumnHashes& hashes, int32_t y, bool diamonds) {
    const uint64_t m = hashes.ore_remainder(y);
    if (m < 3 && y > -59) return Ore::Coal;
    if (m >= 3 && m < 5 && y >= -58 && y <= 16) return Ore::Iron;
    if (m == 5 && y >= -58 && y <= 9) return Ore::Gold;
    if (diamonds && m == 6 && y >= -58 && y <= -13 &&
        cell_hash(hashes.seed, hashes.x >> 1, y >> 1, hashes.z >> 1, 0xd1a3) % 3 == 0) {
        return Ore::Diamond;
    }
    return Ore::None;
}

// Classic columns: the land and sea of Islands worlds and the ground of Flat worlds.
[[gnu::always_inline]] inline Block classic_block(const Column& c, ColumnHashes& hashes, int32_t y) {
    if (y >= c.height) return (c.has_water && y < kSeaLevel) ? Block::Water : Block::Air;
    const int32_t depth = c.height - 1 - y;
    if (depth == 0) return c.surface;
    if (depth <= 2) {
        if (c.surface == Block::Sand || c.surface == Block::Salt) return Block::Sand;
        if (depth == 1 && c.surface == Block::Snow) return Block::Granite;
    }
    if (depth <= c.soil_depth - 1) return Block::Dirt;
    switch (ore_at(hashes, y, false)) {
        case Ore::Coal:
            return Block::CoalOre;
        case Ore::Iron:
            return Block::IronOre;
        case Ore::Gold:
            return Block::Ore;
        default:
            break;
    }
    if (y >= c.height - 6 && c.terrain_class == 0) return Block::Sandstone;
    const uint64_t h = hashes.rock(y);
    if (y < 0 && h % 6 < 2) return Block::Basalt;
    if (c.height >= 37 && h % 5 < 2) return Block::Granite;
    if (y < 8 && h % 13 == 0) return Block::Marble;
    return Block::Stone;
}

Block soil_block(const Column& c, int32_t depth) {
    if (c.biome.kind == BiomeKind::Ext) {
        const Block b = ext_biome_soil_block(static_cast<uint8_t>(c.biome.ext % kExtBiomeCount));
        return (depth >= 4 && b == Block::Snow) ? Block::PackedIce : b;
    }
    switch (c.surface) {
        case Block::Sand:
        case Block::Salt:
            return depth <= 3 ? Block::Sand : Block::Sandstone;
        case Block::Gravel:
        case Block::PackedIce:
            return c.surface;
        case Block::Snow:
            if (c.biome.kind != BiomeKind::Peaks) return Block::Dirt;
            return depth <= 2 ? Block::Snow : Block::PackedIce;
        case Block::Clay:
        case Block::Mud:
            return depth <= 2 ? Block::Mud : Block::Clay;
        case Block::RedSand:
            return depth <= 2 ? Block::RedSand : Block::RedSandstone;
        case Block::Quicksand:
            return depth <= 2 ? Block::Quicksand : Block::Mud;
        default:
            return Block::Dirt;
    }
}

Block gap_floor_block(BiomeKind kind) {
    switch (kind) {
        case BiomeKind::Desert:
        case BiomeKind::Badlands:
            return Block::RedSand;
        case BiomeKind::Peaks:
        case BiomeKind::Tundra:
            return Block::Snow;
        case BiomeKind::Ocean:
            return Block::Sand;
        default:
            return Block::Moss;
    }
}

// Roots hanging from the top of a dry gap in one column of three, up to nine blocks long.
Block hanging_root(const Column& c, uint64_t seed, int32_t x, int32_t y, int32_t z) {
    const uint64_t g = salted_mix(widen(x) * K1 ^ seed ^ widen(z) * K2, 0x20075000);
    if (g % 3 != 0) return Block::Air;
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(g >> 8));
    const int32_t k = r % 8;
    return y >= c.gap.gap_top - 2 - k ? Block::Root : Block::Air;
}

// Every other biome.
Block biome_block(const Column& c, ColumnHashes& hashes, int32_t y) {
    const uint64_t seed = hashes.seed;
    const int32_t x = hashes.x;
    const int32_t z = hashes.z;
    if (y >= c.height) {
        if (c.has_water) {
            if (y >= c.water_level) return Block::Air;
            return is_sea_ice_block(seed, x, z, c.height, c.water_level, y) ? Block::PackedIce : Block::Water;
        }
        return (c.surface == Block::Magma && y < c.water_level) ? Block::Lava : Block::Air;
    }
    if (c.gap.present && y >= c.gap.gap_bottom && y < c.gap.gap_top) {
        if (c.has_water) return y < std::min<int32_t>(c.water_level, kSeaLevel) ? Block::Water : Block::Air;
        return hanging_root(c, seed, x, y, z);
    }
    if (c.gap.present && y == c.gap.gap_bottom - 1) return gap_floor_block(c.biome.kind);
    const int32_t depth = c.height - 1 - y;
    if (depth == 0) return c.surface;
    if (depth <= c.soil_depth) return soil_block(c, depth);

    const Block s = strata_block(seed, c.biome, c.strata_offset, y);
    const bool deep = s == Block::Deepslate;
    switch (ore_at(hashes, y, true)) {
        case Ore::Coal:
            return deep ? Block::DeepslateCoalOre : Block::CoalOre;
        case Ore::Iron:
            return deep ? Block::DeepslateIronOre : Block::IronOre;
        case Ore::Gold:
            return deep ? Block::DeepslateOre : Block::Ore;
        case Ore::Diamond:
            return deep ? Block::DeepslateDiamondOre : Block::DiamondOre;
        case Ore::None:
            break;
    }
    if (c.biome.kind == BiomeKind::Ocean && y >= c.height - 6) return Block::Sandstone;
    if (y < -4 && hashes.rock(y) % 7 == 0) {
        return Block::Basalt;
    }
    if (y < 8 && c.biome.kind != BiomeKind::Badlands && hashes.marble(y) % 23 == 0) {
        return Block::Marble;
    }
    return s;
}

// The map-limit rim and the void beyond it.
Block rim_block(const Column& c, uint64_t seed, int32_t x, int32_t y, int32_t z) {
    if (y >= c.height) return (c.has_water && y < c.water_level) ? Block::Water : Block::Air;
    const MapLimitFalloff falloff = map_limit_falloff(seed, x, z);
    if (falloff.zone != MapLimitZone::Rim) return Block::Air;
    const float n =
        value_noise(seed ^ 0xb0d30020ull, static_cast<float>(x) / 9.0f, static_cast<float>(z) / 9.0f);
    const float f = std::max(static_cast<float>(c.height) - 5.0f - 2.5f * n, -59.0f) + 59.0f;
    const float u = clamp01((falloff.fraction - 0.15f) / 0.65f);
    const float s = u * u * (3.0f - 2.0f * u);
    const int32_t v = round_to_i32(f * s - 59.0f);
    return y < v ? Block::Air : Block::Rimstone;
}

[[gnu::always_inline]] inline Block terrain_block(const Column& column, ColumnHashes& hashes, int32_t y) {
    if (column.biome.kind == BiomeKind::Classic) return classic_block(column, hashes, y);
    if (column.surface == Block::Rimstone) return rim_block(column, hashes.seed, hashes.x, y, hashes.z);
    return biome_block(column, hashes, y);
}

}  // namespace

Block terrain_block_at(const Column& column, uint64_t seed, int32_t x, int32_t y, int32_t z) {
    ColumnHashes hashes(seed, x, z);
    return terrain_block(column, hashes, y);
}

void terrain_column_blocks(const Column& column, uint64_t seed, int32_t x, int32_t z, int32_t top,
                           Block* out) {
    ColumnHashes hashes(seed, x, z);
    for (int32_t y = kMinY; y < top; ++y)
        out[y - kMinY] = terrain_block(column, hashes, y);
}

}  // namespace mf::world
