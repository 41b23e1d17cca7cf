#include "world/gen/column/block_sinks.h"

#include "base/num.h"
#include "world/core/sections.h"
#include "world/gen/structures/settlements.h"

namespace mf::world {

void lod_column_add_block(LodTileTarget& tile, int32_t x, int32_t y, int32_t z, Block block) {
    if (!is_solid(block)) return;
    const std::pair<int32_t, int32_t> key{base::floor_div(x - tile.origin_x, tile.cell),
                                          base::floor_div(z - tile.origin_z, tile.cell)};
    LodColumn& column = tile.columns[key];
    if (y + 1 > column.top) {
        column.top = y + 1;
        column.block = block;
    }
}

SinkBox chunk_box(ChunkKey key) {
    const int32_t x0 = key.cx * kChunkSize - 1;
    const int32_t z0 = key.cz * kChunkSize - 1;
    return {x0, kMinY, z0, x0 + kChunkSide - 1, kMaxY, z0 + kChunkSide - 1};
}

BlockSink BlockSink::for_chunk(Chunk& chunk) {
    BlockSink s;
    s.box = {chunk.x0, kMinY, chunk.z0, chunk.x0 + kChunkSide - 1, kMaxY, chunk.z0 + kChunkSide - 1};
    s.kind = SinkKind::Chunk;
    s.chunk = &chunk;
    return s;
}

BlockSink BlockSink::for_probe(Block& answer, const BlockPos& pos) {
    BlockSink s;
    s.box = {pos.x, pos.y, pos.z, pos.x, pos.y, pos.z};
    s.kind = SinkKind::Probe;
    s.probe = &answer;
    return s;
}

BlockSink BlockSink::for_far_voxel_tile(LodTileTarget& tile, const SinkBox& box) {
    BlockSink s;
    s.box = box;
    s.kind = SinkKind::FarVoxelTile;
    s.tile = &tile;
    return s;
}

BlockSink BlockSink::for_building_count(uint32_t& counter, const SinkBox& box) {
    BlockSink s;
    s.box = box;
    s.kind = SinkKind::BuildingCount;
    s.count = &counter;
    return s;
}

void BlockSink::put(int32_t x, int32_t y, int32_t z, Block block) {
    if (settlement_seed) {
        settlement_guarded_set_block(*this, x, y, z, block);
        return;
    }
    if (box.contains(x, y, z)) deliver(x, y, z, block);
}

void settlement_guarded_set_block(BlockSink& sink, int32_t x, int32_t y, int32_t z, Block block) {
    // The box first: the settlement test costs column samples on a miss.
    if (!sink.box.contains(x, y, z)) return;
    if (sink.settlement_seed && near_settlement(*sink.settlement_seed, x, z)) return;
    sink.deliver(x, y, z, block);
}

void BlockSink::deliver(int32_t x, int32_t y, int32_t z, Block block) {
    switch (kind) {
        case SinkKind::Chunk:
            chunk->set_block({x, y, z}, block);
            break;
        case SinkKind::Probe:
            *probe = block;
            break;
        case SinkKind::FarVoxelTile:
            lod_column_add_block(*tile, x, y, z, block);
            break;
        case SinkKind::BuildingCount:
            if (block == Block::Plaster || block == Block::Tiles || block == Block::Timber) ++*count;
            break;
    }
}

}  // namespace mf::world
