#pragma once
// Wave helpers of still-water surfaces: the open-water grid around a chunk and the per-vertex
// openness and shore distance read from it.
//
// Stand-in until the water code lands: openness is the share of open water near the vertex,
// and the shore distance the distance to the nearest column that is not open water.
#include <cstdint>
#include <span>
#include <vector>

namespace mf::world {

struct MeshVertex;

inline constexpr int32_t kWaveGridSide = 33;
inline constexpr int32_t kWaveGridMargin = 4;

// Open-water flags of the columns origin .. origin + 32 on both axes, index z * 33 + x.
struct WaveContext {
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t size = kWaveGridSide;
    std::vector<uint8_t> open;
    // Openness at the grid samples 8 columns apart (5 x 5, index k * 5 + i), from prepare_waves.
    std::vector<float> openness;

    bool open_at(int32_t x, int32_t z) const;  // world column; outside the grid: false
};

// Computes the openness samples once the flags are set.
void prepare_waves(WaveContext& context);

// Rewrites each vertex's u with the water's openness at its column (0..1, rounded to 1/512) and
// v with the distance (0..4 columns) to the nearest column that is not open water.
void wave_height_field(const WaveContext& context, std::span<MeshVertex> vertices);

}  // namespace mf::world
