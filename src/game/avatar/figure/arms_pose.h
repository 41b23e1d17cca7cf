#pragma once
// The arms' layer of the player's pose: the carry of the held item, its change, the guard, the
// melee swing, placing and eating, the pitch of a held tool, the raised fists and punches, and
// the flinch of a blow taken.
#include <cstdint>

#include "game/avatar/figure/gun_body.h"
#include "game/avatar/figure/weapon_poses.h"
#include "game/core/arms_reading.h"
#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "models/animated.h"
#include "models/avatar/player_pose.h"

namespace mf::game {

// What the arms' layer reads of the game.
struct ArmsPoseInput {
    std::optional<Slot> finish_weapon;  // a paired finish under way, with its weapon
    std::optional<models::SwingState> swing;
    Slot held = kEmptyHand;
    float switch_time = 1.0f;
    Slot switch_from = kEmptyHand;
    Slot switch_to = kEmptyHand;
    float guard_weight = 0.0f;
    uint8_t hand_action = 0;  // 0 none, 1 placing, 2 eating
    float hand_action_time = 0.0f;
    float fists_raised = 0.0f;
    std::optional<Punch> punch;
    float hurt_flinch = 0.0f;  // seconds left on a 0.24 s scale
    float two_hand_weight = 0.0f;
    bool stowed = false;              // the hands are busy: the item is put away
    std::optional<GunHoldInput> gun;  // a firearm held ready in both hands
    WeaponPoseInput weapons;          // the bow, energy weapon, spear and throw
};

// The item the hands show and how far it is lowered by a change (0 up, 1 down).
struct ShownItem {
    Slot item = kEmptyHand;
    float switch_weight = 0.0f;
};
ShownItem shown_item(const ArmsPoseInput& in);

// Completes what was gathered for the arms once the arms' state for the item shown is known: the
// item is stowed while the arms are busy, the posed items are told apart and the two-hand weight
// follows. True when a firearm in hand (`gun_in_hand`) is held ready in both hands: not stowed, no
// swing, the player alive and outside a paired finish.
bool settle_arms_input(ArmsPoseInput& in, const models::ArmsState& arms, const Player& player,
                       bool gun_in_hand);

// Edits `pose` in place; `weight` scales the whole-body part of a melee swing. The raised fists and
// the gun hold start from what `memory` kept of the last pose and leave their choice in it.
void pose_arms(const ArmsPoseInput& in, models::Pose& pose, float weight, PoseMemory& memory);

// A point of the right side taken to the side of sign `s` (1 right, -1 left).
inline glm::vec3 mirrored(glm::vec3 p, float s) {
    p.x *= s;
    return p;
}

// The guard point of an arm side (0 right, 1 left) and a punch's fist point at a time.
glm::vec3 fist_guard_point(int side);
glm::vec3 punch_fist_point(const Punch& punch);

}  // namespace mf::game
