#pragma once
// Stand-in for the inventory screen until its own issue lands: the 40 cells of the pack in use
// (hotbar, bag, crafting grid), the stack on the pointer, the Normal/Dreamer switch and a close
// button. Every choice goes back to the app as an action.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/context.h"

namespace mf::ui {

struct UiState;

struct InventoryCell {
    uint16_t item = 0xFFFF;  // 0xFFFF: empty
    uint16_t amount = 0;
};

// What the screen shows of the game: the pack in use and the mode.
struct InventoryView {
    bool dreamer = false;
    std::array<InventoryCell, 40> cells{};
    InventoryCell cursor;
};

// Cell rectangles: the hotbar (0–8) along the bottom row, the bag (9–35) in three rows above it
// and the crafting grid (36–39) as two by two at the right, inside the panel `panel`.
Rect inventory_cell_rect(const Rect& panel, size_t cell, float s);
Rect inventory_panel_rect(const Rect& screen, float s);

// Toggles the screen from its key: opens while playing with nothing else open; closing queues
// the close action. Answers whether it is open afterwards.
bool toggle_inventory(UiState& ui);

}  // namespace mf::ui
