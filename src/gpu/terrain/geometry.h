#pragma once
// GPU geometry: the vertex and instance records the pipelines read, the packing of a built chunk's
// meshes into one compact byte image, the bounded per-frame upload of those images into one buffer
// per chunk, and the per-face-direction cull that draws a chunk's terrain.
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <optional>
#include <source_location>
#include <span>
#include <type_traits>
#include <vector>

#include "models/posed_part.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"
#include "world/core/pos.h"
#include "world/mesh/chunk_build.h"
#include "world/mesh/mesh.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

// Chunk-mesh vertex as the terrain pipelines read it (binding 0, stride 24).
struct TerrainVertex {
    std::array<float, 3> position{};  // location 0
    // Location 1, signed normalised: x, y, z of the normal times 127, then the raw material byte.
    std::array<int8_t, 4> normal{};
    std::array<uint16_t, 2> uv{};  // location 2, texture coordinates times 512
    float ao = 0.0f;               // location 3, the vertex's value as the mesher wrote it
};
static_assert(sizeof(TerrainVertex) == 24);
static_assert(offsetof(TerrainVertex, position) == 0);
static_assert(offsetof(TerrainVertex, normal) == 12);
static_assert(offsetof(TerrainVertex, uv) == 16);
static_assert(offsetof(TerrainVertex, ao) == 20);

// Shape-atlas vertex (binding 0, stride 24). The place is three 16-bit whole numbers times two
// to the power `place_exponent`, the least power that keeps the largest coordinate within 32,767:
// 15 bits of the vertex's own magnitude, whatever the shape's size.
struct ModelVertex {
    std::array<int16_t, 3> place{};         // location 0 (words 0-1)
    int8_t place_exponent = 0;              // location 0 (word 1, third byte)
    uint8_t uv_form = 0;                    // location 0 (word 1, fourth byte): 1 unorm, 0 half
    std::array<int8_t, 4> normal{};         // location 0 (word 2), signed normalised
    std::array<uint16_t, 2> uv{};           // location 0 (word 3), as `uv_form` says
    std::array<uint8_t, 4> vertex_color{};  // location 1 (word 0), unsigned normalised
    std::array<uint16_t, 2> detail_in{};    // location 1 (word 1), unsigned normalised
};
static_assert(sizeof(ModelVertex) == 24);
static_assert(offsetof(ModelVertex, place) == 0);
static_assert(offsetof(ModelVertex, place_exponent) == 6);
static_assert(offsetof(ModelVertex, uv_form) == 7);
static_assert(offsetof(ModelVertex, normal) == 8);
static_assert(offsetof(ModelVertex, uv) == 12);
static_assert(offsetof(ModelVertex, vertex_color) == 16);
static_assert(offsetof(ModelVertex, detail_in) == 20);

// Per-instance record of every model draw (binding 1, stride 288); also the record of the pose
// storage buffer. Matrices are column-major.
struct ActorPose {
    glm::mat4 model;  // locations 5..8
    glm::vec4 tint;   // location 9, RGBA
    glm::uvec4 tags;  // location 10: packed material, shape index, sway's float bits, footing tag
    glm::mat4 neighbours[3];
};
static_assert(sizeof(ActorPose) == 288);
static_assert(offsetof(ActorPose, model) == 0);
static_assert(offsetof(ActorPose, tint) == 64);
static_assert(offsetof(ActorPose, tags) == 80);
static_assert(offsetof(ActorPose, neighbours) == 96);

// A posed model part as the model code produces it.
using PosedPart = models::PosedPart;
static_assert(sizeof(PosedPart) == 288);
static_assert(offsetof(PosedPart, neighbours) == 64);
static_assert(offsetof(PosedPart, tint) == 256);
static_assert(offsetof(PosedPart, packed_material) == 272);
static_assert(offsetof(PosedPart, shape) == 276);

// Where one sub-mesh lies in a chunk's buffer; offsets in bytes from the start of the image.
struct DrawRange {
    uint64_t vertex_offset = 0;
    uint64_t index_offset = 0;
    uint32_t index_count = 0;
    uint32_t index_type = 0;  // VkIndexType: 0 16-bit, 1 32-bit
    // Indices at the end of the range that belong to the split-off triangles.
    uint32_t split_count = 0;
};
static_assert(sizeof(DrawRange) == 32);

