#include "world/relief/relief.h"

#include "world/gen/world_kind.h"

namespace mf::world {

namespace {

uint32_t period_of(uint64_t seed) {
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

struct LastPeriod {
    bool valid = false;
    uint64_t seed = 0;
    uint64_t generation = 0;
    uint32_t period = 193;
};
thread_local LastPeriod t_last_period;

}  // namespace

// Asked once per generated block: remembered per thread until the seed or the registries change.
uint32_t ore_period(uint64_t seed) {
    LastPeriod& last = t_last_period;
    const uint64_t generation = registry_generation();
    if (!last.valid || last.seed != seed || last.generation != generation) {
        last = {true, seed, generation, period_of(seed)};
    }
    return last.period;
}

// Stand-in until the crevasse system exists: no column lies near a crevasse.
std::optional<CrevasseSample> crevasse_at(uint64_t, int32_t, int32_t, Biome) {
    return std::nullopt;
}

}  // namespace mf::world
