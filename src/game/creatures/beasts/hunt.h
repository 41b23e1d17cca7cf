#pragma once
// The hunting beasts near the player and their bites.
#include <functional>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/saved/player_values.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct CreatureTarget;
struct HostileCreature;

// How a beast's bite lands: the sound of its teeth, how hard it throws the player back and the
// cause of a fall it brings.
struct BeastBite {
    const char* sound = nullptr;
    float knock_back = 0.0f;
    FallCause cause = FallCause::Rirarod;
};
BeastBite beast_bite(CreatureKind kind);

// Where a beast's head is at a phase of its attack clip, for its voice: with `variant` the
// Thornhound's head carried forward by its chest and neck, else the Rirarod's head above its feet.
glm::vec3 creature_head_pose(bool variant, float phase, glm::vec3 position, float yaw);

// One step of the hunting beasts within 30 blocks of the player: they move, growl, call their
// strikes and pace. `bite` takes each strike that lands with its strength, in list order, before
// the next beast moves (the player's guard and body lie outside the creatures). `step_sound`
// names the footstep sound of the block underfoot.
void advance_hunting_beasts(CreaturesState& creatures, Events& events, const world::World& world,
                            const Player& player, float clock, CreatureTarget target, float body_height,
                            bool muted, const char* (*step_sound)(world::Block),
                            const std::function<void(HostileCreature&, float)>& bite);

}  // namespace mf::game
