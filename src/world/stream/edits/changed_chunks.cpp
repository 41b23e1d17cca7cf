#include "world/stream/edits/changed_chunks.h"

#include <absl/container/flat_hash_set.h>

#include <mutex>
#include <utility>

namespace mf::world {
namespace {

struct ChangedChunks {
    std::mutex mutex;
    std::vector<ChunkKey> keys;  // in the order noted
    absl::flat_hash_set<ChunkKey> listed;
};

ChangedChunks& changed_chunks() {
    static ChangedChunks list;
    return list;
}

}  // namespace

void note_changed_chunk(const BlockPos& pos) {
    const ChunkKey key = chunk_key_of(pos);
    auto& list = changed_chunks();
    std::lock_guard lock(list.mutex);
    if (list.keys.size() >= kChangedChunksCap) return;
    if (!list.listed.insert(key).second) return;
    list.keys.push_back(key);
}

std::vector<ChunkKey> take_changed_chunks() {
    auto& list = changed_chunks();
    std::lock_guard lock(list.mutex);
    list.listed.clear();
    return std::exchange(list.keys, {});
}

}  // namespace mf::world
