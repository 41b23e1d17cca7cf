#pragma once
// Far-voxel tiles hidden behind nearer ones. The tiles are walked from near to far while a horizon
// of 512 azimuth bins keeps the steepest elevation slope seen so far; a tile whose whole azimuth
// span lies under that horizon is hidden. A visible tile raises the horizon over the bins it covers
// completely, once the walk has passed its farthest corner, by the slope of its lowest top dropped
// by the world's curvature.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "world/lod/far_key.h"

namespace mf::gpu {

inline constexpr float far_no_top = -3.4028235e38f;
inline constexpr int far_horizon_bins = 512;

struct FarTileCandidate {
    world::FarVoxelKey key;
    std::array<float, 3> bounds_min{};
    std::array<float, 3> bounds_max{};
    float lowest_top = far_no_top;
};

struct FarTileVisibility {
    FarTileCandidate tile;
    bool occluded = false;
};

// The azimuths (start in [−π, π), end ≥ start, end may pass π) under which the rectangle
// x0..x1 × z0..z1 is seen from (px, pz); none when the point lies inside it (edges included).
std::optional<std::pair<float, float>> angular_span(float x0, float z0, float x1, float z1, float px,
                                                    float pz);

// Every candidate, nearest first, marked hidden or not for a camera at `eye`. `curvature` lowers
// ground at horizontal distance d by curvature · d²; tiles nearer than `occluder_radius` are tested
// but never hide others.
std::vector<FarTileVisibility> cull_far_tiles_by_horizon(std::vector<FarTileCandidate> candidates,
                                                         const std::array<float, 3>& eye, float curvature,
                                                         float occluder_radius);

}  // namespace mf::gpu
