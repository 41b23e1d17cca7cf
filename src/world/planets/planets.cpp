#include "world/planets/planets.h"

#include <algorithm>
#include <array>

#include "world/core/sections.h"
#include "world/planets/planet_rocks.h"

namespace mf::world {
namespace {

// Each planet's group of five kinds starts at 93; The Belt and beyond reuse the last group.
uint8_t planet_group(uint8_t planet_kind) {
    return planet_kind < 6 ? planet_kind : 5;
}

// The rock masses, and the one-in-seven coarse cells of them that show the planet's vein block.
constexpr std::array<Block, 6> kRock = {Block::Verdstone, Block::Shalerock, Block::Frostrock,
                                        Block::RustRock,  Block::Scoria,    Block::Chondrite};
constexpr std::array<Block, 6> kVein = {Block::VerdantLoam, Block::Sporeloam, Block::Glacite,
                                        Block::Hematite,    Block::Brimstone, Block::NickelIron};
constexpr uint64_t kVeinKey = 0x7e1a'0b5dull;
constexpr uint64_t kVeinOdds = 7;

Block ground_block(uint8_t planet_kind) {
    return static_cast<Block>(93 + planet_group(planet_kind) * 5);
}

Block rock_block(uint8_t planet_kind, uint64_t seed, const BlockPos& pos) {
    const uint8_t g = planet_group(planet_kind);
    return planet_cell_roll(kVeinKey, seed, pos.x, pos.y, pos.z, kVeinOdds) ? kVein[g] : kRock[g];
}

// The block at pos of a column whose first open level is `top`.
Block column_block(uint8_t planet_kind, uint64_t seed, const BlockPos& pos, int32_t top) {
    if (pos.y >= top) return Block::Air;
    return pos.y > 0 ? rock_block(planet_kind, seed, pos) : ground_block(planet_kind);
}

}  // namespace

int32_t planet_ground_top(uint64_t seed, int32_t x, int32_t z) {
    // Stand-in ground: flat up to y = 0, with the rock masses standing on it.
    return std::max(1, planet_tile_features(seed, x, z).top);
}

Block planet_block_at(uint8_t planet_kind, uint64_t seed, const BlockPos& pos) {
    if (pos.y > 94) return Block::Air;  // above the highest rock top
    if (pos.y <= 0) return ground_block(planet_kind);
    return column_block(planet_kind, seed, pos, planet_ground_top(seed, pos.x, pos.z));
}

void fill_planet_section(uint8_t planet_kind, uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const int32_t top = std::min(planet_ground_top(seed, x, z), kMaxY + 1);
            for (int32_t y = kMinY; y < top; ++y)
                chunk.set_block({x, y, z}, column_block(planet_kind, seed, {x, y, z}, top));
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(top);
        }
    }
}

BlockPos planet_arrival_point(uint8_t /*planet_kind*/, uint64_t seed, int32_t x, int32_t z) {
    return {x, planet_ground_top(seed, x, z), z};
}

}  // namespace mf::world
