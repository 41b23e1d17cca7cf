#pragma once
// Where a held firearm is and how the hands hold it: the gun in its view frame (hip to sights,
// kick, reload, the action, the run lowering and the walk bob), the gun in the world for the first
// and third person, the third-person grip pulled back within the arms' reach, and the point the
// support hand goes to (the fore-end, a rest at the side, or the reload's hand positions).
#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/core/gun_carry.h"

namespace mf::game {

struct GunSpec;
struct GunState;

// The length of an arm, shoulder to fist, from the rig's rest pivots.
float arm_reach();
// The right (0) and left (1) shoulders of the body frame, turned by the hold's twist.
std::array<glm::vec3, 2> shoulder_points(const GunSpec& gun, const glm::mat4& body);
// The torso twist of a hold: 0.14 rad for a pistol, 0.32 for the others.
float hold_twist(const GunSpec& gun);

// The aim frame of the third-person hold: the body frame, then the aim basis of the view
// direction 1.61 up and 0.06 ahead.
glm::mat4 gun_aim_frame(const Player& player, const glm::mat4& body);

// The gun in its view frame: the eye's frame in the first person, the aim frame otherwise.
glm::mat4 gun_view_pose(const GunState& state, const GunCarry& carry, const GunSpec& gun, bool first_person);
// The gun's world transform: before the eye in the first person, in the hands otherwise; `body` is
// the body frame of the player's current pose (model space).
glm::mat4 held_gun_pose(const GunState& state, const Player& player, const GunCarry& carry,
                        const GunSpec& gun, const glm::mat4& body);
// The third-person gun in the body's model space, within reach of both hands.
glm::mat4 hand_pose(const GunState& state, const Player& player, const GunCarry& carry, const GunSpec& gun,
                    const glm::mat4& body);
// The point the support hand reaches for, in the space of `gun_transform`'s target.
glm::vec3 support_hand_target(const GunState& state, const GunSpec& gun, const glm::mat4& gun_transform,
                              const glm::mat4& rest_frame, bool first_person, const glm::mat4& body);

}  // namespace mf::game
