#pragma once
// Far-voxel tiles on the GPU: one buffer per tile holding its vertices, indices and waterfall
// pieces, filled from one staging buffer per frame; the per-frame swap that feeds them from the
// workers' batches; and the draws of one tile (only the faces that can face the camera).
#include <absl/container/flat_hash_map.h>
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "gpu/lights/lights.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/far_sky_cover.h"
#include "gpu/terrain/far_swap.h"
#include "gpu/terrain/geometry.h"
#include "rendu/erreur.h"
#include "rendu/ressources.h"
#include "world/lod/far_voxel_mesh.h"

namespace rendu {
struct Contexte;
}

namespace mf::gpu {

struct LandDepth;

// A waterfall vertex as the far-voxel shaders read it.
struct PackedWaterfallVertex {
    std::array<float, 3> position{};
    std::array<int8_t, 3> normal{};
    uint8_t kind = 0;
    uint16_t u = 0;
    uint16_t v = 0;
    float flow = 0.0f;
};
static_assert(sizeof(PackedWaterfallVertex) == 24);

PackedWaterfallVertex pack_waterfall_vertex(const world::WaterfallVertex& w);

// A tile's quads regrouped for finer culling: within each of the six face ranges and the water
// range the quads are ordered by the block of an 8 × 8 grid over the tile square that holds their
// centre, and each block keeps its index range and the box of its quads. The draws leave out the
// blocks no pixel can show: outside the view, wholly under the near chunks' cover (every fragment
// there is cut) or facing away from the camera (every triangle culled). A finer grid leaves out
// more triangles but breaks a tile's draw into more runs, which one multi-draw records together.
inline constexpr size_t far_block_side = 8;
inline constexpr size_t far_block_count = far_block_side * far_block_side;
inline constexpr size_t far_water_group = 6;
// One bit per block of a group.
using FarBlockMask = uint64_t;
static_assert(far_block_count <= 64);

inline constexpr std::array<float, far_block_count> far_no_ground() {
    std::array<float, far_block_count> out{};
    out.fill(far_no_top);
    return out;
}

// The parts of a block's side its ground is kept for as well.
inline constexpr size_t far_ground_split = 2;
inline constexpr std::array<std::array<float, far_ground_split * far_ground_split>, far_block_count>
far_no_part_ground() {
    std::array<std::array<float, far_ground_split * far_ground_split>, far_block_count> out{};
    for (auto& b : out)
        b.fill(far_no_top);
    return out;
}

// Within a block the quads are ordered in turn by the quarter of its square (z, then x, as the
// parts of its ground) that holds their centre, the faces of its tree boxes last, and each part
// (the four quarters and the trees) keeps its index range and a box in whole blocks: a block
// that shows draws only its parts that show. Trees apart, the quarters' boxes keep to the ground,
// which nearer land hides more often than the crowns standing on it.
inline constexpr size_t far_block_quarters = far_ground_split * far_ground_split;
inline constexpr size_t far_tree_part = far_block_quarters;
inline constexpr size_t far_block_parts = far_block_quarters + 1;
// One bit per part of a group, bit 5k + p for part p of block k; after those, as many bits (at
// far_low_bits + 5k + p) for the parts drawn without their lower half, and as many again (at
// 2 far_low_bits + 5k + p) that move that cut a step: to a quarter of the part's quads without
// the half's bit, to three quarters with it.
inline constexpr size_t far_low_bits = far_block_count * far_block_parts;
using FarPartMask = std::array<uint64_t, (3 * far_low_bits + 63) / 64>;
static_assert(far_low_bits % 64 == 0);

// A part's box: x and z from the tile square's corner, y as it stands, each bound in whole
// blocks (the lower ones rounded down, the upper ones up).
struct FarPartBox {
    std::array<int16_t, 3> min{};
    std::array<int16_t, 3> max{};
};

// The parts of one block of a group: where parts 1..4 start, in indices from the block's first
// (quarter 0 starts with the block, the trees end with it), and their boxes. Within a quarter
// the quads go by their tops, lowest first: the first half of them (n / 2 of n) reach no higher
// than `low_tops` whole blocks over the quarter box's floor (far_no_low_top for none), so that
// half, where the nearer land hides it, is left out of the quarter's draw. The first quarter of
// the quads (n / 4) and the first three (3n / 4) keep their tops as steps of `step_tops`: the
// low four bits count steps over the floor, a step 1/15 of the half's top (rounded up, at least
// one block), the high four bits steps over the half's top, a step 1/15 of what is left up to
// the box's ceiling; far_no_step where the cut would hold no fewer quads or reach no lower
// than its neighbour. The trees keep their order and have none.
inline constexpr uint8_t far_no_low_top = 255;
inline constexpr uint8_t far_no_step = 15;
struct FarBlockQuarters {
    std::array<uint16_t, far_block_parts - 1> starts{};
    std::array<FarPartBox, far_block_parts> boxes{};
    std::array<uint8_t, far_block_quarters> low_tops{far_no_low_top, far_no_low_top, far_no_low_top,
                                                     far_no_low_top};
    std::array<uint8_t, far_block_quarters> step_tops{0xff, 0xff, 0xff, 0xff};
};
static_assert(sizeof(FarBlockQuarters) == 76);

struct FarTileBlocks {
    bool present = false;
    // First index of each block of each group (faces −X … +Z, then water); [g][16] ends group g.
    std::array<std::array<uint32_t, far_block_count + 1>, 7> starts{};
    std::array<std::array<Box3, far_block_count>, 7> boxes{};
    // The lowest ground over each block's square (column tops and open water; tree boxes, which
    // stand above the ground, aside), far_no_top where some part of the square has neither: the
    // block hides what lies behind it below that height.
    std::array<float, far_block_count> ground = far_no_ground();
    // The same over each of the far_ground_split² parts of every block's square (by block, then
    // z and x within it): nearer the crests on rough land, where the block's lowest lies far
    // below them.
    std::array<std::array<float, far_ground_split * far_ground_split>, far_block_count> part_ground =
        far_no_part_ground();
    // The parts of block k of group g at g · far_block_count + k; none where a box does not
    // fit its integers or a block's indices the offsets (the blocks are then drawn whole). Held
    // apart from the record, which the resident tiles' map keeps in its slots.
    std::vector<FarBlockQuarters> quarters;
    // The solid boxes of the tile's trees, by the block holding their centre (block k's from
    // solid_starts[k] to solid_starts[k + 1]): each tree box, and where one box stands on the one
    // before it, the column of their shared footprint from the lower's bottom to the upper's top
    // (a trunk and its crown). As part boxes, bounds rounded inward; none without quarters.
    std::array<uint16_t, far_block_count + 1> solid_starts{};
    std::vector<FarPartBox> solids;
};

// Solid box i of a tile as a box in the world.
FarSolidBox far_solid_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t i);

