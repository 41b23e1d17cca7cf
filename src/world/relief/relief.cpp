#include "world/relief/relief.h"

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

struct LastRarity {
    bool valid = false;
    uint64_t seed = 0;
    uint64_t generation = 0;
    uint64_t modulus = 193;
};
thread_local LastRarity t_last_rarity;

}  // namespace

// Asked once per generated block: remembered per thread until the seed or the registries change.
uint64_t ore_rarity_of_seed(uint64_t seed) {
    LastRarity& last = t_last_rarity;
    const uint64_t generation = registry_generation();
    if (!last.valid || last.seed != seed || last.generation != generation) {
        last = {true, seed, generation, rarity_of(seed)};
    }
    return last.modulus;
}

}  // namespace mf::world
