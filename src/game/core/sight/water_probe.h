#pragma once
// The water queries every floating or wading thing shares: the surface above a point (with and
// without the waves), whether a point is under water, the drift and push of the water, the fill of
// a liquid cell.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "world/stream/world_fwd.h"

namespace mf::game {

// The sea's still level.
inline constexpr float kSeaLevel = 3.0f;

struct WaterAtPoint {
    bool under = false;
    float surface = 0.0f;  // the still surface above the point when one was found
};

enum class FluidKind : uint8_t { None, Water, Lava };

// The still surface of the water at or just under the point: up a Water column (at most 24
// cells above the point's cell) to its top cell's fill, or the fill of a Water cell right below
// an open cell.
std::optional<float> water_surface_above(const world::World& world, glm::vec3 point);
// The first still surface found at the point or up to three cells above or below it, raised by
// the waves there.
std::optional<float> water_height_near(const world::World& world, glm::vec3 point);
// Whether the point lies under the (waved) surface, or below the fill of its own Water cell; with
// the still surface found above it.
WaterAtPoint point_in_water(const world::World& world, glm::vec3 point);
// The fill fraction of a Water or Lava cell: a level mark 1..7 fills (8 − t)·0.1125, no mark (or
// 8) fills it whole; 0 for any other cell.
float water_depth_factor(const world::World& world, glm::ivec3 cell);
// The (x, z) flow of one liquid cell of that fluid: toward lower fill and open edges that drop;
// still (0, 0) unless the cell or a neighbour of its fluid carries a level mark.
glm::vec2 fluid_flow_at(const world::World& world, glm::ivec3 cell, FluidKind fluid);
// The horizontal push of flowing water (×1.4) or lava (×0.5) on a body standing at the point.
glm::vec2 fluid_push_at(const world::World& world, glm::vec3 point);
// The horizontal drift of the water at the point, m/s: its flow, else the island current of a
// Biomes world's water, else on the open sea of other worlds an offshore drift near the coast.
glm::vec2 water_drift_at(const world::World& world, glm::vec3 point);

}  // namespace mf::game
