#pragma once
// The tree shapes of the shape atlas. The 22 "tree-" models of the animated archive are baked
// once, while the atlas is built: their root shapes lose the ground underside and are
// tessellated, every model gets a shading grid from its rest mesh whose sky visibility darkens
// the vertex colours, and every (model, variant) gets 17 static meshes: the whole tree and its
// coarse form, three levels of detail (the upper tree with its root as a block mesh) and the tree
// with its cut root, the upper tree and the intact and cut pieces of five root sectors. The levels
// come with measured errors. The build runs the bakes once (tools/gen_tree_bakes) and the atlas
// replays what they wrote.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/animated.h"
#include "models/shapes.h"

namespace mf::models {

// ---- Mesh pieces ----

// Each quad (four own vertices, six indices) cut into sub-quads no longer than `step` (1..64 per
// side); other index groups are copied.
OrganicShape tessellate_shape(const OrganicShape& shape, float step);
// A convex polygon (closed, in vertex order) clipped by the plane y = h: the part at or below
// it, or at or above it. A point on an edge that crosses the plane takes the edge's first vertex's
// normal and the rest interpolated.
enum class PolygonSide { Below, Above };
std::vector<ShapeVertex> clip_polygon_at_height(std::span<const ShapeVertex> polygon, float h,
                                                PolygonSide side);
// The polygons cut by the plane y = h, one at a time and in order: a polygon reaching more than
// 0.0001 past the plane on both sides gives its part below, then its part above; any other stays
// whole. Results of fewer than three vertices are left out.
struct PolygonSlices {
    std::span<const std::vector<ShapeVertex>> polygons;
    float h = 0.0f;
    size_t at = 0;
    std::vector<std::vector<ShapeVertex>> waiting;
    size_t pending = 0;
    std::optional<std::vector<ShapeVertex>> next();
};
PolygonSlices slice_polygons_at_height(std::span<const std::vector<ShapeVertex>> polygons, float h);
// A box among a mesh's quads: the six quads from `first_quad` close a parallelepiped. `frame`
// turns an offset from `corner` into unit-cube coordinates; `inset` is a margin per cube axis.
struct MeshBox {
    uint64_t first_quad = 0;
    glm::vec3 corner{0.0f};
    glm::mat3 frame{1.0f};
    glm::vec3 inset{0.0f};
    glm::vec3 min{0.0f}, max{0.0f};
};
// For each quad start..end − 1 of `vertices` (four vertices a quad), appends whether it lies
// buried in some box of the list other than its own: its bounds (NaN coordinates ignored) within
// the box's and every corner strictly inside the inset unit cube.
void faces_inside_boxes(std::span<const ShapeVertex> vertices, size_t start, size_t end,
                        std::span<const MeshBox> boxes, std::vector<bool>& inside);
// Removes the quads of a mesh that lie wholly inside one of its boxes (six quads in a row that
// close a box), keeping the others in order; returns how many went. A mesh that is not a clean
// quad list (four own vertices and six indices a quad) is left as it is and 0 returned.
size_t cull_hidden_quads(OrganicShape& mesh);
// Low trunk quads cut into horizontal bands at the split heights (the last one is the stump
// height `c`), so that a cut finds edges there; `d` is the trunk radius.
OrganicShape split_shape_quads(const std::vector<ShapeVertex>& vertices, const std::vector<uint32_t>& indices,
                               float c, float d);
// What the cut pieces are built from, one per quad of a root shape: the quad's points at a 0.08
// step, its sub-quad count at 0.16, its direction round the trunk (atan2 of its mean z and x),
// whether all its corners lie within the trunk radius, and whether it is a low quad outside it.
struct QuadSample {
    std::vector<glm::vec3> points;
    uint64_t quads = 0;
    float angle = 0.0f;
    bool trunk = false;
    bool low = false;
};
// The samples of the first `quad_count` quads of (`source`, `indices`), with the vertex positions
// replaced by `positions`; `radius` is the trunk radius and `c` the stump height.
std::vector<QuadSample> quad_samples(std::span<const glm::vec3> positions,
                                     const std::vector<ShapeVertex>& source,
                                     const std::vector<uint32_t>& indices, size_t quad_count, float radius,
                                     float c);
// Drops the root shape's quads that lie below 0.05 and do not face up; a shape that would be
// left empty stays as it was.
void strip_ground_underside(OrganicShape& shape);

// ---- Variants ----

// Extra rotation, scale and presence per bone of a tree model's variant 0, 1 or 2.
struct TreeVariant {
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> scales;
    std::vector<uint8_t> present;
};
TreeVariant tree_variant(const Model& model, uint8_t v);
// The model's rest pose with the variant applied (offset ⊗ rest rotation, scale × factor).
Pose tree_variant_pose(const Model& model, const TreeVariant& variant);

// The archive's models whose id is longer than four bytes and begins with "tree-", in order.
std::vector<const Model*> tree_models_of_archive(const std::vector<Model>& archive);

// Entry n of `count` (shape id n; entry 0 stands for no shape): 1 for the shapes of the tree
// models' bones (`archive`'s) and the baked tree shapes of the atlas (`first`). Those are built of
// boxes and two-sided cards, so that the parts a standing tree draws together close its volume but
// where it stands on the ground.
std::vector<uint8_t> tree_built_shapes(const std::vector<Model>& archive, const FirstShapeIds& first,
                                       size_t count);

// ---- Voxel grids, shading and levels of detail ----

struct OccupancyGrid {
    std::vector<uint64_t> bits;  // the fine grid: one bit per cell
    std::vector<uint8_t> solid;  // a coarse grid: one byte per cell
    uint64_t nx = 0, ny = 0, nz = 0;
    glm::vec3 origin{0.0f};
    float cell = 1.0f;

