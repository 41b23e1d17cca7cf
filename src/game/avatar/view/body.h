#pragma once
// The camera move that leaves the player's eyes for the fallen body.
#include <glm/vec3.hpp>
#include <span>

#include "game/core/core_fwd.h"
#include "game/core/reach/walk_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;

// Plans the fall's camera shot once, on the first call at which the body rests; the shot keeps
// clear of the living beasts within 6 blocks of the body.
void plan_fall_shot(Player& player, AvatarState& avatar, const world::World& world,
                    std::span<const BeastNearBody> beasts);

}  // namespace mf::game
