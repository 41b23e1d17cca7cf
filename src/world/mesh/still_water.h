#pragma once
// Faces of still water (Water cells with auxiliary byte 0): one quad per visible face into the
// water mesh, carrying in its texture coordinates and values the data the water shaders read
// (see mesh.h): depth under each surface corner, openness, shore distance, sea depth and shelf,
// and for side and bottom faces the water behind and above them.
#include <cstdint>
#include <optional>

#include "world/core/pos.h"
#include "world/water/waves.h"

namespace mf::world {

struct Chunk;
struct MeshBuffers;

// Per-build state: the wave context is built on the first surface face and kept for the build.
struct StillWater {
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    std::optional<ShoreMask> waves;
};

// The faces of the Water cell p for the sweep pass (axis d, sign s).
void still_water_faces(StillWater& state, const Chunk& chunk, const BlockPos& p, int d, int s,
                       MeshBuffers& water);

}  // namespace mf::world
