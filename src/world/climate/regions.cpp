#include "world/climate/regions.h"

#include "base/panic.h"
#include "world/climate/ext_biomes.h"
#include "world/seeds/seed_caches.h"

namespace mf::world {
namespace {

SeedTable<FiniteBiomeLayout>& layouts() {
    // Never freed: detached river builds may still read it while the process ends.
    static SeedTable<FiniteBiomeLayout>* const table = new SeedTable<FiniteBiomeLayout>("biome regions");
    return *table;
}

}  // namespace

std::shared_ptr<const FiniteBiomeLayout> finite_map_layout(uint64_t seed,
                                                           const std::function<IslandGridView()>& grid) {
    // Built outside the table's lock, once per seed; other callers for the seed wait here.
    return layouts().get(seed, [&](uint64_t s) {
        return std::make_shared<const FiniteBiomeLayout>(build_finite_biome_layout(s, grid()));
    });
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
