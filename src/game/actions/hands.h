#pragma once
// The player's hands in the game tick's actions stage: interacting, mining blocks and props,
// breaking ground props, melee swings, placing and the use of the held item, the Dreamer pick.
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

}  // namespace mf::game
