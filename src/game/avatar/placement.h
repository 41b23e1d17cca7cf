#pragma once
// Putting bodies where they can stand: the player at a requested place and free cells near a
// column.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

namespace mf::world {
class World;
}

namespace mf::game {

struct AvatarState;
struct Player;
struct WaterSurface;

// The avatar's part of moving the player to a place: the position lifted until the body is free
// (at most 800 blocks), then the body put there, at rest, with the view and its water renewed.
glm::vec3 free_spot_above(const world::World& world, glm::vec3 position);
void set_player_place(Player& player, AvatarState& avatar, const world::World& world, glm::vec3 found,
                      float yaw, float pitch);

// The water at the feet from a probe at the player's position: the depth is 1.7 when the eye is
// under water or no surface was found, else the surface height over the feet.
void renew_feet_water(const Player& player, AvatarState& avatar, const WaterSurface& water, bool eye_under);

// The height of the hips above the feet of the seated player (the player model's leg joint at
// rest): a seat point less this is where the feet go.
float seat_hip_height();

// A place on ground, in the open and out of water and lava, for a body of this box, searched in
// rings of radius 0..6 around the column; none when no column qualifies.
std::optional<glm::vec3> find_free_cell_near(const world::World& world, float half_width, float height,
                                             int32_t x, int32_t z);

}  // namespace mf::game
