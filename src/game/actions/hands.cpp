#include "game/actions/hands.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/thrown_items.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/gadget_reach.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"

namespace mf::game {

void eat_held(HandsState& hands, Player& player, Events& events, Stack& held, float& reward_flash, Slot food,
              float value) {
    if (player.health >= 1.0f) {
        push_chat_line(events, translate_key("chat.food.not_hungry"));
        return;
    }
    if (player.mode == GameMode::Normal) {
        Stack& s = held;
        if (!s.empty()) {
            if (s.amount < 2)
                s = Stack{};
            else
                --s.amount;
        }
    }
    const float pitch = food == item::Fish ? 0.88f : food == item::Mushroom ? 0.96f : 1.08f;
    push_sound_at(events, "eat", player.position + glm::vec3(0.0f, 1.52f, 0.0f), 0.57f, pitch);
    reward_flash = 2.55f;
    hands.hand_action = 2;
    hands.hand_action_time = 0.0f;
    player.health = std::min(player.health + value, 1.0f);
    player.stamina = std::min(player.stamina + 0.2f, 1.0f);
    if (food == item::Fish)
        push_chat_line(events, translate_key("chat.food.fish"));
    else if (food == item::Mushroom)
        push_chat_line(events, translate_key("chat.food.mushroom"));
    else if (food == item::Berries)
        push_chat_line(events, translate_key("chat.food.berries"));
    else
        push_chat_line(events, fill_key("chat.food.eaten", {{"item", translated_item_name(food)}}));
}

bool pick_up_aimed_thrown_item(HandsState& hands, const Player& player, Pockets& pockets, Events& events,
                               glm::vec3 eye) {
    if (!(player.health > 0.0f)) return false;
    const glm::vec3 dir = look_direction(player);
    std::vector<ThrownItem>& list = hands.thrown;
    std::optional<size_t> best;
    float nearest = 0.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].state == 0) continue;
        const ThrownAim a = aim_hits_thrown_item(eye, dir, list[i]);
        if (a.hit && (!best || a.distance < nearest)) best = i, nearest = a.distance;
    }
    if (!best) return false;
    const ThrownItem t = list[*best];
    Pockets trial = pockets;
    if (add_to_pack(trial, t.item, t.amount, 0, kPackSlots) != 0) {
        refuse(events, translate_key("chat.inventory.full"));
        return true;
    }
    pockets = trial;
    list.erase(list.begin() + std::ptrdiff_t(*best));
    push_sound_at(events, "pickup", grip_point(t), 0.55f, 1.0f);
    push_chat_line(events, "+" + std::to_string(t.amount) + " " + translated_item_name(t.item));
    hands.hand_action_time = 0.0f;
    hands.hand_action = 1;
    return true;
}

void idle_hands(HandsState& hands) {
    hands.use_target = -1;
    hands.use_progress = 0;
    hands.melee_swing = MeleeSwing{};
    hands.queued_swing = 255;
    hands.swing_cooldown = 0.0f;
    hands.throw_item = -1;
    hands.throw_time = 0.0f;
    hands.guarding = 0;
    hands.guard_time = 0.0f;
}

void guard_step(HandsState& hands, bool use_held, bool melee_in_hand, float stamina) {
    const bool was_guarding = hands.guarding != 0;
    hands.guarding = use_held && melee_in_hand && hands.melee_swing.item == -1 && stamina > 0.015f;
    hands.guard_time = hands.guarding && was_guarding ? hands.guard_time + kTick : 0.0f;
    hands.guard_weight += ((hands.guarding ? 1.0f : 0.0f) - hands.guard_weight) * 0.29527f;
    for (float* timer : {&hands.swing_cooldown, &hands.parry_flash, &hands.combo_time})
        count_down(*timer);
}

HandsReading hands_reading(const HandsState& hands) {
    return {hands.guarding, hands.melee_swing.item, hands.melee_swing.kind};
}

void magnet_moves_loose(HandsState& hands, MagnetForce f, glm::vec3 eye, glm::vec3 aim, glm::vec3 me) {
    for (LooseBlock& l : hands.loose_blocks) {
        if (!magnet_catches(eye, aim, l.position) && !(glm::length(l.position - me) < 4.0f)) continue;
        l.position += unit_toward(l.position, me + glm::vec3(0.0f, 0.5f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
    for (ThrownItem& t : hands.thrown) {
        if (t.state != 0 || !magnet_catches(eye, aim, t.position)) continue;
        t.position += unit_toward(t.position, me + glm::vec3(0.0f, 0.8f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
}

}  // namespace mf::game
