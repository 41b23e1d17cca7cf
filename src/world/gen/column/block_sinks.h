#pragma once
// Block sinks: where the block generators (trees and bushes, building pads, landmarks) put their
// blocks. A sink holds a box of world positions and one destination; a put outside the box does
// nothing. Because the generators choose only from the seed and world coordinates, every sink
// receives exactly the blocks of its box, and a single-position query agrees with the chunk.
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;

// The columns of one far-voxel tile being built, keyed by LOD column (floored from the origin):
// per column its top (one above the highest block added) and that block. The far-voxel tiles
// (world/lod) build it; it is declared here, below them, because the block sinks of the
// settlements write into it.
struct LodColumn {
    int32_t top = INT32_MIN;
    Block block = Block::Air;
};
struct LodTileTarget {
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t cell = 1;  // LOD cell size in blocks, positive
    absl::flat_hash_map<std::pair<int32_t, int32_t>, LodColumn> columns;
};

// Raises the LOD column of (x, z) to y + 1 with this block; thin and non-solid kinds add nothing,
// and at an equal top the earlier block stays.
void lod_column_add_block(LodTileTarget& tile, int32_t x, int32_t y, int32_t z, Block block);

// Inclusive box of world positions.
struct SinkBox {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t z0 = 0;
    int32_t x1 = -1;
    int32_t y1 = -1;
    int32_t z1 = -1;

    bool contains(int32_t x, int32_t y, int32_t z) const {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
    }
};

// The bordered box of chunk (cx, cz): x and z from 24·c − 1 to 24·c + 24, y from −60 to 1023.
SinkBox chunk_box(ChunkKey key);

enum class SinkKind : uint8_t { Chunk, Probe, FarVoxelTile, BuildingCount };

struct BlockSink {
    SinkBox box;
    SinkKind kind = SinkKind::Probe;
    Chunk* chunk = nullptr;
    Block* probe = nullptr;
    LodTileTarget* tile = nullptr;
    uint32_t* count = nullptr;
    // Set for the settlement-filtered form: puts in columns near the seed's settlement are dropped.
    std::optional<uint64_t> settlement_seed;

    // The chunk being generated, over its bordered box.
    static BlockSink for_chunk(Chunk& chunk);
    // One position; the answer is overwritten by every put there.
    static BlockSink for_probe(Block& answer, const BlockPos& pos);
    static BlockSink for_far_voxel_tile(LodTileTarget& tile, const SinkBox& box);
    // Counts the Plaster, Tiles and Timber put inside the box.
    static BlockSink for_building_count(uint32_t& counter, const SinkBox& box);

    // The settlement-filtered form of this sink, with the same box.
    BlockSink near_settlements(uint64_t seed) const {
        BlockSink s = *this;
        s.settlement_seed = seed;
        return s;
    }

    void put(int32_t x, int32_t y, int32_t z, Block block);

private:
    friend void settlement_guarded_set_block(BlockSink& sink, int32_t x, int32_t y, int32_t z, Block block);
    void deliver(int32_t x, int32_t y, int32_t z, Block block);
};

// The block writer of terrain decoration on a towns world (the settlement-filtered form): the
// cell is written only inside the sink's box and where `near_settlement` (seed, x, z) is false,
// so no decoration lands on or next to the town, a structure footprint or a road.
void settlement_guarded_set_block(BlockSink& sink, int32_t x, int32_t y, int32_t z, Block block);

}  // namespace mf::world
