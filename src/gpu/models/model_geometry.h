#pragma once
// The model geometry buffer: every model shape (the unit cube as shape 0, then each shape of the
// atlas as shape id + 0) in one device buffer, all vertices first and then all indices, with the
// table of where each shape lies. The model draws address a shape by its range alone.
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/frame/surface_codes.h"
#include "gpu/models/model_cut.h"
#include "gpu/models/model_faces.h"
#include "gpu/terrain/geometry.h"
#include "models/shapes.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

// Where one shape lies in the buffer: its first vertex (added to each of its indices), its first
// index among all indices and its index count. The last `buried_count` of its indices are triangles
// inside another of its closed pieces: a part drawn whole and seen from outside leaves them out; one
// cut away a share of pixels at a time, or opened by the near plane, draws them.
struct ShapeRange {
    int32_t vertex_offset = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    uint32_t buried_count = 0;
    uint32_t culled_count() const { return index_count - buried_count; }
    bool operator==(const ShapeRange&) const = default;
};

// The 24-byte GPU vertex of one shape-atlas vertex: place, normal bytes, texture coordinates,
// colour and packed word. The place keeps 15 bits of the largest coordinate's magnitude; texture
// coordinates within 0..1 keep 16 bits, others a half float. The parameters select plain colour,
// glowing white (p0 above 1 with p1 = p2 = 1), foliage detail (p0 below -0.5) or, when u is below
// -1.5, the emissive form. The first form reads the foliage detail switch (MORROWFEN_TREE_DETAIL)
// of this run.
ModelVertex pack_shape_vertex(const std::array<float, 3>& position, const std::array<float, 3>& normal,
                              const std::array<float, 2>& uv, const std::array<float, 3>& params);
ModelVertex pack_shape_vertex(const std::array<float, 3>& position, const std::array<float, 3>& normal,
                              const std::array<float, 2>& uv, const std::array<float, 3>& params,
                              bool tree_detail);

// A packed vertex's place and texture coordinates as the vertex module reads them.
std::array<float, 3> model_vertex_place(const ModelVertex& v);
std::array<float, 2> model_vertex_uv(const ModelVertex& v);

// The unit cube of edge 1 centred on the origin: 24 vertices, 36 indices.
models::OrganicShape unit_cube_shape();

// The box holding a shape's places as the vertex module reads them, from the box of its raw
// vertices (`models::shape_bounds`): a packed coordinate lies within about 2^-15 of its vertex's
// largest coordinate from its raw value, so the raw box is widened on every side by 2^-13 of the
// largest coordinate within it, with room for the rounding of the box's own sums. (A coordinate that is
// not a number packs as 0, which the raw box, skipping it, need not hold: no piece with such a
// corner closes, so the near-plane test never judges one by this box.)
Box3 packed_place_box(const models::ShapeBox& raw);

// Which per-vertex weights of a shape are anywhere not zero: the brush weight (detail x), the leaf
// weight (detail y), the drape weight (1 − colour alpha). A step whose weight is zero on every
// vertex leaves the shape where it is.
inline constexpr uint8_t shape_weighs_brush = 1, shape_weighs_leaves = 2, shape_weighs_drape = 4;
uint8_t vertex_weights(const ModelVertex& v);

// The buffer's image on the CPU: the vertex bytes then the index bytes, and the range table.
// Indices are 16-bit when no shape keeps more than 65,536 vertices (a shape's indices count from
// its own first vertex), else 32-bit.
struct ModelGeometryImage {
    std::vector<uint8_t> bytes;
    std::vector<ShapeRange> ranges;  // entry n is shape n (0 the unit cube)
    uint64_t index_offset = 0;       // where the indices begin: the kept vertex count × 24
    uint32_t index_bytes = 4;        // 2 or 4
    std::vector<ShapeMarks> marks;   // entry n: the tree marks of shape n's vertices
    std::vector<uint8_t> weights;    // entry n: the shape_weighs bits of shape n's vertices
    std::vector<ShapeCut> cuts;      // entry n: what shape n's vertices tell of its cut
    // Entry n: how shape n's triangles face (`shape_sides`), for a shape on the tree pages alone
    // or on tree pages and level faces (a tree level); no shape else faces outward.
    std::vector<ShapeSides> sides;
    // The face-direction ranges of the shapes whose triangles all face outward (`sides`: the
    // shapes that may be drawn culling their back faces), and entry n: where shape n's lie among
    // them (kUnsorted for the others).
    std::vector<ShapeFaces> faces;
    std::vector<uint32_t> face_slots;
    // Entry n: 1 when shape n lies on figure pages alone and its triangles close its volume
    // facing outward (`shape_closes`).
    std::vector<uint8_t> closes;
    // Entry n, for a shape on figure pages alone that does not close: the runs of its indices
    // whose pieces close on their own (`closed_piece_runs`).
    std::vector<std::vector<ClosedRun>> closed_runs;
};

