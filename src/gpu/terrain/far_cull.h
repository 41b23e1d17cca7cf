#pragma once
// Far-voxel tiles hidden behind nearer ones. The tiles are walked from near to far while a horizon
// of 2048 azimuth bins (about 1.5 px each at 640 × 360) keeps the steepest elevation slope seen so
// far; a tile whose whole azimuth span lies under that horizon is hidden. A visible tile raises the
// horizon over the bins it covers completely, once the walk has passed its farthest corner, by the
// slope of its lowest top dropped by the world's curvature; over a bin it covers in part from one
// edge it raises it where another occluder covers the rest from the other edge, to the lower slope
// of the two, so a row of occluders leaves no bin open at their joins.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/lod/far_key.h"

namespace mf::gpu {

inline constexpr float far_no_top = -3.4028235e38f;
inline constexpr int far_horizon_bins = 2048;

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

// Bounds on the bin numbers, (azimuth / 2π + 0.5) · far_horizon_bins, of the ends of the
// rectangle's angular_span from (px, pz), from arc tangents cheaper than the library's: for some
// whole number of turns n, the start's number lies in first_low..first_high and the end's in
// last_low..last_high, each n · far_horizon_bins more. None when the eye is inside the rectangle,
// a corner lies near the opposite azimuth to the centre's or a number is not finite.
struct FarSpanBounds {
    float first_low = 0.0f, first_high = 0.0f;
    float last_low = 0.0f, last_high = 0.0f;
};
// Their slack either side, in bins: twice the arc tangents' error with a margin (the error
// 1.1e-5 rad is 0.0036 of a bin).
inline constexpr float far_span_slack = 0.01f;
std::optional<FarSpanBounds> far_span_bounds(float x0, float z0, float x1, float z1, float px, float pz);

// Ground drawn by other means that hides what lies behind it: every column of the square
// x0..x1 × z0..z1 is opaque from below the view up to `top`.
struct FarGroundSquare {
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    float top = far_no_top;
};

// A box drawn solid all through (a tree's trunk and crown layers where they stack), standing
// off the ground: it hides only what lies between its bottom and its top as seen from the eye.
struct FarSolidBox {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

// The slopes low..high a bin's solid boxes surely cover above the ground's slope, none when low
// is above high: once the ground's slope reaches low, the bin takes high.
struct FarBand {
    float low = std::numeric_limits<float>::infinity();
    float high = far_no_top;
};
// The bands a bin keeps apart.
inline constexpr size_t far_bin_bands = 2;
using FarBinBands = std::array<std::array<FarBand, far_bin_bands>, far_horizon_bins>;

// The horizon as the walk stands when it reaches a tile: the bins raised by every occluder it
// has passed. `hides` applies the tiles' own test to any box, so the parts of a tile can be
// judged at the tile's turn.
struct FarHorizonView {
    const std::array<float, far_horizon_bins>* bins = nullptr;
    std::array<float, 3> eye{};
    // The highest slope any bin holds (none known: infinity).
    float top = std::numeric_limits<float>::infinity();
    // Each bin's band of solid boxes, none when null.
    const FarBinBands* bands = nullptr;
    // Where the visitor hands the walk solid boxes drawn in the tile it sees; none taken when null.
    std::vector<FarSolidBox>* solids = nullptr;
    // The world's curvature, which lowers a box's bottom as drawn.
    float curvature = 0.0f;
    // The highest slope any band has held and the lowest.
    float band_top = far_no_top;
    float band_bottom = std::numeric_limits<float>::infinity();
    // How many occluders the walk has raised the horizon by: two turns of one walk with the same
    // count see the same bins and bands.
    uint64_t raised = 0;
    // Whether every bin of the box's azimuth span holds a slope above the box's highest point, or
    // a band holding the box's lowest and highest points; never for a box whose rectangle holds
    // the eye.
    bool hides(const std::array<float, 3>& min, const std::array<float, 3>& max) const;
};
// Called for each visible tile at its turn of the walk.
using FarTileVisitor = std::function<void(const FarTileCandidate&, const FarHorizonView&)>;

// Every candidate, nearest first, marked hidden or not for a camera at `eye`. `curvature` lowers
// ground at horizontal distance d by curvature · d²; tiles nearer than `occluder_radius` are tested
// but never hide others. Each `ground` square raises the horizon like a tile's key square at its
// lowest top, from the start of the walk (it is never a candidate itself). `visit`, when given, sees
// each visible tile with the horizon of its turn; the solid boxes it adds to the view's `solids`
// join the bands of the bins they cover whole once the walk has passed their farthest corner.
// The `more_ground` squares raise it as if they followed the `ground` squares in one list; the
// last ground's occluders are kept for the next walk from the same eye, theirs are made anew.
std::vector<FarTileVisibility> cull_far_tiles_by_horizon(std::vector<FarTileCandidate> candidates,
                                                         const std::array<float, 3>& eye, float curvature,
                                                         float occluder_radius,
                                                         std::span<const FarGroundSquare> ground = {},
                                                         const FarTileVisitor& visit = {},
                                                         std::span<const FarGroundSquare> more_ground = {});

// Which of `count` boxes the near `ground` hides from `eye`: each candidate carries its box's index
// in its key's x; the boxes with no candidate count as shown.
std::vector<uint8_t> hidden_behind_ground(std::vector<FarTileCandidate> candidates, size_t count,
                                          const std::array<float, 3>& eye, float curvature,
                                          std::span<const FarGroundSquare> ground);

// The near chunks' cover: the radius r, in chunks, of the largest disc dx² + dz² ≤ r(r + 1) around
// the focus chunk whose chunks are all resident (`resident(cx, cz)`), at most `view_radius`; −1
// when the focus chunk itself is not. The far tiles and the horizon give way to the near chunks
// inside that disc only, so ground still streaming in is drawn by the far terrain, not left open.
int32_t near_cover_radius(const std::function<bool(int32_t, int32_t)>& resident, int32_t focus_cx,
                          int32_t focus_cz, int32_t view_radius);

// The frame's encoding of that radius (far_map.y): r + 1, so that 0 covers nothing.
inline float near_cover_uniform(int32_t radius) {
    return static_cast<float>(radius + 1);
}

// The distance in blocks from the focus out to which the cover certainly reaches: (r − 0.17) · 24,
// none below one chunk of radius.
float near_cover_distance(int32_t radius);

// atan2 within 1.1e-5 rad, a few times cheaper than the library's (the walk's own arc tangent);
// its ±π seam may fall on the other side.
float far_quick_atan2(float y, float x);

}  // namespace mf::gpu
