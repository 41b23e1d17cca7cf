#pragma once
// The islands scene: five seeds whose options choose the Islands world type with towns on. For
// each the player's spawn must be the town's, indoors; the town must stand on an island, its
// bridges be whole and walkable, and no old building blocks remain at the former sites. It also
// counts the town buildings around the origin by category. Nothing is rendered.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

inline constexpr std::array<uint64_t, 5> kIlesSeeds{1511919617, 1511919618, 1511919619, 1511919620,
                                                    1511919621};

// What the checks ask of a cell: whether its block is solid.
using SolidAt = std::function<bool(int32_t x, int32_t y, int32_t z)>;

// The spawn cell: the headroom, the roof distance (2..29, 30 for none) and the number of the four
// sides with a wall within 8 cells at the head's height.
struct SpawnCell {
    bool headroom = false;
    int32_t roof = 30;
    int32_t walls = 0;
};
SpawnCell spawn_cell(const SolidAt& solid, int32_t bx, int32_t by, int32_t bz);

// A bridge of the town plan measured step by step: holes in its deck, blocked steps, steep steps
// and whether its last step lands on solid ground.
struct BridgeCheck {
    uint32_t length = 0;
    int32_t rise = 0;
    uint32_t holes = 0, blocked = 0, steep = 0;
    bool lands = false;
};
BridgeCheck check_bridge(const SolidAt& solid, int32_t x0, int32_t z0, int32_t sx, int32_t sz,
                         const std::vector<int32_t>& heights);

// Whether the ring of water around a town is enough: at least nine columns in ten.
bool sea_around_enough(uint32_t water, uint32_t total);

Result<base::json::Value> run_iles_probe();

}  // namespace mf::probe
