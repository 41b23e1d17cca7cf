#pragma once
// The furnaces at work and the use of an aimed furnace block.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Furnace;
struct ItemsState;
struct Workbench;

// The use of an aimed furnace block, first step: false when the aim is elsewhere, the player
// crouches, has fallen, rides or steers something (`riding`), or is in a paired finish. A furnace
// block without a record (one the world was built with) gets a fresh one facing the player.
bool ready_aimed_furnace(ItemsState& items, const Player& player, const AimRecord& aim,
                         const world::World& world, bool riding);
// Then its panel opens with the inventory screen, with the door sound unless it was open already.
void open_furnace_panel(ItemsState& items, Events& events, const std::array<int32_t, 3>& cell);
// The furnace stage: closes a panel the player left (more than 7 away, fallen, or its furnace
// gone), ticks every furnace, drops those whose block is gone and queues the cues heard within 24.
void advance_furnaces(ItemsState& items, const Player& player, Events& events, const world::World& world);

// The records kept beside a furnace or workbench block.
// A new empty furnace at the cell, its door facing the player; any record already there goes first.
void place_furnace_record(ItemsState& items, const Player& player, const std::array<int32_t, 3>& cell);
// A workbench record at the cell, facing the player; any record already there goes first.
void place_workbench_record(ItemsState& items, const Player& player, const std::array<int32_t, 3>& cell);
// Takes the furnace record at the cell (the last record moves into its place), closing its panel
// when open; what it held is the caller's to spill. None when none stood there.
std::optional<Furnace> take_furnace_at(ItemsState& items, const std::array<int32_t, 3>& cell);
// Drops the workbench records at the cell.
void remove_workbench_at(ItemsState& items, const std::array<int32_t, 3>& cell);
// Keeps, in order, the workbenches whose cell still holds a Workbench block.
void prune_cells_without_block(std::vector<Workbench>& workbenches, const world::World& world);

}  // namespace mf::game
