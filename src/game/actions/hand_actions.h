#pragma once
// The hands' chain of what a use or a strike does in the actions stage: which interaction or use
// is tried first, what a success spends, the mining, the felling, the placing and the Dreamer
// pick. What the chain needs of the other systems at once comes through the reaches
// (game/core/reach/): the items' pack and records, the rides, the avatar's body, the beasts and the
// others' strikes.
#include <array>
#include <cstdint>

#include "game/core/core_fwd.h"
#include "game/core/reach/hand_reaches.h"
#include "game/records/items/slot.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreatureStrikes;
struct HandsState;
struct HatchetGuide;
struct LookBodies;
struct TickContext;

// What the hands work on besides their own state, and whom they ask.
struct HandWork {
    HandsState& hands;
    Player& player;
    AimRecord& aim;
    Events& events;
    EffectsState& effects;
    float clock = 0.0f;
    world::World& world;
    PackReach& items;
    RideReach& rides;
    BodyReach& body;
    BeastReach& beasts;
    ArmsReach& arms;
    LookBodies& looks;
    HatchetGuide& hatchet;
    CreatureStrikes& strikes;
};

// The hands' work within a stage: the tick's player, aim, events, clock and world, with the
// others' answers the tick hands the stage (TickContext::hand_reaches, its services' look,
// hatchet guide and the creatures' strikes).
HandWork hand_work(HandsState& hands, TickContext& tick);

// One tick of the hands in the actions stage: interacting, mining blocks and props, breaking
// ground props, felling, melee swings, placing and the use of the held item, the Dreamer pick;
// consumes the keys it uses.
void hands_actions(const HandWork& work, FrameInput& input);
// One tick of the melee swing under way, or the start of the queued one: its clock at the
// weapon's speed, the swing sound before the strike, the strike on the beasts, creatures and
// remains in the arc (the creatures'), the hit-stop, and the chaining of the queued swing. A
// killing blow on a beast may open a paired finish, which stops the player and the hands.
void melee_step(const HandWork& work);
// Rewrites the aim targets and label from the look: the blocks and the bodies along it, then the
// trunks and props; eases the near-wall factor.
void update_aim(const HandWork& work);
// Using what is in reach: the ship's helm, the rocket's helm, the craft's controls, then the
// nearest object of the world the use key works on.
bool interact_in_reach(const HandWork& work);
// The use action of the held item: the workbench, the furnace, the boat, a thrown item, farming,
// saplings, buckets, the ship, the craft, the rocket, ground props, pickups, then placing or
// eating.
void use_held_item(const HandWork& work);
// The use on a workbench block at `cell` (the aimed block cell): mends the most worn boat within
// 9, or opens the inventory; true when the use was handled.
bool use_workbench(const HandWork& work, const std::array<int32_t, 3>& cell);
// The use of an aimed furnace block: opens its panel with the inventory screen. False when the
// aim is elsewhere or the player may not use it now.
bool use_furnace(const HandWork& work);
// The use of a held bucket on the aimed block, with the avatar's use gesture when it acts; false
// when the bucket (or the aim) cannot act, so the use goes on to the next action.
bool use_bucket(const HandWork& work);
// The Dreamer pick: the item of whatever the player aims at goes into the selected hotbar slot.
void pick_block(const HandWork& work);
// Collects the aimed wild catch: it leaves the wildlife for the pack.
void collect_pickup(const HandWork& work);
// Places the item's block in the cell before the aimed face when it can, clear of the standing
// beasts; a furnace or workbench gets its record.
void place_block_item(const HandWork& work, Slot item);
// One tick of block mining under the aim, and the break it leads to (game/actions/mining.h); a
// broken furnace or workbench takes its record with it, a furnace spilling its goods.
void mine_block_tick(const HandWork& work, bool allowed);
bool break_block(const HandWork& work, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal = {});

}  // namespace mf::game
