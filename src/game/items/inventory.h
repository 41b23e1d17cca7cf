#pragma once
// The inventory screen's rule book: every click, drag or key on the screen arrives as one
// action, applied to the pack in use with its feedback sound.
#include <cstdint>
#include <variant>

#include "game/items/pack.h"
#include "game/items/pack_sort.h"

namespace mf::game {

struct Game;

namespace inv {
struct Spread {
    bool one_each = false;
    uint64_t slots = 0;  // bit i = slot i (0–39)
};
struct ClickSlot {
    uint64_t slot = 0;  // 0–39; 40 and above do nothing
    SlotClick click = SlotClick::Left;
    uint64_t bar = 0;
};
struct TakeFromLibrary {  // Dreamer only
    Slot item = kEmptyHand;
    uint64_t how = 0;
    uint64_t bar = 0;
};
struct TakeFromReserve {  // Normal only
    Slot item = kEmptyHand;
    uint64_t how = 0;
    uint64_t bar = 0;
};
struct TakeResult {
    bool all = false;
};
struct FillGrid {
    Slot item = kEmptyHand;
};
struct ClickFurnaceSlot {
    uint8_t slot = 0;  // 0 input, 1 fuel, 2 output
    SlotClick click = SlotClick::Left;
    uint64_t bar = 0;
};
struct DropCursor {
    bool whole = false;
};
struct TrashCursor {};
struct TrashAll {};
struct SortBag {
    SortOrder order = SortOrder::Category;
};
}  // namespace inv

// Tags 0–10 in this order.
using InventoryAction = std::variant<inv::Spread, inv::ClickSlot, inv::TakeFromLibrary, inv::TakeFromReserve,
                                     inv::TakeResult, inv::FillGrid, inv::ClickFurnaceSlot, inv::DropCursor,
                                     inv::TrashCursor, inv::TrashAll, inv::SortBag>;

// Applies one action (nothing while dead or in a paired finish), then stamps gains and queues
// "ui_item", "craft" or "ui_error".
void apply_inventory_action(Game& game, const InventoryAction& action);
// The screen closes: the open furnace shuts, the cursor and grid go back, the reserve is offered.
void close_furnace(Game& game);

}  // namespace mf::game
