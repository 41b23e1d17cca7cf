#pragma once
// What a shot of the held firearm leaves behind besides its pellets: the muzzle flash of the
// gun's kind, the smoke, the powder haze, the back-blast of a rocket launcher, the spent casing
// and the pieces a reload throws out. Every piece goes into the gun effects list.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace mf::game {

struct WeaponsState;
struct GunSpec;
struct EffectStore;

// The flash, smoke, side puffs, haze and back-blast of one shot from the muzzle point m along
// the barrel axis d, the shooter moving at `shooter_velocity`.
void shot_effects(WeaponsState& weapons, const GunSpec& gun, glm::vec3 m, glm::vec3 d,
                  glm::vec3 shooter_velocity);
// The flash alone, by the gun's flash kind (open to tests).
void muzzle_flash(EffectStore& store, const GunSpec& gun, glm::vec3 m, glm::vec3 d,
                  glm::vec3 shooter_velocity);

// One spent casing thrown from the gun held in `pose` (columns: right, up, back; the grip).
void eject_casing(EffectStore& store, const GunSpec& gun, const glm::mat4& pose, glm::vec3 shooter_velocity);
// The pieces a reload's magazine-out step throws: a magazine, canister, belt box, clip or the
// spent cases of a cylinder, by the gun's reload style; `rounds` are those left in the gun.
void reload_drop(EffectStore& store, const GunSpec& gun, uint16_t rounds, const glm::mat4& pose,
                 glm::vec3 shooter_velocity);

}  // namespace mf::game
