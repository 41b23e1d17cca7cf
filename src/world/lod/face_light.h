#pragma once
// Face light of far-voxel columns: for every face of a world column that is open to the air, the
// vertex occlusion and sky exposure measured on a LodHeightGrid, turned into two shade terms by
// the far-terrain shading function and summed into one FaceLight per face of the far-voxel column
// (top, −x, +x, −z, +z) that the column falls in.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "world/far/far_shade.h"
#include "world/lod/far_samples.h"

namespace mf::world {

struct FaceLight {
    float count = 0.0f;
    float sum_a = 0.0f;
    float sum_b = 0.0f;
    float sum_exposure = 0.0f;
};

// Faces of a far-voxel column in order: top, −x, +x, −z, +z.
using ColumnFaces = std::array<FaceLight, 5>;

// World column → the top level of an occluder (a tree trunk) that stands there.
using OccluderMap = absl::flat_hash_map<std::pair<int32_t, int32_t>, int32_t>;

// Vertex occlusion: 0.62 when both sides are solid, else [0.62, 0.75, 0.88, 1.0][3 − s1 − s2 − c].
float occlusion_value(bool side1, bool side2, bool corner);

// The occlusion of one corner of a wall face at level y between column (x, z) and its neighbour
// (x + dx, z + dz): the column beside the neighbour, b (±1) steps along the wall, at y and y + a
// (a 0 or 1), and the neighbour at y + a; occluders raise the columns they stand in.
float sample_lod_column(const OccluderMap& occluders, const LodHeightGrid& grid, int32_t x, int32_t z,
                        int32_t dx, int32_t dz, int32_t y, int32_t b, int32_t a);

// Adds the open faces of world column (x, z) to the five accumulators.
void light_far_column(const OccluderMap& occluders, int32_t x, int32_t z, const LodHeightGrid& grid,
                      ColumnFaces& faces);

// The exposure (0..1) to the sky of a point looking along a direction, from the four columns
// around the point pushed half a block along the direction.
float sky_exposure(std::array<float, 3> p, std::array<float, 3> d, const OccluderMap& occluders,
                   const LodHeightGrid& grid);

}  // namespace mf::world
