#pragma once
// Opening a paired finishing move: the killing blow of the melee on a hunting beast picks the
// move, its side and how far the player lunges.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The blade's reach of a weapon for the finish's blade point.
float finish_blade_reach(uint16_t weapon);

// The finish a killing blow opens. `counter` picks the sequence and the side; `distance` and
// `radius` (the horizontal distance to the victim and its body radius) set the lunge.
Finish open_paired_finish(uint64_t creature_id, uint8_t kind, uint32_t counter, uint16_t weapon,
                          glm::vec3 aim_point, float yaw, float creature_yaw, uint16_t creature_health,
                          float distance, float radius, std::optional<Species> beast);

// How much free room the finish's camera has around the player whose eye is at `eye`: 0 (walled
// in) to 5 (clear all through the script).
float finish_room_score(const world::World& world, const Finish& finish, glm::vec3 eye);
// The finish as opened, or mirrored to the other side when that side has clearly more room.
Finish choose_finish_side(const world::World& world, const Finish& opened, glm::vec3 eye);

}  // namespace mf::game
