#pragma once
// The free boats drawn from their named model for the frame's objects.
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct ShipsState;

// Every boat at its place and heading, its oars shipped.
void draw_boats(const ShipsState& ships, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
