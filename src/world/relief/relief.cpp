#include "world/relief/relief.h"

#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

namespace {

uint64_t rarity_of(uint64_t seed) {
    switch (world_settings_of_seed(seed)->ores) {
        case OreAbundance::Rare:
            return 300;
        case OreAbundance::Rich:
            return 110;
        case OreAbundance::Normal:
        default:
            return 193;
    }
}

thread_local SeedMemo<uint64_t> t_last_rarity;

}  // namespace

// Asked once per generated block: remembered per thread until the seed or the registries change.
uint64_t ore_rarity_of_seed(uint64_t seed) {
    return t_last_rarity.get(seed, rarity_of);
}

}  // namespace mf::world