// The indices one draw of a split range records: the first index and how many.
struct IndexSpan {
    uint32_t first = 0;
    uint32_t count = 0;
    friend bool operator==(const IndexSpan&, const IndexSpan&) = default;
};
// The range before its split-off tail; none when the tail takes it all.
std::optional<IndexSpan> split_mesh_head(const DrawRange& mesh);
// The split-off tail (never more than the range); none without one.
std::optional<IndexSpan> split_mesh_tail(const DrawRange& mesh);

// The grass patches of one 8 x 8-block cell of a chunk.
struct GrassCell {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
    uint32_t first = 0;
    uint32_t count = 0;
};
static_assert(sizeof(GrassCell) == 32);

// An axis-aligned box; empty when min is +inf and max is -inf.
struct Box3 {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};
Box3 empty_box();
// Widens `box` to hold the point (x, y, z).
void widen(Box3& box, float x, float y, float z);

struct PackedChunkMesh {
    std::array<DrawRange, 4> ranges{};  // 0 terrain, 1 water, 2 glass, 3 plants
    std::array<GrassCell, 9> grass_cells{};
    // The plants by the same 8 x 8-block cells: each cell's triangles lie together in the plant
    // range (first and count in indices), its box holds them as they sway.
    std::array<GrassCell, 9> plant_cells{};
    // The water range's head (what the opaque water pass draws) by the same cells: each cell's
    // triangles lie together, its box holds their vertices as built (the waves aside). A head of
    // no cells draws whole.
    std::array<GrassCell, 9> water_cells{};
    uint64_t patch_offset = 0;
    Box3 box = empty_box();
    // The terrain as the shadow maps take it: the faces of each direction and plane merged into
    // as few rectangles as cover them, whatever their tile or shade, then the solid mesh as it is.
    DrawRange caster{};
    world::FaceStarts caster_starts{};
    // How many indices at the end of each water cell's span are of triangles with no corner that
    // can ride the waves (water_rides_waves): those draw through the water pipeline without the
    // wave model, the cell's others before them through the one with it.
    std::array<uint32_t, 9> water_still_counts{};
    // The water head again for a flat sea on a flat world (no waves, no curvature): each water
    // cell's triangles with its still-water tops of one level and even depth joined into rectangles
    // (calm_water_indices), over the water range's vertices. The same picture with
    // fewer triangles; `calm_spans[c]` is cell c's part (all empty when nothing joins).
    DrawRange calm_water{};
    std::array<IndexSpan, 9> calm_spans{};
    // The plants' coarser shapes, indices alone over the plant range's vertices
    // (plant_level_indices): level 1 then level 2, each blade in the plant range's order; none when
    // the plants are not all blades. `plant_errors[c]` is how far (metres) a point of cell c's
    // blades may stand from where the whole shape draws it, at levels 1 and 2.
    DrawRange plant_levels{};
    std::array<std::array<float, 2>, 9> plant_errors{};
};

static_assert(std::is_trivially_copyable_v<PackedChunkMesh>);
static_assert(sizeof(PackedChunkMesh) == 1328);

// Where each direction and each face slice of a chunk's terrain begins in its index list.
struct TerrainFaces {
    world::FaceStarts starts{};
    world::FaceSlices slices;
};

// The terrain with each slice's faces in the order of their squares (FaceGroup), and the face
// quads of each slice that meet edge to edge joined into larger quads
// where that draws the same picture: one tile, normal and light on each side of the join, unchanged
// along it (a strip along a wall's foot, whose shade changes across the strip only). A point of the
// rim where another triangle of the chunk has a corner, or on the chunk's border, stays a vertex
// of the joined quad, which is then cut into triangles meeting it. The solid mesh after the faces
// is kept as it is; `joined` tells where the directions and slices now begin.
world::MeshBuffers join_terrain_faces(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                                      const world::FaceSlices& slices, TerrainFaces& joined);

// The caster mesh of a terrain mesh (see PackedChunkMesh::caster) and its first index of each
// direction; a direction whose faces are not all whole-block rectangles is kept as it is.
world::MeshBuffers merge_caster_faces(const world::MeshBuffers& terrain, const world::FaceStarts& starts,
                                      world::FaceStarts& caster_starts);

