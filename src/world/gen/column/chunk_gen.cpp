#include "world/gen/column/chunk_gen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "world/biomes/terrain_block.h"
#include "world/caves/cave_context.h"
#include "world/caves/caves.h"
#include "world/core/sections.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/surface_forms.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_fill.h"
#include "world/hell/hell.h"
#include "world/planets/moon.h"
#include "world/planets/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

std::size_t column_slot(const Chunk& chunk, int32_t x, int32_t z) {
    return static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
}

// Writes the levels of one column of a fresh chunk (all Air, no auxiliary bytes) straight into
// its sections, as set_block would: only a section that gets a non-Air block is allocated, and
// writing Air into a fresh section leaves it as it was.
void write_fresh_column(Chunk& chunk, std::size_t slot, const Block* column, int32_t top) {
    static_assert(block_id(Block::Air) == 0);
    const auto levels = static_cast<std::size_t>(std::max(top - kMinY, 0));
    int32_t highest = kMinY - 1;
    bool branches = false;
    for (std::size_t base = 0; base < levels; base += kSectionLevels) {
        const std::size_t n = std::min(kSectionLevels, levels - base);
        std::size_t last = n;  // the highest non-Air level of the section, n when none
        bool thin = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Block b = column[base + i];
            if (b != Block::Air) last = i;
            thin |= is_branch_like(b);
        }
        if (last == n) continue;
        uint8_t* section = chunk.blocks.section_for_write(base / kSectionLevels) + slot;
        for (std::size_t i = 0; i < n; ++i)
            section[i * kColumnCells] = block_id(column[base + i]);
        highest = kMinY + static_cast<int32_t>(base + last);
        branches = branches || thin;
    }
    chunk.top_y = std::max(chunk.top_y, highest);
    chunk.has_branches = chunk.has_branches || branches;
}

// Every bordered column from the terrain generator, with caves carved where allowed.
void fill_columns(uint64_t seed, Chunk& chunk) {
    // A Biomes world without a map limit repeats every 16,384 blocks, and keeps its caves away
    // from the sea at the edge of each repeat.
    const bool repeats = cave_world_repeats(seed);
    std::array<Block, kChunkLevels> column;
    TerrainCells cells(seed);
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const Column col = sample_column_cached(seed, x, z);
            const std::size_t slot = column_slot(chunk, x, z);
            chunk.heights[slot] = static_cast<int16_t>(std::clamp(col.height, -32768, 32767));
            const CaveFrame g = cave_frame(repeats, x, z);
            const bool carve = !g.seam && (settlement_ground_packed(seed, g.x, g.z) & 1u) == 0;
            const int32_t top = std::min(std::max(col.height, int32_t{col.water_level}), kMaxY + 1);
            terrain_column_blocks(col, cells, g.x, g.z, top, column.data());
            if (carve) {
                // The record is only needed where carving is on; it never changes a result elsewhere.
                const CaveColumn ctx = cave_section_context(seed, g.x, g.z, col, sample_column_cached);
                cave_column_override(ctx, g.x, g.z, top, column.data());
            }
            write_fresh_column(chunk, slot, column.data(), top);
        }
    }
}

// Shaped blocks in the open cell above each surface: rock ramps and forms, snow layers.
void place_surface_forms(uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const int32_t h = chunk.heights[column_slot(chunk, x, z)];
            if (h < -58 || h > kMaxY) continue;
            if (chunk.block_at({x, h, z}) != Block::Air) continue;
            std::array<int32_t, 9> around{};
            for (int32_t i = 0; i < 9; ++i) {
                const int32_t nx = x - 1 + i % 3;
                const int32_t nz = z - 1 + i / 3;
                const auto stored = chunk.height_at(nx, nz);
                around[static_cast<std::size_t>(i)] =
                    stored ? *stored : sample_column_cached(seed, nx, nz).height;
            }
            const Block below = chunk.block_at({x, h - 1, z});
            const SurfaceForm form = surface_form(below, around);
            if (!form.place) continue;
            const BlockPos pos{x, h, z};
            chunk.set_block(pos, form.code >= 218 ? Block::Snow : below);
            chunk.aux.set(*chunk.cell_index(pos), form.code);
        }
    }
}

// Grass under a block that covers it becomes Dirt; written straight into the sections, so the
// auxiliary bytes stay as they were.
void uncover_grass(Chunk& chunk) {
    const int32_t levels = chunk.top_y + 60;
    for (int32_t i = 0; i < levels; ++i) {
        const std::size_t slot = static_cast<std::size_t>(i) / kSectionLevels;
        const std::size_t above_slot = static_cast<std::size_t>(i + 1) / kSectionLevels;
        if (!chunk.blocks.has_section(slot) || !chunk.blocks.has_section(above_slot)) continue;
        uint8_t* level = chunk.blocks.section_for_write(slot) +
                         (static_cast<std::size_t>(i) % kSectionLevels) * kColumnCells;
        // Most levels hold no grass at all; the search skips them at memory speed.
        const void* first = std::memchr(level, block_id(Block::Grass), kColumnCells);
        if (first == nullptr) continue;
        const uint8_t* upper = chunk.blocks.section(above_slot) +
                               (static_cast<std::size_t>(i + 1) % kSectionLevels) * kColumnCells;
        for (auto c = static_cast<std::size_t>(static_cast<const uint8_t*>(first) - level); c < kColumnCells;
             ++c) {
            if (level[c] == block_id(Block::Grass) && !grass_stays_under(static_cast<Block>(upper[c])))
                level[c] = block_id(Block::Dirt);
        }
    }
}

}  // namespace

bool grass_stays_under(Block above) {
    // Light-passing and thin kinds keep the grass alive.
    return !is_opaque(above);
}

Chunk generate_chunk(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz) {
    Chunk chunk(ChunkKey{cx, cz});
    chunk.heights.fill(0);
    const WorldKind kind = world_kind_of_seed(seed);
    switch (kind) {
        case WorldKind::Hell:
            hell_section_fill(seed, chunk);
            return chunk;
        case WorldKind::Moon:
            fill_moon_chunk(seed, chunk);
            return chunk;
        case WorldKind::Islands:
        case WorldKind::Biomes:
            break;
        default:
            fill_planet_section(static_cast<uint8_t>(kind), seed, chunk);
            return chunk;
    }
    fill_columns(seed, chunk);
    if (kind == WorldKind::Biomes) place_surface_forms(seed, chunk);

    BlockSink sink = BlockSink::for_chunk(chunk);
    // Driftwood, the town or old buildings, and the biome landmarks.
    settlement_fill(seed, sink);
    if (settlements_enabled(seed)) {
        BlockSink kept_off = sink.near_settlements(seed);
        fill_trees(seed, forest, kept_off);
    } else {
        fill_trees(seed, forest, sink);
    }

    chunk.fix_branch_forms();
    uncover_grass(chunk);
    return chunk;
}

Block world_block_at(uint64_t seed, const Column& column, int32_t x, int32_t y, int32_t z) {
    const CaveFrame f = cave_frame(cave_world_repeats(seed), x, z);
    const Block terrain = terrain_block_at(column, seed, f.x, y, f.z);
    if (f.seam) return terrain;
    const CaveColumn record = cave_section_context(seed, f.x, f.z, column, sample_column_cached);
    return cave_block_override(record, f.x, y, f.z, terrain);
}

}  // namespace mf::world
