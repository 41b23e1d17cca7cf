// The actions' glue: the hands' steps that reach the pack in use, the items' furnace and workbench
// records and the beasts within one call, and the actions' row of the tick.
#include <array>
#include <optional>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing/placing.h"
#include "game/actions/trees/block_trees.h"
#include "game/actions/trees/felling.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/travel/placement.h"
#include "game/core/sight/view_ray.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/herds.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_look.h"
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

bool interact_in_reach(Game& game, world::World& world) {
    if (may_act_on_ships(game.ships, game.player, world, !on_foot(game, carried::Seat | carried::Craft)) &&
        take_helm(game.ships, game.player, game.events, view_ray(game.player, world)))
        return true;
    if (may_handle_rockets(game.spacecraft, game.player, on_foot(game)) &&
        take_rocket_helm(game.spacecraft, game.player, game.events,
                         pick_rocket(game.spacecraft, view_ray(game.player, world)), seat_hip_height()))
        return true;
    if (may_board_craft(game.spacecraft, game.player, on_foot(game)) &&
        board_craft_by_aim(game.spacecraft, game.player, game.events, view_ray(game.player, world),
                           aimed_block_distance(game.aim)))
        return true;
    return interact_in_reach(game.hands, game.player, game.events, game.aim, glue_pack_of(game),
                             game.items.selected, world);
}

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
    if (!gone) return false;
    spill_furnace(game.hands.loose_blocks, cell, gone->input, gone->fuel, gone->output);
    return true;
}

// --- actions

void pick_block(Game& game, world::World& world) {
    const bool riding = !on_foot(game, carried::Seat | carried::Helm | carried::Craft);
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
        if (block == world::Block::Workbench) place_workbench_record(game.items, game.player, cell);
        if (block == world::Block::Furnace) place_furnace_record(game.items, game.player, cell);
    };
    place_block_item(game.hands, game.player, game.events, glue_pack_of(game), game.items.selected, game.aim,
                     world, beasts, made, item);
}

void mine_block_tick(Game& game, world::World& world, bool allowed) {
    const ViewRay look = view_ray(game.player, world);
    mine_block_tick(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                    game.items.selected, game.clock, game.aim, look, look.head, world, allowed,
                    glue_records_gone_of(game));
}

bool break_block(Game& game, world::World& world, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal) {
    return break_block(game.hands, game.player, game.events, game.effects, glue_pack_of(game),
                       game.items.selected, game.clock, world, glue_records_gone_of(game), cell, block,
                       normal);
}

// The actions' rows of the tick.

namespace {

Flow actions_stage(Game& game, world::World& world, FrameInput& input) {
    // Throwing and eating arrive with their subsystems.
    if (!game.player.paired_finish && game.player.health > 0.0f) step_hostile_creatures(game, world);
    // A held energy weapon or gadget takes both buttons, as a gun does: the left aims, the right fires.
    const bool riding = !on_foot(game, carried::Seat | carried::Helm | carried::Craft);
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
