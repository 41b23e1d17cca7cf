#pragma once
// What a far-voxel scheduler has built so far, as the probes and the diagnostics records write it
// (field order is the written order).
#include <array>
#include <cstdint>

namespace mf::world {

struct FarVoxelStats {
    uint64_t built = 0;      // meshes received
    uint64_t from_disk = 0;  // of those, tiles read from the far cache
    float sample_ms_total = 0.0f;
    float mesh_ms_total = 0.0f;
    float sample_ms_max = 0.0f;
    uint64_t quads = 0;
    std::array<uint64_t, 7> kinds{};  // quads by kind: tops, three wall strata, skirts, boxes, water
    float update_ms = 0.0f;
    float update_ms_max = 0.0f;
    uint64_t rebuilds = 0;  // stale tiles asked again after an edit
    uint64_t lite = 0;      // quick tiles
};

}  // namespace mf::world
