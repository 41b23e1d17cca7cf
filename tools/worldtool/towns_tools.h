#pragma once
// worldtool views of settlements: the town plan and structure sites of a seed, the structure
// one far-voxel tile, and a block shape's boxes as a triangle mesh.
#include <cstdint>
#include <string>

namespace mf::tools {

// The town plan and the structure sites within `radius` blocks of the origin, one line each.
int run_towns(uint64_t seed, bool cities, int32_t radius);

// Far-voxel tile (x, z) at `level` (from the far cache or built), as counts and a top-down PNG of
// its 34 × 34 columns, eight pixels each: heights on the left, top colours under their tints on
// the right; EMPTY columns are black.
// Prints a far-voxel tile's summary; writes its PNG to `out` and its mesh as OBJ to `mesh` when
// they are not empty.
int run_far_tile(uint64_t seed, bool cities, uint8_t level, int32_t x, int32_t z, const std::string& out,
                 const std::string& mesh);

// The boxes of shape `code` as an OBJ of triangles, 12 per box.
int run_shape(uint8_t code, const std::string& out);

}  // namespace mf::tools
