#pragma once
// The generators' caches kept per seed, gathered behind the seed registry: each registers, when it
// is first built, how to empty itself and how many entries it holds, and reset_seed_registry()
// empties them all. A cache of values derived from the registry that lives per thread keeps
// registry_generation() beside its entries instead, since a reset moves it on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::world {

uint64_t registry_generation();

// Adds a cache to those reset_seed_registry() empties. `entries` counts what it holds.
void register_seed_cache(std::string_view name, std::function<void()> clear,
                         std::function<std::size_t()> entries);

// Registers a container kept behind `mutex`: emptied and counted under it (counted under a shared
// lock where the mutex has one). Both must outlive the registry's use of them.
template <class Mutex, class Container>
void register_locked_seed_cache(std::string_view name, Mutex& mutex, Container& container) {
    register_seed_cache(
        name,
        [&mutex, &container] {
            std::unique_lock guard(mutex);
            container.clear();
        },
        [&mutex, &container] {
            if constexpr (requires { mutex.lock_shared(); }) {
                std::shared_lock guard(mutex);
                return container.size();
            } else {
                std::unique_lock guard(mutex);
                return container.size();
            }
        });
}

// A bounded table of values derived from seeds, behind a lock and registered under `name`: a
// value it lacks is built outside the lock (two threads may build the same one; the later is
// kept), and the table empties itself when it holds more than `limit` entries as one is added.
template <class Map>
class LockedSeedMap {
public:
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;

    LockedSeedMap(std::string_view name, std::size_t limit) : limit_(limit) {
        register_locked_seed_cache(name, mutex_, map_);
    }
    LockedSeedMap(const LockedSeedMap&) = delete;
    LockedSeedMap& operator=(const LockedSeedMap&) = delete;

    // `build()` makes the value on a miss.
    template <class Build>
    Value get(const Key& key, Build&& build) {
        {
            std::lock_guard guard(mutex_);
            if (const auto it = map_.find(key); it != map_.end()) return it->second;
        }
        Value value = build();
        std::lock_guard guard(mutex_);
        if (map_.size() > limit_) map_.clear();
        map_.insert_or_assign(key, value);
        return value;
    }

    std::size_t size() const {
        std::lock_guard guard(mutex_);
        return map_.size();
    }

private:
    mutable std::mutex mutex_;
    Map map_;
    std::size_t limit_;
};

// What each registered cache holds, by name, in the order they registered.
std::vector<std::pair<std::string, std::size_t>> seed_cache_entries();

// Empties every registered cache (reset_seed_registry() does this).
void clear_seed_caches();

// A thread's last answer for one seed, kept while the seed and the registry's generation stay:
// for values asked once per column or block. Held thread_local by its user.
template <class T>
struct SeedMemo {
    bool valid = false;
    uint64_t seed = 0;
    uint64_t generation = 0;
    T value{};

    // `build(seed)` makes the value on a miss.
    template <class Build>
    const T& get(uint64_t wanted, Build&& build) {
        // Read before building: a reset after this read moves the generation on.
        const uint64_t now = registry_generation();
        if (!valid || seed != wanted || generation != now) *this = {true, wanted, now, build(wanted)};
        return value;
    }
};

// One value per seed, built on the first request outside the table's lock, once: requests for
// the same seed meanwhile wait for that build, and a build that throws leaves the next request to
// build again. Registered under `name` when constructed, so a function-local table joins the
// reset at its first use. Values handed out stay alive after a reset for as long as they are held.
template <class T>
class SeedTable {
public:
    explicit SeedTable(std::string_view name) {
        register_seed_cache(
            name, [this] { clear(); }, [this] { return size(); });
    }
    SeedTable(const SeedTable&) = delete;
    SeedTable& operator=(const SeedTable&) = delete;

    // `build(seed)` returns the value as a std::shared_ptr<const T> (or what converts to one).
    template <class Build>
    std::shared_ptr<const T> get(uint64_t seed, Build&& build) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard guard(lock_);
            for (const auto& [key, held] : slots_) {
                if (key == seed) {
                    slot = held;
                    break;
                }
            }
            if (!slot) {
                slot = std::make_shared<Slot>();
                slots_.emplace_back(seed, slot);
            }
        }
        std::call_once(slot->once, [&] { slot->value = build(seed); });
        return slot->value;
    }

    // The same, answered from this thread's last value while the seed and the registry's
    // generation stay: for values asked once per column or block. The thread keeps its last value
    // alive until it asks again.
    template <class Build>
    const std::shared_ptr<const T>& get_on_thread(uint64_t seed, Build&& build) {
        struct Last {
            const SeedTable* table = nullptr;
            SeedMemo<std::shared_ptr<const T>> memo;
        };
        static thread_local Last last;
        if (last.table != this) last = {this, {}};
        return last.memo.get(seed, [&](uint64_t s) { return get(s, std::forward<Build>(build)); });
    }

    std::size_t size() const {
        std::lock_guard guard(lock_);
        return slots_.size();
    }

    void clear() {
        std::lock_guard guard(lock_);
        slots_.clear();
    }

private:
    struct Slot {
        std::once_flag once;
        std::shared_ptr<const T> value;
    };
    mutable std::mutex lock_;
    std::vector<std::pair<uint64_t, std::shared_ptr<Slot>>> slots_;  // few seeds: a list
};

}  // namespace mf::world
