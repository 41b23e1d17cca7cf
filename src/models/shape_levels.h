#pragma once
// Coarser levels of the creature and ground-prop shapes: simplified copies made once with the
// atlas, each with the geometric error measured against the shape it stands for, so that a part
// seen from far enough away draws a lighter shape that no pixel shows differently.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "models/animated.h"
#include "models/shapes.h"

namespace mf::models {

// The distance from a point to the nearest point of a shape's triangles; +inf without a triangle.
float distance_to_shape(const std::array<float, 3>& point, const OrganicShape& s);

// The farthest a vertex of `a` lies from the triangles of `b`, or a triangle centre of `b` from
// the triangles of `a` (metres in the shapes' space); +inf when either has no triangle.
float shape_deviation(const OrganicShape& a, const OrganicShape& b);

struct SimplifiedLevel {
    OrganicShape shape;
    // How much the level can change the width of the shape: twice its shape_deviation from the
    // full shape (or the simplifier's own bound if larger), as two opposite sides may each move.
    float error = 0.0f;
};

// Copies of `shape` simplified towards a half, a quarter and an eighth of its triangles, keeping
// its texture and colour seams: finest first, each kept only when it has at most nine tenths of
// the triangles of the last one kept (the shape itself first) and, for a closed shape, at least
// half its volume. Vertices keep their attributes.
std::vector<SimplifiedLevel> simplify_shape_levels(const OrganicShape& shape);

// Appends the levels of the shapes `ids` (atlas ids; an id past the atlas or without triangles
// takes none) to `shapes`, in the order of `ids`, and answers their table.
ShapeLevelTable append_shape_levels(std::vector<OrganicShape>& shapes, std::span<const uint16_t> ids);

// The shapes that take levels: every shaped bone of the creature models of the animated archive
// (the built-in species, the two hunting beasts, the sea creatures and the loose stones) and the
// ground props (the shapes from `first_ground_prop_shape` up to the baked tree shapes).
std::vector<uint16_t> leveled_shape_ids(const std::vector<Model>& animated, const FirstShapeIds& first);

// The coarsest level (0 the shape itself, 1..count) whose error, times `scale`, stays below
// `allowed`; the comparisons are strict, so a NaN allows none.
uint8_t shape_level_step(const ShapeLevelSet& set, float allowed, float scale);

// The atlas id that draws level `level` of `base` (`base` itself at level 0).
inline uint16_t shape_level_id(const ShapeLevelSet& set, uint16_t base, uint8_t level) {
    return level == 0 || level > set.count ? base : set.shapes[level - 1];
}

// The level table of the process-wide atlas.
const ShapeLevelTable& shape_levels();

}  // namespace mf::models
