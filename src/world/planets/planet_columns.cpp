// Stand-in until the planet terrain exists: the ground of the planet block stand-in (flat up to
// y = 0, rock masses on it) without seas, so that columns and chunk blocks agree.
#include "world/planets/planet_columns.h"

#include "world/planets/planets.h"

namespace mf::world {

PlanetColumn planet_surface_blocks(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z) {
    PlanetColumn p;
    p.ground_height = planet_ground_top(seed, x, z);
    p.surface = planet_block_at(planet_kind, seed, BlockPos{x, p.ground_height - 1, z});
    p.subsurface = planet_block_at(planet_kind, seed, BlockPos{x, 0, z});
    p.deep = p.subsurface;
    p.fluid_level = -28;
    return p;
}

}  // namespace mf::world
