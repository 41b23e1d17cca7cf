#pragma once
// The vehicles' state: the land vehicles as their saved records until their own code lands.
#include <vector>

#include "game/records/world_objects.h"

namespace mf::game {

struct VehiclesState {
    std::vector<saved::Vehicle> vehicles;
};

}  // namespace mf::game
