// Hell arrival: a standing place on solid ground with open space above, searched outward in
// rings; and the nearest lavafall.
#include <cmath>

#include "base/num.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"

namespace mf::world {
namespace {

bool dry_open(const HellColumn& c) {
    return !c.solid && c.floor < c.ceiling && !c.lava_column && c.lava_level <= c.floor;
}

bool accepted(uint64_t seed, int32_t x, int32_t z, const HellColumn& c) {
    if (c.solid || c.lava_column || c.platform || c.has_span != 0) return false;
    if (c.ceiling - c.floor < 30 || c.floor < -9 || c.lava_level > c.floor) return false;
    if (!is_solid(hell_block_at(seed, c, x, c.floor - 1, z)) ||
        !is_solid(hell_block_at(seed, c, x, c.floor - 2, z)))
        return false;
    constexpr int32_t kAround[6][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, -2}};
    for (const auto& [dx, dz] : kAround) {
        const HellColumn n = hell_column(seed, x + dx, z + dz);
        if (!dry_open(n) || std::abs(n.floor - c.floor) > 1) return false;
    }
    return true;
}

}  // namespace

BlockPos find_hell_arrival(uint64_t seed, int32_t x0, int32_t z0) {
    for (int32_t e = 0; e < 60; ++e) {
        const int32_t n = e == 0 ? 1 : 8 * e;
        for (int32_t i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(n) * base::kTwoPi;
            const float r = 4.0f * static_cast<float>(e);
            const int32_t x = x0 + round_to_i32(r * std::cos(a));
            const int32_t z = z0 + round_to_i32(r * std::sin(a));
            const HellColumn c = hell_column(seed, x, z);
            if (accepted(seed, x, z, c)) return {x, c.floor, z};
        }
    }
    const HellCell cell = hell_cell(seed, base::floor_div(x0, 352), base::floor_div(z0, 352));
    if (cell.found == 1) return {cell.x + 5, cell.floor, cell.z};
    return {x0, hell_column(seed, x0, z0).floor, z0};
}

HellLanding nearest_hell_landing(uint64_t seed, float x, float z) {
    const int32_t cx = base::floor_to<int32_t>(x / 44.0f);
    const int32_t cz = base::floor_to<int32_t>(z / 44.0f);
    HellLanding best;
    float best_d = 0.0f;
    for (int32_t j = cz - 1; j <= cz + 1; ++j) {
        for (int32_t i = cx - 1; i <= cx + 1; ++i) {
            const std::optional<HellLavafall> fall = hell_lavafall(seed, i, j);
            if (!fall) continue;
            const float d = std::sqrt((fall->x - x) * (fall->x - x) + (fall->z - z) * (fall->z - z));
            if (best.found && d >= best_d) continue;
            if (!hell_column(seed, base::saturating_cast<int32_t>(fall->x),
                             base::saturating_cast<int32_t>(fall->z))
                     .lava_column)
                continue;
            best = {true, fall->x, fall->z};
            best_d = d;
        }
    }
    return best;
}

}  // namespace mf::world
