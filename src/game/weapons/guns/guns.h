#pragma once
// The firearm in the player's hand, one fixed step at a time: drawing it, aiming, the spread of
// its shots, fire modes and rate of fire, the rounds in each gun and the ammunition taken from the
// pack, reloads, the shot itself and the recoil that moves the view. Also the eye point that every
// shot starts from and the zoom of an aimed gun.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/gun_carry.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "game/weapons/guns/reload.h"
#include "models/held/held_gear.h"

namespace mf::game {

struct GunSpec;
struct GunState;
struct GunTrigger;
struct WeaponBearer;
struct WeaponsState;
enum class FireMode : uint8_t;

// The held gun's points: the drawn gun's, with the catalogue row's support point, or the authored
// model's own points when it names a model.
models::GunGeometry gun_geometry(const GunSpec& gun);

// The catalogue row of the `held` item when it is a firearm the player can work (alive, no paired finish).
const GunSpec* held_gun(const Player& player, Slot held);
// The field of view divides by this: 1 / (1 + smoothstep(aim) × (max(zoom, 1) − 1)).
float gun_zoom_scale(const Player& player, Slot held, float gun_aim);
// The player's eye: the feet plus the eye height and the walk bob (damped by an aimed gun or
// energy weapon), less the dip of a climb.
glm::vec3 eye_position(const Player& player, const WeaponsState& weapons, const GunCarry& carry,
                       float climb_dip);
// The eye of the player whose body bears the weapons, as the bearer carries them now.
glm::vec3 eye_position(const Player& player, const WeaponsState& weapons, WeaponBearer& bearer);
// Where the held gun's muzzle is in the world; `body` is the body frame of the current pose.
glm::vec3 held_muzzle_point(const GunState& state, const Player& player, const GunCarry& carry,
                            const GunSpec& gun, const glm::mat4& body);
// The muzzle of the gun in hand; none without one.
std::optional<glm::vec3> held_gun_muzzle(const GunState& state, const Player& player, const GunCarry& carry,
                                         const glm::mat4& body);
std::optional<glm::vec3> held_gun_muzzle(const WeaponsState& weapons, const Player& player,
                                         WeaponBearer& bearer);

// The muzzle point of a held energy weapon or gadget in its model's frame (x right, y up, −z
// forward): 0.1 up and at the front of the weapon's length, a gadget's 0.352 out.
glm::vec3 energy_muzzle_offset(Slot item);
// Where the held energy weapon's muzzle is in the world: in the third person at the weapon in the
// avatar's fist as the tick posed it (`figure_item_frame`), ahead of the body along the view before
// any pose; before the eye in the first, raised to the sights as it is aimed, kicked by the
// last shot and placed for the view widened by speed.
// `speed` is the avatar's.
glm::vec3 energy_muzzle_point(const WeaponsState& weapons, const Player& player, Slot held, float speed);
// The muzzle of the energy weapon or gadget `held` drawn in the fist whose item frame is `fist`.
glm::vec3 figure_muzzle_point(const glm::mat4& fist, Slot held);
// Seen from outside, an energy weapon or a gadget in hand fires from the avatar's fist as drawn.
bool fires_from_fist(const Player& player, Slot held);

// The ammunition item of a gun, `kEmptyHand` when it names none.
Slot gun_ammo_item(const GunSpec& gun);
// The rounds left in the magazines as stacks of each gun's ammunition, in gun item order (the same
// bytes every time); a gun that names no ammunition gives none. What a save gives back to the pack.
std::vector<Stack> magazine_ammo(const WeaponsState& weapons);
// Rounds of the gun's ammunition over the bar and bag of the pack in use; none in Dreamer mode
// (unlimited).
std::optional<uint16_t> pack_ammo_count(const Pockets& pack, GameMode mode, const GunSpec& gun);
// The gun's rounds in the magazine (a first draw fills it in Dreamer mode, leaves it empty in
// Normal mode).
uint16_t gun_rounds(GunState& state, GameMode mode, const GunSpec& gun);
// Rounds the magazine holds when full: one more with a round chambered for the styles that keep one.
uint16_t gun_capacity(const GunSpec& gun, uint16_t rounds);

// How loud a gun's report is: its family's factor times its report's.
float gun_loudness(const GunSpec& gun);

// The pose of the held gun's reload in progress (the gun's tilt and offset, where the support
// hand goes), none without one; the arms and the gun pose read it.
std::optional<ReloadPose> reload_progress(const GunState& state, const GunSpec& gun);

// The Normal mode's side of the "/gun" request: the gun, then min(max(3 × magazine, 6), 64) of its
// rounds when they fit, into the pack; false (the pack untouched) when the gun does not fit.
bool pack_gun(Pockets& pack, const GunSpec& gun, Slot item);
// The reply to a "/gun" request that gave `item`: its name, family, magazine and fire modes.
std::string gun_given_line(const GunSpec& gun, Slot item);
// The weapons' side of the "/gun" request for `item`: a refusal when it is no firearm or, in the
// Normal mode, when the gun does not fit `pack` (the pack in use; `pack_gun` fills it), else the
// reply line and the gun goes into the selected bar slot (the items' `set_bar_slot`).
struct GunGiven {
    std::string line;
    bool refused = false;
};
GunGiven give_gun(Pockets& pack, GameMode mode, Slot item);

// One step of the firearm in hand with the frame's trigger keys (`present` false when the gun does
// not get them): equip, aim, spread, clocks, fire mode, magazine and reload, the trigger and the
// recoil on the view. `gun_aim` and `gun_spin` are the hands' aim weight and barrel turn, `pack`
// the pack in use and `body` the body frame of the current pose.
void step_held_gun(WeaponsState& weapons, Player& player, Events& events, Pockets& pack, float& gun_aim,
                   float& gun_spin, const GunCarry& carry, const GunFooting& footing, const glm::mat4& body,
                   bool present, uint8_t attack_held, uint8_t use_held, uint8_t use_key, uint8_t unflip_key,
                   uint8_t mode_key);
// The step of the firearm the bearer holds, with the tick's trigger keys.
void update_held_gun(WeaponsState& weapons, Player& player, Events& events, WeaponBearer& bearer,
                     const GunTrigger& trigger);

}  // namespace mf::game