inline bool far_has_quarters(const FarTileBlocks& blocks) {
    return blocks.quarters.size() == 7 * far_block_count;
}
inline FarBlockQuarters& far_quarters(FarTileBlocks& blocks, size_t group, size_t block) {
    return blocks.quarters[group * far_block_count + block];
}
inline const FarBlockQuarters& far_quarters(const FarTileBlocks& blocks, size_t group, size_t block) {
    return blocks.quarters[group * far_block_count + block];
}

// The index range [first, end) of part p of block k of group g.
std::pair<uint32_t, uint32_t> far_part_range(const FarTileBlocks& blocks, size_t group, size_t block,
                                             size_t part);
// How many parts of block k of group g hold quads: of a block with one, the part's box holds
// the block's, and judging it apart tells nothing new.
size_t far_filled_parts(const FarTileBlocks& blocks, size_t group, size_t block);
// Part p of block k of the tile `key` as a box in the world.
Box3 far_part_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group, size_t block,
                  size_t part);
// The box in the world of the lower half of part p's quads (the part box up to its low top),
// none without one (the trees never have one).
std::optional<Box3> far_part_low_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group,
                                     size_t block, size_t part);
// The cuts of a part's quads: none, at a quarter, at half and at three quarters of them.
inline constexpr size_t far_part_cuts = 4;
// The box in the world of the quads under cut c (1..3) of part p, none without one.
std::optional<Box3> far_part_cut_box(const FarTileBlocks& blocks, const world::FarVoxelKey& key, size_t group,
                                     size_t block, size_t part, size_t cut);
