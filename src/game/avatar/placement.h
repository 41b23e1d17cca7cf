#pragma once
// Putting bodies where they can stand: the player at a requested place, free cells near a
// column, and the wild beasts placed from the seed around the player.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/body_box.h"  // find_free_cell_near, which placing beasts shares
#include "game/records/creature_kind.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct WaterSurface;

// Moves the player to the position (lifted until the body is free, at most 800 blocks) with the
// view; renews the water state. Returns where the player was put.
glm::vec3 place_player_at(Game& game, const world::World& world, glm::vec3 position, float yaw, float pitch);

// The water at the feet from a probe at the player's position: the depth is 1.7 when the eye is
// under water or no surface was found, else the surface height over the feet.
void renew_feet_water(Game& game, const WaterSurface& water, bool eye_under);

// A beast of a paired finish standing again: made as a placed wild beast with this id, at this
// place and heading, with the health it had.
void put_back_beast(Game& game, uint64_t id, CreatureKind kind, glm::vec3 at, float yaw, uint16_t health);

// The height of the hips above the feet of the seated player (the player model's leg joint at
// rest): a seat point less this is where the feet go.
float seat_hip_height();

// Places the wild beasts of the 3 × 3 cells of 48 blocks around the player (and the two near
// the spawn) when the player has entered another cell.
void populate_beasts_around(Game& game, const world::World& world);

}  // namespace mf::game