// A built chunk waiting for upload. When the worker packed the chunk (`mesh.packed` not empty),
// its image is uploaded as it is.
struct QueuedChunkMesh {
    world::ChunkKey key;
    world::BuiltChunk mesh;
};

// The size s of a meadow patch's tuft, which the grass cells and blades are laid out by: the
// tallest blade stands 1.36 s, the stand height.
inline float grass_patch_size(const world::MeadowPatch& p) {
    return p.stand / 1.36f;
}

// Water triangles whose first vertex has this material go after the others.
inline constexpr uint8_t kSplitMaterial = 28;
// Whether the water pipeline's vertices may lift this water vertex on the waves: a still-water
// face (tile 20) whose packed normal rises more than half a unit, as world.vert judges it.
bool water_rides_waves(const world::MeshVertex& v);
// Sub-meshes of up to this many vertices get 16-bit indices.
inline constexpr std::size_t kMaxShortIndexVertices = 65'536;

// The terrain vertex of a chunk-mesh vertex. A swaying plant vertex's packed weight becomes a
// shade of 0.6 at the foot to 1 at the tip, and its v marks the upper blade (weight 0.8 and
// more) as the part that sways.
TerrainVertex pack_terrain_vertex(const world::MeshVertex& v);

// Bytes of one sub-mesh's image: 24 per vertex plus its indices (16-bit padded to 4, or 32-bit).
uint64_t sub_mesh_image_size(std::size_t vertices, std::size_t indices);
// Bytes the chunk's image takes (the stored image's length when there is one).
uint64_t chunk_image_size(const QueuedChunkMesh& mesh);

// Appends one sub-mesh (vertices, then indices) and widens `box` by every vertex. Offsets in the
// answer count from the start of `bytes`.
DrawRange pack_vertex_range(std::span<const world::MeshVertex> vertices, std::span<const uint32_t> indices,
                            uint32_t split_count, std::vector<uint8_t>& bytes, Box3& box);

// The plant triangles grouped by the cell of the chunk they stand over, in their order within each
// cell, and the cells' index spans and boxes (widened by the plants' sway). A mesh of blades alone
// (world::add_plant_blade's) goes blade by blade, by the cell of the blade's foot; any other
// triangle by triangle, by the cell under its middle.
std::vector<uint32_t> group_plants_by_cell(const world::MeshBuffers& plants, std::array<GrassCell, 9>& cells);

// A blade's indices and vertices, as world::add_plant_blade lays them.
inline constexpr uint32_t kBladeIndices = 15;
inline constexpr uint32_t kBladeVertices = 7;
// The indices a blade takes at level 1 (its top row left out: three triangles) and at level 2 (one
// triangle from the foot to the tip).
inline constexpr uint32_t kBladeLevelIndices[2] = {9, 3};

// The indices of the coarser levels a mesh of plants takes: none unless it is blades alone within
// the reach of 16-bit indices.
std::size_t plant_level_count(const world::MeshBuffers& plants);
// The coarser levels of a mesh of blades alone, grouped by group_plants_by_cell into `cells`: level
// 1 for each blade of `grouped` in its order, then level 2, over the same vertices; and for each
// cell the farthest a point of its blades moves from the whole shape at each level, the wind's
// sway included (a point maps to the point of the coarser triangle at the same height along the
// same edge). Empty, with no errors, when plant_level_count is 0.
std::vector<uint32_t> plant_level_indices(const world::MeshBuffers& plants, std::span<const uint32_t> grouped,
                                          const std::array<GrassCell, 9>& cells,
                                          std::array<std::array<float, 2>, 9>& errors);

// The indices of level `level` (1 or 2) that draw the blades of the plant range's span `whole`:
// none without levels, or for a span that does not hold whole blades.
std::optional<IndexSpan> plant_level_span(const PackedChunkMesh& packed, IndexSpan whole, uint8_t level);

// The water indices with the whole triangles of the head (all but the last `tail` indices) grouped
// by the cell of the chunk their middle stands over, in their order within each cell, then the
// head's incomplete triple and the tail as they are; the cells' index spans and vertex boxes.
std::vector<uint32_t> group_water_by_cell(const world::MeshBuffers& water, std::span<const uint32_t> indices,
                                          uint32_t tail, std::array<GrassCell, 9>& cells);

