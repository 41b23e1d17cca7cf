#include "world/biomes/terrain_block.h"

#include <algorithm>
#include <memory>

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

// The tests the rules make of one rock cell's hash, one bit each.
constexpr uint8_t kRockBasalt = 1;       // classic ground: h % 6 < 2
constexpr uint8_t kRockGranite = 2;      // classic ground: h % 5 < 2
constexpr uint8_t kRockMarble = 4;       // classic ground: h % 13 == 0
constexpr uint8_t kRockBiomeBasalt = 8;  // other biomes: h % 7 == 0

uint8_t rock_bits(uint64_t h) {
    return static_cast<uint8_t>((h % 6 < 2 ? kRockBasalt : 0) | (h % 5 < 2 ? kRockGranite : 0) |
                                (h % 13 == 0 ? kRockMarble : 0) | (h % 7 == 0 ? kRockBiomeBasalt : 0));
}

// An ore cell as the rules read it: h % rarity clamped to 7 (no rule looks past 6), and bit 3
// when the cell's diamond hash lets a diamond stand (asked only where the remainder is 6).
constexpr uint8_t kOreDiamond = 8;

uint8_t ore_code(uint64_t seed, uint64_t rarity, int32_t cx, int32_t cy, int32_t cz) {
    const uint64_t m = rarity_remainder(cell_hash(seed, cx, cy, cz, 0x5912), rarity);
    if (m != 6) return static_cast<uint8_t>(std::min<uint64_t>(m, 7));
    return static_cast<uint8_t>(6 | (cell_hash(seed, cx, cy, cz, 0xd1a3) % 3 == 0 ? kOreDiamond : 0));
}

uint8_t rock_code(uint64_t seed, int32_t cx, int32_t cy, int32_t cz) {
    return rock_bits(cell_hash(seed, cx, cy, cz, 0xc635));
}

bool marble_code(uint64_t seed, int32_t cx, int32_t cy, int32_t cz) {
    return cell_hash(seed, cx, cy, cz, 0x6a41) % 23 == 0;
}

// The cells of a block: ore 2 x 2 x 2, rock 9 x 4 x 9, marble 7 x 3 x 7.
constexpr int32_t ore_cell(int32_t v) {
    return v >> 1;
}
constexpr int32_t rock_cell_y(int32_t y) {
    return y >> 2;
}
constexpr int32_t rock_cell_xz(int32_t v) {
    return floor_div(v, 9);
}
constexpr int32_t marble_cell(int32_t y) {
    return floor_div(y, 3);
}
constexpr int32_t marble_cell_xz(int32_t v) {
    return floor_div(v, 7);
}

// The cell tests of one column computed as asked: levels of a column share their ore cell in
// pairs and their strata cells in threes and fours, so a walk up the column hashes each once.
struct ColumnHashes {
    uint64_t seed = 0;
    int32_t x = 0;
    int32_t z = 0;
    uint64_t rarity = 0;
    int32_t ore_at_cell = INT32_MIN;
    uint8_t ore_value = 0;
    int32_t rock_at_cell = INT32_MIN;
    uint8_t rock_value = 0;
    int32_t marble_at_cell = INT32_MIN;
    bool marble_value = false;

    ColumnHashes(uint64_t s, int32_t cx, int32_t cz) : seed(s), x(cx), z(cz) {}

    uint8_t ore(int32_t y) {
        if (ore_at_cell != ore_cell(y)) {
            if (rarity == 0) rarity = ore_rarity_of_seed(seed);
            ore_at_cell = ore_cell(y);
            ore_value = ore_code(seed, rarity, ore_cell(x), ore_at_cell, ore_cell(z));
        }
        return ore_value;
    }
    uint8_t rock(int32_t y) {
        if (rock_at_cell != rock_cell_y(y)) {
            rock_at_cell = rock_cell_y(y);
            rock_value = rock_code(seed, rock_cell_xz(x), rock_at_cell, rock_cell_xz(z));
        }
        return rock_value;
    }
    bool marble(int32_t y) {
        if (marble_at_cell != marble_cell(y)) {
            marble_at_cell = marble_cell(y);
            marble_value = marble_code(seed, marble_cell_xz(x), marble_at_cell, marble_cell_xz(z));
        }
        return marble_value;
    }
};

