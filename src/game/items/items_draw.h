#pragma once
// The stations the items keep in the world, drawn from their named models for the frame's objects.
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

struct ItemsState;

// Every placed workbench, then every furnace, on its cell and turned to its facing; a burning
// furnace glows by its heat, its door open as far as it stands.
void draw_stations(const ItemsState& items, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
