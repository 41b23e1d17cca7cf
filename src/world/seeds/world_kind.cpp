#include "world/seeds/world_kind.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "world/seeds/seed_caches.h"

namespace mf::world {
namespace {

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

// Everything the process holds per seed, in one place so that one reset clears it all. Every
// generator thread reads it; a world's creation or opening writes it.
class SeedRegistry {
public:
    void register_settings(const std::array<uint64_t, 11>& keys, const GeneratorOptions& options);
    SharedOptions settings_of(uint64_t seed);
    void register_kind(uint64_t seed, WorldKind kind);
    WorldKind kind_of(uint64_t seed);
    void set_circumferences(const WorldCircumferences& c);
    WorldCircumferences circumferences() const;
    float damage_scale() const { return damage_scale_.load(std::memory_order_relaxed); }
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    void reset();

private:
    // Lock order: settings, then Islands, Hell, Moon, planets.
    std::shared_mutex settings_lock_;
    std::vector<std::pair<uint64_t, SharedOptions>> settings_;  // insertion order
    std::atomic<bool> settings_non_empty_{false};

    KindList<uint64_t> islands_;
    KindList<uint64_t> hell_;
    KindList<uint64_t> moon_;
    KindList<PlanetEntry> planets_;

    std::atomic<float> damage_scale_{1.0f};
    std::atomic<float> overworld_circumference_{0.0f};
    std::atomic<int32_t> planet_circumference_{0};
    // Grows with every change; caches derived from the registry keep it beside their entries.
    std::atomic<uint64_t> generation_{0};
};

SeedRegistry& seed_registry() {
    static SeedRegistry registry;
    return registry;
}

void SeedRegistry::register_settings(const std::array<uint64_t, 11>& keys, const GeneratorOptions& options) {
    float scale = 1.0f;
    if (options.difficulty == Difficulty::Easy) scale = 0.5f;
    if (options.difficulty == Difficulty::Hard) scale = 1.5f;
    damage_scale_.store(scale, std::memory_order_relaxed);

    bool changed = false;
    {
        std::unique_lock guard(settings_lock_);
        for (uint64_t key : keys) {
            const auto it = std::find_if(settings_.begin(), settings_.end(),
                                         [&](const auto& entry) { return entry.first == key; });
            const GeneratorOptions& before = it != settings_.end() ? *it->second : *default_options();
            if (!(before == options)) changed = true;
        }
        std::erase_if(settings_, [&](const auto& entry) {
            return std::find(keys.begin(), keys.end(), entry.first) != keys.end();
        });
        if (!(options == GeneratorOptions{})) {
            SharedOptions shared = std::make_shared<const GeneratorOptions>(options);
            for (uint64_t key : keys)
                settings_.emplace_back(key, shared);
        }
        settings_non_empty_.store(!settings_.empty(), std::memory_order_release);
    }
    generation_.fetch_add(1, std::memory_order_release);
    // The caches' values were built under the old options (a world created again with the same
    // seed and other choices): empty them, as a reset would. Outside the registry's lock, since a
    // cache's build holds its own lock while it reads the registry. The generation moves on again
    // after, so that no thread keeps an answer it took from a cache before it was emptied.
    if (changed) {
        clear_seed_caches();
        generation_.fetch_add(1, std::memory_order_release);
    }
}

SharedOptions SeedRegistry::settings_of(uint64_t seed) {
    if (!settings_non_empty_.load(std::memory_order_acquire)) return nullptr;
    std::shared_lock guard(settings_lock_);
    for (const auto& [key, options] : settings_) {
        if (key == seed) return options;
    }
    return nullptr;
}

void SeedRegistry::register_kind(uint64_t seed, WorldKind kind) {
    const uint8_t byte = static_cast<uint8_t>(kind);
    {
        // Always Islands, Hell, Moon, planets; released in reverse by scope order.
        std::unique_lock islands(islands_.lock);
        std::unique_lock hell(hell_.lock);
        std::unique_lock moon(moon_.lock);
        std::unique_lock planets(planets_.lock);
        place_in_list(islands_, seed, kind == WorldKind::Islands);
        place_in_list(hell_, seed, kind == WorldKind::Hell);
        place_in_list(moon_, seed, kind == WorldKind::Moon);
        std::erase_if(planets_.items, [&](const PlanetEntry& e) { return e.seed == seed; });
        if (byte <= 7) planets_.items.push_back({seed, byte});
        planets_.non_empty.store(!planets_.items.empty(), std::memory_order_release);
        planets.unlock();
        moon.unlock();
        hell.unlock();
        islands.unlock();
    }
    generation_.fetch_add(1, std::memory_order_release);
}

WorldKind SeedRegistry::kind_of(uint64_t seed) {
    if (list_holds(hell_, seed)) return WorldKind::Hell;
    if (list_holds(moon_, seed)) return WorldKind::Moon;
    if (planets_.non_empty.load(std::memory_order_acquire)) {
        std::shared_lock guard(planets_.lock);
        for (const PlanetEntry& e : planets_.items) {
            if (e.seed == seed) return planet_world_kind(e.kind);
        }
    }
    if (list_holds(islands_, seed)) return WorldKind::Islands;
    return WorldKind::Biomes;
}

void SeedRegistry::set_circumferences(const WorldCircumferences& c) {
    overworld_circumference_.store(c.overworld, std::memory_order_relaxed);
    planet_circumference_.store(c.planet, std::memory_order_relaxed);
}

WorldCircumferences SeedRegistry::circumferences() const {
    return {overworld_circumference_.load(std::memory_order_relaxed),
            planet_circumference_.load(std::memory_order_relaxed)};
}

void SeedRegistry::reset() {
    {
        std::unique_lock settings(settings_lock_);
        std::unique_lock islands(islands_.lock);
        std::unique_lock hell(hell_.lock);
        std::unique_lock moon(moon_.lock);
        std::unique_lock planets(planets_.lock);
        settings_.clear();
        settings_non_empty_.store(false, std::memory_order_release);
        for (KindList<uint64_t>* list : {&islands_, &hell_, &moon_}) {
            list->items.clear();
            list->non_empty.store(false, std::memory_order_release);
        }
        planets_.items.clear();
        planets_.non_empty.store(false, std::memory_order_release);
    }
    damage_scale_.store(1.0f, std::memory_order_relaxed);
    set_circumferences({});
    // Outside the registry's locks: a cache's build holds its own lock while it reads the registry.
    clear_seed_caches();
    generation_.fetch_add(1, std::memory_order_release);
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
    seed_registry().register_settings(keys, options);
}

namespace {

// The last answers of this thread. Generation asks for every column; the registry's shared locks
// made every worker write the same cache lines.
thread_local SeedMemo<SharedOptions> t_last_settings;
thread_local SeedMemo<WorldKind> t_last_kind;

}  // namespace

const SharedOptions& registered_world_settings(uint64_t seed) {
    return t_last_settings.get(seed, [](uint64_t s) { return seed_registry().settings_of(s); });
}

SharedOptions world_settings_of_seed(uint64_t seed) {
    SharedOptions options = registered_world_settings(seed);
    return options ? options : default_options();
}

void register_world_kind(uint64_t seed, WorldKind kind) {
    seed_registry().register_kind(seed, kind);
}

WorldKind world_kind_of_seed(uint64_t seed) {
    return t_last_kind.get(seed, [](uint64_t s) { return seed_registry().kind_of(s); });
}

float player_damage_scale() {
    return seed_registry().damage_scale();
}

uint64_t registry_generation() {
    return seed_registry().generation();
}

void register_world_circumferences(const WorldCircumferences& circumferences) {
    seed_registry().set_circumferences(circumferences);
}

WorldCircumferences world_circumferences() {
    return seed_registry().circumferences();
}

void reset_seed_registry() {
    seed_registry().reset();
}

std::string_view planet_kind_text(uint8_t planet_kind) {
    static constexpr std::array<std::string_view, 8> kPlanets = {"Verdance", "Mycora", "Glacia",  "Dunmar",
                                                                 "Cindra",   "Belt",   "Tharros", "Nereon"};
    return planet_kind < kPlanets.size() ? kPlanets[planet_kind] : std::string_view{};
}

std::string world_kind_text(WorldKind kind) {
    switch (kind) {
        case WorldKind::Islands:
            return "Islands";
        case WorldKind::Biomes:
            return "Biomes";
        case WorldKind::Hell:
            return "Hell";
        case WorldKind::Moon:
            return "Moon";
        default:
            break;
    }
    const auto k = static_cast<uint8_t>(kind);
    return k < 8 ? fmt::format("Planet({})", planet_kind_text(k)) : fmt::format("Unknown({})", k);
}

}  // namespace mf::world
