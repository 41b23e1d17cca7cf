#pragma once
// The player on foot, the heart of the player stage: the body's timers, the quicksand that may
// catch and hold the player, and the prickly plants.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct BodyHarm;

// The body's clocks of one tick on foot: the hurt, burn, landing and quicksand timers, the
// stamina regained (slower under a raised guard) and the end of the use gesture; then the marsh
// water.
void on_foot_timers(Player& player, AvatarState& avatar, bool guarding, const world::World& world);
// Quicksand under a grounded player catches them.
void catch_in_quicksand(Player& player, AvatarState& avatar, Events& events, float clock,
                        const world::World& world);
// After the move: a player stuck in quicksand struggles, an escape plays, prickly plants sting.
void quicksand_and_plants(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                          FrameInput& input, const BodyHarm& harm);

}  // namespace mf::game
