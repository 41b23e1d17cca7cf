#include "game/actions/hand_actions.h"

#include <algorithm>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/finish_open.h"
#include "game/actions/blows/melee.h"
#include "game/actions/blows/swings.h"
#include "game/actions/hands.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/mining/prop_breaking.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing/buckets.h"
#include "game/actions/placing/placing.h"
#include "game/actions/placing/plants.h"
#include "game/actions/trees/felling.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/reach/body_reach.h"
#include "game/core/reach/hand_reaches.h"
#include "game/core/reach/hand_use.h"
#include "game/core/reach/pack_reach.h"
#include "game/core/reach/ride_reach.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/aim.h"
#include "game/core/stage.h"
#include "game/records/effects_state.h"
#include "game/records/items/item_names.h"
#include "game/records/melee_strikes.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {

Slot held_of(const HandWork& work) {
    return held_item_of(work.items.pack(), work.items.selected());
}

// What a use or a strike on a ride gives back to the hands: their use under way stops, one of the
// held item is used up, the goods go into the pack in use or lie loose, and the avatar makes the
// use gesture. True when the press was spent.
bool take_hand_use(const HandWork& work, const HandUse& use) {
    if (use.stop_use) {
        work.hands.use_target = -1;
        work.hands.use_progress = 0;
    }
    Pockets& pack = work.items.pack();
    if (use.spend_held) take_one_held(pack, work.items.selected());
    for (const HandGoods& g : use.goods)
        if (!g.to_pack || !give_all_to_pack(pack, g.item, g.amount))
            drop_item_in_world(work.hands.loose_blocks, g.item, g.amount, g.at, g.velocity);
    if (use.gesture) work.body.use_gesture();
    return use.handled;
}

// The furnace's and the workbench's records go with their blocks; a furnace spills what it held.
BlockRecordsGone records_gone_of(const HandWork& work) {
    return [&work](world::Block block, const std::array<int32_t, 3>& cell) {
        if (block == world::Block::Furnace)
            if (const std::optional<FurnaceGoods> goods = work.items.take_furnace(cell))
                spill_furnace(work.hands.loose_blocks, cell, goods->input, goods->fuel, goods->output);
        if (block == world::Block::Workbench) work.items.workbench_gone(cell);
    };
}

// Where a melee strike comes from: the chest, no lower than a quicksand's hold lets it.
glm::vec3 melee_strike_origin(const Player& player, const std::optional<glm::vec3>& quicksand) {
    glm::vec3 p = player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    if (quicksand) p.y = std::max(p.y, quicksand->y + 0.45f);
    return p;
}

// The strike of a melee blow in front of the player, the creatures'; a killing blow on a beast may
// open a paired finish, which stops the player and the hands. True when it hit.
bool melee_strike(const HandWork& work, const MeleeBlow& blow) {
    HandsState& hands = work.hands;
    Player& player = work.player;
    const MeleeStrike strike =
        work.strikes.melee(blow, melee_strike_origin(player, work.body.quicksand_anchor()), work.arms.eye(),
                           look_direction(player), hands.finish_hold == 1);
    if (const auto& f = strike.finish) {
        const uint32_t counter = hands.finish_counts[f->kind]++;
        const Finish opened =
            open_paired_finish(f->beast_id, f->kind, counter, static_cast<uint16_t>(blow.item), f->aim,
                               f->yaw, f->beast_yaw, f->health, f->distance, f->radius, std::nullopt);
        player.velocity = glm::vec3(0.0f);
        hands.use_target = -1;
        hands.use_progress = 0;
        hands.prop_hit.active = 0;
        player.paired_finish =
            choose_finish_side(work.world, opened, player.position + glm::vec3(0.0f, 1.26f, 0.0f));
    }
    return strike.hit;
}

}  // namespace

HandWork hand_work(HandsState& hands, TickContext& tick) {
    const HandReaches& r = tick.hand_reaches;
    return {hands,
            tick.player,
            tick.aim,
            tick.events,
            r.effects,
            tick.clock,
            tick.world,
            r.items,
            r.rides,
            r.body,
            r.beasts,
            r.arms,
            tick.services.looks,
            tick.services.hatchet,
            tick.services.creatures};
}

void update_aim(const HandWork& work) {
    aim_along(work.aim, work.player, held_of(work), work.body.look(), work.body.near_wall(), work.looks,
              work.world);
}

bool interact_in_reach(const HandWork& work) {
    if (work.rides.take_ship_helm()) return true;
    if (work.rides.take_rocket_helm()) return true;
    if (work.rides.board_craft()) return true;
    return interact_in_reach(work.hands, work.player, work.events, work.aim, work.items.pack(),
                             work.items.selected(), work.world);
}