// Where the quads over cut c (0..3) start in the part's range [first, end).
inline uint32_t far_part_cut_start(uint32_t first, uint32_t end, size_t cut) {
    return first + uint32_t((end - first) / 6 * cut / far_part_cuts) * 6;
}
// The highest cut over `known` (0..3) whose lower quads `hides` (asked of cuts 1..3) finds hidden,
// `known` for none. The cuts' boxes nest, so two questions at most find it.
template <class Hides>
size_t far_highest_hidden_cut(size_t known, Hides&& hides) {
    if (known >= 3) return known;
    if (known < 2 && !hides(2)) return known == 0 && hides(1) ? 1 : known;
    return hides(3) ? 3 : 2;
}
// Block k's parts in `mask`, part p at bit p (a block's bits may run on into the next word).
inline uint64_t far_block_part_bits(const FarPartMask& mask, size_t block) {
    const size_t i = block * far_block_parts, shift = i % 64;
    uint64_t bits = mask[i / 64] >> shift;
    if (shift + far_block_parts > 64) bits |= mask[i / 64 + 1] << (64 - shift);
    return bits & ((uint64_t{1} << far_block_parts) - 1);
}
// Adds `bits` (part p at bit p) to block k's parts in `mask`.
inline void far_add_block_parts(FarPartMask& mask, size_t block, uint64_t bits) {
    const size_t i = block * far_block_parts, shift = i % 64;
    bits &= (uint64_t{1} << far_block_parts) - 1;
    mask[i / 64] |= bits << shift;
    if (shift + far_block_parts > 64) mask[i / 64 + 1] |= bits >> (64 - shift);
}
inline bool far_part_bit(const FarPartMask& mask, size_t block, size_t part) {
    return ((far_block_part_bits(mask, block) >> part) & 1u) != 0;
}
// Block k's parts drawn without their lower half, part p at bit p.
inline uint64_t far_block_low_bits(const FarPartMask& mask, size_t block) {
    return far_block_part_bits(mask, far_block_count + block);
}
// Adds `bits` (part p at bit p) to block k's parts drawn without their lower half.
inline void far_add_block_lows(FarPartMask& mask, size_t block, uint64_t bits) {
    far_add_block_parts(mask, far_block_count + block, bits);
}
// Block k's parts whose cut moves a step from the half, part p at bit p.
inline uint64_t far_block_step_bits(const FarPartMask& mask, size_t block) {
    return far_block_part_bits(mask, 2 * far_block_count + block);
}
inline void far_add_block_steps(FarPartMask& mask, size_t block, uint64_t bits) {
    far_add_block_parts(mask, 2 * far_block_count + block, bits);
}
// The cut (0..3) part p of block k is drawn from.
inline size_t far_part_cut(const FarPartMask& mask, size_t block, size_t part) {
    const bool half = ((far_block_low_bits(mask, block) >> part) & 1u) != 0;
    const bool step = ((far_block_step_bits(mask, block) >> part) & 1u) != 0;
    return half ? (step ? 3 : 2) : (step ? 1 : 0);
}
// Adds `from` to `into`: the parts hidden in either, and of each part the higher of its cuts.
inline void far_merge_part_masks(FarPartMask& into, const FarPartMask& from) {
    constexpr size_t plane = far_low_bits / 64;
    for (size_t w = 0; w < plane; ++w) {
        into[w] |= from[w];
        uint64_t &h1 = into[plane + w], &s1 = into[2 * plane + w];
        const uint64_t h2 = from[plane + w], s2 = from[2 * plane + w];
        s1 = (h1 & ~h2 & s1) | (h2 & ~h1 & s2) | (~(h1 ^ h2) & (s1 | s2));
        h1 |= h2;
    }
}
// Adds cut c (1..3) of part p of block k to `mask`, whose part has no cut yet.
inline void far_add_part_cut(FarPartMask& mask, size_t block, size_t part, size_t cut) {
    if (cut >= 2) far_add_block_lows(mask, block, uint64_t{1} << part);
    if (cut % 2 == 1) far_add_block_steps(mask, block, uint64_t{1} << part);
}

// The near chunks' cover the far-voxel fragments are cut under: the disc dx² + dz² ≤ r(r + 1) of
// chunks around the focus chunk, radius −1 for none.
struct FarCover {
    int32_t focus_cx = 0;
    int32_t focus_cz = 0;
    int32_t radius = -1;

    bool operator==(const FarCover&) const = default;
};

