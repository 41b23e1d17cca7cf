// The actions' glue: the few lines that hand the hands' steps the pack in use, the items' furnace
// and workbench records, the beasts and the view they read, and the whole-game forms the callers in
// other systems still use.
#include <array>
#include <optional>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/mining/prop_breaking.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing/placing.h"
#include "game/actions/placing/plants.h"
#include "game/actions/trees/block_trees.h"
#include "game/actions/trees/felling.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/living/herds.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"

namespace mf::game {

namespace {

Pockets& glue_pack_of(Game& game) {
    return pack_in_use(game.items, game.player.mode);
}

// The furnace's and the workbench's records go with their blocks.
void glue_block_records_gone(Game& game, world::Block block, const std::array<int32_t, 3>& cell) {
    if (block == world::Block::Furnace) remove_furnace_at(game, cell);
    if (block == world::Block::Workbench) remove_workbench_at(game.items, cell);
}

BlockRecordsGone glue_records_gone_of(Game& game) {
    return [&game](world::Block block, const std::array<int32_t, 3>& cell) {
        glue_block_records_gone(game, block, cell);
    };
}

}  // namespace

// --- the whole-game forms declared beside the actions' own

Slot held_item_of(const Game& game) {
    return held_item(game.items, game.player.mode);
}

bool give_all_to_pack(Game& game, uint16_t item, uint16_t amount) {
    return give_all_to_pack(glue_pack_of(game), item, amount);
}

void start_swing(Game& game, SwingKind kind) {
    start_swing(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player), kind);
}

bool interact_in_reach(Game& game, world::World& world) {
    if (may_act_on_ships(game.ships, game.player, world, !on_foot(game, carried::Seat | carried::Craft)) &&
        take_helm(game.ships, game.player, game.events, view_ray(game, world)))
        return true;
    if (may_handle_rockets(game.spacecraft, game.player, on_foot(game)) &&
        take_rocket_helm(game.spacecraft, game.player, game.events, pick_rocket(game, world),
                         seat_hip_height()))
        return true;
    if (may_board_craft(game.spacecraft, game.player, on_foot(game)) &&
        board_craft_by_aim(game.spacecraft, game.player, game.events, view_ray(game, world),
                           aimed_block_distance(game.aim)))
        return true;
    return interact_in_reach(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                             game.items.selected, world);
}

void grant_loot(Game& game, uint64_t beast_id, CreatureKind kind) {
    const DefeatClaim claim = claim_defeat(game.creatures, beast_id);
    if (!claim.first) return;
    reward_defeat(game.hands, game.events, glue_pack_of(game), game.player.mode, beast_id, kind, claim.at);
}

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
    if (!gone) return false;
    spill_furnace(game.hands.loose_blocks, cell, gone->input, gone->fuel, gone->output);
    return true;
}

void hurt_creature(Game& game, size_t index, uint16_t damage) {
    if (!wound_beast(game.creatures, game.events, index, damage)) return;
    const HostileCreature& beast = game.creatures.hostiles[index];
    grant_loot(game, beast.id, beast.kind);
}

BeastRayHit ray_hits_creature(const Game& game, glm::vec3 start, glm::vec3 end) {
    const BeastOnSegment hit = first_beast_on_segment(game.creatures, start, end);
    return {hit.hit, hit.index, hit.fraction};
}

// --- actions

uint32_t pack_stock(const Game& game, uint16_t item) {
    return pack_count(pack_in_use(game.items, game.player.mode), item);
}

void set_pack_slot(Game& game, uint32_t slot, uint16_t item, uint16_t amount) {
    glue_pack_of(game).at(slot) = amount == 0 ? Stack{} : Stack{item, amount};
}

void pick_block(Game& game, world::World& world) {
    const bool riding = game.vehicles.vehicle_seat || game.ships.at_helm || game.spacecraft.craft_piloted;
    if (game.player.mode != GameMode::Dreamer || !(game.player.health > 0.0f) || riding) return;
    update_aim(game, world);
    const Slot item = aimed_item(game.aim, world);
    if (item == kEmptyCell || item == kEmptyHand) {
        push_sound(game.events, "ui_error");
        return;
    }
    set_bar_slot(game.items, game.player, item, game.items.selected);
    push_sound(game.events, "ui_pick_block");
}

bool pick_ground_prop(Game& game, world::World& world) {
    return pick_ground_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                            game.items.selected, world);
}

void collect_pickup(Game& game) {
    Pockets& pack = glue_pack_of(game);
    const std::optional<Slot> item = catch_to_collect(game.aim, game.player, pack, game.events);
    if (!item) return;
    const std::optional<glm::vec3> at = take_wild(game.creatures, game.aim.target_id, game.clock);
    if (!at) return;
    collect_catch(game.hands, game.player, game.events, pack, game.items.selected, *game.aim.hit_slot, *item,
                  *at);
}

