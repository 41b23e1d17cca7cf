#pragma once
// The inventory screen's rule book: every click, drag or key on the screen arrives as one
// action, applied to the pack in use with its feedback sound.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <variant>

#include "game/core/core_fwd.h"
#include "game/items/pack_sort.h"
#include "game/records/items/pocket_moves.h"

namespace mf::game {

struct ItemsState;

namespace inv {
struct Spread {
    bool one_each = false;
    uint64_t slots = 0;  // bit i = slot i (0–39)
    friend bool operator==(const Spread&, const Spread&) = default;
};
struct ClickSlot {
    uint64_t slot = 0;  // 0–39; 40 and above do nothing
    SlotClick click = SlotClick::Left;
    uint64_t bar = 0;
    friend bool operator==(const ClickSlot&, const ClickSlot&) = default;
};
struct TakeFromLibrary {  // Dreamer only
    Slot item = kEmptyHand;
    uint64_t how = 0;
    uint64_t bar = 0;
    friend bool operator==(const TakeFromLibrary&, const TakeFromLibrary&) = default;
};
struct TakeFromReserve {  // Normal only
    Slot item = kEmptyHand;
    uint64_t how = 0;
    uint64_t bar = 0;
    friend bool operator==(const TakeFromReserve&, const TakeFromReserve&) = default;
};
struct TakeResult {
    bool all = false;
    friend bool operator==(const TakeResult&, const TakeResult&) = default;
};
struct FillGrid {
    Slot item = kEmptyHand;
    friend bool operator==(const FillGrid&, const FillGrid&) = default;
};
struct ClickFurnaceSlot {
    uint8_t slot = 0;  // 0 input, 1 fuel, 2 output
    SlotClick click = SlotClick::Left;
    uint64_t bar = 0;
    friend bool operator==(const ClickFurnaceSlot&, const ClickFurnaceSlot&) = default;
};
struct DropCursor {
    bool whole = false;
    friend bool operator==(const DropCursor&, const DropCursor&) = default;
};
struct TrashCursor {
    friend bool operator==(const TrashCursor&, const TrashCursor&) = default;
};
struct TrashAll {
    friend bool operator==(const TrashAll&, const TrashAll&) = default;
};
struct SortBag {
    SortOrder order = SortOrder::Category;
    friend bool operator==(const SortBag&, const SortBag&) = default;
};
}  // namespace inv

// Tags 0–10 in this order.
using InventoryAction = std::variant<inv::Spread, inv::ClickSlot, inv::TakeFromLibrary, inv::TakeFromReserve,
                                     inv::TakeResult, inv::FillGrid, inv::ClickFurnaceSlot, inv::DropCursor,
                                     inv::TrashCursor, inv::TrashAll, inv::SortBag>;

// A stack dropped from the cursor: thrown by the caller as a loose block, or, in the Dreamer
// mode (`thrown`), as a thrown item of `item`.
struct CursorDrop {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float spin = 0.0f;
    uint16_t amount = 0;
    uint8_t block = 0;
    Slot item = kEmptyCell;
    bool thrown = false;
};

// What an action did, for its feedback.
struct InventoryOutcome {
    Pockets before;  // the pack in use before the action
    bool refused = false;
    std::optional<CursorDrop> drop;
};

// Applies one action to the pack in use (the caller checks that the player is alive and not in a
// paired finish). `eye` is the view point a dropped stack leaves from.
InventoryOutcome run_inventory_action(ItemsState& items, const Player& player, Events& events,
                                      const InventoryAction& action, glm::vec3 eye);
// After the action (and the throw of its drop): stamps gains and queues "ui_item", "craft" or
// "ui_error".
void finish_inventory_action(ItemsState& items, const Player& player, Events& events,
                             const InventoryAction& action, const InventoryOutcome& outcome);
// The furnace panel shuts with its door sound, when open.
void shut_furnace_panel(ItemsState& items, Events& events);
// The screen closes: the open furnace shuts, the cursor and grid go back, the reserve is offered.
void close_furnace(ItemsState& items, GameMode mode, Events& events);
// The player is moved or the game restored: the cursor's stack goes back into the pack in use, and
// the reserve (items waiting to enter the pack) is offered to the Normal pack; what does not fit
// waits on.
void take_waiting_items(ItemsState& items, GameMode mode);

}  // namespace mf::game
