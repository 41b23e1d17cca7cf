#pragma once
// What the weapons in hand read and move of the body and the hands that bear them: the item in
// hand and the pack in use (the items'), the hands' aim weight and barrel turn of a gun, which the
// gun's step moves, and the avatar's carry, footing and body frame. The walk moves the body and
// the hands between one weapon's step and the next within its stage, so the owners answer at the
// moment of the call.
#include <glm/mat4x4.hpp>

#include "game/core/gun_carry.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct Pockets;

struct WeaponBearer {
    virtual Slot held() = 0;
    virtual Pockets& pack() = 0;
    virtual float& gun_aim() = 0;
    virtual float& gun_spin() = 0;
    // How the body carries the weapon: the item, the hands' aim weight, the avatar's speed and
    // gait, the clock.
    virtual GunCarry carry() = 0;
    virtual GunFooting footing() = 0;
    // The body frame of the pose as it stands now (model space).
    virtual glm::mat4 body_frame() = 0;

protected:
    ~WeaponBearer() = default;
};

}  // namespace mf::game
