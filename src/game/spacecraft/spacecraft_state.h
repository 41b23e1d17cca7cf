#pragma once
// The spacecraft's state: rockets and crafts as their saved records until their own code lands.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "game/records/world_objects.h"

namespace mf::game {

struct SpacecraftState {
    std::vector<saved::Vessel> rockets;
    std::optional<uint64_t> rocket_piloted;  // index in `rockets`
    std::vector<saved::Craft> crafts;
    std::optional<saved::CraftBerth> craft_berth;
    std::set<std::array<int32_t, 3>> craft_cells;
};

}  // namespace mf::game
