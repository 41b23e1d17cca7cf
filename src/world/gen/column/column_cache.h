#pragma once
// The per-thread column cache: a small direct-mapped table in front of the settlement-aware
// column of a seed, through which nearly every part of the program reads the ground.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "world/core/thread_modes.h"
#include "world/water/column.h"

namespace mf::world {

struct Chunk;

inline constexpr uint32_t kColumnCacheSlots = 4096;

// The slot of (x, z): the products wrap modulo 2^32, the shift is logical. The seed does not
// enter the slot.
constexpr uint32_t column_cache_slot(int32_t x, int32_t z) {
    return ((static_cast<uint32_t>(x) * 489905u ^ static_cast<uint32_t>(z) * 248439u) >> 7) & 0xfffu;
}

// Terrain columns generated on the calling thread since it started (cache hits do not count).
uint64_t thread_columns();
void count_thread_column();

// The standard way to read the ground: the settlement-aware column of (x, z), cached per thread.
// Under ThreadMode::NoWaitRivers a miss is computed but not kept (it may lack its river carve).
Column sample_column_cached(uint64_t seed, int32_t x, int32_t z);

// The ground height of column (x, z) as the world gives it (the level of the cell over the
// ground): on a Biomes world in smooth mode the entry of `chunk`'s heights when it holds one,
// else the terrain column's. `chunk` may be null.
int32_t column_ground_height(uint64_t seed, const Chunk* chunk, int32_t x, int32_t z);

// Empties the calling thread's column cache and hands back its memory.
void release_column_cache();

// The cached column when `slot` holds exactly this seed, x and z.
std::optional<Column> column_cache_lookup(uint32_t slot, uint64_t seed, int32_t x, int32_t z);

// A per-call memo keyed by (x, z) for one seed.
using ColumnMemo = std::unordered_map<uint64_t, Column>;
Column cached_column_sample(ColumnMemo& memo, uint64_t seed, int32_t x, int32_t z);

// The plain-ground mode of the calling thread (ThreadMode::PlainGround): while it is raised,
// columns are sampled past the per-thread cache and crevasses are not cut. The river-planning
// and uncached-sample modes also bypass the cache.
bool plain_ground();

// Whether one of the calling thread's two far-sampling flags is raised: the river-planning mode or
// the uncached-sample mode. The column cache and the generated-block cache are both bypassed then.
bool far_sampling_active();

}  // namespace mf::world
