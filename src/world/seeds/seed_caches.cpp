#include "world/seeds/seed_caches.h"

namespace mf::world {
namespace {

struct SeedCache {
    std::string name;
    std::function<void()> clear;
    std::function<std::size_t()> entries;
};

struct SeedCaches {
    std::mutex lock;
    std::vector<SeedCache> caches;
};

SeedCaches& seed_caches() {
    static SeedCaches caches;
    return caches;
}

// A copy, so that no cache's own lock is taken under this one.
std::vector<SeedCache> registered() {
    SeedCaches& all = seed_caches();
    std::lock_guard guard(all.lock);
    return all.caches;
}

}  // namespace

void register_seed_cache(std::string_view name, std::function<void()> clear,
                         std::function<std::size_t()> entries) {
    SeedCaches& all = seed_caches();
    std::lock_guard guard(all.lock);
    all.caches.push_back({std::string(name), std::move(clear), std::move(entries)});
}

std::vector<std::pair<std::string, std::size_t>> seed_cache_entries() {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const SeedCache& cache : registered())
        out.emplace_back(cache.name, cache.entries());
    return out;
}

void clear_seed_caches() {
    for (const SeedCache& cache : registered())
        cache.clear();
}

}  // namespace mf::world