// The same tests read from a chunk's tables for one column.
struct SharedColumnHashes {
    uint64_t seed = 0;
    int32_t x = 0;
    int32_t z = 0;
    const uint8_t* ores = nullptr;     // by ore_cell(y) - ore_cell(kMinY)
    const uint8_t* rocks = nullptr;    // by rock_cell_y(y) - rock_cell_y(kMinY)
    const uint8_t* marbles = nullptr;  // by marble_cell(y) - marble_cell(kMinY)

    uint8_t ore(int32_t y) const { return ores[ore_cell(y) - ore_cell(kMinY)]; }
    uint8_t rock(int32_t y) const { return rocks[rock_cell_y(y) - rock_cell_y(kMinY)]; }
    bool marble(int32_t y) const { return marbles[marble_cell(y) - marble_cell(kMinY)] != 0; }
};

// Inlined into the column walk: the call cost as much as the tests.
template <class Hashes>
[[gnu::always_inline]] inline Ore ore_at(Hashes& hashes, int32_t y, bool diamonds) {
    const uint8_t code = hashes.ore(y);
    const uint8_t m = code & 7;
    if (m < 3 && y > -59) return Ore::Coal;
    if (m >= 3 && m < 5 && y >= -58 && y <= 16) return Ore::Iron;
    if (m == 5 && y >= -58 && y <= 9) return Ore::Gold;
    if (diamonds && m == 6 && y >= -58 && y <= -13 && (code & kOreDiamond) != 0) return Ore::Diamond;
    return Ore::None;
}