// What the finer culling of one frame needs besides the eye: the view, the world's curvature and
// the near chunks' cover (radius −1 for none).
struct FarBlockView {
    std::array<glm::vec4, 6> frustum{};
    float curvature = 0.0f;
    int32_t focus_cx = 0;
    int32_t focus_cz = 0;
    int32_t cover_radius = -1;
    // The tile's blocks the horizon hides, one bit per block of each group (far_hidden_blocks);
    // none known when null.
    const std::array<FarBlockMask, 7>* hidden = nullptr;
    // The tile's skirts hidden behind nearer land, bit s for side s (−X, +X, −Z, +Z).
    uint8_t hidden_skirts = 0;
    // Of the blocks that show, the parts the horizon hides (by group); none known when null.
    const std::array<FarPartMask, 7>* hidden_parts = nullptr;
};

struct FarTileGpu {
    rendu::Tampon buffer;
    FarTileBlocks blocks;
    std::vector<world::FarVoxelWaterfallSite> waterfall_sites;
    std::vector<world::FarVoxelLavaPool> lava_pools;
    std::vector<world::FarVoxelLampCluster> lamp_clusters;
    uint64_t index_offset = 0;
    world::IndexRange water_range;
    std::array<world::IndexRange, 4> skirt_ranges{};
    std::array<Box3, 4> skirt_boxes{};  // of each side's skirt quads (empty without)
    std::vector<world::FarSeamRun> seam_runs;
    uint64_t waterfall_vertex_offset = 0;
    uint64_t waterfall_index_offset = 0;
    std::array<float, 3> bounds_min{};
    std::array<float, 3> bounds_max{};
    uint32_t index_type = 0;  // VK_INDEX_TYPE_UINT16 or VK_INDEX_TYPE_UINT32
    std::array<uint32_t, 7> face_starts{};
    float lowest_top = -3.4028235e38f;
    // Stamped at upload, different for every buffer filled: a tile rebuilt under the same key
    // is told from the one it replaces.
    uint64_t serial = 0;
};

inline uint64_t far_resident_bytes(const FarTileGpu& t) {
    return t.buffer.size;
}
inline std::pair<std::array<float, 3>, std::array<float, 3>> far_resident_bounds(const FarTileGpu& t) {
    return {t.bounds_min, t.bounds_max};
}

// One tile's bytes as its buffer holds them, with the record that describes them (no buffer yet).
struct FarTileBytes {
    std::vector<uint8_t> bytes;
    FarTileGpu tile;
};
// Lays out a mesh: vertices, indices (16-bit up to 65,536 vertices, padded to 4 bytes), packed
// waterfall vertices, waterfall indices, or 4 zero bytes when all of those are empty. The mesh's
// geometry lists are emptied and its waterfall sites and lava pools move into the record.
FarTileBytes lay_out_far_tile(world::FarVoxelMesh& mesh);

using FarSwap = FarSwapState<FarTileGpu>;

// Uploads the popped meshes: one device buffer per tile, copied from one staging buffer, then one
// barrier before vertex input. Replaced tiles and the staging buffer go to `release`.
rendu::Result<void> upload_far_tiles(const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                     std::vector<world::FarVoxelMesh> meshes, FarSwap& swap,
                                     std::vector<rendu::Tampon>& release);

// The per-frame swap: takes the workers' batch, uploads within the budget, regroups, releases,
// keeps the memory cap and reports evictions. Every buffer let go joins `release`.
rendu::Result<void> swap_far_buffers(FarSwap& swap, const rendu::Contexte& ctx, VkCommandBuffer cmd,
                                     std::vector<rendu::Tampon>& release, float cx, float cy, float cz);

// The light clusters of the far terrain: one per lava pool of every shown tile, at the pool's
// centre and radius, counting one light per 8 × 8 blocks of lava (at least one); then one per
// lamp cluster of the tile, counting its lamps; in key order.
std::vector<FarLightCluster> far_light_clusters(const FarSwap& swap);

// Which of the six face ranges (−X, +X, −Y, +Y, −Z, +Z) can face a camera at `eye`.
std::array<bool, 6> far_faces_visible(const FarTileGpu& tile, const std::array<float, 3>& eye);
// The merged face draws: (first index, index count) for each run of visible ranges.
std::vector<std::pair<uint32_t, uint32_t>> far_face_draws(const std::array<uint32_t, 7>& face_starts,
                                                          const std::array<bool, 6>& visible);

