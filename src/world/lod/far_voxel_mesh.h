#pragma once
// Far-voxel meshes: one far-voxel tile (with the block edits that fall into it) turned into
// axis-aligned quads: column tops and open water, walls in three strata where a column stands
// above its neighbour, skirts under the tile edges and the six faces of tree boxes. Equal
// neighbouring quads are merged into runs that shrink with the level of detail. The vertex
// record is uploaded to the GPU as it stands.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/core/pos.h"
#include "world/core/vertex.h"
#include "world/lod/far_voxel_tiles.h"

namespace mf::world {

// The shading rules of far-voxel faces. Construction is the one played with; the horizon probe
// switches between them for its comparisons.
enum class FarShadeVariant : uint8_t { Construction = 0, Fitted = 1, Legacy = 2 };
FarShadeVariant far_shade_variant();
void set_far_shade_variant(FarShadeVariant variant);

struct FarVoxelVertex {
    std::array<float, 3> position{};
    uint8_t face_code = 0;  // (lod << 3) | face; face 0 −X, 1 +X, 2 −Y, 3 +Y, 4 −Z, 5 +Z
    uint8_t tint_r = 128;
    uint8_t tint_g = 128;
    uint8_t tile = 0;
    uint16_t plane_u = 0;
    uint16_t plane_v = 0;
    // −(1 + tint byte 2 · 65536 + face shade byte · 256 + vertex shade byte).
    float packed_shade = -1.0f;
};
static_assert(sizeof(FarVoxelVertex) == 24);

// A waterfall curtain vertex is the chunk mesh's vertex: position, normal, uv, tile 27 and the
// fall's drop-and-repeat attribute.
using WaterfallVertex = MeshVertex;

struct FarVoxelWaterfallSite {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

struct FarVoxelLavaPool {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t area = 0;
    float radius = 0.0f;
};

// The lamps (torches, lanterns) placed in one 8 × 8 group of a tile's inner columns: their mean
// light point, how many, and the radius of the square their cells span. The far terrain's light
// clusters, with the lava pools.
struct FarVoxelLampCluster {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t count = 0;
    float radius = 0.0f;
};

struct IndexRange {
    uint32_t start = 0;
    uint32_t count = 0;

    bool operator==(const IndexRange&) const = default;
};

// The walls a tile's cells turn toward one side of the chunk they stand in, at the chunk's
// border. Where that border is the edge of the near chunks' cover, the near chunk across draws
// no face on it (the block beyond is solid) and the far cell across, whose ground the near chunk
// replaces, may stand higher than the near ground: these walls close the side the far cell shows
// toward the near ground. Elsewhere they lie inside the far land and are not drawn.
struct FarSeamRun {
    int32_t chunk_x = 0;  // the chunk the walls stand in
    int32_t chunk_z = 0;
    uint8_t side = 0;  // the side they face: 0 −X, 1 +X, 2 −Z, 3 +Z
    IndexRange range;

    bool operator==(const FarSeamRun&) const = default;
};

// Quad kinds counted in FarVoxelMesh::quad_counts.
enum FarQuadKind : std::size_t {
    kFarQuadTops = 0,
    kFarQuadWall0 = 1,
    kFarQuadWall1 = 2,
    kFarQuadWall2 = 3,
    kFarQuadSkirts = 4,
    kFarQuadBoxes = 5,
    kFarQuadWater = 6,
};

struct FarVoxelMesh {
    std::vector<FarVoxelVertex> vertices;
    // Faces −X, +X, −Y, +Y, −Z, +Z, then water, then skirts −X, +X, −Z, +Z, then the seam runs.
    std::vector<uint32_t> indices;
    std::vector<WaterfallVertex> waterfall_vertices;
    std::vector<uint32_t> waterfall_indices;
    std::vector<FarVoxelWaterfallSite> waterfall_sites;
    std::vector<FarVoxelLavaPool> lava_pools;
    std::vector<FarVoxelLampCluster> lamp_clusters;
    IndexRange water_range;
    std::array<IndexRange, 4> skirt_ranges{};
    // By chunk (z, then x) and side; only at the levels whose cells tile a chunk.
    std::vector<FarSeamRun> seam_runs;
    FarVoxelKey key;
    std::array<uint32_t, 7> face_starts{};
    float lowest_top = -3.4028235e38f;
    std::array<uint32_t, 7> quad_counts{};
    std::array<float, 3> bounds_min{};
    std::array<float, 3> bounds_max{};
    float build_ms = 0.0f;
    float mesh_ms = 0.0f;
    bool from_cache = false;
    bool quick = false;
};

// The top face of one inner column.
struct FarTopCell {
    uint16_t state = 0;  // 1 a top is drawn
    int16_t height = 0;
    uint8_t tile = 0;
    std::array<uint8_t, 3> tint{128, 128, 128};
    uint16_t shade = 0;  // low byte vertex shade, high byte face shade

    bool operator==(const FarTopCell&) const = default;
};

// A side quad waiting to be merged with its equal neighbours.
struct WallPiece {
    bool banded = false;
    float surface = 0.0f;
    float plane = 0.0f;
    float u_min = 0.0f;
    float u_max = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float face_shade = 0.0f;
    float shade_bottom = 0.0f;
    float shade_top = 0.0f;
    uint8_t axis = 0;  // 0 or 2
    int8_t sign = 1;
    uint8_t tile = 0;
    std::array<uint8_t, 3> tint{128, 128, 128};
    uint8_t range = 255;  // 255 the face range, 0..3 the skirt, 4..7 the seam of side −X, +X, −Z, +Z
    uint8_t stratum = 0;
};

// The sort order of wall pieces before merging: every field but u_max and the stratum, u_min last
// (by IEEE total order).
bool far_wall_less(const WallPiece& a, const WallPiece& b);

// The lava share of the four corners of column (i, j): (−x, −z), (+x, −z), (+x, +z), (−x, +z).
std::array<float, 4> lava_corner_coverage(std::span<const FarVoxelColumn> columns, int32_t i, int32_t j);
// Central-difference slopes of column (i, j); an EMPTY neighbour counts at the column's height.
std::pair<float, float> far_column_slopes(std::span<const FarVoxelColumn> columns, float cell, int32_t i,
                                          int32_t j);
// The top face of inner column (i, j) under the variant.
FarTopCell far_top_cell(std::span<const FarVoxelColumn> columns, int32_t i, int32_t j,
                        FarShadeVariant variant, float cell);

// The mesh of `tile` as the tile of `key`, with `edits` applied to a copy of its columns.
FarVoxelMesh mesh_far_voxel_tile(const FarVoxelTile& tile, uint64_t seed, const FarVoxelKey& key,
                                 std::span<const BlockEdit> edits);

// Runs of at most this many cells are merged: 8 at lod 0, 4 at 1..4, 2 at 5, 1 from 6 on.
int32_t far_max_run_cells(uint8_t lod);

}  // namespace mf::world
