#pragma once
// The items' state: the packs, the held item, the pack's recent gains, the stations near the
// player, and the furnaces and workbenches of the world.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/axe_help.h"
#include "game/records/items/pockets.h"

namespace mf::game {

// A furnace placed in the world: its three slots, its fire and, not saved, its door and sound
// timers.
struct Furnace {
    std::array<int32_t, 3> cell{};
    float yaw = 0.0f;  // the facing of the door
    Stack input;       // empty cells hold item 0xFFFF
    Stack fuel;
    Stack output;
    float burn = 0.0f;        // seconds left of the piece burning
    float burn_total = 0.0f;  // seconds that piece gave
    float cook = 0.0f;        // an item is done at 10
    Slot burning = kEmptyCell;
    float heat = 20.0f;  // °C, at least 20
    float door = 0.0f;   // 0 shut … 1 open
    float since_lit = 99.0f;
    float since_done = 99.0f;
    float crackle_timer = 0.4f;
    float roar_timer = 0.8f;
    uint32_t crackle_count = 0;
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
    // The pack's gains for the Recent sort order; not saved, empty in a new or restored game.
    std::vector<uint16_t> gain_counts;  // per item, the amounts last seen (500 once tracking began)
    std::vector<uint32_t> gain_stamps;  // per item, the generation of its last gain (0 none)
    uint32_t gain_generation = 0;
    std::array<uint8_t, 2> station_near{255, 255};
    std::optional<AxeHelp> axe_help;  // absent while closed
    float axe_help_reopen = 0.0f;     // game clock before which a strike opens nothing
    HatchetObjective hatchet_objective;
    // The props the objective points at (nearest first, at most 10); absent for good once the pack
    // has held a Hatchet. Not saved: a restored game opens it again and the first tick closes it
    // when the pack holds one.
    std::optional<std::vector<HatchetTarget>> hatchet_targets = std::vector<HatchetTarget>{};
    float hatchet_refresh = 0.0f;
    uint8_t open_inventory = 0;  // the frame opens the inventory screen and clears it
    uint8_t furnace_open = 0;
    std::array<int32_t, 3> furnace_cell{};
    std::vector<Furnace> furnaces;
    std::vector<Workbench> workbenches;
};

}  // namespace mf::game
