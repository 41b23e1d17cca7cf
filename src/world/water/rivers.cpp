#include "world/water/rivers.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

#include "base/log.h"
#include "base/num.h"
#include "base/thread.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/thread_modes.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

std::pair<const int32_t*, const int32_t*> RiverNetwork::items_at(float x, float z) const {
    const int64_t cx = base::floor_to<int64_t>((x - origin_x) / 32.0f);
    const int64_t cz = base::floor_to<int64_t>((z - origin_z) / 32.0f);
    const auto m = static_cast<int64_t>(index_size);
    if (cx < 0 || cz < 0 || cx >= m || cz >= m || cell_starts.empty()) return {nullptr, nullptr};
    const auto k = static_cast<std::size_t>(cz * m + cx);
    const int32_t* base = cell_items.data();
    return {base + cell_starts[k], base + cell_starts[k + 1]};
}

namespace {

// One region's one-time build: unbuilt until the first initialiser finishes.
struct RiverSlot {
    std::mutex build;
    std::atomic<bool> built{false};
    SharedRiverNetwork network;

    SharedRiverNetwork get() const { return built.load(std::memory_order_acquire) ? network : nullptr; }
};

struct SlotKey {
    uint64_t seed = 0;
    uint64_t key = 0;
    bool operator==(const SlotKey&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const SlotKey& k) {
        return H::combine(std::move(h), k.seed, k.key);
    }
};

struct RiverCache {
    std::mutex table_lock;
    absl::flat_hash_map<SlotKey, std::shared_ptr<RiverSlot>> table;
    std::mutex in_flight_lock;
    std::vector<SlotKey> in_flight;
    // One background build of each kind at a time.
    std::mutex rivers_build;
    std::mutex near_build;
    std::atomic<uint64_t> plans{0};
    std::atomic<uint64_t> rivers_threads{0};
    std::atomic<uint64_t> near_threads{0};
    // Background builds not yet joined, with the flag each sets as its work ends. They are
    // joined rather than detached so that a process can wait for them whole, their threads'
    // own storage included, before it takes the generator's tables down.
    struct Build {
        std::shared_ptr<std::atomic<bool>> done;
        JoinHandle<void> thread;
    };
    std::mutex builds_lock;
    std::vector<Build> builds;
};

RiverCache& cache() {
    // Never freed: detached builds may still use it while the process ends.
    static RiverCache* const c = [] {
        auto* made = new RiverCache();
        // Builds in flight keep their slots and finish into them unseen.
        register_locked_seed_cache("river networks", made->table_lock, made->table);
        return made;
    }();
    return *c;
}

struct RecentNetwork {
    SlotKey key;
    SharedRiverNetwork network;
};

struct RiverThreadState {
    std::deque<RecentNetwork> recent;  // oldest first, at most 4, all of registry generation `generation`
    uint64_t generation = 0;
    double wait_ms = 0.0;
    float recorded_height = std::numeric_limits<float>::quiet_NaN();
};
thread_local RiverThreadState t_rivers;

SharedRiverNetwork recent_network(const SlotKey& key) {
    return cached_river_plan(key.seed, key.key);
}

// Find or insert; the flag says whether this call inserted it.
std::pair<std::shared_ptr<RiverSlot>, bool> slot_for(const SlotKey& key) {
    RiverCache& c = cache();
    std::lock_guard lock(c.table_lock);
    auto [it, inserted] = c.table.try_emplace(key);
    if (inserted) it->second = std::make_shared<RiverSlot>();
    return {it->second, inserted};
}

void initialise(RiverSlot& slot, uint64_t seed, const RiverRegion& region) {
    std::lock_guard lock(slot.build);
    if (slot.built.load(std::memory_order_relaxed)) return;
    slot.network = std::make_shared<const RiverNetwork>(plan_river_network(seed, region));
    cache().plans.fetch_add(1);
    slot.built.store(true, std::memory_order_release);
}

// A failed spawn forgets the slot it inserted, so that a later request tries again instead of
// finding a build that nobody runs.
void forget_slot(const SlotKey& key, const std::shared_ptr<RiverSlot>& slot) {
    RiverCache& c = cache();
    std::lock_guard lock(c.table_lock);
    const auto it = c.table.find(key);
    if (it != c.table.end() && it->second == slot && !slot->built.load()) c.table.erase(it);
}

// Starts a background build of `body`; false when no thread could be started.
template <class Body>
Result<void> start_build(const char* name, Body body, SpawnOptions options = {}) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = spawn_named(
        name,
        [body = std::move(body), done]() mutable {
            body();
            done->store(true);
        },
        options);
    if (!thread) return fail(thread.error().message());
    RiverCache& c = cache();
    std::lock_guard lock(c.builds_lock);
    // Builds that have ended are joined as new ones start, so their handles do not pile up.
    std::erase_if(c.builds, [](RiverCache::Build& b) {
        if (!b.done->load()) return false;
        (void)b.thread.join();
        return true;
    });
    c.builds.push_back({std::move(done), std::move(*thread)});
    return {};
}

