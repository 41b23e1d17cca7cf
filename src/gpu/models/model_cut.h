#pragma once
// Which model parts the model surface can never cut away. It cuts a fragment whose alpha (the tree
// page texel's times the part's tint alpha) is below one half; a part on tree pages opaque in every
// texel keeps every fragment, so its depth may be tested before it is shaded. (Level meshes are
// cut by their own alpha, below the cut somewhere on every level mesh of the atlas.)
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/frame/surface_codes.h"
#include "gpu/terrain/geometry.h"
#include "models/shapes.h"

namespace mf::gpu {

struct PageArray;

// What the vertices of one shape tell of its cut: the tree pages they name (bit k of the words for
// page k), and whether a level face among them has its own alpha below the cut (a level face is
// one alpha all over, so such a face is never seen).
struct ShapeCut {
    std::array<uint64_t, 2> pages{};
    bool faint_level = false;
    void add(const ModelVertex& v);
};

// How the triangles of one shape face: whether every triangle turns its counter-clockwise (front)
// side the way its corners' normals point, and the tree pages of the triangles without a twin (a
// triangle on the same corners in the opposite order: the other side of a two-sided card).
struct ShapeSides {
    bool outward = true;
    ShapeCut lone;
};
// The sides of a shape whose vertices pack to `packed` (one for each vertex, in order). Triangles
// without area face nowhere and are left out.
ShapeSides shape_sides(const models::OrganicShape& shape, std::span<const ModelVertex> packed);

// Whether the triangles of a shape whose vertices pack to `packed` close its volume facing
// outward: every edge between two corners (the same place and the same weights of the vertex
// steps, so the steps move both ends alike) runs as often one way as the other, and each piece
// of surface its edges join encloses a volume above zero on the side its triangles turn their
// backs to. A piece whose uneven edges all lie inside another piece that closes (both ends
// strictly inside the same one) counts as closing: its opening is hidden behind that piece's
// front faces. Seen from outside, a back face of such a shape lies behind one of its front faces.
bool shape_closes(const models::OrganicShape& shape, std::span<const ModelVertex> packed);

// A run of a shape's indices: the first, the count.
struct ClosedRun {
    uint32_t first = 0, count = 0;
    bool operator==(const ClosedRun&) const = default;
};
// The most runs closed_piece_runs keeps: each is a draw of its own.
inline constexpr size_t kMostClosedRuns = 4;

// The runs of a shape's indices, in their order, whose triangles belong to pieces of surface that
// close a volume of their own as shape_closes asks of the whole shape; none when the runs would be
// more than kMostClosedRuns. Seen from outside such a piece, its back faces lie behind its front
// ones, whatever the shape's other pieces are.
std::vector<ClosedRun> closed_piece_runs(const models::OrganicShape& shape,
                                         std::span<const ModelVertex> packed);

// Entry t, for a shape of more than one piece of which one closes by its own edges: 1 when all
// three corners of triangle t lie strictly inside one such piece other than its own (farther
// than a thousandth of the shape's size from its surface) and it crosses none of that piece's
// triangles (a piece need not be convex). Drawn opaque, that piece hides the triangle from every
// side it is seen from outside; none when no triangle can be so.
std::vector<uint8_t> buried_triangles(const models::OrganicShape& shape, std::span<const ModelVertex> packed);

// The three above worked out together: whether the shape closes, the runs of its closing pieces
// when it does not, and its buried triangles when `bury` asks for them.
struct ShapeClosing {
    bool closes = false;
    std::vector<ClosedRun> runs;
    std::vector<uint8_t> buried;
};
ShapeClosing shape_closing(const models::OrganicShape& shape, std::span<const ModelVertex> packed, bool bury);

// Entry k: whether every texel of every level of layer k of `pages` (8-bit RGBA) has full alpha.
std::vector<bool> opaque_layers(const PageArray& pages);

// Entry n: 1 when shape n lies on tree pages alone that all are opaque (tree page k is layer k − 1
// of `opaque`).
std::vector<uint8_t> uncut_shapes(std::span<const ShapeMarks> marks, std::span<const ShapeCut> cuts,
                                  const std::vector<bool>& opaque);

// Entry n: 1 when no back face of shape n ever shows, so that its parts may be drawn culling them: a
// shape built to close its volume (`built_closed`: boxes and two-sided cards, the tree shapes),
// on tree pages alone or on tree pages and level faces (a tree level), whose triangles all face
// outward and whose triangles without a twin lie on opaque pages (tree page k is layer k − 1 of
// `opaque`) or are level faces above the cut: a cut through one of those would show the inside
// of the shape.
std::vector<uint8_t> closed_shapes(std::span<const uint8_t> built_closed, std::span<const ShapeMarks> marks,
                                   std::span<const ShapeSides> sides, const std::vector<bool>& opaque);

}  // namespace mf::gpu