inline constexpr uint32_t kUnsorted = UINT32_MAX;

// Packs the unit cube and then `shapes` in order, each shape's equal packed vertices kept once and
// its indices renumbered to match, as narrow as they fit; a shape whose triangle list is empty, not
// a multiple of three or names a vertex it lacks fails with its number (1 for the first). A shape on
// the tree pages alone, or on tree pages and level faces (a tree level), whose triangles all face
// outward has its triangles sorted by face direction (sort_faces) and its vertices numbered in the
// order its indices then name them (order_for_vertex_fetch); other shapes keep their vertices in the
// order they first appear. A shape on figure pages alone that no vertex step bends corner by corner
// keeps its buried triangles (`buried_triangles`) after all its others, in their order
// (`ShapeRange::buried_count`); its `closed_runs` lie among the others.
rendu::Result<ModelGeometryImage> pack_model_geometry(std::span<const models::OrganicShape> shapes);

// The renderer's model geometry: one device-local buffer and its range table.
struct ModelGeometry {
    rendu::Tampon buffer;
    std::vector<ShapeRange> ranges;
    uint64_t index_offset = 0;
    uint32_t index_bytes = 4;  // 2 or 4
    std::vector<ShapeMarks> marks;
    std::vector<uint8_t> weights;
    std::vector<ShapeCut> cuts;
    std::vector<ShapeSides> sides;
    // Entry n: 1 when shape n can never be cut (`uncut_shapes`), set once the tree pages are known.
    std::vector<uint8_t> uncut;
    // Entry n: 1 when no back face of shape n ever shows (`closed_shapes`), set with `uncut`.
    std::vector<uint8_t> closed;
    std::vector<ShapeFaces> faces;
    std::vector<uint32_t> face_slots;
    std::vector<uint8_t> closes;
    std::vector<std::vector<ClosedRun>> closed_runs;
    // Entry n: the box of shape n's raw vertices (`packed_place_box` widens it to its packed
    // places), the process-wide table for the atlas's shapes; none for shapes handed in, whose
    // parts are judged by their reach boxes.
    std::span<const models::ShapeBox> bounds;
};

// Shape n's face-direction ranges, or none for a shape kept in its own order.
template <class Geometry>
const ShapeFaces* faces_of(const Geometry& g, uint32_t shape) {
    if (shape >= g.face_slots.size() || g.face_slots[shape] >= g.faces.size()) return nullptr;
    return &g.faces[g.face_slots[shape]];
}

// The runs of shape n's pieces that close, when only some of them do; none else.
template <class Geometry>
const std::vector<ClosedRun>* closed_runs_of(const Geometry& g, uint32_t shape) {
    if (shape >= g.closed_runs.size() || g.closed_runs[shape].empty()) return nullptr;
    return &g.closed_runs[shape];
}

// Packs the process-wide shape atlas (built on first use) and uploads it once; nothing is left
// behind on failure.
rendu::Result<ModelGeometry> build_model_geometry(const rendu::Contexte& ctx);
// The same with the given shapes after the cube.
rendu::Result<ModelGeometry> build_model_geometry(const rendu::Contexte& ctx,
                                                  std::span<const models::OrganicShape> shapes);
// Uploads geometry packed beforehand (on another thread, while the device was opening).
rendu::Result<ModelGeometry> upload_model_geometry(const rendu::Contexte& ctx, ModelGeometryImage packed);
void destroy_model_geometry(ModelGeometry& geometry, const rendu::Contexte& ctx);

}  // namespace mf::gpu
