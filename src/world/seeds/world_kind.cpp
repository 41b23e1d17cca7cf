#include "world/seeds/world_kind.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace mf::world {
namespace {

std::atomic<uint64_t> g_generation{0};
std::atomic<float> g_damage_scale{1.0f};

struct SettingsRegistry {
    std::shared_mutex lock;
    std::vector<std::pair<uint64_t, SharedOptions>> entries;  // insertion order
    std::atomic<bool> non_empty{false};
};

SettingsRegistry& settings_registry() {
    static SettingsRegistry registry;
    return registry;
}

const SharedOptions& default_options() {
    static const SharedOptions defaults = std::make_shared<const GeneratorOptions>();
    return defaults;
}

// One list of the kind registry: its own lock and a non-empty flag read without it.
template <class T>
struct KindList {
    std::shared_mutex lock;
    std::vector<T> items;
    std::atomic<bool> non_empty{false};
};

struct PlanetEntry {
    uint64_t seed;
    uint8_t kind;
};

struct KindRegistry {
    KindList<uint64_t> islands;
    KindList<uint64_t> hell;
    KindList<uint64_t> moon;
    KindList<PlanetEntry> planets;
};

KindRegistry& kind_registry() {
    static KindRegistry registry;
    return registry;
}

bool list_holds(KindList<uint64_t>& list, uint64_t seed) {
    if (!list.non_empty.load(std::memory_order_acquire)) return false;
    std::shared_lock guard(list.lock);
    return std::find(list.items.begin(), list.items.end(), seed) != list.items.end();
}

void place_in_list(KindList<uint64_t>& list, uint64_t seed, bool belongs) {
    std::erase(list.items, seed);
    if (belongs) list.items.push_back(seed);
    list.non_empty.store(!list.items.empty(), std::memory_order_release);
}

}  // namespace

uint64_t hell_seed(uint64_t seed) {
    const uint64_t h = std::rotl(seed, 23) ^ 0x48454c4c68656c6cull;
    return h == seed ? h ^ 1 : h;
}

uint64_t moon_seed(uint64_t seed) {
    const uint64_t m = std::rotl(seed, 41) ^ 0x4d4f4f4e6c756e61ull;
    return (m == seed || m == hell_seed(seed)) ? m ^ 3 : m;
}

uint64_t planet_seed(uint64_t seed, uint8_t planet_kind) {
    const uint64_t k = planet_kind;
    const uint64_t key = ((k + 1) * 0x9e3779b97f4a7c15ull) ^ 0x504c414e45540000ull;
    const uint64_t p = std::rotl(seed, static_cast<int>(17 + 3 * k)) ^ key;
    return p == seed ? p ^ 5 : p;
}

void register_world_settings(uint64_t seed, const GeneratorOptions& options) {
    std::array<uint64_t, 11> keys{};
    keys[0] = seed;
    keys[1] = hell_seed(seed);
    keys[2] = moon_seed(seed);
    for (uint8_t k = 0; k < 8; ++k)
        keys[3 + k] = planet_seed(seed, k);

    float scale = 1.0f;
    if (options.difficulty == Difficulty::Easy) scale = 0.5f;
    if (options.difficulty == Difficulty::Hard) scale = 1.5f;
    g_damage_scale.store(scale, std::memory_order_relaxed);

    SettingsRegistry& registry = settings_registry();
    std::unique_lock guard(registry.lock);
    std::erase_if(registry.entries, [&](const auto& entry) {
        return std::find(keys.begin(), keys.end(), entry.first) != keys.end();
    });
    if (!(options == GeneratorOptions{})) {
        SharedOptions shared = std::make_shared<const GeneratorOptions>(options);
        for (uint64_t key : keys)
            registry.entries.emplace_back(key, shared);
    }
    registry.non_empty.store(!registry.entries.empty(), std::memory_order_release);
    g_generation.fetch_add(1, std::memory_order_release);
}

SharedOptions registered_world_settings(uint64_t seed) {
    SettingsRegistry& registry = settings_registry();
    if (!registry.non_empty.load(std::memory_order_acquire)) return nullptr;
    std::shared_lock guard(registry.lock);
    for (const auto& [key, options] : registry.entries) {
        if (key == seed) return options;
    }
    return nullptr;
}

SharedOptions world_settings_of_seed(uint64_t seed) {
    SharedOptions options = registered_world_settings(seed);
    return options ? options : default_options();
}

void register_world_kind(uint64_t seed, WorldKind kind) {
    KindRegistry& registry = kind_registry();
    const uint8_t byte = static_cast<uint8_t>(kind);
    {
        // Always Islands, Hell, Moon, planets; released in reverse by scope order.
        std::unique_lock islands(registry.islands.lock);
        std::unique_lock hell(registry.hell.lock);
        std::unique_lock moon(registry.moon.lock);
        std::unique_lock planets(registry.planets.lock);
        place_in_list(registry.islands, seed, kind == WorldKind::Islands);
        place_in_list(registry.hell, seed, kind == WorldKind::Hell);
        place_in_list(registry.moon, seed, kind == WorldKind::Moon);
        std::erase_if(registry.planets.items, [&](const PlanetEntry& e) { return e.seed == seed; });
        if (byte <= 7) registry.planets.items.push_back({seed, byte});
        registry.planets.non_empty.store(!registry.planets.items.empty(), std::memory_order_release);
        planets.unlock();
        moon.unlock();
        hell.unlock();
        islands.unlock();
    }
    g_generation.fetch_add(1, std::memory_order_release);
}

namespace {

WorldKind registered_kind_of_seed(uint64_t seed) {
    KindRegistry& registry = kind_registry();
    if (list_holds(registry.hell, seed)) return WorldKind::Hell;
    if (list_holds(registry.moon, seed)) return WorldKind::Moon;
    if (registry.planets.non_empty.load(std::memory_order_acquire)) {
        std::shared_lock guard(registry.planets.lock);
        for (const PlanetEntry& e : registry.planets.items) {
            if (e.seed == seed) return planet_world_kind(e.kind);
        }
    }
    if (list_holds(registry.islands, seed)) return WorldKind::Islands;
    return WorldKind::Biomes;
}

// The last answer of this thread. Generation asks for every column; the registry's shared locks
// made every worker write the same cache lines.
struct LastKind {
    bool valid = false;
    uint64_t seed = 0;
    uint64_t generation = 0;
    WorldKind kind = WorldKind::Biomes;
};
thread_local LastKind t_last_kind;

}  // namespace

WorldKind world_kind_of_seed(uint64_t seed) {
    LastKind& last = t_last_kind;
    // Read before the lists: a registration after this read moves the generation on.
    const uint64_t generation = g_generation.load(std::memory_order_acquire);
    if (!last.valid || last.seed != seed || last.generation != generation)
        last = {true, seed, generation, registered_kind_of_seed(seed)};
    return last.kind;
}

float player_damage_scale() {
    return g_damage_scale.load(std::memory_order_relaxed);
}

uint64_t registry_generation() {
    return g_generation.load(std::memory_order_acquire);
}

}  // namespace mf::world
