#pragma once
// A ship in trouble: hull damage by section, catching fire, and the per-ship hazard pass that turns
// a step's impact report into ploughed ground, crash sounds, debris, the break-up, fire, flooding,
// the plunge and the water effects around the hull.
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct ImpactReport;
struct Ship;
struct ShipsState;

namespace saved {
struct Ship;
}

// The section of a hull-frame point: 0 bow (the −z end), 1 midships, 2 stern.
size_t hull_section_of(const saved::Ship& ship, glm::vec3 local);
// The mean health of the three sections.
float mean_section_health(const saved::Ship& ship);
// An afloat ship catches fire: burning from 0 s, its orders cleared, heeling to the side it rolls
// to, no longer moored.
void catch_fire(saved::Ship& ship);
// Takes `amount` (over the kind's hull strength) off the section at the local point of an afloat
// ship; true when the ship catches fire (a section at 0 or the mean below 0.35).
bool damage_section(Ship& ship, glm::vec3 local, float amount);
// The hull's water leak rate: a damaged afloat hull takes water below a mean of 0.5, a burning
// one at 1 / its kind's burn time, a wreck none.
float leak_rate(const saved::Ship& ship);

// How many of a hull's `count` fire points burn `burn_time` seconds into the fire: a new one every
// 1.3 s.
size_t fire_points_lit(float burn_time, size_t count);

// The hazard pass of ship `index` after its step: impact, ploughing and break-up, then the water
// effects and the fire, flooding and plunge. `prev_x`, `prev_z`: where it was before the step.
void apply_ship_hazards(ShipsState& ships, size_t index, const ImpactReport& report, float prev_x,
                        float prev_z, Player& player, Events& events, EffectsState& effects, float clock,
                        const world::World& world);

}  // namespace mf::game