void remove_in_flight(const SlotKey& key) {
    RiverCache& c = cache();
    std::lock_guard lock(c.in_flight_lock);
    std::erase(c.in_flight, key);
}

// Plans cached before the seed registries were last cleared are forgotten.
void forget_stale_plans() {
    const uint64_t generation = registry_generation();
    if (t_rivers.generation == generation) return;
    t_rivers.recent.clear();
    t_rivers.generation = generation;
}

}  // namespace

SharedRiverNetwork cached_river_plan(uint64_t a, uint64_t b) {
    forget_stale_plans();
    for (const RecentNetwork& r : t_rivers.recent)
        if (r.key == SlotKey{a, b}) return r.network;
    return nullptr;
}

void cache_river_plan(uint64_t a, uint64_t b, SharedRiverNetwork plan) {
    forget_stale_plans();
    auto& recent = t_rivers.recent;
    if (recent.size() > 3) recent.pop_front();
    recent.push_back({{a, b}, std::move(plan)});
}

std::optional<RiverRegion> river_region_of_hit(const IslandHit& hit) {
    if (!hit.found) return std::nullopt;
    return river_region_of_island(hit.island(), hit.ox, hit.oz);
}

SharedRiverNetwork river_network(uint64_t seed, const RiverRegion& region) {
    const SlotKey key{seed, region.key};
    if (auto hit = recent_network(key)) return hit;
    auto [slot, inserted] = slot_for(key);
    (void)inserted;
    SharedRiverNetwork net = slot->get();
    if (!net) {
        const auto start = std::chrono::steady_clock::now();
        initialise(*slot, seed, region);
        t_rivers.wait_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        net = slot->get();
    }
    cache_river_plan(key.seed, key.key, net);
    return net;
}

SharedRiverNetwork try_river_network(uint64_t seed, const RiverRegion& region) {
    const SlotKey key{seed, region.key};
    if (auto hit = recent_network(key)) return hit;
    auto [slot, inserted] = slot_for(key);
    if (auto net = slot->get()) return net;
    if (!inserted) return nullptr;
    const Result<void> started = start_build("rivers", [slot, seed, region] {
        RiverCache& c = cache();
        std::lock_guard lock(c.rivers_build);
        initialise(*slot, seed, region);
    });
    if (started) {
        cache().rivers_threads.fetch_add(1);
    } else {
        base::log("[rivers] {}", started.error().message());
        forget_slot(key, slot);
    }
    return nullptr;
}

size_t await_river_networks(uint64_t seed, float x0, float z0, float x1, float z1) {
    const std::vector<RiverRegion> regions = river_regions_in_rect(seed, x0, z0, x1, z1);
    for (const RiverRegion& region : regions)
        (void)river_network(seed, region);
    return regions.size();
}

void prefetch_river_network(uint64_t seed, float x, float z) {
    const auto region = river_region_at(seed, x, z);
    if (!region) return;
    const SlotKey key{seed, region->key};
    if (recent_network(key)) return;
    auto [slot, inserted] = slot_for(key);
    (void)inserted;
    if (slot->get()) return;
    RiverCache& c = cache();
    std::lock_guard lock(c.in_flight_lock);
    if (std::find(c.in_flight.begin(), c.in_flight.end(), key) != c.in_flight.end()) return;
    c.in_flight.push_back(key);
    const Result<void> started = start_build(
        "rivers-near",
        [slot, seed, r = *region, key] {
            {
                std::lock_guard build(cache().near_build);
                initialise(*slot, seed, r);
            }
            remove_in_flight(key);
        },
        SpawnOptions{.below_normal_priority = true});
    if (started) {
        c.near_threads.fetch_add(1);
    } else {
        base::log("[rivers] {}", started.error().message());
        std::erase(c.in_flight, key);
    }
}

bool no_wait_rivers() {
    return thread_mode(ThreadMode::NoWaitRivers);
}
bool river_sampling() {
    return thread_mode(ThreadMode::RiverSampling);
}
double river_wait_ms() {
    return t_rivers.wait_ms;
}

void wait_for_river_builds() {
    RiverCache& c = cache();
    for (;;) {
        std::vector<RiverCache::Build> builds;
        {
            std::lock_guard lock(c.builds_lock);
            builds.swap(c.builds);
        }
        if (builds.empty()) return;
        for (RiverCache::Build& b : builds)
            (void)b.thread.join();
    }
}

