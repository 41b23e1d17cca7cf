#pragma once
// A rowboat's own step of one tick: it floats at a depth that grows as its hull is damaged, tilts
// with the waves under it, drifts with the current, turns and rows by its rower's keys, climbs onto
// a block top it rises against, and is hurt when it runs into the shore or a wall.
#include <cstdint>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct Boat;

// What the step did to the hull.
struct BoatStep {
    float damage = 0.0f;
    bool wrecked = false;  // the hull went to 0 this tick
    bool crash = false;    // struck rock hard enough to smash
};

// `turn` and `row` are the rower's keys, −1..1 (0 for a boat nobody rows).
BoatStep step_boat(Boat& boat, const world::World& world, float turn, float row);

// The rower's stroke: the oars' phase and the eased effort follow the row key; a boat without a
// rower lets its effort fade.
void stroke_oars(Boat& boat, float row, bool rowed);

}  // namespace mf::game
