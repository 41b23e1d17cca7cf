#include "game/items/pack.h"

#include <algorithm>
#include <cmath>

#include "game/core/arms_reading.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/items/inventory.h"
#include "game/items/items_state.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/tick_step.h"

namespace mf::game {

Pockets& pack_in_use(ItemsState& items, GameMode mode) {
    return items.pocket_sets.pockets[mode == GameMode::Dreamer ? 1 : 0];
}

const Pockets& pack_in_use(const ItemsState& items, GameMode mode) {
    return items.pocket_sets.pockets[mode == GameMode::Dreamer ? 1 : 0];
}

uint32_t pack_stock(const ItemsState& items, GameMode mode, uint16_t item) {
    return pack_count(pack_in_use(items, mode), item);
}

void set_pack_slot(ItemsState& items, GameMode mode, uint32_t slot, uint16_t item, uint16_t amount) {
    pack_in_use(items, mode).at(slot) = amount == 0 ? Stack{} : Stack{item, amount};
}

Slot held_item(const ItemsState& items, GameMode mode) {
    const Stack& s = pack_in_use(items, mode).bar[std::min<uint64_t>(items.selected, kBarSlots - 1)];
    return s.empty() ? kEmptyHand : s.item;
}

ItemsArms items_arms(const ItemsState& items, GameMode mode) {
    return {held_item(items, mode), items.held_swap_time, items.held_from, items.held_item};
}

void track_held_item(ItemsState& items, GameMode mode) {
    const Slot now = held_item(items, mode);
    if (now != items.held_item) {
        // A change while the old item is still going down keeps the one that was going down.
        if (items.held_swap_time >= 0.115f) items.held_from = items.held_item;
        items.held_item = now;
        items.held_swap_time = 0.0f;
    } else {
        items.held_swap_time = std::min(items.held_swap_time + kTick, 1.0f);
    }
}

void set_bar_slot(ItemsState& items, const Player& player, Slot item, uint64_t h) {
    // A health that is not a number passes, as the comparison below is false for it.
    if (item == kEmptyHand || item >= kItemKinds || h >= kBarSlots || player.health <= 0.0f ||
        player.paired_finish)
        return;
    if (player.mode == GameMode::Dreamer) {
        items.pocket_sets.pockets[1].bar[h] = {item, 1};
    } else {
        Pockets& p = items.pocket_sets.pockets[0];
        size_t found = kPackSlots;
        for (size_t i = 0; i < kPackSlots && found == kPackSlots; ++i) {
            if (!p.at(i).empty() && p.at(i).item == item) found = i;
        }
        if (found == kPackSlots) return;
        std::swap(p.at(found), p.bar[h]);
    }
    items.selected = h;
    items.use_hold = 0;
}

void enter_game_mode(ItemsState& items, Player& player, Events& events, GameMode mode) {
    close_furnace(items, player.mode, events);
    player.mode = mode;
    if (player.flying) {
        push_sound_at(events, "flight_stop", hand_point(player), 0.58f, 1.0f);
        player.velocity.y = std::min(player.velocity.y, 0.0f);
        player.flying = 0;
    }
    if (mode == GameMode::Dreamer) {
        player.health = 1.0f;
        player.stamina = 1.0f;
    }
}

std::optional<size_t> find_furnace(const std::vector<Furnace>& furnaces, const std::array<int32_t, 3>& cell) {
    for (size_t i = 0; i < furnaces.size(); ++i) {
        if (furnaces[i].cell == cell) return i;
    }
    return std::nullopt;
}

void select_bar_slot(ItemsState& items, const HotbarSelect& select) {
    if (select.kind != 0 && select.index < 9) items.selected = select.index;
}

void spend_held_item(ItemsState& items, GameMode mode, const HeldItemSpent& spent) {
    Pockets& pack = pack_in_use(items, mode);
    take_one_held(pack, items.selected);
    if (spent.left != kEmptyHand) add_to_pack(pack, spent.left, 1);
}

}  // namespace mf::game
