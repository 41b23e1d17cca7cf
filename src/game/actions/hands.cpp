#include "game/actions/hands.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "game/actions/aim.h"
#include "game/actions/axe_help.h"
#include "game/actions/buckets.h"
#include "game/actions/felling.h"
#include "game/actions/mining.h"
#include "game/actions/pack_access.h"
#include "game/actions/picking.h"
#include "game/actions/pickups.h"
#include "game/actions/placing.h"
#include "game/actions/plants.h"
#include "game/actions/prop_breaking.h"
#include "game/actions/props_in_hand.h"
#include "game/actions/swings.h"
#include "game/assembly.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/furnaces.h"
#include "game/items/pack.h"
#include "game/records/item_names.h"
#include "game/records/text.h"
#include "game/weapons/guns.h"
#include "game/weapons/melee.h"
#include "world/stream/world.h"

namespace mf::game {

namespace {

// One bite of the held food: health and stamina back, the held stack one less in Normal mode.
void eat_held(Game& game, Slot food, float value) {
    if (game.player.health >= 1.0f) {
        push_chat_line(game.events, translate_key("chat.food.not_hungry"));
        return;
    }
    if (game.player.mode == GameMode::Normal) {
        Stack& s = pack_in_use(game.items, game.player.mode)
                       .bar[game.items.selected < kBarSlots ? game.items.selected : kBarSlots - 1];
        if (!s.empty()) {
            if (s.amount < 2)
                s = Stack{};
            else
                --s.amount;
        }
    }
    const float pitch = food == item::Fish ? 0.88f : food == item::Mushroom ? 0.96f : 1.08f;
    push_sound_at(game.events, "eat", game.player.position + glm::vec3(0.0f, 1.52f, 0.0f), 0.57f, pitch);
    game.avatar.reward_flash = 2.55f;
    game.hands.hand_action = 2;
    game.hands.hand_action_time = 0.0f;
    game.player.health = std::min(game.player.health + value, 1.0f);
    game.player.stamina = std::min(game.player.stamina + 0.2f, 1.0f);
    if (food == item::Fish)
        push_chat_line(game.events, translate_key("chat.food.fish"));
    else if (food == item::Mushroom)
        push_chat_line(game.events, translate_key("chat.food.mushroom"));
    else if (food == item::Berries)
        push_chat_line(game.events, translate_key("chat.food.berries"));
    else
        push_chat_line(game.events, fill_key("chat.food.eaten", {{"item", translated_item_name(food)}}));
}

// The nearest stuck or lying thrown item under the aim goes back into the pockets whole, or stays
// when they cannot take all of it.
bool pick_up_aimed_thrown_item(Game& game) {
    if (!(game.player.health > 0.0f)) return false;
    const glm::vec3 eye = eye_position(game);
    const glm::vec3 dir = look_direction(game);
    std::vector<ThrownItem>& list = game.hands.thrown;
    std::optional<size_t> best;
    float nearest = 0.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].state == 0) continue;
        const ThrownAim a = aim_hits_thrown_item(eye, dir, list[i]);
        if (a.hit && (!best || a.distance < nearest)) best = i, nearest = a.distance;
    }
    if (!best) return false;
    const ThrownItem t = list[*best];
    Pockets trial = pack_in_use(game.items, game.player.mode);
    if (add_to_pack(trial, t.item, t.amount, 0, kPackSlots) != 0) {
        push_chat_line(game.events, translate_key("chat.inventory.full"));
        push_sound(game.events, "ui_error");
        return true;
    }
    pack_in_use(game.items, game.player.mode) = trial;
    list.erase(list.begin() + std::ptrdiff_t(*best));
    push_sound_at(game.events, "pickup", grip_point(t), 0.55f, 1.0f);
    push_chat_line(game.events, "+" + std::to_string(t.amount) + " " + translated_item_name(t.item));
    game.hands.hand_action_time = 0.0f;
    game.hands.hand_action = 1;
    return true;
}

}  // namespace

