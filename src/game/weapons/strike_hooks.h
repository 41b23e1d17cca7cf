#pragma once
// What the shots, arrows and energy shots strike belongs to the creatures (the creature list and
// the hunting beasts), and a kill's reward or the player's hurt reaches further systems still.
// The weapons' steps ask and strike through these hooks, filled from the services the tick hands
// the stage (game/core/strike_services.h) or, for the energy shots, by the assembly; each hook runs
// at the point of the step where it is called, so every sound, chat line and drop keeps its order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/strike_services.h"
#include "game/core/world_probes.h"

namespace mf::game {

// What a beam meets: tag 0 a creature (target its id), 1 a beast (target its index), 2 nothing
// (then `block` is the block ray's answer); `end` is where the beam stops.
struct BeamHit {
    uint32_t tag = 2;
    uint64_t target = 0;
    BlockRayHit block;
    glm::vec3 end{0.0f};
};

// The hooks of the gun stage and of the arrows.
struct ShotHooks {
    // The first living, unheld creature a shot or an arrow meets on the segment.
    std::function<CreatureRayHit(glm::vec3 start, glm::vec3 end)> creature_on_ray;
    // The first living beast met by eight samples along the segment and then its end.
    std::function<BodyRayHit(glm::vec3 start, glm::vec3 end)> beast_on_ray;
    // A bullet or an arrow in the creature with this id (its kill rewarded); false when it took none.
    std::function<bool(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy)> shoot_creature;
    // An explosion's share on the creature with this id; false when it took none.
    std::function<bool(uint64_t id, uint16_t damage, glm::vec3 impulse)> blast_creature;
    // Damage to the beast at this index of the hostile list (its cues, the loot of a kill).
    std::function<void(size_t index, uint16_t damage)> hurt_beast;
    // The living creatures with their centres, in list order; the living beasts with the centre an
    // explosion measures to, in list order.
    std::function<std::vector<StrikeBody>()> living_creatures;
    std::function<std::vector<StrikeBody>()> living_beasts;
    // The player's hurt (the shield, a rowed boat and the fall are the avatar's).
    std::function<void(float damage, glm::vec3 direction)> hurt_player;
    // Empties what the destruction queued (sounds, cleared cells, rubble, crush zones) into the game.
    std::function<void()> drain_destruction;
    // A shot's noise of `loudness` at `origin` startles the creatures within `radius`: the count
    // of those that took notice.
    std::function<uint64_t(glm::vec3 origin, float radius, float loudness)> startle;
    // The same shot raises birds from the trees around (counting on `serial`): how many rose; 0
    // while the creature tick is off.
    std::function<uint64_t(glm::vec3 origin, float radius, float loudness, uint64_t& serial)> raise_birds;
    // An arrow fallen from its block lies as a loose arrow with this turn.
    std::function<void(glm::vec3 at, float spin)> drop_arrow;
};

}  // namespace mf::game
