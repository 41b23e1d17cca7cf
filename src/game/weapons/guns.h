#pragma once
// The firearm in the player's hand, one fixed step at a time: drawing it, aiming, the spread of
// its shots, fire modes and rate of fire, the rounds in each gun and the ammunition taken from the
// pack, reloads, the shot itself and the recoil that moves the view. Also the eye point that every
// shot starts from and the zoom of an aimed gun.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <utility>

#include "game/records/slot.h"
#include "game/weapons/reload.h"
#include "models/held_gear.h"

namespace mf::game {

struct Game;
struct GunSpec;
enum class FireMode : uint8_t;

// The held gun's points: the drawn gun's, with the catalogue row's support point, or the authored
// model's own points when it names a model.
models::GunGeometry gun_geometry(const GunSpec& gun);

// The catalogue row of the held item when it is a firearm the player can work (alive, no paired finish).
const GunSpec* held_gun(const Game& game);
// The field of view divides by this: 1 / (1 + smoothstep(aim) × (max(zoom, 1) − 1)).
float gun_zoom_scale(const Game& game);
// The player's eye: the feet plus the eye height and the walk bob (damped by an aimed gun),
// less the dip of a climb.
glm::vec3 eye_position(const Game& game);
// Where the held gun's muzzle is in the world.
glm::vec3 held_muzzle_point(const Game& game, const GunSpec& gun);
// The muzzle of the gun in hand; none without one.
std::optional<glm::vec3> held_gun_muzzle(const Game& game);

// The muzzle point of a held energy weapon or gadget in its model's frame (x right, y up, −z
// forward): 0.1 up and at the front of the weapon's length, a gadget's 0.352 out.
glm::vec3 energy_muzzle_offset(Slot item);
// Where the held energy weapon's muzzle is in the world: ahead of the body along the view in the
// third person; before the eye in the first, raised to the sights as it is aimed, kicked by the
// last shot and placed for the view widened by speed.
glm::vec3 energy_muzzle_point(const Game& game);

// The ammunition item of a gun, `kEmptyHand` when it names none.
Slot gun_ammo_item(const GunSpec& gun);
// Rounds of the gun's ammunition over the bar and bag; none in Dreamer mode (unlimited).
std::optional<uint16_t> pack_ammo_count(const Game& game, const GunSpec& gun);
// The gun's rounds in the magazine (a first draw fills it in Dreamer mode, leaves it empty in
// Normal mode).
uint16_t gun_rounds(Game& game, const GunSpec& gun);
// Rounds the magazine holds when full: one more with a round chambered for the styles that keep one.
uint16_t gun_capacity(const GunSpec& gun, uint16_t rounds);

// How loud a gun's report is: its family's factor times its report's.
float gun_loudness(const GunSpec& gun);

// The pose of the held gun's reload in progress (the gun's tilt and offset, where the support
// hand goes), none without one; the arms and the gun pose read it.
std::optional<ReloadPose> reload_progress(const Game& game, const GunSpec& gun);

// The "/gun" request: the gun into the selected bar slot (in Normal mode added to the pack with
// min(max(3 × magazine, 6), 64) rounds when they fit); the reply line and whether it is a refusal.
std::pair<std::string, bool> give_gun_command(Game& game, Slot item);

// One shot of the held gun: its pellets join the live shots.
void fire_shot(Game& game, const GunSpec& gun, FireMode mode);

}  // namespace mf::game
