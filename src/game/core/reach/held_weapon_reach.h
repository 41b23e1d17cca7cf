#pragma once
// What the gadgets reach of the weapons when they hand the held item's buttons: an energy weapon
// and a gadget share the same buttons, so the weapon in hand is posed in the fist, lowered, aimed
// or fired in one order with the gadgets' letting go and use, within that one step. The weapons
// answer on the spot (TickContext::held_weapon), as a notice would come after the gadgets' use.
#include <glm/vec3.hpp>

namespace mf::game {

// The tick's buttons: use (right) pressed and held, the alternate (left) held to aim.
struct TriggerButtons {
    bool use_pressed = false;
    bool use_held = false;
    bool alternate_held = false;
};

struct HeldWeaponReach {
    // The item in hand as drawn in the avatar's fist, posed anew when it fires from there.
    virtual void pose_in_fist() = 0;
    // No energy weapon raised: it is lowered, no beam burns and no charge goes on.
    virtual void lower() = 0;
    // The energy aim, which a gadget's left button takes as well.
    virtual void aim(bool aiming) = 0;
    // One tick of the trigger of the energy weapon in hand.
    virtual void trigger(const TriggerButtons& buttons) = 0;
    // The eye every aiming ray starts from, and the muzzle of the energy weapon or gadget in hand.
    virtual glm::vec3 eye() = 0;
    virtual glm::vec3 muzzle() = 0;

protected:
    ~HeldWeaponReach() = default;
};

}  // namespace mf::game
