#pragma once
// Every body of the creatures system the frame draws: the hunting beasts, the living world's
// creatures, the remains and the swimming wild animals.
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/core_fwd.h"
#include "models/bones.h"
#include "models/posed_part.h"

namespace mf::game {

struct CreaturesState;

// In order: every hunting beast within `range` of `viewer` posed at `clock` (the partner of the
// player's paired finish lurching with it), the creatures within their kind's draw distance at
// `detail_factor` (alive for the player's eye, 1.6 above the feet), the remains, and every present
// swimming wild animal (kinds below the sea creatures' count) within `range`.
void draw_creature_scene(const CreaturesState& creatures, const Player& player, float clock, glm::vec3 viewer,
                         float range, float detail_factor, std::vector<models::PosedPart>& parts,
                         models::TileSlotFn tile_slot = models::legion_tile_slot);

}  // namespace mf::game
