#pragma once
// Waves of the sea: how open the water is (a lattice of 8-block cells measured by rays and
// cached for the whole process), the per-vertex wave attributes of water surfaces (openness and
// distance to the shore), the wave spectrum for each wind speed and the wave height on the CPU,
// which follows the same waves as the drawn water.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "absl/functional/function_ref.h"
#include "world/core/block.h"

namespace mf::world {

struct MeshVertex;

// Land flags of the columns around a chunk: from the chunk origin − 4 to the origin + 28 on
// both axes, index row (z) * width + column (x); 1 is land.
struct ShoreMask {
    uint64_t seed = 0;
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t width = 33;
    std::vector<uint8_t> land;
};

inline constexpr int32_t kShoreMaskWidth = 33;
inline constexpr int32_t kShoreMaskMargin = 4;
inline constexpr int32_t kOpennessCell = 8;

// Openness of the lattice point (8·cx, 8·cz): 0 closed in by land, 1 open in all directions.
float wave_openness(uint64_t seed, int32_t cx, int32_t cz);

// Openness at a block corner, blended over the four lattice points around it and rounded to
// a multiple of 1/512.
float openness_at(uint64_t seed, int32_t x, int32_t z);

// Writes each water-surface vertex's openness into u and its shore distance (0..4) into v.
void wave_vertex_attributes(const ShoreMask& mask, std::span<MeshVertex> vertices);

// Entries in the process-wide openness cache (emptied when an insertion finds it over 400,000).
std::size_t openness_cache_size();

inline constexpr int kWaveComponents = 24;
inline constexpr int kWaveRows = 9;
// The components a surface height sums (the longest ones); the water vertices sum the same.
inline constexpr int kWaveUsed = 12;

struct WaveComponent {
    float kx = 0.0f, kz = 0.0f;  // wave vector, rad/block
    float omega = 0.0f;          // rad/s, a multiple of 2π/1024
    float phase = 0.0f;
};

struct WaveRowSummary {
    float significant_height = 0.0f;
    float residual_slope_variance = 0.0f;
    float foam_threshold = 6.0f;
    float whitecap_coverage = 0.0f;
};

// Components from the longest wave (48 blocks) to the shortest; rows for winds 0, 2.5 … 20 m/s.
struct WaveSpectrum {
    std::array<WaveComponent, kWaveComponents> components{};
    std::array<float, kWaveComponents> wavenumbers{};
    std::array<float, kWaveComponents> sheltered{};
    std::array<std::array<float, kWaveComponents>, kWaveRows> amplitudes{};
    std::array<WaveRowSummary, kWaveRows> rows{};
};

const WaveSpectrum& wave_spectrum();

// The sea state a height is taken in: the world's seed, wind speed (m/s) and wave clock (s).
struct WaveState {
    uint64_t seed = 0;
    float wind = 0.0f;
    float clock = 0.0f;
};

struct WaveSample {
    float depth = 0.0f;   // mean water under the corner, 0..12
    float height = 0.0f;  // above the still surface, in blocks
};

using BlockLookup = absl::FunctionRef<Block(int32_t x, int32_t y, int32_t z)>;

// Depth and wave height at the water-surface vertex on block corner (x, z) of the water at
// level y; 0 in calm air.
WaveSample wave_height_at_vertex(const WaveState& state, BlockLookup block_at, int32_t x, int32_t y,
                                 int32_t z);

// The waves' offset from the still water level `level` (whole: the top of the water at level − 1)
// at (x, z): the heights of the block cell's four corners blended over the triangle the water
// mesh draws there, its diagonal chosen by the corners' depths as the mesh chooses it. 0 in calm
// air or for a level that is not whole.
float wave_surface_at(const WaveState& state, BlockLookup block_at, float level, float x, float z);

}  // namespace mf::world
