#pragma once
// The inventory screen's records: the copy of the game it reads each frame, its own state kept
// for the run, its hit zones and its input events.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/items/items_view.h"
#include "game/records/items/pockets.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

// What the screen sees of the game each frame.
struct InventoryView {
    game::Pockets pack;           // the pack of the mode in use; slot 40 is `pack.cursor`
    uint8_t stations_near = 0;    // bit 0 a workbench in reach, bit 1 a furnace
    uint8_t selected_hotbar = 0;  // 0–8
    bool dreamer = false;
    std::array<uint16_t, 500> pack_totals{};
    std::array<uint16_t, 500> reserve_totals{};
    std::array<uint32_t, 500> gain_stamps{};
    std::optional<game::FurnaceView> furnace;  // the open furnace
};

enum class ZoneKind : uint8_t {
    PackSlot = 0,
    LibraryItem = 1,
    CatalogueEntry = 2,
    ReserveItem = 3,
    PageButton = 4,
    CraftResult = 5,
    Tab = 7,
    Close = 8,
    Pager = 9,
    FurnaceSlot = 10,
    Trash = 11,
    BookTab = 12,
    BookCraftableOnly = 13,
    BookClearSearch = 14,
    BookRecipe = 15,
    Search = 16,
    Sort = 17,
    None = 255,
};

// A zone from one frame to the next.
struct ZoneRef {
    ZoneKind kind = ZoneKind::None;
    uint8_t sub = 0;
    uint16_t item = 0;
    int32_t value = 0;
    uint64_t index = 0;
};
// Whether two references name the same zone (for double clicks and drag-and-drop).
bool same_zone(const ZoneRef& a, const ZoneRef& b);

struct Zone {
    ZoneRef ref;
    Rect rect;
    bool slot = false;  // a slot cell, painted with the grids and reachable by the keyboard cursor
    game::Stack stack;
    bool highlight = false;
};

// One line of a tooltip.
struct TooltipLine {
    std::string text;
    Rgba color;
    bool heading = false;
    friend bool operator==(const TooltipLine&, const TooltipLine&) = default;
};

enum class ClickKind : uint8_t { Primary = 0, Secondary = 1, Shift = 2, Double = 3, Hotbar = 4 };

struct RecipeBookState {
    std::optional<uint16_t> hovered;
    std::string search;
    uint64_t tab = 0;
    uint64_t selected = 0;
    float scroll = 0.0f;
    bool craftable_only = false;
    bool search_focused = false;
    bool focus_request = false;  // Enter hands the keyboard back to the search box next frame
    bool release_focus = false;  // the app took the keyboard back (Escape, the inventory key)
};

struct InventoryState {
    bool trash_armed = false;
    double trash_armed_at = 0.0;
    std::optional<double> flash_at;
    RecipeBookState recipe_book;
    std::string query;
    ZoneRef press;
    uint8_t press_button = 255;
    uint64_t spread_start = 0;
    uint64_t spread_mask = 0;
    uint8_t spread_button = 255;
    ZoneRef last_click;
    double last_click_at = 0.0;
    uint64_t tab = 0;
    uint64_t page = 0;
    uint64_t scroll = 0;
    uint64_t cursor = 0;
    float wheel_carry = 0.0f;
    bool cursor_shown = false;
    bool dreamer = false;
    bool search_active = false;
};

// One input event of the frame, in order of arrival.
enum class InventoryKey : uint8_t { Other, Up, Down, Left, Right, Enter, Tab, Backspace, F, Digit };
struct InventoryEvent {
    enum class Type : uint8_t { Text, Key, Moved, Press, Release, Wheel } type = Type::Moved;
    std::string text;                        // Text
    InventoryKey key = InventoryKey::Other;  // Key
    uint8_t digit = 0;                       // Key Digit: 1–9
    bool ctrl = false, shift = false, repeat = false;
    uint8_t button = 0;      // Press, Release: 0 primary, 1 secondary, 2 middle
    ImVec2 pos;              // Moved, Press, Release
    float wheel = 0.0f;      // Wheel: vertical delta
    uint8_t wheel_unit = 1;  // 0 points, 1 lines, 2 pages
};
struct InventoryInput {
    double time = 0.0;
    std::optional<ImVec2> pointer;  // none while the pointer is outside the window
    std::vector<InventoryEvent> events;
};

}  // namespace mf::ui