RiverCacheCounters river_cache_counters() {
    RiverCache& c = cache();
    return {c.plans.load(), c.rivers_threads.load(), c.near_threads.load()};
}

bool river_prefetch_in_flight(uint64_t seed, uint64_t key) {
    RiverCache& c = cache();
    std::lock_guard lock(c.in_flight_lock);
    return std::find(c.in_flight.begin(), c.in_flight.end(), SlotKey{seed, key}) != c.in_flight.end();
}

void record_river_height(float h) {
    t_rivers.recorded_height = h;
}

float take_recorded_river_height() {
    return t_rivers.recorded_height;
}

void clear_recorded_river_height() {
    t_rivers.recorded_height = std::numeric_limits<float>::quiet_NaN();
}

// ---- Carving and queries ----

namespace {

float rivers_smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

struct Closest {
    float t = 0.0f;
    float w = 0.0f;
    float distance = 0.0f;  // from the point to the closest point of the centre line
};

Closest closest_on(const RiverSegment& s, float x, float z) {
    const float abx = s.b_x - s.a_x;
    const float abz = s.b_z - s.a_z;
    const float len2 = std::max(abx * abx + abz * abz, 0.000001f);
    const float t = std::clamp(((x - s.a_x) * abx + (z - s.a_z) * abz) / len2, 0.0f, 1.0f);
    const float px = x - (s.a_x + t * abx);
    const float pz = z - (s.a_z + t * abz);
    return {t, s.half_width_a + (s.half_width_b - s.half_width_a) * t, std::sqrt(px * px + pz * pz)};
}

}  // namespace

RiverColumn carve_with_network(uint64_t seed, const RiverNetwork& net, float x, float z, float h, float s) {
    RiverColumn out;
    out.height = h;
    const float lx = x - net.origin_x;
    const float lz = z - net.origin_z;
    const auto n = static_cast<int64_t>(net.grid_size);
    const auto inside = [n](int64_t gx, int64_t gz) { return gx >= 0 && gz >= 0 && gx < n && gz < n; };

    // Lakes.
    const int64_t gx = base::floor_to<int64_t>(lx / 16.0f - 0.5f);
    const int64_t gz = base::floor_to<int64_t>(lz / 16.0f - 0.5f);
    uint16_t lake = 0;
    for (const auto& [dx, dz] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        if (inside(gx + dx, gz + dz)) lake = std::max(lake, net.lake_ids[(gz + dz) * n + gx + dx]);
    }
    if (lake != 0) {
        const auto v = static_cast<float>(net.lakes[lake - 1].level);
        if (h < v) {
            out.height = h - 0.8f * std::min(v - h, 5.0f);
            out.water_level = net.lakes[lake - 1].level;
            out.wet = 1;
        }
    } else {
        float best = std::numeric_limits<float>::infinity();
        int32_t best_level = 0;
        bool found = false;
        for (int64_t r = gz - 3; r <= gz + 4; ++r) {
            for (int64_t c = gx - 3; c <= gx + 4; ++c) {
                if (!inside(c, r)) continue;
                const uint16_t id = net.lake_ids[r * n + c];
                if (id == 0) continue;
                const float cx = (static_cast<float>(c) + 0.5f) * 16.0f;
                const float cz = (static_cast<float>(r) + 0.5f) * 16.0f;
                const float ox = std::max(std::fabs(lx - cx) - 16.0f, 0.0f);
                const float oz = std::max(std::fabs(lz - cz) - 16.0f, 0.0f);
                const float d = std::sqrt(ox * ox + oz * oz);
                if (!found || d < best) {
                    best = d;
                    best_level = net.lakes[id - 1].level;
                    found = true;
                }
            }
        }
        if (found) {
            const float v = static_cast<float>(best_level);
            const float rim = std::min(v + 0.6f - 0.55f * std::max(best - 1.0f, 0.0f), v + 0.6f);
            out.height = std::max(h, rim);
        }
    }
    const float h1 = out.height;

    // River segments.
    const auto [first, last] = net.items_at(x, z);
    if (first == last) return out;
    bool kept = false;
    float q = 0.0f, w = 0.0f, bank = 0.0f;
    int32_t level = 0;
    bool levee = false;
    int32_t levee_level = std::numeric_limits<int32_t>::min();
    for (const int32_t* it = first; it != last; ++it) {
        if ((static_cast<uint32_t>(*it) & kWaterfallItem) != 0) continue;
        const RiverSegment& seg = net.segments[static_cast<std::size_t>(*it)];
        const Closest c = closest_on(seg, x, z);
        const float qq = c.distance - c.w;
        if (!kept || qq < q) {
            kept = true;
            q = qq;
            w = c.w;
            level = seg.level;
            bank = seg.bank;
        }
        if (qq >= 0.0f && qq < 4.0f && seg.is_final == 0 && (!levee || seg.level > levee_level)) {
            levee = true;
            levee_level = seg.level;
        }
    }
    if (kept && q < 46.0f) {
        const float nz = (value_noise(seed ^ 0x77c1, x / 9.0f, z / 9.0f) - 0.5f) * 1.2f;
        const auto lv = static_cast<float>(level);
        if (q < 0.0f) {
            out.water_level = std::max(out.water_level, level);
            out.wet = 1;
            const float p = std::clamp(q / std::max(w, 0.5f) + 1.0f, 0.0f, 1.0f);
            const float bed =
                lv - 1.0f - (1.0f - p * p) * (std::min(0.28f * w + 1.2f, 3.2f) - 1.0f) + 0.3f * nz;
            out.height = std::min(h1, bed);
        } else {
            const float f = 1.0f - rivers_smooth(std::clamp((q - 25.3f) / 20.7f, 0.0f, 1.0f));
            const float profile = lv + 0.4f + nz + q * (1.4f * s + 1.0f) * (0.9f * bank + 0.55f);
            out.height = std::min(h1, (1.0f - f) * h1 + f * profile);
        }
        out.bank_wetness = 1.0f - rivers_smooth(std::clamp((q - 4.0f) / 26.0f, 0.0f, 1.0f));
    }
    // Levees.
    if (h >= 3.0f && levee && out.wet == 0)
        out.height = std::max(out.height, static_cast<float>(levee_level));
    // Plunge pools.
    for (const int32_t* it = first; it != last; ++it) {
        if ((static_cast<uint32_t>(*it) & kWaterfallItem) == 0) continue;
        const Waterfall& fall = net.waterfalls[static_cast<uint32_t>(*it) & ~kWaterfallItem];
        const float dx = x - fall.foot_x;
        const float dz = z - fall.foot_z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float r = fall.pool_radius;
        const auto b = static_cast<float>(fall.bottom_level);
        if (d < r) {
            const float u = d / r;
            out.height = std::min(out.height, (b - 1.0f) - 3.5f * (1.0f - u * u));
            out.water_level = fall.bottom_level;
            out.wet = 1;
        } else if (out.wet == 0 && d < r + 3.0f) {
            out.height = std::max(out.height, b);
        }
    }
    return out;
}

