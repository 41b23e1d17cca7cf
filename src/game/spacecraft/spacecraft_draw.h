#pragma once
// The rocket vessels drawn from their named model for the frame's objects.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct SpacecraftState;

// Every rocket within sight of `viewer`: seen out to 2500 blocks from its middle (22 blocks up its
// axis), with its small parts within 90.
void draw_rockets(const SpacecraftState& spacecraft, glm::vec3 viewer, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
