#pragma once
// The Hell light map of a chunk: Hell has no sky, so its chunks are lit from a coarse grid of
// light values around the chunk, gathered from lava surfaces, lavafalls and glowing clusters
// under the roof.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mf::world {

inline constexpr int32_t kHellMapSide = 9;     // grid points along x and z
inline constexpr int32_t kHellMapLevels = 73;  // grid points along y
inline constexpr int32_t kHellMapStep = 4;     // blocks between grid points

struct HellMapTile {
    // Index x + 9 z + 81 y; each value in [0, 1).
    std::array<float, kHellMapSide * kHellMapSide * kHellMapLevels> values{};
    // Block position of grid point (0, 0, 0): (24 cx - 4, -28, 24 cz - 4).
    int32_t origin_x = 0;
    int32_t origin_y = -28;
    int32_t origin_z = 0;
};

struct HellLight {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float strength = 0.0f;
    bool lava_surface = false;
};

// A glowing cluster under the roof of the 13 m cell (i, j): its column, hash, radius, how many
// levels it hangs below the roof's first level `ceiling`; none where the cell has no cluster.
struct HellCeilingCluster {
    int32_t x = 0;
    int32_t z = 0;
    uint64_t hash = 0;
    float radius = 0.0f;
    int32_t levels = 0;  // 1..4
    int32_t ceiling = 0;
};
std::optional<HellCeilingCluster> hell_ceiling_cluster(uint64_t seed, int32_t i, int32_t j);

HellMapTile hell_map_tile(uint64_t seed, int32_t cx, int32_t cz);

// The light sources around chunk (cx, cz) that its tile sums.
std::vector<HellLight> hell_map_lights(uint64_t seed, int32_t cx, int32_t cz);

// The light at a point: trilinear between the eight grid points around it (x first, then z,
// then y), the point clamped to the grid.
float hell_map_cell(const HellMapTile& tile, float x, float y, float z);

}  // namespace mf::world
