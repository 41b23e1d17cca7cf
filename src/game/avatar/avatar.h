#pragma once
// The player's body: damage, the fall when health runs out, the respawn, the locomotion step in
// every mode, the eye point and the five points of the fallen body.
#include <array>
#include <glm/vec3.hpp>
#include <optional>

#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/core/core_fwd.h"
#include "game/core/player_pose.h"
#include "game/core/sight/view_ray.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct PlayerFall;
struct Weathered;

// The body lets go of a ledge and of a climb under way (getting into a seat, say).
void let_go(AvatarState& avatar);
// The walk stops where a seat holds the player (the oars, a ship's helm): no gait, no speed.
void hold_still(AvatarState& avatar);
// Seated at a rocket's controls: no gait, speed nor air, and the swim eases off.
void sit_at_controls(AvatarState& avatar);
// The avatar's part of a hit. A hit lands in Normal mode while no finish runs and the hurt
// cooldown is 0.
bool can_take_hit(const Player& player, const AvatarState& avatar);
// Takes the damage, scaled by the difficulty, from health; answers what it took.
float take_hit(Player& player, float damage);
// The hurt timers of a hit that took `taken`; true when health ran out (the caller starts the
// fall), else the hurt cry.
bool feel_hit(Player& player, AvatarState& avatar, Events& events, float taken);
// The avatar's part of the fall, in two steps around the reading of the arms: the cry and the
// body stopped at health 0, then the pose kept for the fallen body, the fall state and every
// transient movement idle (a body in quicksand stays where the sand holds it).
void cry_fall(Player& player, Events& events);
void start_fall(Player& player, AvatarState& avatar, float clock, const ArmsPoseInput& arms, float dir_x,
                float dir_z);
// The body is lifted out of a fall: no fall state and no pose kept for the fallen body.
void lift_from_fall(AvatarState& avatar);
// The use gesture starts (again, when one is under way).
void start_use_gesture(AvatarState& avatar);
// Sets the frost over the view (`avatar.frost`) to `value` brought into 0..1 (0 when not finite):
// the tick sets it from the player's coldness and the respawn clears it.
void set_frost(AvatarState& avatar, float value);
// The avatar's record of the weather on the player becomes what the weather left, with its frost.
void take_weather_marks(AvatarState& avatar, const Weathered& weathered);
// Brings the player back at the spawn point: the body whole and idle at a free spot, its water
// renewed, the chime and the chat line. The others let go of the player as they take the
// `Respawned` notice posted here: a caller outside the tick hands the notices on to see it.
void respawn_player(Player& player, AvatarState& avatar, Events& events, const world::World& world);
// Stamina gained per second at a horizontal speed.
float stamina_regen_rate(float speed, bool guarding);
// The footstep sound of a block kind (every kind has its own row).
const char* step_sound_name(world::Block block);
// The state of the player's arms with this item shown in hand: the hands' swing and guard, then
// the body's finish, climb, fall, swimming, gliding and hanging.
models::ArmsState body_arms_state(const Player& player, const AvatarState& avatar,
                                  const std::optional<models::SwingState>& swing, float guard_weight,
                                  Slot item);
// The state of the player's arms with this item shown in hand, as the hands swing and guard.
models::ArmsState figure_arms_state(const Player& player, const AvatarState& avatar, const HandsArms& hands,
                                    Slot item);
// The arms' input from the body and what the others tell of the arms (the item shown, swing,
// guard, hand actions, bow, energy weapon, spear, throw and a firearm held ready).
ArmsPoseInput arms_pose_input(const Player& player, const AvatarState& avatar, float clock,
                              const ArmsReading& arms);
// The frame of the item in the avatar's right fist with the figure posed as it stands now: where
// the view from outside draws the held item. At a ship's helm the hands hold `helm_grips`.
glm::mat4 avatar_item_frame(const Player& player, const AvatarState& avatar, float clock,
                            const ArmsReading& arms,
                            const std::optional<std::array<glm::vec3, 2>>& helm_grips);
// The paired finish under way, as the figure poses it.
std::optional<FigureFinish> figure_finish(const Player& player);
// Where the player's camera stands this tick.
glm::vec3 camera_point(const Player& player, const world::World& world);
// The camera's view segment for the current camera mode: the camera point and the point it looks
// at (the aim's ray runs along it).
std::array<glm::vec3, 2> hand_item_transform(const Player& player, const world::World& world);
// The player's look ray this tick: the aim ray from the bobbing head along the view segment (the
// chase camera's in the views from outside).
ViewRay view_ray(const Player& player, const world::World& world);
// Five points of the fallen body: head, chest, hips, then the two hands.
std::array<glm::vec3, 5> fall_body_points(const Player& player, const PlayerFall& fall);
// Gravity of the place the world is (blocks/s²).
float place_gravity(const world::World& world);
// A free standing spot for the body at the world's spawn point: the spawn where the body fits,
// else a free cell around its column, else straight above it.
glm::vec3 find_free_spot(const world::World& world);
// Moves the player's feet for drawing to `alpha` (the share of a tick past the last one) of the
// way from the tick's start, unless a ride holds the view (`ride_view`: a boat, a helm, a craft
// or a seat keeps its own view of the player) or the last tick moved 8 blocks or more. Answers the
// true position, which the caller puts back after drawing.
glm::vec3 interpolate_player_position(Player& player, bool ride_view, float alpha);

}  // namespace mf::game
