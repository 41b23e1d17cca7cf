// Stand-in for the biome catalogue: one soil block for every extended biome and a plain
// two-layer strata table until the catalogue and its strata tables exist.
#include "world/biomes/biome.h"

namespace mf::world {

Block ext_biome_soil_block(uint8_t) {
    return Block::Dirt;
}

Block strata_block(uint64_t, BiomeKind, uint8_t, int8_t strata_offset, int32_t y) {
    // Offsets of 98 and above select the pale strata with offset − 110.
    const int32_t offset = strata_offset >= 98 ? strata_offset - 110 : strata_offset;
    const int32_t depth = y + offset;
    if (depth < -8) return Block::Deepslate;
    if (strata_offset >= 98) return Block::Limestone;
    return Block::Stone;
}

}  // namespace mf::world
