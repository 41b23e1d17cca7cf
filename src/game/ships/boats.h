#pragma once
// Stand-in for the boats' hull code until ships and boats land: the effects of one hull hit,
// boarding and the boat's transform.
#include <cstdint>
#include <glm/mat4x4.hpp>

namespace mf::game {

struct Game;

// Plays the hull's hit effects on boat `index` (a valid index): a knock or a break sound, wood
// chips, and a chat line when the player sits in it.
void hit_boat_hull(Game& game, uint64_t index, float damage, bool broke);
// The player sits in boat `index` (a valid index) and is told so.
void board_boat(Game& game, uint64_t index);

struct Boat;
// The boat's transform (boat frame to world) with its bobbing; the stand-in boat lies still on
// the water, so it is its place and heading alone.
glm::mat4 boat_bob(const Boat& boat);

}  // namespace mf::game
