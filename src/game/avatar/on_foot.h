#pragma once
// The player on foot, the heart of the player stage.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// The on-foot part of the player stage; true when the player died and the tick must end.
bool player_on_foot(Game& game, world::World& world, FrameInput& input);

}  // namespace mf::game
