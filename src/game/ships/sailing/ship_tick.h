#pragma once
// The ships' stage of the tick: every ship near enough takes its step, the player aboard is
// carried along, and the ship the player is on creaks and throws its bow wave.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct ShipsState;

// One tick of the ships: each near ship steps and meets its hazards, damaged hulls smoke, and the
// marks, particles and debris around them age; a helm zoom of 0 is read as 1. `clock` is the game
// time in seconds.
void tick_ships(ShipsState& ships, Player& player, Events& events, EffectsState& effects, float clock,
                const world::World& world);

}  // namespace mf::game