// Orders the quads of each face range and of the water range by block (a stable sort, so the
// quads of one block keep their order) and records the blocks. Ranges that are not whole quads
// of the mesh's vertices are left as they are, and the tile without blocks.
FarTileBlocks sort_far_quads_by_block(const world::FarVoxelMesh& mesh, std::vector<uint32_t>& indices);

// Whether a box lies wholly on near chunks that cut every far fragment: every chunk it reaches,
// widened by the quarter block walls are judged behind their face, is in the cover disc
// dx² + dz² ≤ r(r + 1) around the focus chunk.
bool far_box_under_cover(const Box3& box, int32_t focus_cx, int32_t focus_cz, int32_t cover_radius);
// Whether every fragment of the quads of group `group` (faces −X … +Z, then water) within `box`
// is cut by the cover, chunk by chunk as the fragments judge it: a wall a quarter block behind
// its face, so only that side of the box moves. A box edge on a chunk border counts with the
// chunk inside it: the quads reach the chunk beyond only along that line, where the far land
// beyond draws its own.
bool far_group_under_cover(const Box3& box, size_t group, int32_t focus_cx, int32_t focus_cz,
                           int32_t cover_radius);
// Whether no point of a box lies on a chunk of the cover disc (always, without cover): far
// fragments there are never cut.
bool far_box_beyond_cover(const Box3& box, int32_t focus_cx, int32_t focus_cz, int32_t cover_radius);
// The box with its floor lowered by the curvature drop of its farthest corner: what the bent
// vertices can reach.
Box3 far_dropped_box(Box3 box, const std::array<float, 3>& eye, float curvature);

// Whether block b of group g (faces −X … +Z, then water) can show a pixel to a camera at `eye`.
bool far_block_shows(const FarTileBlocks& blocks, size_t group, size_t block, const std::array<float, 3>& eye,
                     const FarBlockView& view);

// The draws (first index, index count) of the showing blocks of groups first..last, consecutive
// blocks merged into one draw; of a showing block with parts in `hidden_parts`, only the others.
std::vector<std::pair<uint32_t, uint32_t>> far_block_draws(
    const FarTileBlocks& blocks, size_t first_group, size_t last_group,
    const std::array<std::array<bool, far_block_count>, 7>& shows,
    const std::array<FarPartMask, 7>* hidden_parts = nullptr);

// Records index runs (first index, index count) of the bound buffers, in order: with `multi`
// (vkCmdDrawMultiIndexedEXT, null where the device lacks it) as one draw, else one draw a run. A
// software rasteriser pays its per-draw work once for the whole list.
void record_far_runs(VkCommandBuffer cmd, std::span<const std::pair<uint32_t, uint32_t>> runs,
                     PFN_vkCmdDrawMultiIndexedEXT multi);

// The draws (first index, index count) of a tile's seam runs that stand on the edge of the cover
// disc dx² + dz² ≤ r(r + 1) around the focus chunk, in a chunk beyond it and facing a chunk in it,
// and whose face range (−X, +X, −Z, +Z) is `visible`; adjacent runs merged. None without cover.
std::vector<std::pair<uint32_t, uint32_t>> far_seam_draws(std::span<const world::FarSeamRun> runs,
                                                          const std::array<bool, 6>& visible,
                                                          int32_t focus_cx, int32_t focus_cz,
                                                          int32_t cover_radius);

// The triangles one tile's draw recorded.
struct FarTileDrawn {
    uint64_t main = 0;
    uint64_t skirts = 0;
    uint64_t water = 0;
    uint64_t seams = 0;
};

// Records the draws of one resident tile, its faces, skirts, seams and water together
// (record_far_runs). With a view, a tile that has blocks draws only the blocks that can show, and
// the seam runs on the view's cover edge.
FarTileDrawn draw_far_voxel_tile(VkCommandBuffer cmd, const FarSwap& swap, const world::FarVoxelKey& key,
                                 const std::array<float, 3>& eye, const FarBlockView* view = nullptr,
                                 PFN_vkCmdDrawMultiIndexedEXT multi = nullptr);

// The fade pushed with a fading tile's draw: bits 8–15 hold 1 + the share still to go (0..254,
// 254 when the fade begins), bit 16 marks a tile fading out.
uint32_t far_fade_bits(uint16_t frames_left, bool fade_out);

