#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/items/inventory.h"
#include "game/records/effects_state.h"
#include "game/records/player_values.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/rocket_cabin.h"
#include "game/weapons/gun_carry.h"
#include "game/weapons/weapons_camera.h"
#include "models/posed_part.h"

namespace mf::world {
class World;
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct Blow;
struct EnergyWeapon;
struct GunSpec;
struct ShotImpact;
struct CreatureArrow;
struct Game;
struct HostileCreature;
struct PlayerReadout;

// --- fluids and effects

// Lava, fire and burning around the player's feet under the published rain; the world's block
// events become sounds and particles, and the fire particles move.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

// --- creatures

// The hunting beasts near the player and their bites on the player's guard and body; once per
// tick for a living player.
void step_hostile_creatures(Game& game, const world::World& world);

// A hunting beast's posed parts at the game clock, lurching when it is the partner of the
// player's paired finish; appended.
void posed_beast_parts(const Game& game, const HostileCreature& c, std::vector<models::PosedPart>& parts);

// The creature tick: the creature list takes its step, then the arrows that reached the player
// and the walkers' blows meet the player's guard and body, then the census line.
void tick_creatures(Game& game, const world::World& world);
// The blows walkers dealt this tick, in order, against the player: parried by a guard raised just
// in time (the attacker staggers), blocked by a guard facing the attacker that can pay its
// stamina (a shield lets less through), else taken with a knock back.
void resolve_blows(Game& game, std::span<const Blow> blows);
// A creature's arrow that reached the player at `hit`: blocked by a guard facing it, else it
// hurts; a fall it causes is its archer's.
void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit);
// Once per death in the Normal mode, 1.58 s into the player's fall: the fallen figure as drawn
// becomes the body "Ranger" among the remains. A living player may leave a body again at the next
// death.
void player_corpse_step(Game& game);
// The corpse stage: dying creatures whose death motion has ended become bodies, the player's
// fallen figure may become one, the bodies take their step and a walking player shoves them.
void advance_remains(Game& game, const world::World& world);
// One tick of the running bare-fist punch: its whoosh, its one strike on the beasts, creatures
// and remains in front of the player, its end and the chaining of a queued punch. With no punch
// the fists ease down.
void tick_creature_hits(Game& game, const world::World& world);

// --- weapons

// The camera of the frame: the avatar's view with the zoom of the weapon in hand; during a paired
// finish it steps out beside the pair when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);
// (The gun and bow steps the avatar's on-foot step calls, `update_held_gun` and `update_bow`, are
// declared in items/items.h beside the gun trigger record.)
// How the body carries the weapon in hand: the held item, the hands' aim weight, the avatar's
// speed and gait, the clock.
GunCarry gun_carry(const Game& game);
// The body frame of the player's current pose (model space).
glm::mat4 game_body_frame(const Game& game);
// The player's eye: the feet plus the eye height and the walk bob (damped by an aimed gun or
// energy weapon), less the dip of a climb.
glm::vec3 eye_position(const Game& game);
// The catalogue row of the held item when it is a firearm the player can work (alive, no paired
// finish).
const GunSpec* held_gun(const Game& game);
// The field of view divides by this for the gun in hand (1 without one).
float gun_zoom_scale(const Game& game);
// The muzzle of the gun in hand; none without one.
std::optional<glm::vec3> held_gun_muzzle(const Game& game);
// Rounds of the gun's ammunition in the pack in use; none in Dreamer mode (unlimited).
std::optional<uint16_t> pack_ammo_count(const Game& game, const GunSpec& gun);
// The "/gun" request: the gun into the selected bar slot (in Normal mode added to the pack with
// min(max(3 × magazine, 6), 64) rounds when they fit); the reply line and whether it is a refusal.
std::pair<std::string, bool> give_gun_command(Game& game, Slot item);
// The archery stage: the bow's clocks, then every arrow in order: a stuck arrow falls as a loose
// block when its block goes or is picked up when the player comes near; a flying one strikes the
// first creature or beast on its step, or sticks in a block.
void advance_archery(Game& game, const world::World& world);
// Resolves one shot of the held energy weapon: it strikes the first creature on the line of fire
// or the nearest one in a narrow cone round the aim, jumps on to further creatures as the
// weapon's chain allows, and leaves short-lived beams and sparks.
void fire_energy_shot(Game& game, const world::World& world, const EnergyWeapon& weapon);
// The held energy weapon's trigger for one tick: while aiming it is raised to the sights; the fire
// button fires at the weapon's rate. True when an energy weapon is in hand (its buttons are then
// its own). Anything but a gadget in a living hand lets go of the grapple.
bool energy_trigger(Game& game, const world::World& world, bool fire_pressed, bool fire_held, bool aim_held);
// Everything one impact of the tick does, in order: burst and sound, the block's wear, the marks.
void handle_impact(Game& game, world::World& world, const ShotImpact& impact);
// The gun stage of the tick: every live shot flies under gravity and is tested against blocks,
// water, the creatures and the beasts along its step; it hits, sticks, explodes or expires.
// Explosions hurt what stands near and carve blocks; block hits wear the struck block down until
// it breaks.
void tick_shots(Game& game, world::World& world);
// One tick of the melee swing under way, or the start of the queued one: its clock at the
// weapon's speed, the swing sound before the strike, the strike on the beasts, creatures and
// remains in the arc (with the opening of a paired finish on a killing blow), the hit-stop, and
// the chaining of the queued swing.
void melee_step(Game& game, const world::World& world);

// --- spacecraft

// The rocket the player points at and the point on it in its frame, along the look ray from the
// bobbing eye (first person) or from the camera (the other views).
std::optional<RocketPick> pick_rocket(const Game& game, const world::World& world);

// --- surroundings

// One tick of touching a belt rock: `use_held` is the tick's decision that the use is held for
// mining. A chip starts a hand swing when the hands are idle; a rock mined out gives its drop to
// the pack in use when one of it fits, and crumbles into debris.
void touch_asteroid(Game& game, bool use_held);
// Rain soaks the player and the shelter dries them, cold wetness makes them shiver, and rain
// puts out torches under the open sky; a lightning strike close by hurts them.
void advance_weather(Game& game, world::World& world);
// Every two seconds of game time: wheat off farmland drops its seeds, the rest may grow a stage.
void advance_crops(Game& game, world::World& world);
// Creatures' splash events become droplets and cues.
void water_cues(Game& game, const world::World& world);
// What the player's surroundings are like, for the flight card.
PlayerReadout update_player_climate(const Game& game, world::WorldKind kind);

// Items.
// Switches between the Normal (0) and Dreamer (1) packs, settling the one left: the hands stop
// mining, and Dreamer lifts the player out of a fall.
void set_game_mode(Game& game, GameMode mode);
// Applies one inventory screen action (nothing while dead or in a paired finish); a dropped stack
// is thrown as a loose block.
void apply_inventory_action(Game& game, const InventoryAction& action);

// Avatar.
// Keeping the player inside one period of a world that repeats. Once per frame while playing:
// when the player has left the world's period, moves the player and the nearby creatures by whole
// periods and drops the flying debris; returns the shift.
std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world);

}  // namespace mf::game
