#pragma once
// The player's body: damage, the fall when health runs out, the respawn, the locomotion step in
// every mode, the eye point and the five points of the fallen body.
#include <array>
#include <glm/vec3.hpp>

#include "game/avatar/arms_pose.h"
#include "game/avatar/figure.h"
#include "world/core/block.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;
struct Player;
struct PlayerFall;

// Takes damage (a shield absorbs it first; scaled by the difficulty) in Normal mode while no
// finish runs and the hurt cooldown is 0; a hit that empties health makes the player fall.
void hurt_player(Game& game, float damage, glm::vec3 direction);
// The player's fall: health 0, the fall state, every transient action idle.
void begin_player_fall(Game& game, float dir_x, float dir_z);
// The process-wide frost intensity (0..1) the frame reads: the tick sets it from the player's
// coldness and the respawn clears it.
float frost_intensity();
void set_frost_intensity(float value);
// Brings the player back at the spawn point.
void respawn_player(Game& game, const world::World& world);
// One tick of the player's movement in whichever mode applies, then the hazards.
void player_locomotion_step(Game& game, const world::World& world, const FrameInput& input);
// Stamina gained per second at a horizontal speed.
float stamina_regen_rate(float speed, bool guarding);
// The name of the step sound of a block.
const char* kind_name_from_table(world::Block block);
// The player's eye point.
// The state of the player's arms with this item shown in hand: swing, guard, finish, climb, fall,
// swimming, gliding and hanging.
models::ArmsState figure_arms_state(const Game& game, Slot item);
// The paired finish under way, as the figure poses it.
std::optional<FigureFinish> figure_finish(const Game& game);
glm::vec3 view_bob_offset(const Player& player);
// Where the player's camera stands this tick.
glm::vec3 camera_point(const Player& player, const world::World& world);
// The camera's view segment for the current camera mode: the camera point and the point it looks
// at (the aim's ray runs along it).
std::array<glm::vec3, 2> hand_item_transform(const Player& player, const world::World& world);
// Five points of the fallen body: head, chest, hips, then the two hands.
std::array<glm::vec3, 5> fall_body_points(const Player& player, const PlayerFall& fall);
// Gravity of the place the world is (blocks/s²).
float place_gravity(const world::World& world);
// A free standing spot stepping upward from the world's spawn point.
glm::vec3 find_free_spot(const world::World& world);
// Moves the player's feet for drawing to `alpha` (the share of a tick past the last one) of the
// way from the tick's start, unless a boat, helm, craft or seat holds the view or the last tick
// moved 8 blocks or more. Answers the true position, which the caller puts back after drawing.
glm::vec3 interpolate_player_position(Game& game, const world::World& world, float alpha);

}  // namespace mf::game
