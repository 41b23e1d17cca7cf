#pragma once
// The key of a seed's grid cell (or tile) in the generators' per-thread memos, and the memo that
// empties itself once it holds more than `limit` values.
#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace mf::world {

struct SeededCellKey {
    uint64_t seed;
    int32_t x;
    int32_t z;
    bool operator==(const SeededCellKey&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const SeededCellKey& k) {
        return H::combine(std::move(h), k.seed, k.x, k.z);
    }
};

template <class V, std::size_t limit>
struct SeededCellMemo {
    absl::flat_hash_map<SeededCellKey, V> map;

    // The value of `key`, built by `build()` on a miss. The build runs before the memo is
    // emptied, so a build that asks the memo itself finds what it holds.
    template <class F>
    V get(const SeededCellKey& key, F&& build) {
        if (const auto it = map.find(key); it != map.end()) return it->second;
        V value = build();
        // A plain reset, not eviction: values still held elsewhere stay alive.
        if (map.size() > limit) map.clear();
        map.emplace(key, value);
        return value;
    }
};

}  // namespace mf::world
