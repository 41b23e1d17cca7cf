#pragma once
// What the player's arms are doing as the systems that move them tell it, for the figure's pose
// (the avatar's `arms_pose_input`): each part is filled by its owner from its own state when the
// figure is posed, so a frame drawn between ticks shows the arms as they stand.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/items/slot.h"
#include "game/records/melee_strikes.h"

namespace mf::game {

// A punch of the bare-fists combo: kind 0..3 and the seconds since it began.
struct Punch {
    uint8_t kind = 0;
    float time = 0.0f;
};

// The hands': the melee swing, the guard, placing or eating, the raised fists and the punch under
// way, and the overarm throw.
struct HandsArms {
    MeleeSwing swing;
    float guard_weight = 0.0f;
    uint8_t hand_action = 0;  // 0 none, 1 placing, 2 eating
    float hand_action_time = 0.0f;
    float fists_raised = 0.0f;
    std::optional<Punch> punch;
    int32_t throw_item = -1;
    float throw_time = 0.0f;
    bool throw_released = false;
};

// The items': the item in hand and the change of the bar's item.
struct ItemsArms {
    Slot held = kEmptyHand;
    float switch_time = 1.0f;
    Slot switch_from = kEmptyHand;
    Slot switch_to = kEmptyHand;
};

// The weapons': the bow's draw and release, and the energy weapon raised with its kick. The
// weapon layers of the pose read it as the weapons fill it (WeaponPoseInput::motion).
struct WeaponsArms {
    bool bow_drawing = false;
    float bow_hold_time = 0.0f;
    bool bow_released = false;
    float bow_release_time = 0.0f;
    float bow_release_draw = 0.0f;
    float bow_up = 0.0f;
    float bow_draw = 0.0f;  // the eased draw, 0..1
    float energy_hold = 0.0f;
    float energy_kick = 0.0f;
};

// How the weapons hold the firearm in hand for the body as it stands, in the body's model space:
// the gun, the support hand's point and the hold's torso twist.
struct GunGrip {
    glm::mat4 hand{1.0f};
    glm::vec3 support{0.0f};
    float twist = 0.32f;
};

struct ArmsReading {
    HandsArms hands;
    ItemsArms items;
    WeaponsArms weapons;
    std::optional<GunGrip> gun;  // none without a firearm in hand
};

}  // namespace mf::game
