// Stand-in for the ships' water queries: whole water cells, the surface at the top of the
// column's water, and still water.
#include "game/core/water_probe.h"

#include <cmath>

#include "world/stream/world.h"

namespace mf::game {

WaterAtPoint point_in_water(const world::World& world, glm::vec3 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return {};
    const int32_t x = static_cast<int32_t>(std::floor(point.x));
    int32_t y = static_cast<int32_t>(std::floor(point.y));
    const int32_t z = static_cast<int32_t>(std::floor(point.z));
    if (world::block_at(world, {x, y, z}) != world::Block::Water) return {};
    // A column of water is at most a few dozen cells deep where anything floats.
    for (int i = 0; i < 64 && world::block_at(world, {x, y + 1, z}) == world::Block::Water; ++i)
        ++y;
    return {true, static_cast<float>(y + 1)};
}

glm::vec2 fluid_push_at(const world::World&, glm::vec3) {
    return {0.0f, 0.0f};
}

}  // namespace mf::game
