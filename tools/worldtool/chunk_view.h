#pragma once
// Views of generated and built chunks: the meshes of one chunk as an OBJ file, and a side view
// of a row of chunks as a PNG, coloured by block kind.
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "png_write.h"
#include "world/stream/world.h"

namespace mf::tools {

struct MeshCounts {
    std::size_t terrain = 0;
    std::size_t water = 0;
    std::size_t glass = 0;
    std::size_t decoration = 0;
};

// Generates and builds chunk (cx, cz) and writes its terrain, water, glass and decoration meshes
// as four OBJ objects (positions in world block coordinates). Counts are triangles.
Result<MeshCounts> write_chunk_obj(uint64_t seed, world::ForestGenerator forest, int32_t cx, int32_t cz,
                                   const std::string& path);

struct SliceRequest {
    uint64_t seed = 0;
    int32_t cx0 = 0;  // first chunk of the row (west end)
    int32_t cz = 0;   // row of chunks
    int32_t count = 8;
    std::optional<int32_t> z;  // block z of the cut; none: the middle of the row (cz * 24 + 12)
    int32_t scale = 2;         // pixels per block
    world::ForestGenerator forest = world::ForestGenerator::Models;
};

struct SliceStats {
    int32_t y_min = 0;
    int32_t y_max = 0;
    int64_t solid = 0;
    int64_t water = 0;
    int64_t cave_air = 0;
    int64_t leaves = 0;
    int64_t flora = 0;  // Hell flora props drawn in the cut
};

// Side view (x to the right, y up) of the cut z through a row of generated chunks: blocks in
// their map colours, open sky pale blue, air under the surface (caves) dark; in Hell the flora
// props crossing the cut in green (standing) and magenta (hanging).
RgbImage draw_chunk_slice(const SliceRequest& request, SliceStats& stats);

}  // namespace mf::tools
