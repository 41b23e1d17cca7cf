#pragma once
// Where the gulls of Biomes-world coasts are: sailing lanes, circles over open water along which
// a flock glides (one candidate per 288-block cell), and gull roosts on high cliff rock (one
// candidate per 144-block cell). Pure functions of the seed and the cell; the seagull drawing
// keeps its own per-thread maps of the answers.
#include <cstdint>
#include <optional>

#include "models/props/props.h"

namespace mf::world {

inline constexpr int32_t kSailingLaneCell = 288;
inline constexpr int32_t kGullRoostCell = 144;

struct SailingLane {
    uint32_t found = 0;
    float centre_x = 0.0f, centre_z = 0.0f;
    float radius = 0.0f;  // 22 to 62
    float rate = 0.0f;    // 2 to 3.6 in magnitude; the sign is the sense of circling
    float phase = 0.0f;   // 0 to 6.28
};

struct GullRoost {
    uint64_t found = 0;
    uint64_t hash = 0;  // the cell hash, for the birds' own details
    float x = 0.0f;     // column middle
    int32_t height = 0;
    float z = 0.0f;
    int32_t birds = 0;  // 4 to 7
};

// The lane of the cell whose lower corner is (288·cx, 288·cz).
SailingLane sailing_lane_of_cell(uint64_t seed, int32_t cx, int32_t cz);

// The roost of the cell whose lower corner is (144·cx, 144·cz).
GullRoost gull_roost_of_cell(uint64_t seed, int32_t cx, int32_t cz);

// The lane and the roost of a cell as the gulls' drawing reads them; none where the cell has none.
std::optional<models::GullSite> seaside_spawn(uint64_t seed, int32_t cx, int32_t cz);
std::optional<models::GullPerch> seaside_perch(uint64_t seed, int32_t cx, int32_t cz);

}  // namespace mf::world
