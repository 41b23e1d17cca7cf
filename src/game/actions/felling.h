#pragma once
// Felling a standing tree: each tick of striking it with a felling tool brings it closer to
// toppling, with a chop (sound and wood chips) every 0.42 s; once done, the tree leaves the world,
// its roots burst from the ground and it falls away from the player, to lie still and leave its
// pieces as drops. In the Dreamer mode a struck tree topples at once and leaves nothing.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "world/gen/tree_layout.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The felling step of one tick; `acting` is the tick's action flag.
void advance_tree_felling(Game& game, world::World& world, bool acting);

// A fresh strike at the foliage of a standing tree: the nearest leaf or vine along the aim, short
// of the aimed block or trunk, is broken off for good with a rustle and a puff of leaves. True
// when a piece came off.
bool break_tree_leaves(Game& game, world::World& world);

// Takes the standing tree at that cell out of the world, bursts its roots and sets it falling.
void topple_tree(Game& game, world::World& world, int32_t cell_x, int32_t cell_z);

// Lifts a small body (a cube 0.25 on a side) out of solid blocks by resting it on the top of the
// block it is in, four times at most.
glm::vec3 lift_out_of_blocks(const world::World& world, glm::vec3 position);

// The HUD's marker of the tree the player is felling (its packed value carries the trunk's strength
// and the felling progress); none while no tree is under work.
std::optional<world::TreeWorkMarker> tree_hud_marker(const Game& game);

// One tick of every falling tree: it turns under gravity until a contact point meets solid
// ground, rebounds a little and settles; a settled tree leaves its pieces as drops.
void advance_falling_trees(Game& game, const world::World& world);

}  // namespace mf::game
