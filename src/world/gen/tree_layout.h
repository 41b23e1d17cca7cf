#pragma once
// Stand-in for the tree layout until it lands: at most one tree per 11-block tree cell, where the
// forest cover (or, for biomes with their own species, a thin base cover) lets one stand, its
// species drawn from the biome's weighted list. Pure functions of the seed and the cell.
#include <array>
#include <cstdint>
#include <vector>

namespace mf::world {

struct Column;

inline constexpr int32_t kTreeCellSide = 11;

// A placed tree: its trunk block (the key), the trunk's foot, yaw, scale and animation phase,
// the row of the tree model table and its size byte (size class min(byte / 3, 4), variant
// byte % 3).
struct TreeInstance {
    int32_t key_x = 0;
    int32_t key_z = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    float phase = 0.0f;
    uint8_t model = 0;
    uint8_t size = 0;

    bool operator==(const TreeInstance&) const = default;
};

// Whether a tree's ground counts as wet: low shore land or a river bank.
bool wet_tree_ground(const Column& column);

// The species (tree model row) of a tree at column (x, z): the biome's own weighted list where it
// has one, asked with the wet-ground flag (which lets palms grow at desert water), else the
// forest species by wet and dry ground. `hash` draws from the list.
uint8_t pick_tree_species(const Column& column, uint64_t hash);

// The species of a tree grown at column (x, z) of the sampled column; `mode` 0 is a planted
// sapling. A seeded draw, the same for every caller.
uint8_t tree_spot_hash(uint64_t seed, int32_t x, int32_t z, uint8_t mode, const Column& column);

// The trees of one tree cell, in a fixed order.
std::vector<TreeInstance> tree_tile_layout(uint64_t seed, int32_t cell_x, int32_t cell_z);

// A tree of a tree cell as the far-voxel tiles draw it: trunk column and ground height, total
// height, crown radius and bare-trunk height in blocks, species (the tree model row) and the two
// class bytes (the biome bytes of its column) that the far tree look takes.
struct FarTileTree {
    int32_t x = 0;
    int32_t z = 0;
    int32_t y = 0;
    float height = 0.0f;
    float crown_radius = 0.0f;
    float trunk_height = 0.0f;
    uint8_t species = 0;
    uint8_t class1 = 0;
    uint8_t class2 = 0;
};

// Appends the trees of tree cell (cx, cz), sized from their species' physics record.
void far_tile_trees(uint64_t seed, int32_t cx, int32_t cz, std::vector<FarTileTree>& out);

// The instances of a layout that may stand: none within 3.5 blocks (horizontally) of the spawn
// point, so the player never starts inside a trunk.
std::vector<TreeInstance> layout_instances(std::vector<TreeInstance> layout, std::array<float, 3> spawn);

// The trees whose trunks stand within `radius` of (x, z), cell by cell (z outer, x inner).
std::vector<TreeInstance> trees_around(uint64_t seed, float x, float z, float radius);

// Whether no tree of the 3 × 3 tree cells around the point stands within its footprint radius
// (its scale) plus `reach` plus 0.35 of the point.
bool clear_of_trees(uint64_t seed, float x, float z, float reach);

}  // namespace mf::world
