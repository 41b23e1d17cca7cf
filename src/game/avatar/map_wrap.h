#pragma once
// Keeping the player inside one period of a world that repeats.
#include <optional>
#include <utility>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Once per frame while playing: when the player has left the world's period, moves the player
// and the nearby creatures by whole periods and drops the flying debris; returns the shift.
std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world);

}  // namespace mf::game
