#pragma once
// Trees as plain boxes: the falling trees turning about their pivots and the loose pieces on the
// ground, and the standing trees near the viewer (a trunk and a crown box each) until the tree
// models are drawn by the renderer's tree stage.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {
class World;
}
namespace mf::game {
struct Game;
}

namespace mf::app {

void gather_tree_parts(const game::Game& game, const world::World& world, const glm::vec3& viewer,
                       std::vector<models::PosedPart>& parts);

}  // namespace mf::app
