#pragma once
// What the figure's arms show of the weapons (game/core/arms_reading.h).
#include <glm/mat4x4.hpp>

#include "game/core/gun_carry.h"

namespace mf::game {

struct GunGrip;
struct GunSpec;
struct WeaponsArms;
struct WeaponsState;

// The bow's draw and release and the energy weapon's raise and kick.
WeaponsArms weapons_arms(const WeaponsState& weapons);
// The third-person hold of the firearm `gun` for the body frame `body` (model space): the gun
// within both hands' reach, the support hand's point and the hold's twist.
GunGrip gun_grip(const WeaponsState& weapons, const Player& player, const GunCarry& carry, const GunSpec& gun,
                 const glm::mat4& body);

}  // namespace mf::game
