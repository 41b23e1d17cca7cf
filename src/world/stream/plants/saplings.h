#pragma once
// The game step's work on the trees around the player: the planted saplings grow by the light
// that reaches them, and the crowns the player walks through bend away and spring back.
#include <array>
#include <cstdint>

#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct Sapling;

// The horizontal push a tree's crown is under and how fast it moves, in metres.
struct TreeBend {
    std::array<float, 2> offset{};
    std::array<float, 2> velocity{};
};

// The growth stage of a sapling: floor(growth × 4), 0..4 (0 for a negative growth).
uint32_t sapling_stage(const Sapling& sapling);

// One game step of the saplings and the crowns: saplings gain growth by their light (refreshed
// every 5 s where their chunk is loaded) and raise the world's saplings-changed flag when one
// reaches its next quarter; every crown the point touches (its depth in the tree's foliage,
// `crown_contact`) is pushed away from it and each bent crown moves on its damped spring. Gives the
// strongest crown contact of the call.
float advance_saplings_and_foliage(World& world, std::array<float, 3> position, float dt);

// The bend of the tree of key (x, z), when its crown is bent.
const TreeBend* tree_bend(const World& world, TreeKey key);

}  // namespace mf::world
