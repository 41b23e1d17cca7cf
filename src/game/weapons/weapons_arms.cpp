#include "game/weapons/weapons_arms.h"

#include "game/core/arms_reading.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {

WeaponsArms weapons_arms(const WeaponsState& weapons) {
    WeaponsArms arms;
    arms.bow_drawing = weapons.bow_drawing != 0;
    arms.bow_hold_time = weapons.bow_hold_time;
    arms.bow_released = weapons.bow_release != 0;
    arms.bow_release_time = weapons.bow_release_time;
    arms.bow_release_draw = weapons.bow_release_draw;
    arms.bow_up = weapons.bow_up;
    arms.bow_draw = weapons.bow_draw;
    arms.energy_hold = weapons.energy_raise;
    arms.energy_kick = weapons.energy_kick;
    return arms;
}

GunGrip gun_grip(const WeaponsState& weapons, const Player& player, const GunCarry& carry, const GunSpec& gun,
                 const glm::mat4& body) {
    const glm::mat4 hand = hand_pose(weapons.gun, player, carry, gun, body);
    return {hand, support_hand_target(weapons.gun, gun, hand, gun_aim_frame(player, body), false, body),
            hold_twist(gun)};
}

}  // namespace mf::game
