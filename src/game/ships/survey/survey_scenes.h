#pragma once
// The ships survey's land scenes: a deep-water lane near the survey's spot, a sloop rammed into a
// stone reef built there, and another run onto a sand beach. Each scene builds its blocks into the
// world, runs the ships' tick in states of its own, measures, and puts every block back.
#include <chrono>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "base/error.h"
#include "base/json.h"
#include "world/stream/world_fwd.h"
#include "world/water/column.h"

namespace mf::game {

// Whether any of five columns 6 apart across (x − 12 … x + 12) at z − 10a rises to −3 or above
// (x and z truncated toward zero).
bool land_in_row(world::GroundSampler sampler, uint64_t seed, float x, float z, int32_t a);
// The first centre, over 16 bearings and the radii R, R + 60, R + 140, whose strip from 30 ahead
// (+z) to 110 behind (−z) is deep water in every row; its point on the sea surface (y 3).
std::optional<glm::vec3> find_deep_lane(world::GroundSampler sampler, uint64_t seed, glm::vec3 spot,
                                        float radius);

// A sloop driven at 7 m/s into a stone reef: it must break up into many pieces, many of them
// floating, and settle as a staved wreck. The "rock_ram" object, or what went wrong.
Result<base::json::Value> reef_scene(world::World& world, glm::vec3 spot,
                                     std::chrono::steady_clock::time_point start);
// A sloop under full sail run at 6 m/s onto a sand slope: it must plough sand, take damage and
// stay afloat in one piece. The "beach_plough" object, or what went wrong.
Result<base::json::Value> beach_scene(world::World& world, glm::vec3 spot,
                                      std::chrono::steady_clock::time_point start);

}  // namespace mf::game
