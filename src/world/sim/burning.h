#pragma once
// Fire in a world: the burning cells and trees, lighting a cell, the fire step that spreads,
// quenches and burns them out, and the heat bursts of lava and fire.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "world/core/pos.h"

namespace mf::world {

class SimWorld;

inline constexpr std::size_t kMaxBurningCells = 3000;
inline constexpr float kFireCycleSeconds = 0.25f;
inline constexpr float kTreeBurnSeconds = 9.0f;

struct BurningCell {
    float elapsed = 0.0f;
    float burn_time = 0.0f;
};

struct BurningTree {
    std::array<int32_t, 2> key{};  // the tree's key in the tree store
    std::array<float, 3> position{};
    float timer = 0.0f;
};

// The fire of one world; nothing of it is saved.
struct FireState {
    std::map<BlockPos, BurningCell> cells;  // never more than kMaxBurningCells
    std::vector<BurningTree> trees;         // a tree stands in it at most once
    uint64_t started = 0;
    uint64_t burnt_out = 0;
    uint64_t put_out = 0;
    uint64_t trees_burnt = 0;
    std::size_t peak_cells = 0;
    float peak_step_ms = 0.0f;
    float accumulator = 0.0f;  // seconds toward the next 0.25 s cycle
};

// Starts a fire at the cell; false when refused (Hell, the Moon, barren planets, a full fire
// map, a cell already burning, a block that does not burn, or water beside it).
bool ignite_cell(SimWorld& world, const BlockPos& cell);

// The fire step of the game tick: advances the burning cells near the player and the burning
// trees in cycles of 0.25 s. `rain` is the rain strength, 0 (none) to 1 (heavy).
void advance_fire(SimWorld& world, float dt, std::array<float, 3> player, float rain);

// Passes a fire on to what grows around a point: the plant cover of the 3 × 3 columns at the
// point's level and one below, and the trees within reach.
void spread_fire_to_plants(SimWorld& world, std::array<float, 3> point, float radius);

// Burns the standing flora props within the radius, then spreads to plants and trees.
void heat_burst(SimWorld& world, std::array<float, 3> point, float radius);

// One draw of the world's random generator shared by fluids and fire, in [0, 1).
double world_random(SimWorld& world);

}  // namespace mf::world

namespace mf::world {

// A point where flames stand: a burning cell, or one step up the trunk of a burning tree.
struct FirePoint {
    std::array<float, 3> position{};
    float size = 1.0f;
    float strength = 0.0f;  // 0..1; how hard it burns
    float phase = 0.0f;     // 0..1; keeps neighbouring flames out of step
};

// The column of flames up a burning tree: points base + (0, (0.3 i + 0.15) d, 0) for i in
// first..last, of strength g.
struct TreeFireColumn {
    std::array<float, 3> base{};
    int32_t first = 0;
    int32_t last = 0;
    float spacing = 1.0f;
    float strength = 0.0f;
};

// The flame point of a burning cell: above its middle, strongest half-way through its burn.
FirePoint burning_cell_fire_point(const BlockPos& cell, const BurningCell& burning);
// The flame column of a burning tree: it flares up, then dies down over its burn.
TreeFireColumn burning_tree_column(const BurningTree& tree);
// The fire points within 120 blocks of `player`: the burning cells', then each burning tree's
// column.
std::vector<FirePoint> fire_points_near(const FireState& fire, std::array<float, 3> player);

}  // namespace mf::world