// Whether every point of the tile lies beyond the near chunks' cover: no chunk its box (with the
// square of its key) reaches lies in the disc dx² + dz² ≤ r(r + 1) of chunks around the focus
// chunk (`cover_radius` r, −1 for no cover), the disc the far-voxel fragments under which are cut
// away. Such a tile needs no fragment cut.
bool far_tile_beyond_cover(const FarTileGpu& tile, const world::FarVoxelKey& key, int32_t focus_cx,
                           int32_t focus_cz, int32_t cover_radius);

// Records the shadow casting of the shown tiles into the bound far shadow map: the face meshes of
// every front tile that is resident, inside the view's frustum (the map's) after the curvature
// drop and not marked occluded by this frame's far-voxel plan (which marks the tiles under the
// near chunks and those the horizon hides). Of a tile drawn by blocks, the blocks wholly under
// the near chunks' cover are left out, as the camera pass cuts them away. Only the face ranges
// turned toward `light` (the direction toward the light) go out. Returns (triangles, draws).
std::pair<uint64_t, uint64_t> draw_far_voxel_shadows(VkCommandBuffer cmd, const FarSwap& swap,
                                                     const std::array<float, 3>& eye,
                                                     const std::array<float, 3>& light,
                                                     const FarBlockView& view,
                                                     PFN_vkCmdDrawMultiIndexedEXT multi = nullptr);
// Which of the six face ranges (−X, +X, −Y, +Y, −Z, +Z) a light from `light` can fall on: the
// others the shadow pass's back-face cull would only throw away once their vertices are shaded.
// Both of an axis the light runs across exactly are kept (edge on: the cull decides).
std::array<bool, 6> far_faces_toward_light(const std::array<float, 3>& light);

// A value that changes whenever the shown tiles whose square comes within `reach` of (x, z)
// change: the far shadow map is redrawn when it does.
uint64_t far_casters_near(const FarSwap& swap, float x, float z, float reach);

// The near chunks' ground that hides far tiles behind it: the square of every chunk in the cover
// disc dx² + dz² ≤ r(r + 1) around the focus chunk that has an opaque top (chunk_opaque_top), in
// key order. These chunks draw the ground where they stand, so the far terrain they hide never
// shows.
std::vector<FarGroundSquare> near_ground_squares(const std::map<world::ChunkKey, ChunkGpu>& chunks,
                                                 int32_t focus_cx, int32_t focus_cz, int32_t cover_radius);

// What the far-voxel pass draws this frame, each list in drawing order.
struct FarPassPlan {
    std::vector<world::FarVoxelKey> plain;                        // drawn whole
    std::vector<std::pair<world::FarVoxelKey, uint32_t>> fading;  // with their fade bits
    // Of the tiles drawn by blocks, the blocks the horizon hides at the tile's turn.
    absl::flat_hash_map<world::FarVoxelKey, std::array<FarBlockMask, 7>> hidden_blocks;
    // The skirts the nearer blocks hide, bit s for side s (−X, +X, −Z, +Z).
    absl::flat_hash_map<world::FarVoxelKey, uint8_t> hidden_skirts;
    // Of the blocks left to draw, the parts the nearer blocks hide.
    absl::flat_hash_map<world::FarVoxelKey, std::array<FarPartMask, 7>> hidden_parts;
    // Which walk made the plan, unique in the process (a plan taken from the cache keeps its
    // walk's); 0 for a plan made by hand.
    uint64_t walk = 0;
};

// The blocks of a tile that `horizon` hides: bit k of entry g for block k of group g. With
// `shown`, only the blocks far_block_shows keeps in that view (its own `hidden` and cover left
// aside) are judged: the others are never drawn, and the horizon's test is the dear one.
// `judged`, when given, receives the blocks judged.
std::array<FarBlockMask, 7> far_hidden_blocks(const FarTileBlocks& blocks, const FarHorizonView& horizon,
                                              const FarBlockView* shown = nullptr,
                                              std::array<FarBlockMask, 7>* judged = nullptr);

