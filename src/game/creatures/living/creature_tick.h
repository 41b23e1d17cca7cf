#pragma once
// The creature tick: removes creatures that are dead or out of range, may spawn one herd, steps
// every creature through its behaviour and turns what they did into sounds and blows.
#include <cstdint>
#include <glm/vec3.hpp>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/records/items/slot.h"
#include "models/animated.h"
#include "models/posed_part.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct DebrisBurst;

// What the creatures did to the player this tick, in order: the arrows that reached the body
// (each with where it struck), then the walkers' blows.
struct CreatureTick {
    std::vector<std::pair<CreatureArrow, glm::vec3>> arrived;
    std::vector<Blow> blows;
};
// One tick of the creature list around `anchor` (the player, or the quicksand that holds them),
// while the bestiary is on; `held` is the player's held item (berries draw grazers); the player is
// hunted only `on_foot`; `step_sound` names the footstep sound of a block.
CreatureTick step_creatures(CreaturesState& creatures, Events& events, const world::World& world,
                            const Player& player, bool on_foot, float clock, uint16_t clock_minutes,
                            glm::vec3 anchor, Slot held, const char* (*step_sound)(world::Block));
// A census line every 30 s of game time: creatures by spawn class around the player, then by
// kind, the most numerous first.
void log_creature_census(const CreaturesState& creatures, float clock);

// A creature whose blow the player parried reels back.
void stagger_parried(Creature& creature);

// The fallen figure of the player as drawn becomes the body "Ranger" among the remains; none
// this frame when its pose gives no body.
void leave_player_corpse(CreaturesState& creatures, const std::vector<models::PosedPart>& capture, float yaw,
                         glm::vec3 position);
// The bodies take their step (falling at the place's `gravity`), their thuds and dust are heard,
// and a walking player shoves the bodies underfoot. Answers the puffs of their flesh falling off and
// of their bones crumbling, in order, for the effects.
std::vector<DebrisBurst> step_remains(CreaturesState& creatures, Events& events, const world::World& world,
                                      const Player& player, float clock, float gravity);

}  // namespace mf::game
