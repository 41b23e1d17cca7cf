#pragma once
// What a melee swing does to flesh and bones: whether the held weapon cuts, the spray a hit
// throws, which bodies a swing reaches, how a body is knocked, and the limbs a blade cuts off a
// creature at its killing blow or off a body at any time.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/remains.h"
#include "game/records/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct Creature;

// Only slashing swings (not thrusts or work strokes) of the Sword, the Hatchet or a cutting
// arsenal blade cut.
bool can_sever_with(Slot item, uint8_t swing_kind);
// Blood (when the body bleeds) or dust flying from a hit.
void spray_gore(Game& game, glm::vec3 point, glm::vec3 velocity, bool bleeds, uint64_t seed, uint32_t count);
// The bodies of the remains a swing from `origin` reaches, in list order.
std::vector<size_t> bodies_hit_by_swing(const Remains& remains, glm::vec3 origin, float reach,
                                        glm::vec2 facing, float cos_limit, const world::World& world);
// Knocks a body: its velocity gains the impulse over its mass's root, it spins and its joints flop.
void push_body(Body& body, glm::vec3 impulse, uint64_t seed);
// At a killing blow that can cut: the bone the view ray meets comes off the creature as a limb
// that flies away, and the creature is drawn (and becomes a corpse) without it.
void sever_at_killing_blow(Game& game, const Creature& creature, glm::vec3 eye, glm::vec3 view);
// A swing on the bodies it reaches: each is knocked and thuds; a cutting swing (or the Warhammer
// on bones) cuts the bone the view ray meets off it.
void swing_on_bodies(Game& game, const world::World& world, Slot item, uint8_t swing_kind, glm::vec3 origin,
                     float reach, glm::vec2 facing, float cos_limit, glm::vec3 eye, glm::vec3 view,
                     float impulse);

}  // namespace mf::game