bool use_workbench(const HandWork& work, const std::array<int32_t, 3>& cell) {
    if (!work.items.open_workbench(cell)) return false;
    work.hands.mining.item = kEmptyCell;
    work.hands.mining_cooldown = 0.0f;
    const glm::vec3 centre(cell[0] + 0.5f, cell[1] + 0.5f, cell[2] + 0.5f);
    const std::optional<BoatToMend> chosen = work.rides.boat_to_mend(centre);
    if (!chosen) {
        work.items.workbench_without_boat(cell);
        return true;
    }
    const uint16_t cost = work.items.pay_boat_repair(chosen->health);
    if (cost == 0) return true;
    work.rides.mend_boat(chosen->index);
    work.items.announce_boat_repair(chosen->position, cost);
    return true;
}

bool use_furnace(const HandWork& work) {
    if (!work.items.ready_furnace(work.rides.carries())) return false;
    work.hands.use_target = -1;
    work.hands.use_progress = 0;
    work.hands.mining.item = kEmptyCell;
    work.items.open_furnace_panel(work.aim.cell);
    return true;
}

bool use_bucket(const HandWork& work) {
    const BucketUse use = bucket_use(work.aim, work.player.mode, held_of(work), work.items.pack(),
                                     work.items.selected(), work.events, work.world);
    if (use.gesture) work.body.use_gesture();
    return use.handled;
}

void use_held_item(const HandWork& work) {
    HandsState& hands = work.hands;
    if (work.aim.target_kind == 2 && use_workbench(work, work.aim.cell)) return;
    if (use_furnace(work)) return;
    if (take_hand_use(work, work.rides.use_on_boat())) return;
    if (pick_up_aimed_thrown_item(hands, work.player, work.items.pack(), work.events, work.arms.eye()))
        return;
    if (till_or_sow(hands, work.player, work.events, work.effects, work.items.pack(), work.items.selected(),
                    work.aim, work.world))
        return;
    if (use_sapling(hands, work.player, work.events, work.items.pack(), work.items.selected(), work.aim,
                    work.world))
        return;
    if (use_bucket(work)) return;
    if (take_hand_use(work, work.rides.use_on_ship())) return;
    if (take_hand_use(work, work.rides.use_on_craft())) return;
    if (work.rides.place_rocket()) return;
    const Slot held = held_of(work);
    // Melee weapons swing on use instead.
    if (is_melee_weapon(held)) return;
    if (work.aim.ground_prop.tag == 1 &&
        pick_ground_prop(hands, work.player, work.events, work.aim, work.items.pack(), work.items.selected(),
                         work.world))
        return;
    if (work.aim.target_kind == 1) {
        collect_pickup(work);
        return;
    }
    const auto food = food_value(held);
    if (!food) {
        place_block_item(work, held);
        return;
    }
    const uint64_t selected = work.items.selected();
    Stack& bar = work.items.pack().bar[selected < kBarSlots ? selected : kBarSlots - 1];
    eat_held(hands, work.player, work.events, bar, work.body.reward_flash(), held, *food);
}

void pick_block(const HandWork& work) {
    if (work.player.mode != GameMode::Dreamer || !(work.player.health > 0.0f) || work.rides.hands_held())
        return;
    update_aim(work);
    const Slot item = aimed_item(work.aim, work.world);
    if (item == kEmptyCell || item == kEmptyHand) {
        push_sound(work.events, "ui_error");
        return;
    }
    work.items.pick_into_bar(item);
    push_sound(work.events, "ui_pick_block");
}

void collect_pickup(const HandWork& work) {
    Pockets& pack = work.items.pack();
    const std::optional<Slot> item = catch_to_collect(work.aim, work.player, pack, work.events);
    if (!item) return;
    const std::optional<glm::vec3> at = work.beasts.take_wild(work.aim.target_id, work.clock);
    if (!at) return;
    collect_catch(work.hands, work.player, work.events, pack, work.items.selected(), *work.aim.hit_slot,
                  *item, *at);
}

void place_block_item(const HandWork& work, Slot item) {
    const std::vector<StandingBeast> beasts = work.beasts.standing_beasts();
    const BlockRecordsMade made = [&work](world::Block block, const std::array<int32_t, 3>& cell) {
        work.items.block_placed(block, cell);
    };
    place_block_item(work.hands, work.player, work.events, work.items.pack(), work.items.selected(), work.aim,
                     work.world, beasts, made, item);
}

void mine_block_tick(const HandWork& work, bool allowed) {
    const ViewRay look = work.body.look();
    mine_block_tick(work.hands, work.player, work.events, work.effects, work.items.pack(),
                    work.items.selected(), work.clock, work.aim, look, look.head, work.world, allowed,
                    records_gone_of(work));
}