// Of the drawn tiles' blocks that can show, those hidden behind the `ground` squares and the
// ground of the nearer blocks of the tiles drawn whole (block_ground_squares), added to the
// plan's hidden blocks: a block's ground hides what lies wholly beyond its farthest corner. The
// tiles' skirts are judged the same way, into the plan's hidden skirts, and of the blocks left
// the parts, into the plan's hidden parts (a block all of whose parts are hidden as a block).
// `judged` may give, by tile, the blocks far_hidden_blocks judged in the same view: of those only
// the ones not hidden and not under the cover show, without testing the view again.
void hide_blocks_behind_blocks(
    FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye, float curvature,
    const std::array<glm::vec4, 6>& frustum, std::span<const FarGroundSquare> ground, const FarCover& cover,
    const absl::flat_hash_map<world::FarVoxelKey, std::array<FarBlockMask, 7>>* judged = nullptr);

// The squares of a tile's blocks that have ground, at that ground, and after each block the parts
// of its square whose ground rises above it, at theirs, each square kept where it lies wholly beyond
// the cover (where the far land is drawn) and its box, lowered by the curvature, meets the frustum.
void block_ground_squares(const FarTileBlocks& blocks, const world::FarVoxelKey& key,
                          const std::array<float, 3>& eye, float curvature,
                          const std::array<glm::vec4, 6>& frustum, const FarCover& cover,
                          std::vector<FarGroundSquare>& out);

// Chooses the far-voxel tiles to draw for a camera at `eye`: the shown tiles with something to
// draw whose box, lowered by the world's curvature, meets the frustum. A tile wholly within 0.9 ×
// `near_radius` lies under the loaded chunks; a tile hidden behind nearer tiles is left out too
// (both kept in `occluded`), and so is a tile the `ground` of the near chunks hides, and of the
// tiles drawn the blocks hidden behind the ground and the nearer tiles are named, and with a
// `cover` those hidden behind nearer blocks too (hide_blocks_behind_blocks). Tiles fading in, and fading-out
// tiles beyond the loaded chunks, go to the fading list.
FarPassPlan plan_far_voxel_pass(FarSwap& swap, const std::array<float, 3>& eye, float curvature,
                                float near_radius, const std::array<glm::vec4, 6>& frustum,
                                std::span<const FarGroundSquare> ground = {},
                                const std::optional<FarCover>& cover = std::nullopt);

// What a far-voxel plan was made from: the camera, the near ground and the tiles it walked (each
// front or fading tile by its key, upload serial and fade). Two equal inputs give the same plan.
struct FarPlanInputs {
    std::array<float, 3> eye{};
    float curvature = 0.0f;
    float near_radius = 0.0f;
    std::array<glm::vec4, 6> frustum{};
    std::vector<FarGroundSquare> ground;
    // (key, serial, 0) for a front tile; (key, serial, 1 + frames_left, fade_out) for a fading one.
    std::vector<std::tuple<world::FarVoxelKey, uint64_t, uint32_t, bool>> tiles;
    std::optional<FarCover> cover;

    bool operator==(const FarPlanInputs&) const;
};

FarPlanInputs far_plan_inputs(const FarSwap& swap, const std::array<float, 3>& eye, float curvature,
                              float near_radius, const std::array<glm::vec4, 6>& frustum,
                              std::span<const FarGroundSquare> ground,
                              const std::optional<FarCover>& cover = std::nullopt);

// Whether every point block b of group g (faces −X … +Z, then water) can draw lies behind the near
// ground `land`: its box lowered by the curvature drop of its farthest corner, and for the water
// raised a block for its waves.
bool far_block_behind_land(const FarTileBlocks& blocks, size_t group, size_t block,
                           const std::array<float, 3>& eye, float curvature, const LandDepth& land);

// Leaves out of the plan what lies wholly behind the near ground `land`: the tiles whose box
// (raised a block for its water's waves) it hides, and of the others the blocks that would show
// in `view` (far_block_shows, with the plan's hidden blocks) and lie behind it
// (far_block_behind_land), added to the plan's hidden blocks. Their shadows are cast as before.
void hide_far_behind_land(FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye,
                          const FarBlockView& view, const LandDepth& land);

// The last plans cut by a land depth, each by the walk that made the plan, the depth's drawing and
// the view it was cut in: a view that has not moved over land that has not changed takes the cut
// plan again without judging its blocks anew.
struct FarLandCuts {
    struct Kept {
        uint64_t walk = 0;  // 0 for a slot never filled
        uint64_t drawing = 0;
        std::array<float, 3> eye{};
        FarBlockView view;  // without hidden blocks or skirts
        FarPassPlan plan;
    };
    std::array<Kept, 4> kept;  // the last handed back first
    uint64_t cuts = 0;         // plans cut anew
};