void place_block_item(Game& game, world::World& world, Slot item) {
    std::vector<StandingBeast> beasts;
    for (const HostileCreature& b : game.creatures.hostiles)
        if (b.health != 0) beasts.push_back({b.position, b.kind});
    const BlockRecordsMade made = [&game](world::Block block, const std::array<int32_t, 3>& cell) {
        if (block == world::Block::Workbench) place_workbench_at(game, cell);
        if (block == world::Block::Furnace) place_furnace_at(game, cell);
    };
    place_block_item(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected, game.aim,
                     world, beasts, made, item);
}

void place_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    place_furnace_record(game.items, game.player, cell);
}

void place_workbench_at(Game& game, const std::array<int32_t, 3>& cell) {
    place_workbench_record(game.items, game.player, cell);
}

bool cut_plants_along_aim(Game& game, world::World& world) {
    return cut_plants_along_aim(
        game.hands, game.player, game.events, game.effects, held_item_of(game), game.clock, game.aim,
        aim_ray(game.player, view_bob_offset(game.player), hand_item_transform(game.player, world)),
        view_bob_offset(game.player), world);
}

bool use_sapling(Game& game, world::World& world) {
    return use_sapling(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected,
                       game.aim, world);
}

bool till_or_sow(Game& game, world::World& world) {
    return till_or_sow(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                       game.items.selected, game.aim, world);
}

void break_foliage_around(Game& game, world::World& world) {
    break_foliage_around(game.hands, game.player, game.events, game.effects, game.clock,
                         view_bob_offset(game.player), look_direction(game.player), world);
}

void rustle_foliage_near(Game& game, world::World& world) {
    rustle_foliage_near(game.hands, game.player, game.events, game.clock, world);
}

void tap_ground_prop(Game& game, world::World& world) {
    tap_ground_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                    game.items.selected, world);
}

void hold_ground_prop(Game& game, world::World& world, bool allowed) {
    hold_ground_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                     game.items.selected, game.clock, world, allowed);
}

bool pick_cave_prop(Game& game, world::World& world) {
    return pick_cave_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                          game.items.selected, world);
}

bool pick_flora_prop(Game& game, world::World& world) {
    return pick_flora_prop(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                           game.items.selected, world);
}

void mine_cave_prop(Game& game, world::World& world, bool mine_held) {
    mine_cave_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                   game.items.selected, game.clock, world, mine_held);
}

void mine_flora_prop(Game& game, world::World& world, bool mine_held) {
    mine_flora_prop(game.hands, game.player, game.events, game.effects, game.aim, glue_pack_of(game),
                    game.items.selected, game.clock, world, mine_held);
}

void mine_block_tick(Game& game, world::World& world, bool allowed) {
    mine_block_tick(
        game.hands, game.player, game.events, game.effects, glue_pack_of(game), game.items.selected,
        game.clock, game.aim,
        aim_ray(game.player, view_bob_offset(game.player), hand_item_transform(game.player, world)),
        view_bob_offset(game.player), world, allowed, glue_records_gone_of(game));
}

bool break_block(Game& game, world::World& world, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal) {
    return break_block(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                       game.items.selected, game.clock, world, glue_records_gone_of(game), cell, block,
                       normal);
}

bool strike_spacecraft(Game& game, world::World& world) {
    return strike_spacecraft(game.player, game.spacecraft.craft_piloted.has_value(), world);
}

void start_throw(Game& game) {
    const bool riding = game.ships.at_helm || game.vehicles.vehicle_seat || game.spacecraft.craft_piloted;
    start_throw(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player), riding);
}

void attack_step(Game& game, const FrameInput& input) {
    attack_step(game.hands, game.player, game.events, held_item_of(game), hand_point(game.player),
                game.avatar.speed, input);
}

void start_punch(Game& game) {
    start_punch(game.hands, game.player);
}

void hand_swing(Game& game) {
    hand_swing(game.hands, game.player, game.events, held_item_of(game));
}

// The actions' rows of the tick.

namespace {

Flow actions_stage(Game& game, world::World& world, FrameInput& input) {
    // Throwing and eating arrive with their subsystems.
    if (!game.player.paired_finish && game.player.health > 0.0f) step_hostile_creatures(game, world);
    // A held energy weapon or gadget takes both buttons, as a gun does: the left aims, the right fires.
    const bool riding = game.vehicles.vehicle_seat || game.ships.at_helm || game.spacecraft.craft_piloted;
    if (!riding) tick_gadgets(game, world, input);
    hands_actions(game, world, input);
    tick_creature_hits(game, world);
    return Flow::Next;
}

constexpr TickRow kActionsRows[] = {
    glue_row<actions_stage>("actions", "populate"),
};

}  // namespace

std::span<const TickRow> actions_glue_rows() {
    return kActionsRows;
}

}  // namespace mf::game
