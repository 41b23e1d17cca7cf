#include "world/gen/column/spawn_point.h"

#include <cmath>

#include "base/num.h"
#include "world/climate/islands.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/island_cells.h"
#include "world/hell/hell.h"
#include "world/planets/moon.h"
#include "world/planets/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

std::pair<int32_t, int32_t> islands_spawn(uint64_t seed) {
    const IslandCell cell = island_cell(seed, 0, 0);
    const uint64_t h = mix(seed ^ 0xb7a3ull);
    const float angle = base::kTwoPi * unit(h, 40);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float centre_x = 72.0f * (unit(h, 24) - 0.5f);
    const float centre_z = 72.0f * (unit(h, 1) - 0.5f);
    const float a = 201.0f + 43.0f * unit(h, 31);
    const float u = (0.48f + 0.18f * unit(h, 29)) * a;
    const float v = island_layout_noise(cell, u) + 19.0f;
    const float x = centre_x + u * c - v * s;
    const float z = centre_z + u * s + v * c;
    return {round_to_i32(x), round_to_i32(z)};
}

}  // namespace

std::pair<int32_t, int32_t> world_spawn_point(uint64_t seed) {
    const WorldKind kind = world_kind_of_seed(seed);
    switch (kind) {
        case WorldKind::Moon: {
            const auto p = moon_arrival_point(seed, 0, 0);
            return {p.x, p.z};
        }
        case WorldKind::Hell: {
            const auto p = find_hell_arrival(seed, 0, 0);
            return {p.x, p.z};
        }
        case WorldKind::Biomes: {
            const uint64_t h = mix(seed ^ 0x5bac0001ull);
            return {static_cast<int32_t>(h % 41) - 20, static_cast<int32_t>((h >> 16) % 41) - 20};
        }
        case WorldKind::Islands:
            return islands_spawn(seed);
        default: {
            const auto p = planet_arrival_point(static_cast<uint8_t>(kind), seed, 0, 0);
            return {p.x, p.z};
        }
    }
}

}  // namespace mf::world
