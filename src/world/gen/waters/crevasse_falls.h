#pragma once
// Where water meets crevasses: the points where crevasse centrelines enter raised water (rivers
// and lakes above the sea), the waterfalls where water columns spill into a crevasse pool, and the
// falls within sight of a point.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/core/segments.h"
#include "world/relief/waterfall.h"

namespace mf::world {

// Points within `half` of (x, z) in both axes where a wet crevasse's centreline enters raised
// water, nearest first (ties keep tile order, then walk order). The square is clipped to
// 32768 blocks around the point.
std::vector<std::pair<int32_t, int32_t>> crevasse_river_crossings(uint64_t seed, int32_t x, int32_t z,
                                                                  int32_t half);

// The crevasse waterfalls of the rectangle [x0, x1) x [z0, z1); empty, without sampling any
// column, when no wet crevasse passes near it. At most 2048 columns per axis are walked.
std::vector<Waterfall> crevasse_waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

// The pre-test of the rectangle walk: whether the wet crevasse of tile (mtx + dx, mtz + dz) passes
// within reach of the rectangle whose midpoint is (mx, mz): closer to its axis than half the
// rectangle's diagonal, 1.2 half-widths, the full wobble and a 4-block margin. False for a tile
// without a wet crevasse and for a NaN distance.
bool crevasse_tile_near_rect(uint64_t seed, int32_t mtx, int32_t mtz, int32_t dx, int32_t dz, float mx,
                             float mz, float x0, float z0, float x1, float z1);

// One spilling edge found by the column walk: the column's water level, the lower pool level,
// the step toward the pool and the midpoint of the shared edge.
struct CrevasseSpill {
    int32_t dx = 0, dz = 0;
    int32_t top_level = 0, bottom_level = 0;
    float x = 0.0f, z = 0.0f;
};

// Groups spilling edges by (direction, levels) and cuts each group into runs of fewer than 8
// adjacent edges, one waterfall per run.
std::vector<Waterfall> crevasse_spill_waterfalls(const std::vector<CrevasseSpill>& spills);

// A waterfall as seen from a point: its brink, its heading, its drop and its width.
struct FallSighting {
    float brink_x = 0.0f, brink_level = 0.0f, brink_z = 0.0f;
    float dir_x = 0.0f, dir_z = 0.0f;
    float drop = 0.0f;
    float width = 0.0f;
    Waterfall fall;
    uint8_t source = 0;  // 0 river or landmark, 1 crevasse
};

// The falls whose brinks lie within `radius` of the point, nearest first.
std::vector<FallSighting> waterfalls_near(uint64_t seed, float x, float z, float radius);

// The falls a probe frames: the river fall of the island under (x, z) nearest to it, and the
// tallest crevasse fall (by drop × 100 + half-width, the first of equals) near the first of the
// eight nearest crevasse river crossings within `half` that has any.
struct TestFalls {
    std::optional<FallSighting> river, crevasse;
};
TestFalls find_test_falls(uint64_t seed, float x, float z, int32_t half);
// The tallest of a list of crevasse falls by that rule; none for an empty list.
std::optional<Waterfall> tallest_crevasse_fall(const std::vector<Waterfall>& falls);

}  // namespace mf::world
