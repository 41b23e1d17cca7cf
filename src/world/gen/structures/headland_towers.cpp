#include "world/gen/structures/headland_towers.h"

#include <bit>
#include <cstdlib>
#include <utility>

#include "world/gen/column/column_cache.h"
#include "world/water/coast.h"

namespace mf::world {

std::optional<TowerSite> headland_tower_site(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0x2A71);
    if ((h & 1) != 0) return std::nullopt;
    for (const int r : {8, 19, 30, 41, 52}) {
        const uint64_t e = std::rotl(h, r);
        const int32_t x = kHeadlandCell * cx + 16 + static_cast<int32_t>(e % 80);
        const int32_t z = kHeadlandCell * cz + 16 + static_cast<int32_t>((e >> 12) % 80);
        const Column c = sample_column_cached(seed, x, z);
        if (!is_cliff_rock(c) || c.height < 11 || c.gap.present) continue;
        bool flat = true;
        for (const auto& [ox, oz] : {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 4}, std::pair{0, -4}}) {
            if (std::abs(sample_column_cached(seed, x + ox, z + oz).height - c.height) > 2) flat = false;
        }
        if (!flat) continue;
        const int32_t tall = 8 + static_cast<int32_t>(static_cast<uint32_t>(h >> 32)) % 7;
        return TowerSite{x, z, h, c.height, tall};
    }
    return std::nullopt;
}

}  // namespace mf::world
