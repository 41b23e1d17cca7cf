#pragma once
// Faces of still water (Water cells with auxiliary byte 0): one quad per visible face into the
// water mesh, carrying in its texture coordinates and values the data the water shaders read
// (see mesh.h): depth under each surface corner, openness, shore distance, sea depth and shelf,
// and for side and bottom faces the water behind and above them.
#include <cstdint>
#include <optional>
#include <vector>

#include "world/core/pos.h"
#include "world/gen/waters/waves.h"

namespace mf::world {

struct Chunk;
struct MeshBuffers;

// What a surface corner carries, kept per build: every corner is shared by up to four faces.
struct SurfaceCorner {
    int32_t y = 0;  // the water level the depth was taken at
    bool has_depth = false;
    bool has_waves = false;
    float depth = 0.0f;
    float openness = 0.0f;
    float shore = 0.0f;
};

// Per-build state: the wave context is built on the first surface face and kept for the build,
// as are the corners' depths and wave attributes (indexed from the chunk's bordered origin).
struct StillWater {
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    std::optional<ShoreMask> waves;
    std::vector<SurfaceCorner> corners;
};

// The faces of the Water cell p for the sweep pass (axis d, sign s).
void still_water_faces(StillWater& state, const Chunk& chunk, const BlockPos& p, int d, int s,
                       MeshBuffers& water);

}  // namespace mf::world
