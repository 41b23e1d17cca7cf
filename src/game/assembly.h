#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/items/inventory.h"
#include "game/records/effects_state.h"
#include "game/records/player_values.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/rocket_cabin.h"
#include "game/weapons/weapons_camera.h"
#include "models/posed_part.h"

namespace mf::world {
class World;
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct Blow;
struct CreatureArrow;
struct CreatureKill;
struct Game;
struct HostileCreature;
struct PlayerReadout;

// --- fluids and effects

// Lava, fire and burning around the player's feet under the published rain; the world's block
// events become sounds and particles, and the fire particles move.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

// --- creatures

// A kill's reward: the hands count it, its loot drops where it died (in the Normal mode) with the
// arsenal weapons of its kind, or for a fish goes into the pack (a chat suffix a stack, the pickup
// sound), then the kill's chat line.
void apply_creature_kill(Game& game, const CreatureKill& kill);
// A hit on the creature with this id, with the reward of a kill it makes; false when there is no
// such creature, or it is dead or held.
bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style);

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

// --- gadgets

// Anchor kinds of a hold, as the line's state: a block, a species creature, a beast.
enum class GrappleAnchor : int32_t { Block = 0, Creature = 1, Beast = 2 };

// The hook takes hold of `anchor` (on body `id` for a creature or beast): the rope is the distance
// from the player's middle (0.9 up), never under 1.4; a body hit makes the flesh sound.
void attach_grapple(Game& game, GrappleAnchor kind, uint64_t id, glm::vec3 anchor);
// Lets go of the hook, a hook still in flight too; the release sound only when it held.
void end_grapple(Game& game);
// Lets go of the grapple unless the hook is in hand and clears the other gadget effects.
void release_grapple(Game& game);
// The hook in hand on a use press: fires the hook from the muzzle along the view when none is out,
// else lets go. False when the hook is not in hand.
bool use_grapple_hook(Game& game);
// One tick of the line: a retracting hook comes back to the muzzle, a flying one falls and strikes
// a block or a body, a held one follows its anchor, reels in while `reel_held` and lets go of a
// body that is gone or has been pulled within 2 of the player.
void advance_grapple(Game& game, const world::World& world, bool reel_held);
// One tick of the gadgets: their timers, the boots taken off with none left in the pack, the hook
// (`use_held` reels it in while it is in hand), a pad or portal the player steps into (the hook
// let go on the way), the shield's charge and the jetpack's fuel.
void advance_gadgets(Game& game, const world::World& world, bool use_held);

// --- weapons

// The camera of the frame: the avatar's view with the zoom of the weapon in hand; during a paired
// finish it steps out beside the pair when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);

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