// The calm water indices of a water head grouped by cell (group_water_by_cell's order and cells):
// cell after cell, its still-water tops (a unit square at whole coordinates facing up, its four
// vertices of one record but for x, z, the wave codes u, v, which a flat sea leaves unread, and a
// depth even over the square) joined greedily into rectangles of one record whose depths lie in one
// plane, then its other triangles in their order; each cell's span in `spans`. A rectangle's rim
// keeps its corners, the points where a vertex of `others` (the chunk's other surfaces), of the
// water left apart or another rectangle's corner stands, and every point of a side on the chunk's
// border, and is cut into as few triangles as meet them all. Empty when nothing joins or the water
// has more vertices than 16-bit indices reach.
std::vector<uint32_t> calm_water_indices(const world::MeshBuffers& water, std::span<const uint32_t> grouped,
                                         const std::array<GrassCell, 9>& cells,
                                         std::array<IndexSpan, 9>& spans,
                                         std::span<const std::span<const world::MeshVertex>> others = {});

// Appends the chunk's image; offsets in the answer count from where the image begins. Its terrain
// has its faces joined (join_terrain_faces): `faces`, when given, receives where the terrain's
// directions and slices begin in it.
PackedChunkMesh pack_chunk_mesh(const QueuedChunkMesh& mesh, std::vector<uint8_t>& bytes,
                                TerrainFaces* faces = nullptr);

// The packer the World's workers run after each build: `chunk.packed` becomes the chunk's image
// (with its meadow patches, which the chunk keeps too) behind its PackedChunkMesh record, the mesh lists
// the image replaces are dropped, and the face starts and slices become those of the packed terrain.
void pack_built_chunk(world::BuiltChunk& chunk);

// A worker-packed chunk's record and image; none when the chunk was not packed.
struct PrepackedChunk {
    PackedChunkMesh packed;
    std::span<const uint8_t> image;
};
std::optional<PrepackedChunk> prepacked_chunk(const world::BuiltChunk& chunk);

// A buffer of exactly bytes.size() bytes in host-visible, coherent memory holding `bytes`.
rendu::Result<rendu::Tampon> staging_buffer_with_bytes(
    const rendu::Contexte& ctx, std::span<const uint8_t> bytes, VkBufferUsageFlags usage,
    std::source_location origin = std::source_location::current());

// --- Per-frame upload ---

inline constexpr uint64_t kStagingBytes = 8'388'608;
inline constexpr uint32_t kUploadsPerFrame = 12;

// The chunk's 8 × 8-column cells, row by row along z: the side of a cell in blocks, and the value
// of a cell no sight line is sure to meet.
inline constexpr int32_t kOpaqueCellSide = 8;
inline constexpr float kNoOpaqueTop = -3.4028235e38f;
constexpr std::array<float, 9> no_opaque_tops() {
    std::array<float, 9> a{};
    for (float& v : a)
        v = kNoOpaqueTop;
    return a;
}

// The chunk's 2 × 2-column cells, row by row along z, for the near ground's finer depth.
inline constexpr int32_t kGroundCellSide = 2;
inline constexpr int32_t kGroundCells = world::kChunkSize / kGroundCellSide;
using GroundTops = std::array<float, size_t(kGroundCells) * kGroundCells>;
constexpr GroundTops no_ground_tops() {
    GroundTops a{};
    for (float& v : a)
        v = kNoOpaqueTop;
    return a;
}

// A run of a plant cell's triangles (indices of the plant range) with the box that holds them
// as they sway.
struct PlantPiece {
    Box3 box = empty_box();
    IndexSpan span;
};
// The triangles a plant piece takes at most: five whole blades, so that a piece has coarser
// levels too.
inline constexpr uint32_t kPlantPieceTriangles = 25;
// The pieces of each plant cell of a packed chunk, cell after cell, from its image (the bytes its
// ranges' offsets count from). A piece of whole blades takes its box from their `blades`
// (plant_blade_boxes) instead of reading its vertices again.
std::vector<PlantPiece> plant_pieces(std::span<const uint8_t> image, const PackedChunkMesh& packed,
                                     std::span<const Box3> blades = {});
// The box of each blade of a packed chunk's plants as it sways, blade b holding the plant range's
// indices 15 b to 15 b + 14, from its image: each blade of a piece in view is left out on its own
// where the view or the land leaves it out. None where the plants are not blades alone (they have
// no coarser levels then) or their indices leave the image.
std::vector<Box3> plant_blade_boxes(std::span<const uint8_t> image, const PackedChunkMesh& packed);

