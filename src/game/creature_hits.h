#pragma once
// Everything that damages a creature of the creature list goes through `hit_creature`; a hit
// that empties its health kills it through `kill_creature`, which plays its death and hands the
// kill to the reward step.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// How a creature died: the death motion and the sounds follow it.
enum DeathStyle : uint8_t {
    kDeathSlash = 0,
    kDeathHeavy = 1,
    kDeathArrow = 2,
    kDeathFall = 3,
    kDeathDrowned = 4,
    kDeathBurned = 5
};

// One hit on the creature with this id: it loses health, flinches and stays alarmed; a walker
// staggers and is pushed, a lethal hit kills it. False when there is no such creature, or it is
// dead or held.
bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style);
// Kills the creature with this id unless it is dying or held.
void kill_creature(Game& game, uint64_t id, uint8_t style, glm::vec3 impulse);
// The death cry of the kind and the sound of how it died, at the body centre.
void creature_death_sounds(Game& game, uint16_t kind, uint8_t style, glm::vec3 centre);
// A kill's chat line, loot and, for a fish, the catch into the pack.
void on_creature_killed(Game& game, uint16_t kind, uint64_t id);

// One tick of the running bare-fist punch: its whoosh, its one strike on the beasts, creatures
// and remains in front of the player, its end and the chaining of a queued punch. With no punch
// the fists ease down.
void tick_creature_hits(Game& game, const world::World& world);

}  // namespace mf::game
