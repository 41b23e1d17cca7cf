#pragma once
// How much of the disc of chunks around a point is ready to be shown, for the screens and
// scenes that wait for streaming to catch up.
#include <array>
#include <cstdint>
#include <utility>

#include "world/lod/far_voxel_stats.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// (ready, total) over the disc dx² + dz² <= r(r + 1) around the chunk of (x, z), r being
// `radius` clamped to 0..the world's view radius. A chunk is ready when it is loaded and not
// waiting for a remesh. y is not used.
std::pair<uint64_t, uint64_t> chunks_ready_around(const World& world, float x, float y, float z,
                                                  int32_t radius);

// Whether the horizon bake has handed over the horizon for the last focus pumped, with no bake
// running or due: what a picture compared pixel by pixel waits for.
bool horizon_ready(const World& world);

// Whether the far-voxel workers have built every tile of the last plan and build nothing more
// (true when the world draws no far voxels): the renderer then takes the whole set in one batch
// rather than whatever the workers had finished by each frame.
bool far_voxels_ready(const World& world);

// The six section times of the last stream_world call in ms, in the order horizon, plan,
// chunks, ground props, cave/sea/flora props, tree models.
std::array<float, 6> stream_section_ms(const World& world);

// What the far-voxel builder has built so far for this world.
FarVoxelStats far_voxel_build_stats(const World& world);

}  // namespace mf::world
