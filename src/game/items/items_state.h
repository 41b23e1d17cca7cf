#pragma once
// The items' state: the packs, the held item, the pack's recent gains, the stations near the
// player, and the furnaces and workbenches of the world.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/records/pockets.h"

namespace mf::game {

// A furnace placed in the world (stand-in record until the furnaces' own code lands).
struct Furnace {
    std::array<int32_t, 3> cell{};
    float yaw = 0.0f;
    Stack input;  // empty cells hold item 0xFFFF
    Stack fuel;
    Stack output;
    float burn = 0.0f;
    float burn_total = 0.0f;
    float cook = 0.0f;
    Slot burning = kEmptyCell;
    float heat = 0.0f;
};

// A workbench the player has used; the yaw faces the player who first used it.
struct Workbench {
    std::array<int32_t, 3> cell{};
    float yaw = 0.0f;
};

struct ItemsState {
    Storage pocket_sets;  // the pack of each mode and the reserve
    uint64_t selected = 0;
    uint8_t use_hold = 0;  // a continued use lasts
    Slot held_item = 0;
    Slot held_from = 0;
    float held_swap_time = 1.0f;
    std::vector<uint16_t> recent_counts;
    std::vector<uint32_t> recent_stamps;
    uint64_t recent_stamp = 0;
    std::array<uint8_t, 2> station_near{255, 255};
    std::optional<std::vector<std::string>> tutorial_tasks;  // the task panel, when shown
    uint8_t hatchet_craftable = 0;
    uint8_t open_inventory = 0;  // the frame opens the inventory screen and clears it
    uint8_t furnace_open = 0;
    std::array<int32_t, 3> furnace_cell{};
    std::vector<Furnace> furnaces;
    std::vector<Workbench> workbenches;
};

}  // namespace mf::game
