#pragma once
// The creature tick: removes creatures that are dead or out of range, may spawn one herd, steps
// every creature through its behaviour and turns what they did into sounds and blows.
#include <glm/vec3.hpp>
#include <span>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct Blow;
struct CreatureArrow;

void tick_creatures(Game& game, const world::World& world);

// The blows walkers dealt this tick, in order, against the player: parried by a guard raised just
// in time (the attacker staggers), blocked by a guard facing the attacker that can pay its
// stamina (a shield lets less through), else taken with a knock back.
void resolve_blows(Game& game, std::span<const Blow> blows);
// A creature's arrow that reached the player at `hit`: blocked by a guard facing it, else it
// hurts; a fall it causes is its archer's.
void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit);

// Once per death in the Normal mode, 1.58 s into the player's fall: the fallen figure as drawn
// becomes the body "Ranger" among the remains. A living player may leave a body again at the next
// death.
void player_corpse_step(Game& game);
// The corpse stage: dying creatures whose death motion has ended become bodies, the bodies take
// their step, their thuds, dust and crumbling are heard and seen, and a walking player shoves
// the bodies underfoot.
void advance_remains(Game& game, const world::World& world);

}  // namespace mf::game
