#pragma once
// The rowboats' share of the tick: the boats nobody rows drift and settle, the rowed one answers
// its rower, collisions hurt the hulls, and boats gone under leave the list.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct ShipsState;

// Every boat but the rowed one that is going under or lies within 96 of the player takes its step;
// then the boats gone under (health 0, sinking past 5.5) leave, the rowed index following its boat.
void advance_free_boats(ShipsState& ships, Events& events, EffectsState& effects, float clock,
                        const Player& player, const world::World& world);

// The rower's keys of one tick.
struct RowKeys {
    float turn = 0.0f;  // −1 port … +1 starboard
    float row = 0.0f;   // −1 backing water … +1 pulling
    bool step_out = false;
};
enum class RowOutcome : uint8_t { NotRowing, Rowing, SteppedOut, Sank };
// The rowed boat's step: the player sits in its seat and turns with it; the step-out key, or a
// boat going under for more than 1.2 s ("chat.boat.sinks"), puts the player over the side.
RowOutcome row_boat(ShipsState& ships, Player& player, Events& events, EffectsState& effects, float clock,
                    const RowKeys& keys, const world::World& world);

}  // namespace mf::game