RiverColumn carve_river_column(uint64_t seed, float x, float z, const IslandHit& hit, float h, float s) {
    RiverColumn start;
    start.height = h;
    if (river_sampling()) {
        record_river_height(h);
        return start;
    }
    const auto region = river_region_of_hit(hit);
    if (!region) return start;
    const SharedRiverNetwork net =
        no_wait_rivers() ? try_river_network(seed, *region) : river_network(seed, *region);
    if (!net) return start;
    return carve_with_network(seed, *net, x, z, h, s);
}

std::pair<float, float> river_current_in(const RiverNetwork& net, float x, float z) {
    const auto [first, last] = net.items_at(x, z);
    const RiverSegment* best = nullptr;
    float best_d = 0.0f;
    for (const int32_t* it = first; it != last; ++it) {
        if ((static_cast<uint32_t>(*it) & kWaterfallItem) != 0) continue;
        const RiverSegment& seg = net.segments[static_cast<std::size_t>(*it)];
        const Closest c = closest_on(seg, x, z);
        const float d = 1.0f - c.distance / std::max(c.w, 0.5f);
        if (d > 0.0f && (best == nullptr || d > best_d)) {
            best = &seg;
            best_d = d;
        }
    }
    if (best == nullptr) return {0.0f, 0.0f};
    const float dx = best->b_x - best->a_x;
    const float dz = best->b_z - best->a_z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (!std::isnormal(len)) return {0.0f, 0.0f};
    const float k = 0.85f * best_d + 0.25f;
    return {dx / len * k, dz / len * k};
}

std::pair<float, float> river_current_at(uint64_t seed, float x, float z, const IslandHit& hit) {
    const auto region = river_region_of_hit(hit);
    if (!region) return {0.0f, 0.0f};
    // Waits like the carver: the current is baked into water meshes, which must not depend on
    // whether the plan happened to be ready (a chunk read back from its cache never asked for it).
    return river_current_in(*river_network(seed, *region), x, z);
}

std::vector<Waterfall> waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1) {
    std::vector<Waterfall> out;
    const auto region = river_region_at(seed, (x0 + x1) * 0.5f, (z0 + z1) * 0.5f);
    if (!region) return out;
    const SharedRiverNetwork net = river_network(seed, *region);
    for (const Waterfall& f : net->waterfalls)
        if (x0 <= f.top_x && f.top_x < x1 && z0 <= f.top_z && f.top_z < z1) out.push_back(f);
    return out;
}

}  // namespace mf::world
