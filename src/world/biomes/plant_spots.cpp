// Stand-in for the ground-cover patches: none.
#include "world/biomes/plant_spots.h"

namespace mf::world {

uint8_t surface_patch_at(uint64_t, int32_t, int32_t, uint64_t) {
    return 0;
}

}  // namespace mf::world