bool use_workbench(Game& game, const world::World& world, const std::array<int32_t, 3>& cell) {
    if (!open_workbench(game.items, game.player, world, cell)) return false;
    game.hands.mining.item = kEmptyCell;
    game.hands.mining_cooldown = 0.0f;
    const glm::vec3 centre(cell[0] + 0.5f, cell[1] + 0.5f, cell[2] + 0.5f);
    Boat* chosen = nullptr;
    for (Boat& b : game.ships.boats) {
        if (!(b.health < 0.999f) || !(b.sinking < 1.0f)) continue;
        const glm::vec3 d = b.position - centre;
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 9.0f) continue;
        if (!chosen || b.health < chosen->health) chosen = &b;
    }
    if (!chosen) {
        workbench_without_boat(game.items, game.player.mode, game.events, cell);
        return true;
    }
    const uint16_t cost = pay_boat_repair(game.items, game.player.mode, game.events, chosen->health);
    if (cost == 0) return true;
    chosen->health = 1.0f;
    chosen->sinking = 0.0f;
    announce_boat_repair(game.player, game.events, chosen->position, cost);
    return true;
}

bool use_furnace(Game& game, const world::World& world) {
    const bool on_foot = !game.ships.riding_boat && !game.ships.at_helm && !game.vehicles.vehicle_seat &&
                         !game.spacecraft.craft_piloted;
    if (!ready_aimed_furnace(game.items, game.player, game.aim, world, !on_foot)) return false;
    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    game.hands.mining.item = kEmptyCell;
    open_furnace_panel(game.items, game.events, game.aim.cell);
    return true;
}

void use_held_item(Game& game, world::World& world) {
    if (game.aim.target_kind == 2 && use_workbench(game, world, game.aim.cell)) return;
    if (use_furnace(game, world)) return;
    if (pick_up_aimed_thrown_item(game)) return;
    if (till_or_sow(game, world)) return;
    if (use_sapling(game, world)) return;
    if (use_bucket(game, world)) return;
    if (use_grapple_hook(game)) return;
    const Slot held = held_item_of(game);
    // Melee weapons swing on use instead.
    if (is_melee_weapon(held)) return;
    if (game.aim.ground_prop.tag == 1 && pick_ground_prop(game, world)) return;
    if (game.aim.target_kind == 1) {
        collect_pickup(game);
        return;
    }
    const auto food = food_value(held);
    if (!food) {
        place_block_item(game, world, held);
        return;
    }
    eat_held(game, held, *food);
}

void hands_actions(Game& game, world::World& world, FrameInput& input) {
    game.hands.hand_action_time += kTick;
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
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
    // A strike that meets no trunk may still break off leaves or vines in its way.
    if (input.attack_key && allowed && game.aim.tree.flag != 1 && break_tree_leaves(game, world))
        input.attack_key = 0;
    mine_block_tick(game, world, allowed);
    hold_ground_prop(game, world, allowed);
    mine_cave_prop(game, world, allowed);
    mine_flora_prop(game, world, allowed);
    advance_tree_felling(game, world, allowed);
    // A rock of the belt is touched with the mining wish while nothing of the world is aimed at.
    const bool wish = input.attack_key || input.attack_held || input.mine_held;
    touch_asteroid(game, alive && !riding && wish && !input.use_held && game.aim.target_kind == -1);
    rustle_foliage_near(game, world);
    break_foliage_around(game, world);
    if (alive) attack_step(game, input);
    if (alive) melee_step(game, world);
    // Bare fists punch what stands in front; a press at a block is left to the mining.
    if (input.attack_key && alive && !riding && held_item_of(game) == kEmptyHand && game.aim.target_kind != 2)
        start_punch(game);
    input.attack_key = 0;
    if (input.throw_key && alive && !riding) start_throw(game);
    input.throw_key = 0;
}

}  // namespace mf::game
