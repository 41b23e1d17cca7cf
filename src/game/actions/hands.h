#pragma once
// The player's hands in the game tick's actions stage: interacting, mining blocks and props,
// breaking ground props, melee swings, placing and the use of the held item, the Dreamer pick.
#include <array>
#include <cstdint>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// One tick of the hands; consumes the keys it uses.
void hands_actions(Game& game, world::World& world, FrameInput& input);
// The use action of the held item: the workbench, pickups, farming, saplings, then placing.
void use_held_item(Game& game, world::World& world);
// The use action on a workbench block at `cell` (the aimed block cell): repairs the most damaged
// boat within 9, or opens the inventory; true when the use was handled.
bool use_workbench(Game& game, const world::World& world, const std::array<int32_t, 3>& cell);
// The use of an aimed furnace block: opens its panel with the inventory screen. False when the
// aim is elsewhere or the player may not use it now.
bool use_furnace(Game& game, const world::World& world);

}  // namespace mf::game
