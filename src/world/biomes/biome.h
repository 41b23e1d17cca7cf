#pragma once
// Biomes as the terrain columns carry them: a kind byte and, for the extended kind, the index
// of its entry in the catalogue of extended biomes.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

enum class BiomeKind : uint8_t {
    Classic,
    Ocean,
    Beach,
    River,
    Plains,
    Forest,
    Taiga,
    Autumn,
    Swamp,
    Desert,
    Badlands,
    Crags,
    Peaks,
    Tundra,
    Valley,
    Savanna,
    Jungle,
    Tropical,
    Mangrove,
    Volcanic,
    Mushroom,
    Cherry,
    BirchGrove,
    AlpineMeadow,
    Steppe,
    SaltFlats,
    Oasis,
    DuneSea,
    Ext,
};

inline constexpr uint8_t kExtBiomeCount = 72;

// Two bytes: the kind, then the extended index (meaningful only for Ext, taken modulo 72;
// carried along untouched for the other kinds).
struct Biome {
    BiomeKind kind = BiomeKind::Classic;
    uint8_t ext = 0;

    bool operator==(const Biome&) const = default;
};

// The soil block of an extended biome's entry.
Block ext_biome_soil_block(uint8_t ext_index);

// The rock block at depth y from the biome's layered strata; Deepslate marks the deep layers.
Block strata_block(uint64_t seed, BiomeKind kind, uint8_t ext_index, int8_t strata_offset, int32_t y);

}  // namespace mf::world
