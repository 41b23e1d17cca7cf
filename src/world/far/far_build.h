#pragma once
// Bringing a far map up to date for a new build centre: the cell stage samples only the cells
// that entered a level's area (on the far pool), paints trees, then the shown cells are derived,
// the changed 16 × 16 tiles rebaked and cut into an upload list.
#include <cstdint>
#include <memory>

#include "world/far/far_map.h"
#include "world/far/far_pool.h"
#include "world/far/horizon.h"

namespace mf::world {

// Band threads of the scan, fill, diff and bake stages: half the processors when more than 5,
// else 2; at most 8.
size_t far_band_threads();

// One far bake for the far-map thread: the map is moved in and handed back with the result.
struct FarMapJob {
    std::shared_ptr<FarBakeCancel> cancel;
    FarMap map;
    HorizonCardMap cards;
    uint64_t seed = 0;
    float near_radius = 0.0f;
    float inner_radius = 0.0f;
    int32_t cell_i = 0;  // build cell: the centre is (96·i + 48, 96·j + 48)
    int32_t cell_j = 0;
    uint32_t view_distance = 0;
    uint32_t near_radius_blocks = 0;  // echoed for the caller's next comparison
    uint32_t inner_radius_blocks = 0;
    bool skip_horizon = false;
};

struct FarMapOutput {
    HorizonMesh mesh;
    FarBake bake;
    int32_t cell_i = 0;
    int32_t cell_j = 0;
    uint32_t view_distance = 0;
    uint32_t near_radius_blocks = 0;
    uint32_t inner_radius_blocks = 0;
    FarMap map;
    HorizonCardMap cards;
};

// What a bake that rewrites only changed tiles hands over of its level images: all of them in
// `far_layer` (for what reads them on the CPU: surveys, tools), only the upload list, or the
// upload list and the heights the horizon mesh reads. A full bake always hands them over whole.
enum class FarBakeImages : uint8_t { Whole, Changes, Heights };

FarBake build_far_map(FarMap& map, uint64_t seed, int32_t centre_x, int32_t centre_z, float view_distance,
                      float near_radius, float inner_radius, FarBakeImages images = FarBakeImages::Whole);

// The body of the "morrowfen-horizon" thread: installs the job's cancel token on the calling
// thread, builds the far map and hands it back. A cancelled bake unwinds with FarBakeCancelled.
FarMapOutput far_map_thread(FarMapJob job);

}  // namespace mf::world
