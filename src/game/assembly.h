#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/items/inventory.h"
#include "game/records/effects_state.h"
#include "game/records/player_values.h"
#include "game/records/slot.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/rocket_cabin.h"
#include "game/weapons/weapons_camera.h"
#include "models/posed_part.h"

namespace mf::world {
class World;
enum class Block : uint8_t;
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct Blow;
struct CreatureArrow;
struct FrameInput;
struct Game;
struct HostileCreature;
struct PlayerReadout;
struct ThrownItem;
struct Workbench;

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

// --- actions
// The hands' steps on a whole game: each hands its step the pack in use and its selected slot,
// the view it reads, and the items' records and the beasts the step reaches.

// The count of an item over the bar and bag of the pack in use.
uint32_t pack_stock(const Game& game, uint16_t item);
// Puts a stack into a bar or bag slot (0..35) of the pack in use; amount 0 empties it.
void set_pack_slot(Game& game, uint32_t slot, uint16_t item, uint16_t amount);
// The Dreamer pick: the item of whatever the player aims at goes into the selected hotbar slot.
void pick_block(Game& game, world::World& world);
// Picks up the aimed ground prop with its loot; true when the action was used up.
bool pick_ground_prop(Game& game, world::World& world);
// Collects the aimed wild catch: it leaves the creatures' wilds for the pack.
void collect_pickup(Game& game);
// Places the item's block in the cell before the aimed face when it can; a furnace or workbench
// gets its record.
void place_block_item(Game& game, world::World& world, Slot item);
// A new empty furnace at the cell, facing the player; any record already there goes first.
void place_furnace_at(Game& game, const std::array<int32_t, 3>& cell);
// A workbench record at the cell, facing the player; any record already there goes first.
void place_workbench_at(Game& game, const std::array<int32_t, 3>& cell);
// Keeps, in order, the workbenches whose cell still holds a Workbench block.
void prune_cells_without_block(std::vector<Workbench>& workbenches, const world::World& world);
// The plants: cut along the aim, a sapling planted, soil tilled or sown, the crown ahead of a
// strike stripped, foliage rustling (game/actions/plants.h).
bool cut_plants_along_aim(Game& game, world::World& world);
bool use_sapling(Game& game, world::World& world);
bool till_or_sow(Game& game, world::World& world);
void break_foliage_around(Game& game, world::World& world);
void rustle_foliage_near(Game& game, world::World& world);
// The ground props, cave props and flora props under the primary action
// (game/actions/prop_breaking.h, props_in_hand.h).
void tap_ground_prop(Game& game, world::World& world);
void hold_ground_prop(Game& game, world::World& world, bool allowed);
bool pick_cave_prop(Game& game, world::World& world);
bool pick_flora_prop(Game& game, world::World& world);
void mine_cave_prop(Game& game, world::World& world, bool mine_held);
void mine_flora_prop(Game& game, world::World& world, bool mine_held);
// One tick of block mining under the aim, and the break it leads to (game/actions/mining.h); a
// broken furnace or workbench takes its record with it.
void mine_block_tick(Game& game, world::World& world, bool allowed);
bool break_block(Game& game, world::World& world, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal = {});
// Whether a press was spent on a spacecraft hull.
bool strike_spacecraft(Game& game, world::World& world);
// The swings, the throw and the punches (game/actions/swings.h).
void start_throw(Game& game);
void advance_throw(Game& game, const world::World& world);
void attack_step(Game& game, const FrameInput& input);
void start_punch(Game& game);
void hand_swing(Game& game);
// The thrown items, which may strike the beasts (game/actions/thrown.h).
bool step_thrown_item(Game& game, const world::World& world, ThrownItem& thrown);
void advance_thrown_items(Game& game, const world::World& world);

}  // namespace mf::game
