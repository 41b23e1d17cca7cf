#pragma once
// Putting bodies where they can stand: the player at a requested place and free cells near a
// column.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/sight/body_box.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct WaterSurface;

// The avatar's part of moving the player to a place: the position lifted until the body is free
// (at most 800 blocks), then the body put there, at rest, with the view and its water renewed.
glm::vec3 free_spot_above(const world::World& world, glm::vec3 position);
void set_player_place(Player& player, AvatarState& avatar, const world::World& world, glm::vec3 found,
                      float yaw, float pitch);
// Moves the player to the position so lifted with the view, and posts `PlayerPlaced` for the
// others to let go of the player: a caller outside the tick hands the notices on to see it. Returns
// where the player was put.
glm::vec3 place_player_at(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                          glm::vec3 position, float yaw, float pitch);

// The body set down at `p` after travel or in a scene: at rest and off the ground, neither flying
// nor crouched, holding no ledge and climbing nothing, its feet's water renewed; a drop of more
// than 2 m is slowed to the ground `drop` below.
void set_down_at(Player& player, AvatarState& avatar, const world::World& world, glm::vec3 p, float drop);
// The body so set down, and `PlayerSetDown` posted for the rocket held and the chunks' wait: a
// caller outside the tick hands the notices on to see it.
void teleport_player(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                     glm::vec3 p, float drop);

// The water at the feet from a probe at the player's position: the depth is 1.7 when the eye is
// under water or no surface was found, else the surface height over the feet.
void renew_feet_water(const Player& player, AvatarState& avatar, const WaterSurface& water, bool eye_under);

// The height of the hips above the feet of the seated player (the player model's leg joint at
// rest): a seat point less this is where the feet go.
float seat_hip_height();

}  // namespace mf::game
