#pragma once
// Felling a standing tree: each tick of striking it with a felling tool brings it closer to
// toppling, with a chop (sound and wood chips) every 0.42 s; once done, the tree leaves the world,
// its roots burst from the ground and it falls away from the player, to lie still and leave its
// pieces as drops. In the Dreamer mode a struck tree topples at once and leaves nothing.
#include <cstdint>
#include <glm/vec3.hpp>

#include "world/gen/tree_layout.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The felling in progress.
struct TreeFelling {
    bool active = false;
    world::PlacedTree tree;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    float progress = 0.0f;  // the tree topples at 1
    float duration = 0.0f;  // seconds the whole felling takes with the tool in hand
    float next_chop = 0.12f;
    glm::vec3 toward_player{0.0f, 0.0f, 1.0f};
    float idle = 0.0f;  // seconds since the felling last advanced
};

// The shake of the tree being struck, rebuilt every tick.
struct TreeStrike {
    uint32_t active = 0;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float weight = 0.0f;
};

// The tree's trunk radius: trunk half width × width factor × scale.
float trunk_radius(const world::PlacedTree& tree);

// Seconds a whole felling takes with `item` in hand: the trunk's thickness, clamped, times 2.4 for
// a Hatchet, 6.5 for the other felling tools and 13.5 for anything else.
float fell_time(uint16_t item, const world::PlacedTree& tree);

// The felling step of one tick; `acting` is the tick's action flag.
void advance_tree_felling(Game& game, world::World& world, bool acting);

// Takes the standing tree at that cell out of the world, bursts its roots and sets it falling.
void topple_tree(Game& game, world::World& world, int32_t cell_x, int32_t cell_z);

// One tick of every falling tree: it turns under gravity until a contact point meets solid
// ground, rebounds a little and settles; a settled tree leaves its pieces as drops.
void advance_falling_trees(Game& game, const world::World& world);

}  // namespace mf::game