    uint64_t index(uint64_t x, uint64_t y, uint64_t z) const { return x + nx * (y + ny * z); }
    bool fine_at(uint64_t i) const { return (bits[i / 64] >> (i % 64)) & 1u; }
};

OccupancyGrid voxelize_surface(const OrganicShape& mesh, float height);
OccupancyGrid coarsen_occupancy(const OccupancyGrid& fine, uint64_t k, float threshold);

struct TreeShadingGrid {
    OccupancyGrid grid;             // block factor 8
    std::vector<float> visibility;  // per cell: sky visibility of shell cells, NaN elsewhere
};
TreeShadingGrid build_tree_shading_grid(const OrganicShape& mesh, float height);
float sky_visibility(const OccupancyGrid& grid, int64_t x, int64_t y, int64_t z);
// The shade factor 0.34..1 at a model-space point with its normal.
float tree_occlusion_at(const TreeShadingGrid& grid, const glm::vec3& p, const glm::vec3& n);
// A vertex colour darkened by the shade: coded colours carry it in their fraction, plain white
// in its excess over 1; other colours stay.
void shade_vertex_colour(std::array<float, 3>& colour, float shade);

// The colour (linear), alpha, surface value and shade of a level face.
struct LodAttributes {
    float r = 0, g = 0, b = 0, a = 0, s = 0, d = 0;
};
// Per coarse cell (by linear index), per face slot +X, −X, +Y, −Y, +Z, −Z: the weighted sums of
// r, g, b, a, s and shade, then the weight.
using CellColours = std::array<std::array<float, 7>, 6>;
using LodColourMap = absl::flat_hash_map<uint64_t, CellColours>;
// The visible faces of the solid cells of coarse grid `g` as flat-coloured quads. A face takes its
// cell's colours for its own direction, else those of all its directions, else `mean`; faces
// merge into longer quads while within the colour tolerances × `tolerance_scale`, with
// `vertical_only` along y alone.
OrganicShape build_lod_level_mesh(const OccupancyGrid& g, const LodColourMap& colours,
                                  const LodAttributes& mean, float tolerance_scale, bool vertical_only);

struct TreeLod {
    std::array<OrganicShape, 3> levels;
    std::array<float, 3> errors{};
};
TreeLod build_tree_lod(const OrganicShape& mesh, uint32_t material, float height);
// The level error's spatial index: boxes filed under the grid cells they touch.
struct LodCell {
    int32_t x, y, z;
    bool operator==(const LodCell&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const LodCell& c) {
        return H::combine(std::move(h), c.x, c.y, c.z);
    }
};
struct LodBox {
    glm::vec3 lo, hi;
};
using LodBoxCells = absl::flat_hash_map<LodCell, std::vector<uint32_t>>;
// The smaller of `m` and the distance from `p` to the nearest box filed under `cell` (0 inside a
// box); `m` when the cell holds none. A listed box past `boxes` panics.
float nearest_box_distance(const LodBoxCells& cells, std::span<const LodBox> boxes, const glm::vec3& p,
                           const LodCell& cell, float m);
// The level error's other index: reference points filed under their grid cells.
using LodPointCells = absl::flat_hash_map<LodCell, std::vector<glm::vec3>>;
// One step of the nearest-point fold over neighbouring cells: the smaller of `m` and the distance
// from `q` to the nearest point filed under `cell`; `m` when the cell holds none. A NaN on either
// side yields the other value.
float nearest_point_distance(const LodPointCells& cells, const glm::vec3& q, float m, const LodCell& cell);

// The 99th percentile of the two-way distances between a level mesh and the reference samples,
// within 0.5·V..2·V; +∞ without samples or indices.
float measure_lod_error(const OrganicShape& level, const std::vector<glm::vec3>& refs, float V);

// ---- The bake ----

// The 17 meshes of one (model, variant): 2 whole, 4 levels, 11 parts.
struct TreeVariantMeshes {
    OrganicShape whole, whole_coarse;
    std::vector<OrganicShape> lods;
    std::vector<OrganicShape> parts;
};
// The meshes of one (model, variant) from the atlas shapes so far. With `split` clear only the
// two whole meshes come back, unmerged, and the lists stay empty.
TreeVariantMeshes build_tree_variant_meshes(std::span<const OrganicShape> atlas, const Model& model,
                                            uint8_t variant, bool split = true);

// The bake's jobs, model-major, and the pool's shared inputs and result slots (one per job).
struct TreeMeshJob {
    const Model* model = nullptr;
    uint8_t variant = 0;
};
struct TreeMeshShared {
    std::span<const OrganicShape> atlas;
    bool split = true;
};
struct TreeMeshResults {
    std::mutex lock;
    std::vector<std::optional<TreeVariantMeshes>> slots;
};
// One pool thread: takes job numbers from `counter` until they run out and stores each job's
// meshes in its own slot.
void tree_mesh_worker(std::atomic<size_t>& counter, std::span<const TreeMeshJob> jobs,
                      const TreeMeshShared& shared, TreeMeshResults& results);

// a's vertices then b's, b's indices moved past a's vertices.
OrganicShape concat_meshes(const OrganicShape& a, const OrganicShape& b);
// Two one-triangle stand-ins where a mesh list must keep its length.
void push_placeholder_pair(std::vector<OrganicShape>& list);
// (outside, inside): the quads whose four corners all lie at one of `positions` (exact bit
// patterns) go inside, in order with their own vertices; a quad whose vertices are missing panics.
std::pair<OrganicShape, OrganicShape> split_quads_by_positions(
    const OrganicShape& mesh, std::span<const std::array<float, 3>> positions);

// The two bake steps of the atlas for the given archive (the embedded one by default).
TreeBakes tree_bakes(const std::vector<Model>& archive);
TreeBakes tree_bakes();

// The footprints of a variant's root quads by sector (0 the trunk core, 1..4 the quarters by
// direction): the four corners (x0, z0, .., x3, z3) in model space. An empty sector is absent.
using RootFootprint = std::array<float, 8>;
using RootSectors = std::array<std::vector<RootFootprint>, 5>;

// What the bake left per (model id, variant): the level errors (+∞ when unknown) and the root
// sectors (all empty when unknown).
std::array<float, 3> tree_lod_errors_of(std::string_view model_id, uint8_t variant);
RootSectors tree_root_sectors_of(std::string_view model_id, uint8_t variant);
// A model's root shape (by its atlas id) as it was before tessellation; none when not kept.
std::optional<OrganicShape> untessellated_root(uint16_t id);

// The tree bakes written out whole for a build-time tool to embed: the tree models' rewritten
// shapes, the kept roots, the level errors and root sectors of every variant, and the tree shapes
// in plan order. The same bytes for any thread count.
std::vector<std::byte> write_tree_bakes(const AtlasSources& sources, const std::vector<Model>& archive);
// Bakes that replay what write_tree_bakes wrote, without baking; panics on damaged bytes. The
// packed form is those bytes as one zstd frame, read a little at a time.
TreeBakes tree_bakes_from_bytes(std::span<const std::byte> bytes);
TreeBakes tree_bakes_from_packed(std::span<const std::byte> packed);

}  // namespace mf::models
