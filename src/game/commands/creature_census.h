#pragma once
// The "/mobs" chat command: the census of the creatures around the player, answered through the
// game's chat lines. The creatures offer what the census counts (game/core/census.h).
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/census.h"
#include "game/core/core_fwd.h"

namespace mf::game {

// The census of the living creatures within 80 of `me`: a summary line with the clock
// (`clock_minutes` into the day), then the species nearest first, four to a line; a note when the
// creature simulation is off.
void mobs_chat_command(const CreatureCensus& census, CensusKindOf kind_of, glm::vec3 me,
                       uint16_t clock_minutes, Events& events);

}  // namespace mf::game
