#pragma once
// The per-creature steps of the creature tick: walkers, birds and fish, and what they report
// back to the tick (voices, deaths, footsteps, blows).
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct Creature;
struct CreaturesState;

struct StepInputs {
    float now = 0.0f;          // game time
    glm::vec3 player{0.0f};    // the player's feet
    bool target = false;       // the player can be hunted
    float concealment = 0.0f;  // plant cover at the player, 0..1
    bool crouching = false;
    bool berries = false;  // the player holds berries
};

struct VoiceEvent {
    glm::vec3 position{0.0f};
    uint16_t kind = 0;
    uint8_t code = 0;
    float size = 1.0f;
};
struct DeathEvent {
    uint16_t kind = 0;
    uint8_t cause = 0;
    glm::vec3 position{0.0f};
};
struct Footstep {
    glm::vec3 position{0.0f};
    uint16_t kind = 0;
};
struct Blow {
    uint64_t attacker = 0;
    float damage = 0.0f;
};
// A dying body meeting the ground.
struct Thud {
    glm::vec3 position{0.0f};
    float volume = 0.0f;
    float pitch = 1.0f;
};
struct CreatureEvents {
    std::vector<VoiceEvent> voices;
    std::vector<DeathEvent> deaths;
    std::vector<Footstep> footsteps;
    std::vector<Blow> blows;
    std::vector<Thud> thuds;
};

// Whether the creature at eye point E sees the player at distance d with detection factor k.
bool can_see_player(float d, float k, const world::World& world, glm::vec3 eye, glm::vec3 player);

// Arrows loosed go to the creatures' arrow list.
void walker_step(Creature& creature, CreaturesState& creatures, const world::World& world,
                 const StepInputs& in, CreatureEvents& events);
// The first Air cell above a non-Air block from 15 above the column top down; none over water.
std::optional<glm::vec3> bird_perch_scan(const world::World& world, int32_t x, int32_t z);
void bird_step(Creature& creature, const world::World& world, float now, glm::vec3 player,
               CreatureEvents& events);
void fish_step(Creature& creature, const world::World& world, float now, glm::vec3 player,
               CreatureEvents& events);

}  // namespace mf::game
