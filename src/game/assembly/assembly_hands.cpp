// The glue of the hands (src/game/actions) with the other systems: the few lines that read one
// system and call another, kept at the top so the actions reach no other system.
#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "game/actions/aim.h"
#include "game/actions/blows/finish.h"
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
#include "game/actions/shape_pick.h"
#include "game/actions/trees/felling.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/motion/locomotion.h"
#include "game/core/sight/body_box.h"
#include "game/core/reach/hand_use.h"
#include "game/core/player_pose.h"
#include "game/core/sight/view_ray.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creature_strikes.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/furnaces.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game/records/items/item_names.h"
#include "game/ships/aboard/ship_hands.h"
#include "game/ships/boats/boat_wear.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_look.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/melee.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// What a use or a strike on a ride gives back to the hands: their use under way stops, one of the
// held item is used up, the goods go into the pack in use or lie loose, and the avatar makes the
// use gesture. True when the press was spent.
bool take_hand_use(Game& game, const HandUse& use) {
    if (use.stop_use) {
        game.hands.use_target = -1;
        game.hands.use_progress = 0;
    }
    Pockets& pack = pack_in_use(game.items, game.player.mode);
    if (use.spend_held) take_one_held(pack, game.items.selected);
    for (const HandGoods& g : use.goods)
        if (!g.to_pack || !give_all_to_pack(pack, g.item, g.amount))
            drop_item_in_world(game.hands.loose_blocks, g.item, g.amount, g.at, g.velocity);
    if (use.gesture) {
        game.avatar.use_gesture = 1;
        game.avatar.use_gesture_time = 0.0f;
    }
    return use.handled;
}

// What the hand brings to the ships and boats now.
ShipHand ship_hand(const Game& game, const world::World& world) {
    return {view_ray(game.player, world), aimed_block_distance(game.aim),
            held_item(game.items, game.player.mode), !on_foot(game, carried::Seat | carried::Craft)};
}

}  // namespace