bool break_block(const HandWork& work, const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal) {
    return break_block(work.hands, work.player, work.events, work.effects, work.items.pack(),
                       work.items.selected(), work.clock, work.world, records_gone_of(work), cell, block,
                       normal);
}

void melee_step(const HandWork& work) {
    HandsState& hands = work.hands;
    const SwingFollow next =
        step_melee_swing(hands.melee_swing, hands.queued_swing, hands.swing_cooldown,
                         is_melee_weapon(held_of(work)), work.player, work.events, hands.strike_flag,
                         [&](const MeleeBlow& blow) { return melee_strike(work, blow); });
    if (next.start == 255) return;
    start_swing(hands, work.player, work.events, held_of(work), hand_point(work.player),
                static_cast<SwingKind>(next.start));
    if (next.chained && hands.melee_swing.item >= 0) chain_swing(hands.melee_swing, next);
}

void hands_actions(const HandWork& work, FrameInput& input) {
    HandsState& hands = work.hands;
    Player& player = work.player;
    hands.hand_action_time += kTick;
    const bool alive = player.health > 0.0f && !player.paired_finish;
    // A rower's hands still work; a seat, a helm or a craft's controls hold them.
    const bool riding = work.rides.hands_held();
    const bool allowed = alive && !riding && input.mine_held;

    if (alive && !riding && input.use_key) {
        input.use_key = 0;
        update_aim(work);
        if (!interact_in_reach(work)) use_held_item(work);
    }
    if (input.pick_key) {
        input.pick_key = 0;
        pick_block(work);
    }

    // A fresh press goes to the interactions first; what is left of it taps a ground prop.
    if (input.attack_key && allowed && strike_spacecraft(player, work.rides.piloting_craft(), work.world))
        input.attack_key = 0;
    if (input.attack_key && allowed && take_hand_use(work, work.rides.strike_ship())) input.attack_key = 0;
    if (input.attack_key && allowed && take_hand_use(work, work.rides.punch_boat())) input.attack_key = 0;
    if (input.attack_key && allowed)
        tap_ground_prop(hands, player, work.events, work.effects, work.aim, work.items.pack(),
                        work.items.selected(), work.world);
    // A strike that meets no trunk may still break off leaves or vines in its way.
    if (input.attack_key && allowed && work.aim.tree.flag != 1) {
        const ViewRay look = work.body.look();
        if (break_tree_leaves(work.aim, look, work.events, work.effects, work.clock, work.world))
            input.attack_key = 0;
    }
    mine_block_tick(work, allowed);
    hold_ground_prop(hands, player, work.events, work.effects, work.aim, work.items.pack(),
                     work.items.selected(), work.clock, work.world, allowed);
    mine_cave_prop(hands, player, work.events, work.effects, work.aim, work.items.pack(),
                   work.items.selected(), work.clock, work.world, allowed);
    mine_flora_prop(hands, player, work.events, work.effects, work.aim, work.items.pack(),
                    work.items.selected(), work.clock, work.world, allowed);
    advance_tree_felling(hands, work.aim, player, work.events, work.effects, held_of(work), work.hatchet,
                         work.clock, work.world, allowed);
    // A rock of the belt is touched with the mining wish while nothing of the world is aimed at.
    const bool wish = input.attack_key || input.attack_held || input.mine_held;
    work.arms.touch_asteroid(alive && !riding && wish && !input.use_held && work.aim.target_kind == -1);
    rustle_foliage_near(hands, player, work.events, work.clock, work.world);
    break_foliage_around(hands, player, work.events, work.effects, work.clock, view_bob_offset(player),
                         look_direction(player), work.world);
    // The place key puts the held block before the aimed face; a melee weapon places nothing (Q
    // brings it the heavy strike through the special key).
    if (input.place_key && alive && !riding) {
        const Slot held = held_of(work);
        if (!is_melee_weapon(held)) {
            update_aim(work);
            place_block_item(work, held);
        }
    }
    input.place_key = 0;
    if (alive)
        attack_step(hands, player, work.events, held_of(work), hand_point(player), work.body.speed(), input);
    if (alive) melee_step(work);
    // Bare fists punch what is in front; a press at a block is left to the mining.
    if (input.attack_key && alive && !riding && held_of(work) == kEmptyHand && work.aim.target_kind != 2)
        start_punch(hands, player);
    input.attack_key = 0;
    // The throw asks again: a helm taken by this tick's use holds the throw back.
    if (input.throw_key && alive && !riding)
        start_throw(hands, player, work.events, held_of(work), hand_point(player), work.rides.hands_held());
    input.throw_key = 0;
}

}  // namespace mf::game
