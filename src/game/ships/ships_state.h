#pragma once
// The ships' state: the rowboats, and the sailing ships as their saved records until their own
// code lands.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "game/records/world_objects.h"

namespace mf::game {

// A rowboat of the world (stand-in: the fields the workbench repair reads until the boats land).
struct Boat {
    glm::vec3 position{0.0f};
    float health = 1.0f;   // below 0.999 counts as damaged
    float sinking = 0.0f;  // below 1 counts as afloat
    float damage_flash = 0.0f;
    float yaw = 0.0f;
    float speed = 0.0f;
    float turn = 0.0f;
    float rise = 0.0f;  // vertical speed
};

struct ShipsState {
    std::vector<Boat> boats;
    std::vector<saved::Ship> ships;
    std::optional<saved::Berth> ship_berth;
    std::set<std::pair<int32_t, int32_t>> fleet_cells_done;  // 192-block cells the fleet handled
};

}  // namespace mf::game
