#pragma once
// The furnaces at work and the use of an aimed furnace block.
#include <array>
#include <cstdint>

namespace mf::world {
class World;
}

namespace mf::game {

struct AimRecord;
struct Events;
struct ItemsState;
struct Player;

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

}  // namespace mf::game
