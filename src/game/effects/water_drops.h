#pragma once
// Water drops on the player's body: shed when the body leaves the water, they run down it, let go,
// fall and vanish where they land.
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/records/effects_state.h"
#include "models/posed_part.h"

namespace mf::world {
class World;
}

namespace mf::game {

// Drops that cling to the body as it comes out of the water, spread over the five spots.
void shed_water_drops(EffectsState& effects, glm::vec3 feet);

// One tick of a drop; false when it goes. `speed_factor` is min(0.24 × the horizontal speed, 1).
bool step_water_drop(glm::vec3 feet, float body_yaw, float walk_phase, float speed_factor, glm::vec3 velocity,
                     const world::World& world, WaterDrop& drop);
// Every drop of the list stepped, the gone ones removed in order.
void step_water_drops(EffectsState& effects, glm::vec3 feet, float body_yaw, float walk_phase,
                      glm::vec3 velocity, const world::World& world);

// One small box per drop, swelling in while it clings and shrinking away at its end.
void water_drop_instances(std::span<const WaterDrop> drops, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
