#include "game/spacecraft/flight/rocket_probes.h"

#include <array>
#include <cmath>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/records/saved/world_objects.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

world::Block probe_block_of(const world::World& world, glm::vec3 p) {
    return world::block_at(world, cell_holding(p));
}

}  // namespace

RocketContact rocket_touches_ground(const world::World& world, const saved::Vessel& rocket) {
    const auto solid = [&](glm::vec3 local) {
        return world::is_solid(probe_block_of(world, rocket_local_to_world(rocket, local)));
    };
    for (const float h : {8.5f, 16.0f, 24.0f, 32.0f})
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * base::kPi / 4.0f;
            if (solid({5.4f * std::cos(a), h, 5.4f * std::sin(a)})) return RocketContact::Body;
        }
    constexpr std::array<glm::vec3, 9> upper{{{0.0f, 44.8f, 0.0f},
                                              {0.0f, 40.0f, 3.0f},
                                              {0.0f, 40.0f, -3.0f},
                                              {3.0f, 40.0f, 0.0f},
                                              {-3.0f, 40.0f, 0.0f},
                                              {7.0f, 7.0f, 0.0f},
                                              {-7.0f, 7.0f, 0.0f},
                                              {0.0f, 7.0f, 7.0f},
                                              {0.0f, 7.0f, -7.0f}}};
    for (const glm::vec3& p : upper)
        if (solid(p)) return RocketContact::Body;
    for (const glm::vec3& p : kRocketFeet) {
        const world::Block b = probe_block_of(world, rocket_local_to_world(rocket, p));
        if (world::is_solid(b) || b == world::Block::Water) return RocketContact::Feet;
    }
    return RocketContact::Clear;
}

std::pair<bool, float> rocket_drop_below(const world::World& world, const saved::Vessel& rocket) {
    const glm::vec3 p = rocket.position;
    const int32_t x = base::floor_to<int32_t>(p.x), z = base::floor_to<int32_t>(p.z);
    const int32_t y = base::floor_to<int32_t>(p.y);
    for (int32_t k = 0; k < 600; ++k) {
        const world::Block b = world::block_at(world, {x, y - k, z});
        if (world::is_solid(b) || b == world::Block::Water) return {true, p.y - float(y - k + 1)};
    }
    return {false, p.y};
}

bool in_sky_moon_column(glm::vec3 p) {
    return p.y > 5791.84f && p.y < 7440.8f && std::hypot(p.x - 2600.0f, p.z + 3400.0f) < 1301.0f;
}

float air_density(glm::vec3 p, bool airless) {
    if (airless || in_sky_moon_column(p)) return 0.0f;
    return std::exp(-std::max(p.y, 0.0f) / 1400.0f);
}

}  // namespace mf::game
