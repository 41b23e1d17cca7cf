#pragma once
// The notch cut into the tree being felled, felled trees from their models, turning about their pivots as
// they fall, and their loose pieces on the ground as small blocks. Standing trees and stumps are drawn by the
// renderer's tree stage.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {
struct Game;
}

namespace mf::app {

void gather_felled_tree_parts(const game::Game& game, std::vector<models::PosedPart>& parts);

}  // namespace mf::app