// hide_far_behind_land through `cuts`: cut only when the plan's walk, the land's drawing or the view
// differ from every kept cut's. A hand-made plan or a depth drawn outside a cache is cut every time.
void hide_far_behind_land_cached(FarLandCuts& cuts, FarPassPlan& plan, const FarSwap& swap,
                                 const std::array<float, 3>& eye, const FarBlockView& view,
                                 const LandDepth& land);

// The last plans with their inputs. A still eye over unchanged tiles takes the last again instead
// of walking the horizon anew every frame, and an eye back where it was a few frames before (one
// that wavers by a rounding step and back) takes the plan it had there.
inline constexpr size_t kKeptFarPlans = 4;
struct FarPlanCache {
    struct Kept {
        std::optional<FarPlanInputs> inputs;
        FarPassPlan plan;
        absl::flat_hash_set<world::FarVoxelKey> occluded;
    };
    std::array<Kept, kKeptFarPlans> kept;  // the last handed back first
    uint64_t walks = 0;                    // plans made anew
    uint64_t reuses = 0;                   // plans taken from the cache
    FarLandCuts land_cuts;                 // of the plans handed back
    // The sky cover of the last plan asked for (far_sky_cover_cached), how many were made, and the
    // sky's scissors last cut with it.
    FarSkyCover sky;
    FarCover sky_cut;
    uint64_t sky_covers = 0;
    FarSkyScissors sky_scissors;
};

// plan_far_voxel_pass through the cache: the same plan and `occluded` set, made only when the
// inputs differ from every kept plan's.
FarPassPlan plan_far_voxel_pass_cached(FarPlanCache& cache, FarSwap& swap, const std::array<float, 3>& eye,
                                       float curvature, float near_radius,
                                       const std::array<glm::vec4, 6>& frustum,
                                       std::span<const FarGroundSquare> ground,
                                       const std::optional<FarCover>& cover = std::nullopt);

// The sky cover of the plan's tiles drawn whole for a camera at `eye`, while the far land stands
// whole (the last batch is final, every tile it wants is shown and none fades): each block of
// theirs that has ground and lies wholly beyond the near chunks' `cover` (where the far fragments
// are never cut) stands as a ground square at that ground; a tile without blocks stands as its
// key square at its lowest top, when it lies wholly beyond the cover. A block the plan leaves out
// lies behind what is drawn before it, so its square still covers.
FarSkyCover far_sky_cover(const FarPassPlan& plan, const FarSwap& swap, const std::array<float, 3>& eye,
                          float curvature, const FarCover& cover);

// far_sky_cover through the cache: made anew only when the plan's walk, the land depth's drawing
// it was cut by or the cover differ from the last; a hand-made plan or a depth drawn outside a
// cache makes it every time.
const FarSkyCover& far_sky_cover_cached(FarPlanCache& cache, const FarPassPlan& plan, const FarSwap& swap,
                                        const std::array<float, 3>& eye, float curvature,
                                        const FarCover& cover, uint64_t drawing);

// One waterfall piece to draw: the tile and the piece's index range in its waterfall indices.
struct FarWaterfallDraw {
    world::FarVoxelKey key;
    uint32_t first = 0;
    uint32_t count = 0;

    bool operator==(const FarWaterfallDraw&) const = default;
};

// The waterfall pieces of the shown tiles whose box, lowered by the world's curvature, meets the
// frustum, each piece farther than `min_radius` horizontally from `eye` (nearer ones are the loaded
// chunks' own falls); tiles in key order, pieces in mesh order.
std::vector<FarWaterfallDraw> far_waterfall_draws(const FarSwap& swap, const std::array<float, 3>& eye,
                                                  float curvature, float min_radius,
                                                  const std::array<glm::vec4, 6>& frustum);

// Records those pieces with the water pipeline bound (the tile's packed waterfall vertices are the
// chunk vertex layout); returns the triangles drawn.
uint64_t draw_far_voxel_waterfalls(VkCommandBuffer cmd, const FarSwap& swap, const std::array<float, 3>& eye,
                                   float curvature, float min_radius,
                                   const std::array<glm::vec4, 6>& frustum);

// Teardown with the device idle: destroys every tile buffer and empties the swap.
void release_far_map_buffers(FarSwap& swap, const rendu::Contexte& ctx);

}  // namespace mf::gpu
