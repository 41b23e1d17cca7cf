#pragma once
// Stand-in for the avatar: the player's hurt, fall and respawn, the on-foot locomotion step
// (walking, running, jumping, falling with its landing damage, plain swimming and Dreamer flight),
// the eye point and the five points of the fallen body.
#include <array>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;
struct PlayerFall;

// Takes damage in Normal mode while no finish runs and the hurt cooldown is 0; a hit that leaves
// health at 0 fells the player along the blow's x and z.
void hurt_player(Game& game, float damage, glm::vec3 direction);
// Fells the player (nothing during a paired finish).
void kill_player(Game& game, float dir_x, float dir_z);
// Restores the player at the spawn point.
void respawn_player(Game& game, const world::World& world);
// The on-foot locomotion step of one tick.
void step_locomotion(Game& game, const world::World& world, const FrameInput& input);
// The player's eye point.
glm::vec3 view_bob_offset(const Game& game);
// Where the player's camera stands this tick.
glm::vec3 camera_point(const Game& game, const world::World& world);
// Five points of the fallen body: head, chest, hips, then the two hands.
std::array<glm::vec3, 5> fall_body_points(const Game& game, const PlayerFall& fall);
// Gravity of the place the world is (blocks/s²).
float place_gravity(const world::World& world);
// A free standing spot stepping upward from the world's spawn point.
glm::vec3 find_free_spot(const world::World& world);

}  // namespace mf::game
