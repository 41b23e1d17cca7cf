#pragma once
// The Hell map tile of a chunk: a coarse field of light levels over the chunk and a margin,
// sampled every 4 blocks, that Hell chunks are lit from instead of the sky.
//
// Stand-in until the Hell land lands: the field is 1 above the Hell floor and 0 below it.
#include <array>
#include <cstdint>

namespace mf::world {

inline constexpr int32_t kHellMapSide = 9;     // samples along x and z
inline constexpr int32_t kHellMapLevels = 73;  // samples along y
inline constexpr int32_t kHellMapStep = 4;     // blocks between samples

struct HellMapTile {
    // Block coordinates of sample (0, 0, 0).
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t origin_z = 0;
    // Index (iy * 9 + iz) * 9 + ix.
    std::array<float, kHellMapSide * kHellMapLevels * kHellMapSide> samples{};
};

HellMapTile hell_map_tile(uint64_t seed, int32_t cx, int32_t cz);

// The field at a point, trilinear between the eight surrounding samples; the point's sample
// coordinates are clamped to 0..7.999 horizontally and 0..71.999 vertically.
float hell_map_cell(const HellMapTile& tile, float x, float y, float z);

}  // namespace mf::world
