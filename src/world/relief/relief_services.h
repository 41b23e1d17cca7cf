#pragma once
// What the relief cells read of the island, climate and biome code, in plain values, so that the
// relief cells need not include the island and biome headers.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mf::world {

struct ReliefTileGroup;

struct ReliefClimate {
    float warmth = 0.0f, wetness = 0.0f, highland = 0.0f;  // `coast_at`
    uint8_t biome = 0, variant = 0;                        // `island_shape` of `island_at`
    float inland = -1.0f;                                  // the land factor of `island_at`
};
ReliefClimate relief_climate_at(uint64_t seed, float x, float z);

// The biome catalogue's relief tile for a region of the biome, if it has a relief style.
std::optional<uint16_t> biome_relief_tile(uint8_t biome, uint8_t variant, float roll, uint64_t hash);

// The weight a biome's archetype list gives an archetype, when the list names it; none for
// biomes without a list.
std::optional<uint32_t> biome_archetype_weight(uint8_t biome, uint8_t variant, uint64_t archetype);

// The overworld atlas's tiles of archetype 0..33, ascending.
const std::vector<uint16_t>& relief_tile_group(uint64_t archetype);

// A relief manifest's tiles grouped by archetype, the groups in the order of each archetype's
// first tile; a tile without an archetype string is filed under "" (its index still counts).
// Empty when the text does not parse or has no "tiles" array.
std::vector<ReliefTileGroup> tiles_by_archetype(std::string_view manifest);

// The embedded overworld manifest's groups, built once.
const std::vector<ReliefTileGroup>& relief_tiles_by_archetype();

}  // namespace mf::world
