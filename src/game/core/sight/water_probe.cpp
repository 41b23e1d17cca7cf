#include "game/core/sight/water_probe.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "world/gen/waters/waves.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/water/island_water.h"

namespace mf::game {
namespace {

using world::Block;

glm::ivec3 water_cell_of(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

Block water_block_of(const world::World& world, glm::ivec3 c) {
    return world::block_at(world, {c.x, c.y, c.z});
}

FluidKind water_fluid_of(Block b) {
    return b == Block::Water ? FluidKind::Water : b == Block::Lava ? FluidKind::Lava : FluidKind::None;
}

// The level mark of a liquid cell's edit (1..8), 0 for none.
int water_level_mark(const world::World& world, glm::ivec3 c) {
    const uint8_t code = cell_shape_at(world, {c.x, c.y, c.z});
    return code >= 241 && code <= 248 ? code - 240 : 0;
}

float water_fill_of_mark(int t) {
    return t >= 1 && t <= 7 ? static_cast<float>(8 - t) * 0.125f * 0.9f : 1.0f;
}

}  // namespace

float water_depth_factor(const world::World& world, glm::ivec3 cell) {
    if (water_fluid_of(water_block_of(world, cell)) == FluidKind::None) return 0.0f;
    return water_fill_of_mark(water_level_mark(world, cell));
}

std::optional<float> water_surface_above(const world::World& world, glm::vec3 point) {
    const glm::ivec3 c = water_cell_of(point);
    const Block here = water_block_of(world, c);
    if (here == Block::Water) {
        glm::ivec3 top = c;
        for (int i = 0; i < 24 && water_block_of(world, top + glm::ivec3(0, 1, 0)) == Block::Water; ++i)
            top.y += 1;
        return static_cast<float>(top.y) + water_depth_factor(world, top);
    }
    const glm::ivec3 below = c - glm::ivec3(0, 1, 0);
    if (water_block_of(world, below) == Block::Water && !world::is_solid(here))
        return static_cast<float>(below.y) + water_depth_factor(world, below);
    return std::nullopt;
}

std::optional<float> water_height_near(const world::World& world, glm::vec3 point) {
    for (const float dy : {0.0f, -1.0f, 1.0f, -2.0f, 2.0f, -3.0f}) {
        const auto h = water_surface_above(world, point + glm::vec3(0.0f, dy, 0.0f));
        if (!h) continue;
        return *h + water_surface_at(world, point.x, point.z, base::floor_to<int32_t>(*h));
    }
    return std::nullopt;
}

WaterAtPoint point_in_water(const world::World& world, glm::vec3 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return {};
    const auto h = water_surface_above(world, point);
    if (!h) return {};
    const float waved = *h + water_surface_at(world, point.x, point.z, base::floor_to<int32_t>(*h));
    const glm::ivec3 c = water_cell_of(point);
    const bool in_cell = water_block_of(world, c) == Block::Water &&
                         point.y < static_cast<float>(c.y) + water_depth_factor(world, c);
    return {waved > point.y || in_cell, *h};
}

glm::vec2 fluid_flow_at(const world::World& world, glm::ivec3 cell, FluidKind fluid) {
    if (fluid == FluidKind::None) return {0.0f, 0.0f};
    static constexpr glm::ivec3 kSides[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    bool flows = water_level_mark(world, cell) != 0;
    for (const glm::ivec3& d : kSides)
        if (!flows && water_fluid_of(water_block_of(world, cell + d)) == fluid &&
            water_level_mark(world, cell + d) != 0)
            flows = true;
    if (!flows) return {0.0f, 0.0f};
    const float f = water_depth_factor(world, cell);
    float delta[4] = {};
    for (int k = 0; k < 4; ++k) {
        const glm::ivec3 n = cell + kSides[k];
        const Block b = water_block_of(world, n);
        if (water_fluid_of(b) == fluid) {
            delta[k] = f - water_depth_factor(world, n);
        } else if (!world::is_solid(b)) {
            const glm::ivec3 under = n - glm::ivec3(0, 1, 0);
            if (water_fluid_of(water_block_of(world, under)) == fluid)
                delta[k] = f - (water_depth_factor(world, under) - 1.0f);
        }
    }
    return {delta[0] - delta[1], delta[2] - delta[3]};
}

glm::vec2 fluid_push_at(const world::World& world, glm::vec3 point) {
    for (const float lift : {0.1f, 0.6f}) {
        const glm::ivec3 c = water_cell_of(point + glm::vec3(0.0f, lift, 0.0f));
        const FluidKind fluid = water_fluid_of(water_block_of(world, c));
        if (fluid == FluidKind::None) continue;
        return fluid_flow_at(world, c, fluid) * (fluid == FluidKind::Water ? 1.4f : 0.5f);
    }
    return {0.0f, 0.0f};
}

glm::vec2 water_drift_at(const world::World& world, glm::vec3 point) {
    const glm::ivec3 c = water_cell_of(point);
    if (water_block_of(world, c) == Block::Water) {
        const glm::vec2 flow = fluid_flow_at(world, c, FluidKind::Water);
        if (flow != glm::vec2(0.0f)) return flow * 1.4f;
    }
    if (world.kind() == world::WorldKind::Biomes) {
        if (!water_surface_above(world, point)) return {0.0f, 0.0f};
        const auto [x, z] = world::island_river_current(world.seed(), c.x, c.z);
        return {x, z};
    }
    // The open sea drifts out from the coast, fading where the water lies open.
    const auto h = water_surface_above(world, point);
    if (!h || *h != kSeaLevel) return {0.0f, 0.0f};
    const auto open = [&](float x, float z) {
        return world::openness_at(world.seed(), base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
    };
    const glm::vec2 g{open(point.x + 6.0f, point.z) - open(point.x - 6.0f, point.z),
                      open(point.x, point.z + 6.0f) - open(point.x, point.z - 6.0f)};
    const float g2 = g.x * g.x + g.y * g.y;
    if (g2 < 1e-6f) return {0.0f, 0.0f};
    const float s = std::clamp((open(point.x, point.z) - 0.15f) / 0.45f, 0.0f, 1.0f);
    return g / std::sqrt(g2) * (1.1f * (1.0f - s * s * (3.0f - 2.0f * s)));
}

}  // namespace mf::game
