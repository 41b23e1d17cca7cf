#pragma once
// Which rocket the player points at, and whether the player is aboard one.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The rocket the player points at and the point on it in its frame; the earlier of two at the
// same distance.
struct RocketPick {
    uint64_t index = 0;
    glm::vec3 point{0.0f};
};
std::optional<RocketPick> pick_rocket(const Game& game, const world::World& world);

// The first rocket near enough whose cabin holds the player's eye point (one above the feet);
// none while flying.
std::optional<uint64_t> rocket_cabin_of(const Game& game);
// Aboard a rocket: at its helm, or standing in its cabin.
bool player_in_rocket_cabin(const Game& game);

}  // namespace mf::game
