#include "world/stream/burning.h"

#include <cmath>

#include "base/num.h"
#include "world/stream/plant_cells.h"
#include "world/stream/world.h"

namespace mf::world {
void clear_plant_at(World& world, const BlockPos& cell) {
    add_plant_cell(world, cell);
}

bool ignite_cell(World& /*world*/, const BlockPos& /*cell*/) {
    // Stand-in until the fire code lands: the World keeps no fire map, so nothing catches.
    return false;
}

void heat_burst(World& world, std::array<float, 3> p, float /*radius*/) {
    // Flora props and trees join once the World keeps its prop lists and tree store.
    const int32_t x = base::floor_to<int32_t>(p[0]);
    const int32_t y = base::floor_to<int32_t>(p[1]);
    const int32_t z = base::floor_to<int32_t>(p[2]);
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            clear_plant_at(world, {x + dx, y, z + dz});
            clear_plant_at(world, {x + dx, y - 1, z + dz});
        }
    }
}

}  // namespace mf::world
