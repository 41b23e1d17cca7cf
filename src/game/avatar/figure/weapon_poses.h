#pragma once
// The weapon layers of the arms' pose and the hang from a ledge: the bow carried low and drawn
// along the aim with its tremor and follow-through, the energy weapon raised along the aim with
// its kick, the spear in both hands through its swings, the overarm throw along its keyed path,
// and the hands on a ledge with the legs swinging below.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/arms_reading.h"
#include "game/records/items/slot.h"
#include "models/animated.h"

namespace mf::game {

// The rotation of a posed bone's world matrix, its scale taken out (a mirrored one flipped back).
glm::quat world_rotation(const glm::mat4& m);

// What the weapon layers read of the game (beyond the arms' own input).
struct WeaponPoseInput {
    glm::vec3 aim{0.0f, 0.0f, -1.0f};  // the view direction in the body's model space
    float clock = 0.0f;
    bool weapon_posed_by_caller = false;
    bool bow_held = false;       // the hotbar item is bow-like
    bool energy_served = false;  // an energy weapon or hand gadget with a raising layer
    WeaponsArms motion;          // the bow's draw and release, the energy weapon's raise and kick
    // The spear: the hotbar item and the swing's item spear-like.
    bool spear_held = false;
    bool swing_spear = false;
    // The throw under way (item -1: none).
    int32_t throw_item = -1;
    float throw_time = 0.0f;
    bool throw_released = false;
    bool throw_spear = false;  // the thrown item flies point first
};

// What the catalogue says of the items the weapon layers pose: the hotbar item `held` bow-like,
// an energy weapon or a hand gadget with a raising layer, spear-like; the swing's item (none
// without a swing) spear-like; the thrown item (-1: none) flying point first.
void classify_posed_items(WeaponPoseInput& w, Slot held, std::optional<Slot> swing_item, int32_t throw_item);

// Turns `bone` toward the model-space rotation by `weight` (shorter arc); its angles become zero.
void turn_bone_to(const models::Model& model, models::Pose& pose, size_t bone, const glm::quat& rotation,
                  float weight);

// A spear hold: the rear hand on the shaft, the shaft's direction, the front hand, the torso.
struct SpearGrip {
    bool pointed = false;
    glm::vec3 front{0.0f};
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    float yaw = 0.0f;
    float lean = 0.0f;
};
SpearGrip ready_grip();
SpearGrip lerp_grip(const SpearGrip& a, const SpearGrip& b, float t);
glm::vec3 front_hand(const SpearGrip& g);
// The grip a spear-like swing of `kind` shows `time` into it.
SpearGrip spear_swing_grip(uint8_t kind, float time);

// The overarm throw's weight at a time (0 at 0, 1 from 0.07 to 0.54, 0 again by 0.74).
float throw_weight(float time);
// The throwing hand's point on the keyed path at a time (model space, right side).
glm::vec3 throw_hand_point(float time, bool spear);

// The weapon layers over `pose`, in order: bow, energy weapon, spear, throw. `carry` says the
// arms' carry layer is on; `swing` the kind and time of a melee swing under way.
struct ArmsPoseInput;
void weapon_layers(const ArmsPoseInput& in, bool carry, models::Pose& pose);

// How much the weapon is held in both hands or thrown (bow draw, spear, throw), 0..1.
float two_hand_hold_weight(const ArmsPoseInput& in);

// The hang from a ledge.
struct HangPoseInput {
    float time = 0.0f;    // since the grab
    float shimmy = 0.0f;  // signed speed along the ledge
    float phase = 0.0f;   // 0..1 through the hand-over-hand cycle
    float strain = 0.0f;  // 0 fresh, 1 about to let go
};
void hang_pose(const HangPoseInput& hang, float clock, models::Pose& pose);

}  // namespace mf::game
