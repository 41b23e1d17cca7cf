#include "world/gen/column/column_cache.h"

#include <memory>
#include <vector>

#include "world/core/sections.h"
#include "world/core/smooth_mode.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

struct Slot {
    bool filled = false;
    uint64_t seed = 0;
    int32_t x = 0;
    int32_t z = 0;
    // Registry generation the column was computed under; a re-registered seed misses.
    uint64_t generation = 0;
    Column column;
};

thread_local std::unique_ptr<std::vector<Slot>> t_cache;
thread_local uint64_t t_columns = 0;

std::vector<Slot>& thread_cache() {
    if (!t_cache) t_cache = std::make_unique<std::vector<Slot>>(kColumnCacheSlots);
    return *t_cache;
}

bool slot_matches(const Slot& s, uint64_t seed, int32_t x, int32_t z, uint64_t generation) {
    return s.filled && s.seed == seed && s.x == x && s.z == z && s.generation == generation;
}

uint64_t memo_key(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

}  // namespace

uint64_t thread_columns() {
    return t_columns;
}

void count_thread_column() {
    ++t_columns;
}

Column sample_column_cached(uint64_t seed, int32_t x, int32_t z) {
    if (!fluids_enabled() || far_sampling_active() || thread_mode(ThreadMode::PlainGround))
        return settlement_ground_at(seed, x, z);
    const uint32_t index = column_cache_slot(x, z);
    const uint64_t generation = registry_generation();
    {
        const Slot& slot = thread_cache()[index];
        if (slot_matches(slot, seed, x, z, generation)) return slot.column;
    }
    // Not held while computing: the computation may itself sample through the cache.
    const Column column = settlement_ground_at(seed, x, z);
    // A column taken without waiting for its river plan may lack the river's carve: it must not
    // be served later to a caller that waits. Every column kept here is the finished one.
    if (!thread_mode(ThreadMode::NoWaitRivers))
        thread_cache()[index] = Slot{true, seed, x, z, generation, column};
    return column;
}

void release_column_cache() {
    t_cache.reset();
}

std::optional<Column> column_cache_lookup(uint32_t slot, uint64_t seed, int32_t x, int32_t z) {
    if (!t_cache || slot >= kColumnCacheSlots) return std::nullopt;
    const Slot& s = (*t_cache)[slot];
    if (!slot_matches(s, seed, x, z, registry_generation())) return std::nullopt;
    return s.column;
}

Column cached_column_sample(ColumnMemo& memo, uint64_t seed, int32_t x, int32_t z) {
    const uint64_t key = memo_key(x, z);
    if (const auto it = memo.find(key); it != memo.end()) return it->second;
    const Column column = sample_column_cached(seed, x, z);
    memo.emplace(key, column);
    return column;
}

bool far_sampling_active() {
    return thread_mode(ThreadMode::RiverPlanning) || thread_mode(ThreadMode::UncachedSample);
}

bool plain_ground() {
    return thread_mode(ThreadMode::PlainGround);
}

int32_t column_ground_height(uint64_t seed, const Chunk* chunk, int32_t x, int32_t z) {
    if (chunk && world_kind_of_seed(seed) == WorldKind::Biomes && fluids_enabled()) {
        if (const auto h = chunk->height_at(x, z); h && *h != kHeightMissingHigh && *h != kHeightMissingLow)
            return *h;
    }
    return sample_column_cached(seed, x, z).height;
}

}  // namespace mf::world
