#pragma once
// The furnaces at work and the use of an aimed furnace block.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The use of an aimed furnace block: opens its panel with the inventory screen (a block without a
// record gets a fresh one). False when the aim is elsewhere, the player crouches, has fallen, rides
// or steers something, or is in a paired finish.
bool use_furnace(Game& game, const world::World& world);
// The furnace stage: closes a panel the player left (more than 7 away, fallen, or its furnace
// gone), ticks every furnace, drops those whose block is gone and queues the cues heard within 24.
void advance_furnaces(Game& game, const world::World& world);

}  // namespace mf::game
