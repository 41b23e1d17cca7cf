// The notices the items take: the hand's item followed as the tick begins, the craft key, the held
// item used up, the hotbar pick made while rowing and the placing that shuts the furnace panel.
#include <span>

#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/items/crafting.h"
#include "game/items/inventory.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"

namespace mf::game {
namespace {

void take_tick_begun(ItemsState& items, const TickBegun&, NoticeContext& context) {
    track_held_item(items, context.player.mode);
}
void take_craft_key(ItemsState& items, const CraftKey&, NoticeContext& context) {
    press_craft_key(items, context.player, context.events);
}
void take_held_item_spent(ItemsState& items, const HeldItemSpent& n, NoticeContext& context) {
    spend_held_item(items, context.player.mode, n);
}
void take_bar_slot(ItemsState& items, const BarSlotPicked& n) {
    select_bar_slot(items, n.select);
}
void take_placed(ItemsState& items, const PlayerPlaced&, NoticeContext& context) {
    close_furnace(items, context.player.mode, context.events);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> items_notices =
    kNoticeList<take_tick_begun, take_craft_key, take_held_item_spent, take_bar_slot, take_placed>;

}  // namespace mf::game
