#include "world/stream/streaming/readiness.h"

#include <algorithm>

#include "base/num.h"
#include "world/stream/world_state.h"

namespace mf::world {

std::pair<uint64_t, uint64_t> chunks_ready_around(const World& world, float x, float /*y*/, float z,
                                                  int32_t radius) {
    const WorldState& ws = state_of(world);
    const int32_t cx = base::floor_div(base::floor_to<int32_t>(x), kChunkSize);
    const int32_t cz = base::floor_div(base::floor_to<int32_t>(z), kChunkSize);
    const int64_t r = std::clamp(radius, 0, std::max(ws.view_radius, 0));
    const int64_t limit = r * (r + 1);
    uint64_t ready = 0;
    uint64_t total = 0;
    for (int64_t dz = -r; dz <= r; ++dz) {
        for (int64_t dx = -r; dx <= r; ++dx) {
            if (dx * dx + dz * dz > limit) continue;
            ++total;
            const ChunkKey key{static_cast<int32_t>(cx + dx), static_cast<int32_t>(cz + dz)};
            if (ws.loaded.contains(key) && !ws.remesh_dirty.contains(key)) ++ready;
        }
    }
    return {ready, total};
}

bool horizon_ready(const World& world) {
    return horizon_settled(state_of(world).horizon);
}

bool far_voxels_ready(const World& world) {
    return far_voxels_settled(state_of(world).far_voxels);
}

}  // namespace mf::world

namespace mf::world {

std::array<float, 6> stream_section_ms(const World& world) {
    const StreamStageMs& s = state_of(world).stage_ms;
    return {s.far_ms, s.wanted_ms, s.exchange_ms, s.ground_props_ms, s.decor_ms, s.trees_ms};
}

FarVoxelStats far_voxel_build_stats(const World& world) {
    return state_of(world).far_voxels.stats;
}

}  // namespace mf::world
