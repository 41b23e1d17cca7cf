#pragma once
// Stand-in for the boats' hull code until ships and boats land: the effects of one hull hit,
// boarding and the boat's transform.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/ships/ships_state.h"

namespace mf::game {

// The wood chips a hull hit throws: a burst of `count` pieces of `colour` from `at`.
struct HullChips {
    glm::vec3 at{0.0f};
    uint64_t seed = 0;
    std::array<float, 4> colour{};
    uint32_t count = 0;
};

// A hull hit on boat `index` (a valid index), in three steps the caller takes in order: the knock
// or break sound (played here; the chips it throws are returned for the caller to throw), then
// the chips, then `boat_hull_line`.
HullChips boat_hull_knock(const ShipsState& ships, Events& events, float clock, uint64_t index, bool broke);
// The hit's chat line when the player sits in boat `index`.
void boat_hull_line(const ShipsState& ships, Events& events, uint64_t index, bool broke);
// The player sits in boat `index` (a valid index) and is told so.
void board_boat(ShipsState& ships, Player& player, Events& events, uint64_t index);

// The boat's transform (boat frame to world) with its bobbing; the stand-in boat lies still on
// the water, so it is its place and heading alone.
glm::mat4 boat_bob(const Boat& boat);

}  // namespace mf::game
