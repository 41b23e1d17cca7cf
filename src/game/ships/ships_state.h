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

// The chase camera of a steered thing: placed once, then its offset eases after the thing.
struct ChaseCamera {
    uint8_t placed = 0;
    glm::vec3 offset{0.0f};
};

struct ShipsState {
    std::vector<Boat> boats;
    std::optional<uint64_t> riding_boat;  // the boat the player rows, index in `boats`
    uint8_t boat_leave_latch = 0;
    // The ship's helm: the ship steered, whether the player holds it, and its latches.
    std::optional<uint32_t> helm;
    uint8_t at_helm = 0;
    float helm_idle = 0.0f;
    float last_forward = 0.0f;
    float helm_cue_due = 0.0f;
    float notch_hold = 0.0f;
    uint8_t helm_latches = 0;
    ChaseCamera helm_camera;
    // Still to come with the ships: `ship_edits`, the block edits the ships queue.
    std::vector<saved::Ship> ships;
    std::optional<saved::Berth> ship_berth;
    std::set<std::pair<int32_t, int32_t>> fleet_cells_done;  // 192-block cells the fleet handled
};

}  // namespace mf::game
