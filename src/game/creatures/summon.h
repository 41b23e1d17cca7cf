#pragma once
// The summoning of one creature in front of the player ("/summon"): where a creature of its family
// finds room, the creature placed there facing the player, and the line that says what it is.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

// Places one creature of `kind` 5 ahead of the player's view, facing them, and says what it is;
// "no room" when there is no place for it. A kind beyond the roster does nothing.
void summon_creature(CreaturesState& creatures, const Player& player, Events& events,
                     const world::World& world, uint16_t kind);

// The finder of a free standing cell for a body of this half width and height near column x, z.
using FreeCellNear = std::optional<glm::vec3> (*)(const world::World& world, float half_width, float height,
                                                  int32_t x, int32_t z);
// Where a creature of this family and body is summoned, 5 ahead of the player's view: a bird on an
// open top, a fish in the sea, the rest in a free cell; none when there is no room.
std::optional<glm::vec3> summon_spot(const Player& player, const world::World& world, uint8_t family,
                                     float half_width, float height, FreeCellNear free_cell);

}  // namespace mf::game