BodyAim GameLookBodies::along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) {
    return bodies_along_look(
        game.creatures, game.clock, eye, origin, direction, best, kReachSquared,
        [&](const HostileCreature& beast, float limit) -> std::optional<float> {
            const ShapePick pick = pick_beast_body(game.player, game.clock, beast, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](std::span<const models::PosedPart> parts, float limit) -> std::optional<float> {
            const ShapePick pick = pick_creature_shape(parts, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](glm::vec3 point) { return visible_from(world, eye, point); });
}

ViewRay view_ray(const Player& player, const world::World& world) {
    return aim_ray(player, view_bob_offset(player), hand_item_transform(player, world));
}

void paired_finish_step(Game& game, const world::World& world) {
    const Finish f = *game.player.paired_finish;
    finish_turn(game.hands, game.player, f);
    ease_body_in_finish(game.avatar);
    const glm::vec3 to = finish_lunge_goal(game.player, f);
    finish_lunge(game.player, to,
                 path_is_free(world, 0.28f, finish_body_height(game.player), game.player.position, to),
                 world);

    HostileCreature* partner = f.beast ? nullptr : beast_with_id(game.creatures, f.creature_id);
    if (partner) partner->yaw += finish_partner_turn(f, partner->yaw);
    step_beasts_beside(game.creatures, partner, world, game.player.position.x, game.player.position.z, 1.78f);

    FinishBlows blows = finish_blows(f, partner != nullptr, game.player, game.events, game.effects);
    if (blows.kill && partner) mark_finish_kill(*partner, f.side);
    finish_kill(blows, partner != nullptr, game.events, game.effects);
    if (blows.ended) {
        if (partner) partner->health = 0;
        if (!f.beast) kill_rewards(game).beast(f.creature_id, f.kind);
        game.player.paired_finish.reset();
        return;
    }
    game.player.paired_finish = blows.finish;
}

void end_paired_finish(Game& game) {
    if (!game.player.paired_finish && !game.hands.finish_pending) return;
    const std::optional<Finish> f = stop_paired_finish(game.hands, game.player);
    if (f) {
        if (HostileCreature* c = beast_with_id(game.creatures, f->creature_id))
            end_finish_partner(*c, f->side);
        if (!f->beast) kill_rewards(game).beast(f->creature_id, f->kind);
    }
    drop_finish_debris(game.effects);
    clear_finish_marks(game.creatures);
}

void update_aim(Game& game, const world::World& world) {
    GameLookBodies bodies(game, world);
    aim_along(game.aim, game.player, held_item(game.items, game.player.mode), view_ray(game.player, world),
              game.avatar.near_wall, bodies, world);
}

bool use_workbench(Game& game, const world::World& world, const std::array<int32_t, 3>& cell) {
    if (!open_workbench(game.items, game.player, world, cell)) return false;
    game.hands.mining.item = kEmptyCell;
    game.hands.mining_cooldown = 0.0f;
    const glm::vec3 centre(cell[0] + 0.5f, cell[1] + 0.5f, cell[2] + 0.5f);
    Boat* chosen = boat_to_mend(game.ships.boats, centre);
    if (!chosen) {
        workbench_without_boat(game.items, game.player.mode, game.events, cell);
        return true;
    }
    const uint16_t cost = pay_boat_repair(game.items, game.player.mode, game.events, chosen->health);
    if (cost == 0) return true;
    mend_boat(*chosen);
    announce_boat_repair(game.player, game.events, chosen->position, cost);
    return true;
}

bool use_furnace(Game& game, const world::World& world) {
    if (!ready_aimed_furnace(game.items, game.player, game.aim, world, !on_foot(game))) return false;
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    game.hands.mining.item = kEmptyCell;
    open_furnace_panel(game.items, game.events, game.aim.cell);
    return true;
}

bool use_bucket(Game& game, world::World& world) {
    const BucketUse use =
        bucket_use(game.aim, game.player.mode, held_item(game.items, game.player.mode),
                   pack_in_use(game.items, game.player.mode), game.items.selected, game.events, world);
    if (use.gesture) {
        game.avatar.use_gesture = 1;
        game.avatar.use_gesture_time = 0.0f;
    }
    return use.handled;
}

void use_held_item(Game& game, world::World& world) {
    if (game.aim.target_kind == 2 && use_workbench(game, world, game.aim.cell)) return;
    if (use_furnace(game, world)) return;
    if (take_hand_use(game, use_boat(game.ships, game.player, game.events, game.effects.splash,
                                     ship_hand(game, world), world)))
        return;
    if (pick_up_aimed_thrown_item(game.hands, game.player, pack_in_use(game.items, game.player.mode),
                                  game.events, eye_position(game)))
        return;
    if (till_or_sow(game.hands, game.player, game.events, game.effects,
                    pack_in_use(game.items, game.player.mode), game.items.selected, game.aim, world))
        return;
    if (use_sapling(game.hands, game.player, game.events, pack_in_use(game.items, game.player.mode),
                    game.items.selected, game.aim, world))
        return;
    if (use_bucket(game, world)) return;
    if (take_hand_use(game, use_held_item_on_ship(game.ships, game.player, game.events, game.effects.splash,
                                                  ship_hand(game, world), world)))
        return;
    if (take_hand_use(game,
                      use_on_craft(game.spacecraft, game.player, game.events, view_ray(game.player, world),
                                   aimed_block_distance(game.aim), on_foot(game))))
        return;
    if (may_handle_rockets(game.spacecraft, game.player, on_foot(game)) &&
        place_rocket(
            game.spacecraft, game.player, game.events, pack_in_use(game.items, game.player.mode),
            held_item(game.items, game.player.mode),
            game.player.crouched ? pick_rocket(game.spacecraft, view_ray(game.player, world)) : std::nullopt,
            world))
        return;
    const Slot held = held_item(game.items, game.player.mode);
    // Melee weapons swing on use instead.
    if (is_melee_weapon(held)) return;
    if (game.aim.ground_prop.tag == 1 &&
        pick_ground_prop(game.hands, game.player, game.events, game.aim,
                         pack_in_use(game.items, game.player.mode), game.items.selected, world))
        return;
    if (game.aim.target_kind == 1) {
        collect_pickup(game);
        return;
    }
    const auto food = food_value(held);
    if (!food) {
        place_block_item(game, world, held);
        return;
    }
    Stack& bar = pack_in_use(game.items, game.player.mode)
                     .bar[game.items.selected < kBarSlots ? game.items.selected : kBarSlots - 1];
    eat_held(game.hands, game.player, game.events, bar, game.avatar.reward_flash, held, *food);
}

void hands_actions(Game& game, world::World& world, FrameInput& input) {
    game.hands.hand_action_time += kTick;
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
    // A rower's hands still work; a seat, a helm or a craft's controls hold them.
    const bool riding = !on_foot(game, carried::Seat | carried::Helm | carried::Craft);
    const bool allowed = alive && !riding && input.mine_held;

    if (alive && !riding && input.use_key) {
        input.use_key = 0;
        update_aim(game, world);
        if (!interact_in_reach(game, world)) use_held_item(game, world);
    }
    if (input.pick_key) {
        input.pick_key = 0;
        pick_block(game, world);
    }

    // A fresh press goes to the interactions first; what is left of it taps a ground prop.
    if (input.attack_key && allowed &&
        strike_spacecraft(game.player, game.spacecraft.craft_piloted.has_value(), world))
        input.attack_key = 0;
    if (input.attack_key && allowed &&
        take_hand_use(game, strike_aimed_ship(game.ships, game.player, game.events, game.effects,
                                              ship_hand(game, world), game.clock, world)))
        input.attack_key = 0;
    if (input.attack_key && allowed &&
        take_hand_use(game,
                      punch_aimed_boat(game.ships, game.player, game.events, ship_hand(game, world), world)))
        input.attack_key = 0;
    if (input.attack_key && allowed)
        tap_ground_prop(game.hands, game.player, game.events, game.effects, game.aim,
                        pack_in_use(game.items, game.player.mode), game.items.selected, world);
    // A strike that meets no trunk may still break off leaves or vines in its way.
    if (input.attack_key && allowed && game.aim.tree.flag != 1) {
        const ViewRay look = view_ray(game.player, world);
        if (break_tree_leaves(game.aim, look, game.events, game.effects, game.clock, world))
            input.attack_key = 0;
    }
    mine_block_tick(game, world, allowed);
    hold_ground_prop(game.hands, game.player, game.events, game.effects, game.aim,
                     pack_in_use(game.items, game.player.mode), game.items.selected, game.clock, world,
                     allowed);
    mine_cave_prop(game.hands, game.player, game.events, game.effects, game.aim,
                   pack_in_use(game.items, game.player.mode), game.items.selected, game.clock, world,
                   allowed);
    mine_flora_prop(game.hands, game.player, game.events, game.effects, game.aim,
                    pack_in_use(game.items, game.player.mode), game.items.selected, game.clock, world,
                    allowed);
    HatchetGuideInUse guide(game.items, game.player.mode);
    advance_tree_felling(game.hands, game.aim, game.player, game.events, game.effects,
                         held_item(game.items, game.player.mode), guide, game.clock, world, allowed);
    // A rock of the belt is touched with the mining wish while nothing of the world is aimed at.
    const bool wish = input.attack_key || input.attack_held || input.mine_held;
    touch_asteroid(game, alive && !riding && wish && !input.use_held && game.aim.target_kind == -1);
    rustle_foliage_near(game.hands, game.player, game.events, game.clock, world);
    break_foliage_around(game.hands, game.player, game.events, game.effects, game.clock,
                         view_bob_offset(game.player), look_direction(game.player), world);
    // The place key puts the held block before the aimed face; a melee weapon places nothing (Q
    // brings it the heavy strike through the special key).
    if (input.place_key && alive && !riding) {
        const Slot held = held_item(game.items, game.player.mode);
        if (!is_melee_weapon(held)) {
            update_aim(game, world);
            place_block_item(game, world, held);
        }
    }
    input.place_key = 0;
    if (alive)
        attack_step(game.hands, game.player, game.events, held_item(game.items, game.player.mode),
                    hand_point(game.player), game.avatar.speed, input);
    if (alive) melee_step(game, world);
    // Bare fists punch what is in front; a press at a block is left to the mining.
    if (input.attack_key && alive && !riding && held_item(game.items, game.player.mode) == kEmptyHand &&
        game.aim.target_kind != 2)
        start_punch(game.hands, game.player);
    input.attack_key = 0;
    // The throw asks again: a helm taken by this tick's use holds the throw back.
    if (input.throw_key && alive && !riding)
        start_throw(game.hands, game.player, game.events, held_item(game.items, game.player.mode),
                    hand_point(game.player), !on_foot(game, carried::Seat | carried::Helm | carried::Craft));
    input.throw_key = 0;
}

}  // namespace mf::game
