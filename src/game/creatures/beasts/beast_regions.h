#pragma once
// The wild beasts placed by 48-block regions around the player: the two near the spawn, one a
// region elsewhere, never one defeated; and a partner of a paired finish put back from a save.
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/records/catalogues/creature_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

// Places the wild beasts of the 3 × 3 regions of 48 blocks around `player_position` (and the two
// near the spawn) when the player has entered another region; the beasts of regions left behind
// go. With `wait_for_chunks` on a world that has beasts, waits until the player's chunk is loaded.
void populate_beasts_around(CreaturesState& creatures, const world::World& world, glm::vec3 player_position,
                            bool wait_for_chunks);
// A respawn leaves every beast and creature behind; the regions are placed anew.
void forget_beasts(CreaturesState& creatures);
// A beast of a paired finish standing again: made as a placed wild beast with this id, at this
// place and heading, with the health it had.
void put_back_beast(CreaturesState& creatures, uint64_t id, CreatureKind kind, glm::vec3 at, float yaw,
                    uint16_t health);

}  // namespace mf::game
