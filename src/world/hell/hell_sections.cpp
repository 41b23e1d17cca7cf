#include "world/hell/hell_sections.h"

#include "world/core/sections.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"
#include "world/hell/hell_map.h"

namespace mf::world {

Block hell_stone_at(uint64_t seed, int32_t x, int32_t y, int32_t z, int32_t depth) {
    const float u = unit_float(hash3(seed, x, y, z, 0x51ABull));
    if (depth == 0) return u < 0.06f ? Block::Magma : Block::Hellstone;
    if (u < 0.04f) return Block::Magma;
    return (u < 0.55f || depth < 2) ? Block::Hellstone : Block::Blackstone;
}

void build_hell_sections(uint64_t seed, Chunk& chunk) {
    const int32_t x1 = chunk.x0 + kChunkSide - 1;
    const int32_t z1 = chunk.z0 + kChunkSide - 1;
    for (int32_t cz = base::floor_div(chunk.z0, 352); cz <= base::floor_div(z1, 352); ++cz) {
        for (int32_t cx = base::floor_div(chunk.x0, 352); cx <= base::floor_div(x1, 352); ++cx) {
            const HellCell cell = hell_cell(seed, cx, cz);
            const BlockPos core{cell.x, cell.floor - 1, cell.z};
            if (cell.found == 1 && chunk.contains(core)) chunk.set_block(core, Block::AscensionCore);
        }
    }
    // Glow crystals hang where the light map puts its roof clusters; a cluster spreads at most
    // four blocks from its column.
    constexpr int32_t kReach = 4;
    for (int32_t j = base::floor_div(chunk.z0 - kReach, 13); j <= base::floor_div(z1 + kReach, 13); ++j) {
        for (int32_t i = base::floor_div(chunk.x0 - kReach, 13); i <= base::floor_div(x1 + kReach, 13); ++i) {
            const auto c = hell_ceiling_cluster(seed, i, j);
            if (c) hang_glow_cluster({c->x, c->z, c->hash, c->radius, c->levels}, c->ceiling, chunk);
        }
    }
}

}  // namespace mf::world