// A run of a water cell's triangles, in one of the chunk's water index lists, with the box that
// holds their vertices as built (the waves aside).
struct WaterPiece {
    Box3 box = empty_box();
    IndexSpan span;
};
// The triangles a water piece takes at most: one, as a lone top near the shore is two triangles over
// a few pixels, either of which the land may hide alone.
inline constexpr uint32_t kWaterPieceTriangles = 1;
// A packed chunk's water cells in pieces, from its image (the bytes its ranges' offsets count
// from): in `head`, each cell's triangles that ride the waves, then its still ones
// (PackedChunkMesh::water_still_counts), in the water range's head; in `calm`, each cell's calm
// span. Each list in index order; a list empty when its indices leave the image.
struct WaterPieces {
    std::vector<WaterPiece> head;
    std::vector<WaterPiece> calm;
};
WaterPieces water_pieces(std::span<const uint8_t> image, const PackedChunkMesh& packed);

// The box of each face slice's faces (`slices` of the terrain range `terrain` in `image`, the bytes
// its offsets count from), direction by direction beside the slices; empty for a slice whose
// indices leave the image.
using SliceBoxes = std::array<std::vector<Box3>, world::kFaceDirections>;
SliceBoxes face_slice_boxes(std::span<const uint8_t> image, const DrawRange& terrain,
                            const world::FaceStarts& starts, const world::FaceSlices& slices);

// The faces of a slice by the square of the slice's plane, kFaceGroupSide blocks a side, that holds
// a triangle's lowest corner on each of the plane's axes (z and y across x, x and z across y, x and y
// across z), the squares of one kFaceBlockSide square (a block) together: runs of triangles of one
// square, each with its box, and runs of one block, each with its box and its first square's run,
// which the land may hide when their slice as a whole shows. A block's squares are judged only when
// the block shows, so fine squares cost little where whole blocks lie hidden or in the open.
// Per direction, the groups of its slices in index order and each slice's first group (one entry
// more at the end); a group runs up to the next one's first, the last of a slice to the slice's
// end. The same for the blocks, whose runs are those of their groups; a slice of one block has
// none (its box is the slice's).
inline constexpr int32_t kFaceGroupSide = 1;
inline constexpr int32_t kFaceBlockSide = 8;
static_assert(kFaceBlockSide % kFaceGroupSide == 0);
struct FaceGroup {
    uint32_t first = 0;
    Box3 box = empty_box();
};
struct FaceBlock {
    uint32_t group = 0;  // its first group, in its direction's groups
    Box3 box = empty_box();
};
struct SliceGroups {
    std::array<std::vector<FaceGroup>, world::kFaceDirections> groups;
    std::array<std::vector<uint32_t>, world::kFaceDirections> slice_first;
    std::array<std::vector<FaceBlock>, world::kFaceDirections> blocks;
    std::array<std::vector<uint32_t>, world::kFaceDirections> slice_blocks;
};
// The groups and blocks of each face slice of the terrain range `terrain` in `image`; none for a
// slice whose indices or vertices leave the image.
SliceGroups face_slice_groups(std::span<const uint8_t> image, const DrawRange& terrain,
                              const world::FaceStarts& starts, const world::FaceSlices& slices);

// A chunk resident on the GPU. No buffer when its image is empty.
struct ChunkGpu {
    std::optional<rendu::Tampon> buffer;
    // Which upload made this entry, unique in the process (0: none): answers read from the mesh
    // are kept under it. A buffer's handle is no such name, the driver hands freed ones out again.
    uint64_t generation = 0;
    PackedChunkMesh packed;
    world::FaceStarts face_starts{};
    world::FaceSlices face_slices;
    // What each face slice's faces cover, for leaving out the slices hidden behind the land.
    SliceBoxes slice_boxes;
    // The slices' faces by squares of their plane, for leaving out those hidden within a slice.
    SliceGroups slice_groups;
    world::ChunkLight light;  // the lamps and light-blocking cells the frame's lanterns read
    // chunk_opaque_tops of that light map: what the chunk hides of the far terrain behind it.
    std::array<float, 9> opaque_tops = no_opaque_tops();
    // chunk_ground_tops of that light map: what the chunk hides of the near terrain behind it.
    GroundTops ground_tops = no_ground_tops();
    // The meadow patches as the grass instances hold them, for the view test of each patch.
    std::vector<world::MeadowPatch> patches;
    // The plant cells in pieces, for the view test of each piece, and their blades' boxes, for the
    // view test of each blade of a piece that shows.
    std::vector<PlantPiece> plant_pieces;
    std::vector<Box3> plant_blades;
    // The water cells in pieces, for the view test of each piece.
    WaterPieces water_pieces;
};

