#pragma once
// The strike on a tree without a felling tool: the hand knocks on the trunk, and the items' axe
// help opens with what a Hatchet still needs (`strike_tree_without_tool` in felling.h).
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct TreeTarget;

// The tree a strike without a felling tool meets: while `acting` on an aimed, standing tree with
// no felling tool `held` (Normal mode) near the player at `position`.
std::optional<world::PlacedTree> tree_struck_without_tool(const TreeTarget& aimed, GameMode mode, Slot held,
                                                          glm::vec3 position, const world::World& world,
                                                          bool acting);
// The dull knock of a hand on the trunk, on the player's side of it.
void knock_on_tree(Events& events, glm::vec3 position, const world::PlacedTree& tree);

}  // namespace mf::game
