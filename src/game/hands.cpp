#include "game/hands.h"

#include "game/actions/aim.h"
#include "game/actions/mining.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing.h"
#include "game/actions/plants.h"
#include "game/actions/prop_breaking.h"
#include "game/actions/props_in_hand.h"
#include "game/actions/swings.h"
#include "game/axe_help.h"
#include "game/felling.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "world/stream/world.h"

namespace mf::game {

void use_held_item(Game& game, world::World& world) {
    if (game.hands.aim.target_kind == 2 && use_workbench(game, world, game.hands.aim.cell)) return;
    if (game.hands.aim.ground_prop.tag == 1 && pick_ground_prop(game, world)) return;
    if (game.hands.aim.target_kind == 1) {
        collect_pickup(game);
        return;
    }
    if (till_or_sow(game, world)) return;
    if (use_sapling(game, world)) return;
    place_block_item(game, world, held_item_of(game));
}

void hands_actions(Game& game, world::World& world, FrameInput& input) {
    game.hands.hand_action_time += kTick;
    const bool alive = game.avatar.health > 0.0f && !game.hands.paired_finish;
    const bool riding = game.vehicles.vehicle_seat || game.ships.at_helm || game.spacecraft.craft_piloted;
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
    if (input.attack_key && allowed && strike_spacecraft(game, world)) input.attack_key = 0;
    if (input.attack_key && allowed) tap_ground_prop(game, world);
    mine_block_tick(game, world, allowed);
    hold_ground_prop(game, world, allowed);
    mine_cave_prop(game, world, allowed);
    mine_flora_prop(game, world, allowed);
    advance_tree_felling(game, world, allowed);
    if (alive) strike_step(game, world);
    if (alive) attack_step(game, input);
    input.attack_key = 0;
    if (input.throw_key && alive && !riding) start_throw(game);
    input.throw_key = 0;
}

}  // namespace mf::game