// Classic columns: the land and sea of Islands worlds and the ground of Flat worlds.
template <class Hashes>
[[gnu::always_inline]] inline Block classic_block(const Column& c, Hashes& hashes, int32_t y) {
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
    const uint8_t rock = hashes.rock(y);
    if (y < 0 && (rock & kRockBasalt) != 0) return Block::Basalt;
    if (c.height >= 37 && (rock & kRockGranite) != 0) return Block::Granite;
    if (y < 8 && (rock & kRockMarble) != 0) return Block::Marble;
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
template <class Hashes>
Block biome_block(const Column& c, Hashes& hashes, int32_t y) {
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
    if (y < -4 && (hashes.rock(y) & kRockBiomeBasalt) != 0) {
        return Block::Basalt;
    }
    if (y < 8 && c.biome.kind != BiomeKind::Badlands && hashes.marble(y)) {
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

template <class Hashes>
[[gnu::always_inline]] inline Block terrain_block(const Column& column, Hashes& hashes, int32_t y) {
    if (column.biome.kind == BiomeKind::Classic) return classic_block(column, hashes, y);
    if (column.surface == Block::Rimstone) return rim_block(column, hashes.seed, hashes.x, y, hashes.z);
    return biome_block(column, hashes, y);
}

// The rock of a classic column as classic_block gives it, written cell by cell: the levels from
// the bottom of the world to the last one under the soil and sand, where the block is the ore
// of the level, else sandstone near a beach's surface, else the rock of the level's rock cell.
// Returns the first level it left to the level-by-level rules.
int32_t classic_rock(const Column& c, const SharedColumnHashes& hashes, int32_t top, Block* out) {
    // Levels of depth 3 or more, and at least the soil depth, take none of the upper rules.
    const int32_t end = std::min(top, c.height - std::max(3, c.soil_depth));
    if (end <= kMinY) return kMinY;
    const bool granite = c.height >= 37;
    // A rock cell's levels lie all below 0 or none, all below 8 or none.
    static_assert(kMinY % 4 == 0);
    for (int32_t y0 = kMinY; y0 < end; y0 += 4) {
        const uint8_t rock = hashes.rock(y0);
        Block b = Block::Stone;
        if (y0 < 8 && (rock & kRockMarble) != 0) b = Block::Marble;
        if (granite && (rock & kRockGranite) != 0) b = Block::Granite;
        if (y0 < 0 && (rock & kRockBasalt) != 0) b = Block::Basalt;
        std::fill(out + (y0 - kMinY), out + (std::min(end, y0 + 4) - kMinY), b);
    }
    if (c.terrain_class == 0) {
        for (int32_t y = std::max(kMinY, c.height - 6); y < end; ++y)
            out[y - kMinY] = Block::Sandstone;
    }
    // Ores: a cell whose remainder is 6 or more holds none in classic ground.
    for (int32_t cell = ore_cell(kMinY); cell <= ore_cell(end - 1); ++cell) {
        if ((hashes.ores[cell - ore_cell(kMinY)] & 7) >= 6) continue;
        for (int32_t y = std::max(kMinY, 2 * cell); y < std::min(end, 2 * cell + 2); ++y) {
            switch (ore_at(hashes, y, false)) {
                case Ore::Coal:
                    out[y - kMinY] = Block::CoalOre;
                    break;
                case Ore::Iron:
                    out[y - kMinY] = Block::IronOre;
                    break;
                case Ore::Gold:
                    out[y - kMinY] = Block::Ore;
                    break;
                default:
                    break;
            }
        }
    }
    return end;
}

}  // namespace

Block terrain_block_at(const Column& column, uint64_t seed, int32_t x, int32_t y, int32_t z) {
    ColumnHashes hashes(seed, x, z);
    return terrain_block(column, hashes, y);
}

struct TerrainCells::Tables {
    // Direct-mapped tables of cell columns, each filled from the bottom of the world as far as a
    // walk has asked. Two cell columns that meet in one slot (a chunk across the wrap of a
    // repeating world) only cost a refill.
    template <int32_t Levels>
    struct CellColumns {
        struct Slot {
            int32_t a = INT32_MIN;
            int32_t b = INT32_MIN;
            int32_t filled = 0;
            uint8_t values[Levels];
        };
        std::unique_ptr<Slot[]> slots;  // the values are written before they are read
        uint32_t mask;

        explicit CellColumns(uint32_t side)
            : slots(std::make_unique_for_overwrite<Slot[]>(side * side)), mask(side - 1) {}

        // The values of cell column (a, b) up to cell `last` (counted from the world's bottom).
        template <class Fill>
        const uint8_t* column(int32_t a, int32_t b, int32_t last, Fill&& fill) {
            Slot& s =
                slots[(static_cast<uint32_t>(a) & mask) | ((static_cast<uint32_t>(b) & mask) * (mask + 1))];
            if (s.a != a || s.b != b) {
                s.a = a;
                s.b = b;
                s.filled = 0;
            }
            for (; s.filled <= last; ++s.filled)
                s.values[s.filled] = fill(s.filled);
            return s.values;
        }
    };

    uint64_t rarity = 0;
    // A chunk spans 13 or 14 ore cells, up to 4 rock cells and up to 5 marble cells a side.
    CellColumns<ore_cell(kMaxY) - ore_cell(kMinY) + 1> ores{16};
    CellColumns<rock_cell_y(kMaxY) - rock_cell_y(kMinY) + 1> rocks{4};
    CellColumns<marble_cell(kMaxY) - marble_cell(kMinY) + 1> marbles{8};
};

TerrainCells::TerrainCells(uint64_t seed) : seed_(seed), tables_(std::make_unique<Tables>()) {
    tables_->rarity = ore_rarity_of_seed(seed);
}

TerrainCells::~TerrainCells() = default;

void terrain_column_blocks(const Column& column, TerrainCells& cells, int32_t x, int32_t z, int32_t top,
                           Block* out) {
    if (top <= kMinY) return;
    const uint64_t seed = cells.seed_;
    TerrainCells::Tables& t = *cells.tables_;
    SharedColumnHashes hashes{seed, x, z};
    const int32_t ox = ore_cell(x);
    const int32_t oz = ore_cell(z);
    hashes.ores = t.ores.column(ox, oz, ore_cell(top - 1) - ore_cell(kMinY), [&](int32_t i) {
        return ore_code(seed, t.rarity, ox, i + ore_cell(kMinY), oz);
    });
    const int32_t rx = rock_cell_xz(x);
    const int32_t rz = rock_cell_xz(z);
    hashes.rocks = t.rocks.column(rx, rz, rock_cell_y(top - 1) - rock_cell_y(kMinY),
                                  [&](int32_t i) { return rock_code(seed, rx, i + rock_cell_y(kMinY), rz); });
    const int32_t mx = marble_cell_xz(x);
    const int32_t mz = marble_cell_xz(z);
    hashes.marbles = t.marbles.column(mx, mz, marble_cell(top - 1) - marble_cell(kMinY), [&](int32_t i) {
        return static_cast<uint8_t>(marble_code(seed, mx, i + marble_cell(kMinY), mz));
    });
    int32_t y = kMinY;
    if (column.biome.kind == BiomeKind::Classic) y = classic_rock(column, hashes, top, out);
    for (; y < top; ++y)
        out[y - kMinY] = terrain_block(column, hashes, y);
}

}  // namespace mf::world
