#include "world/climate/regions.h"

#include <mutex>
#include <vector>

#include "base/panic.h"
#include "world/climate/ext_biomes.h"

namespace mf::world {
namespace {

struct LayoutEntry {
    uint64_t seed = 0;
    std::once_flag once;
    std::shared_ptr<const FiniteBiomeLayout> layout;
};

struct LayoutList {
    std::mutex mutex;
    std::vector<std::shared_ptr<LayoutEntry>> entries;  // never removed
};

LayoutList& layouts() {
    static LayoutList list;
    return list;
}

}  // namespace

std::shared_ptr<const FiniteBiomeLayout> finite_map_layout(uint64_t seed,
                                                           const std::function<IslandGridView()>& grid) {
    std::shared_ptr<LayoutEntry> entry;
    {
        LayoutList& list = layouts();
        std::lock_guard lock(list.mutex);
        for (const auto& e : list.entries) {
            if (e->seed == seed) {
                entry = e;
                break;
            }
        }
        if (!entry) {
            entry = std::make_shared<LayoutEntry>();
            entry->seed = seed;
            list.entries.push_back(entry);
        }
    }
    // Built outside the list's lock, once per seed; other callers for the seed wait here.
    std::call_once(entry->once, [&] {
        entry->layout = std::make_shared<const FiniteBiomeLayout>(build_finite_biome_layout(seed, grid()));
    });
    return entry->layout;
}

BiomeClimate biome_climate(Biome biome) {
    if (biome.kind == BiomeKind::Ext) {
        if (biome.ext >= kExtBiomeCount) mf::panic("regional biome");
        const ExtendedBiome& r = extended_biome(biome.ext);
        return {r.temperature, r.moisture, r.profile_weight2};
    }
    for (const RegionalProfile& p : regional_profiles())
        if (p.biome.kind == biome.kind) return {p.w[0], p.w[1], p.w[2]};
    mf::panic("regional biome");
}

}  // namespace mf::world
