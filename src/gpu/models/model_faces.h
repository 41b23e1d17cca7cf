#pragma once
// Face-direction ranges of the closed model shapes. A shape drawn culling its back faces has its
// triangles sorted into index ranges: one for each axis direction of the shape's own space that
// its faces turn to (+x, −x, +y, −y, +z, −z), split by height (a tree's footing moves only the
// vertices near its foot) and near the foot by where they stand, then the slanted faces clear of
// the foot by the nearest of 26 directions, then every other triangle. A range whose faces all
// turn away from the eye is left out of the draw: the rasteriser would cull each of its triangles
// anyway, but only after shading every vertex they name.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "gpu/frame/surface_codes.h"
#include "gpu/terrain/geometry.h"

namespace mf::gpu {

struct ModelGeometry;
struct ModelInstances;

// A face's direction: 2 × axis + 1 when it faces the axis's negative side (+x, −x, +y, −y, +z, −z),
// or none, or slanted (off the axes: toward a range's own `normal`).
inline constexpr uint8_t kNoDirection = 6;
inline constexpr uint8_t kSlanted = 7;

// One range of a sorted shape and what bounds its faces.
struct FaceRange {
    uint32_t first_index = 0;  // among the shape's own indices
    uint32_t index_count = 0;
    uint8_t direction = kNoDirection;
    bool low = false;  // some corner stands less than 2 above the shape's origin
    // The box of the range's corners in the shape's own space (as the vertex module reads them).
    std::array<float, 3> min{}, max{};
    // The sine of the largest angle between a face of the range and the range's direction.
    float tilt = 0.0f;
    // A slanted range's direction (a unit vector in the shape's own space) and the least reach of
    // its corners along it.
    std::array<float, 3> normal{};
    float along = 0.0f;
    // Over the range's triangles, taken at their widest corner (edges e1, e2 from it): the largest
    // (|e1| + |e2|) / |e1 × e2|, |e1| |e2| / |e1 × e2| and 1 / |e1 × e2|. They bound how far a
    // face's normal turns when its corners move.
    float edge_ratio = 0.0f, corner_ratio = 0.0f, area_ratio = 0.0f;
    // The largest difference of the leaf weights (detail y) of the corners of one triangle.
    float leaf_spread = 0.0f;
};

// A sorted shape has at most this many ranges, one bit each in a draw's mask.
inline constexpr size_t kMostFaceRanges = 64;

struct ShapeFaces {
    bool sorted = false;  // false: the shape keeps its own order and no range
    // The ranges that hold triangles, in index order: the six directions for the faces standing
    // clear of a tree's foot, then for each direction its faces near the foot piece by piece, then
    // the rest (no direction).
    std::vector<FaceRange> ranges;
};

// Sorts the triangles of `indices` (naming `vertices`) into the ranges, keeping their order within
// a range, and describes the ranges. A triangle goes to an axis direction when its normal lies
// within about 2.6 degrees of the axis, to the first six when all its corners stand 2 or more
// above the shape's origin (the foot of a tree); else it goes to the piece of its direction's
// faces near the foot under its centre, the pieces a grid of up to 3 × 3 over those centres in x
// and z, each 0.5 or less on a side where three do not cover the spread (the footing lowers the ground column
// by column, so a piece over level ground may be left out while another is held). Faces of one direction that
// may meet at one depth (planes within 0.01, overlapping across) share a piece, keeping the order they are
// drawn in. A triangle off the axes standing clear of the foot goes to the slanted range of the
// direction nearest its normal (toward a face, an edge or a corner of a cube: within about 28
// degrees); one near the foot, or without area, to the rest. Where the ranges would outnumber a
// draw's mask the pieces near the foot are 2 × 2 at most.
ShapeFaces sort_faces(std::span<const ModelVertex> vertices, std::vector<uint32_t>& indices);

// Numbers the vertices of a sorted shape in the order its indices first name them, the unnamed
// ones last, and renames the indices to match: entry k of the answer is the new place of vertex
// k. The triangles keep their order within each range: where two faces of one direction meet at
// one depth, the first drawn shows. An unsorted shape keeps its numbering.
std::vector<uint32_t> order_for_vertex_fetch(std::vector<uint32_t>& indices, const ShapeFaces& faces,
                                             size_t vertex_count);

// Whether a part drawn on page path `pages` of the camera's model passes is drawn culling its
// back faces: a closed shape on the tree-page or animated-page path, or a shape that closes on the
// figure path (`ModelGeometry::closes`, or some of its pieces do: `closed_runs`, and only those
// are drawn so) that no leaf push, brush bend or drape moves, unless its matrix mirrors it
// (turning its front faces away) or its tint alpha below 1 cuts it away a share of pixels at a
// time.
bool culls_back_faces(const ActorPose& pose, ModelPages pages, const ModelGeometry& geometry);

// Whether every point of `box` lies beyond the near plane of `view_projection` (a depth of 1 at
// the plane, falling away from it): the plane cuts no opening into a closed part within it, so
// the eye sees it from outside.
bool outside_near_plane(const glm::mat4& view_projection, const Box3& box);

// Whether every point the vertices of a part can reach lies beyond the near plane of
// `view_projection`, as outside_near_plane asks of a box: `box`, the box of its shape's places,
// under the part's matrix, each vertex swayed (up to 0.06 × the sway × its height in the shape
// along x and along z) and lowered by the bend of curvature `k` about `eye`. None for a part that
// another vertex step (the leaf push, the brush bend with the foot down, the drape, the footing)
// may move, its shape weighing `shape_weights`.
bool part_outside_near_plane(const glm::mat4& view_projection, const ActorPose& pose, const Box3& box,
                             uint8_t shape_weights, const glm::vec3& eye, float k);

// How far the vertex module may move the vertices of one instance from where its matrix puts
// them (world metres), besides the bend of a round world.
struct FaceMotion {
    float shift = 0.0f;       // the most any vertex moves by a smooth motion
    float slope = 0.0f;       // how much that motion can differ per metre of the instance's world space
    float leaf_push = 0.0f;   // the leaf push's largest move per unit of leaf weight (0 without it)
    float sway_slope = 0.0f;  // the sway's move per unit of the shape's own height
    // With a footing record: the foot's level, and the ground's height nibbles (8 at the foot's
    // level) over the 13 x 13 columns from the field's origin, row by row. The footing lowers only
    // a vertex less than 1.26 above the foot over a column below it: a range reaching such a
    // place is always drawn.
    bool footing = false;
    float footing_base = 0.0f;
    std::array<float, 2> ground_origin{};
    std::array<uint8_t, 169> ground{};
};

// Bit r set when every face of range r of `faces`, drawn with `model`, turns its back to `eye`
// however `motion` and the bend of curvature `k` (lowering a point by k times its squared horizontal
// distance from the eye) move its corners. None for an unsorted shape or a matrix that mirrors
// or flattens. The rest never turns away.
uint64_t ranges_turned_away(const ShapeFaces& faces, const glm::mat4& model, const FaceMotion& motion,
                            const glm::vec3& eye, float k);

// How the vertex steps of the instance may move its vertices (its own steps, `model_vertex_steps`,
// with the avatar's foot down or not); none when a step can move them further than a bound
// (the brush bend, the drape).
std::optional<FaceMotion> face_motion(const ActorPose& pose, uint8_t shape_weights, bool foot_down);

// Fills `instances.turned` (beside `list`) with the ranges each part of the camera's model passes
// ([0, a) and [c, d)) drawn culling its back faces turns away from `eye` (0 for every other), and
// within each stretch of one shape puts the parts of equal ranges together, in their order (their
// reach boxes with them), so that each such group is one draw.
void mark_turned_away(ModelInstances& instances, const ModelGeometry& geometry, const glm::vec3& eye, float k,
                      bool foot_down);

// The index runs (first index among the shape's, index count) a draw keeps when the ranges of
// `turned` are left out, neighbouring ranges merged: at most one for every two ranges.
struct IndexRun {
    uint32_t first = 0, count = 0;
};
inline constexpr size_t kMostIndexRuns = kMostFaceRanges / 2;
size_t kept_index_runs(const ShapeFaces& faces, uint64_t turned, std::array<IndexRun, kMostIndexRuns>& out);

}  // namespace mf::gpu