// For each 8 × 8-column cell of the chunk (row by row along z), the height up to which every one
// of its columns is whole opaque cubes all the way from the light map's lowest level: a sight line
// that crosses the cell's square below it meets drawn ground, caves, overhangs and the gaps of
// slabs and stairs included. kNoOpaqueTop where some column is open at that level.
std::array<float, 9> chunk_opaque_tops(const world::ChunkLight& light);
// The same heights for each 2 × 2-column cell.
GroundTops chunk_ground_tops(const world::ChunkLight& light);

// The chunk part of the renderer's geometry state.
struct ChunkMeshes {
    std::deque<QueuedChunkMesh> queue;
    uint64_t staged = 0;  // bytes of this frame's images in the slot's shared staging buffer
    std::map<world::ChunkKey, ChunkGpu> chunks;
    // Upload everything queued in the next step, then clear.
    bool drain_once = false;
};
ChunkMeshes make_chunk_meshes();

enum class StagingChoice : uint8_t { Shared, Own, Wait };
// Where a mesh of image size h goes when the shared staging area already holds `fill` bytes.
StagingChoice choose_staging(uint64_t h, uint64_t fill, bool unlimited);

struct UploadStep {
    uint32_t uploaded = 0;
    uint32_t own_staging = 0;
};

// The frame's chunk upload: writes queued meshes' images straight into `shared_staging` (the
// slot's 8 MiB host-visible staging buffer, free once its last frame has finished) within the
// frame's budget, `meshes.staged` counting the bytes, and records one copy per chunk into `cmd`,
// from there or from a staging buffer of the mesh's own. Own staging buffers and replaced chunk
// buffers join `release`.
rendu::Result<UploadStep> upload_chunk_meshes(const rendu::Contexte& ctx, ChunkMeshes& meshes,
                                              VkCommandBuffer cmd, const rendu::Tampon& shared_staging,
                                              std::vector<rendu::Tampon>& release);

// Drops a chunk's GPU entry; its buffer joins `release`.
void remove_chunk_mesh(ChunkMeshes& meshes, world::ChunkKey key, std::vector<rendu::Tampon>& release);

// --- Face-direction cull ---

// Indexed draws issued; the frame recording resets it at the start of each frame.
std::atomic<uint64_t>& frame_draw_counter();

struct IndexRange {
    uint32_t first = 0;
    uint32_t count = 0;
};
// The most index ranges of a chunk's terrain draw: the seven runs of its directions, split where
// slices hidden behind the land are left out.
inline constexpr uint32_t kMostTerrainRanges = 64;
struct FaceRanges {
    std::array<IndexRange, kMostTerrainRanges> ranges{};
    uint32_t count = 0;
};

// Entries of the cut list whose plane lies below the camera on `axis` (0 x, 1 y, 2 z).
std::size_t face_cut_index(std::span<const world::FaceSlice> cuts, const std::array<float, 3>& camera,
                           int axis);

// The index ranges of sub-mesh 0 that face the camera, merged; k is the curvature coefficient.
// The upward faces whose plane lies at or below `hidden_floor` (hidden behind nearer ground) are
// left out as well.
FaceRanges visible_face_ranges(uint32_t index_count, const world::FaceStarts& starts,
                               const world::FaceSlices& cuts, const Box3& box,
                               const std::array<float, 3>& camera, float k,
                               float hidden_floor = -std::numeric_limits<float>::infinity());

// Binds the chunk's buffer and draws the given ranges of its terrain, as one draw through `multi`
// (vkCmdDrawMultiIndexedEXT, null where the device lacks it) or one draw a range; answers the
// triangles drawn.
uint32_t record_face_ranges(VkCommandBuffer cmd, VkBuffer buffer, const DrawRange& terrain,
                            const FaceRanges& ranges, PFN_vkCmdDrawMultiIndexedEXT multi = nullptr);

}  // namespace mf::gpu
