#pragma once
// Opening a paired finishing move: the killing blow of the melee on a hunting beast picks the
// move, its side and how far the player lunges.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/player_values.h"

namespace mf::game {

// The blade's reach of a weapon for the finish's blade point.
float finish_blade_reach(uint16_t weapon);

// The finish a killing blow opens. `counter` picks the sequence and the side; `distance` and
// `radius` (the horizontal distance to the victim and its body radius) set the lunge.
Finish open_paired_finish(uint64_t creature_id, uint8_t kind, uint32_t counter, uint16_t weapon,
                          glm::vec3 aim_point, float yaw, float creature_yaw, uint16_t creature_health,
                          float distance, float radius, std::optional<Species> beast);

}  // namespace mf::game
