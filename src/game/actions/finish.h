#pragma once
// Paired finishing moves: opened by a killing blow of the melee on a hunting beast, then played
// one tick at a time (the lunge, the partner turning, the blows, the kill and the gore) until the
// script ends and the beast dies; or ended early when the game changes state.
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/records/player_values.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The blade's reach of a weapon for the finish's blade point.
float finish_blade_reach(uint16_t weapon);

// The finish a killing blow opens. `counter` picks the sequence and the side; `distance` and
// `radius` (the horizontal distance to the victim and its body radius) set the lunge.
Finish open_paired_finish(uint64_t creature_id, uint8_t kind, uint32_t counter, uint16_t weapon, glm::vec3 aim_point,
                          float yaw, float creature_yaw, uint16_t creature_health, float distance, float radius,
                          std::optional<Species> beast);

// One tick of the finish under way (the tick runs it in place of the player's stages).
void paired_finish_step(Game& game, const world::World& world);
// Ends a finish at once: the partner dies and the kill is credited.
void end_paired_finish(Game& game);

}  // namespace mf::game
