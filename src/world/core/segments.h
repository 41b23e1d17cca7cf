#pragma once
// How close two straight features of the terrain come in the horizontal plane.
namespace mf::world {

// Shortest distance between two segments, each given by its centre, unit direction and length
// (ends at centre ± direction · length / 2): 0 when they cross (ends strictly on opposite
// sides of each other's line), else the least distance from an end of one to the other. A
// segment of length 0 is a point. Single precision throughout.
float segment_distance_2d(float ax, float az, float adx, float adz, float alen, float bx, float bz, float bdx,
                          float bdz, float blen);

}  // namespace mf::world
