#pragma once
// One pass of the horizon scene: an eye moves along a straight path (or swings back and forth)
// while the far-voxel workers follow it, and two ways of turning their batches into drawn tiles
// run side by side: the game's swap (dissolves, group swaps) and a plain resident set under a
// memory cap. Each frame both are scanned for holes, overlaps, flickers and pops; every 20th frame
// the horizon cull is checked against the points of the tiles it hides.
#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "base/json.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/far_swap.h"
#include "probe/horizon/horizon_stats.h"
#include "world/lod/far_key.h"
#include "world/lod/voxel_lod.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

inline constexpr float horizon_reach = 8192.0f;
inline constexpr float horizon_inner = 571.92f;
inline constexpr float horizon_curvature = 7.848062e-08f;
inline constexpr int horizon_profile_bins = 4096;

// A tile the swap model uploaded: its bytes, bounds, lowest top and the points sampled over its
// top quads.
struct HorizonRegion {
    uint64_t bytes = 0;
    std::array<float, 3> bounds_min{};
    std::array<float, 3> bounds_max{};
    float lowest_top = gpu::far_no_top;
    std::vector<std::array<float, 3>> samples;
};
inline uint64_t far_resident_bytes(const HorizonRegion& r) {
    return r.bytes;
}
inline std::pair<std::array<float, 3>, std::array<float, 3>> far_resident_bounds(const HorizonRegion& r) {
    return {r.bounds_min, r.bounds_max};
}

using HorizonSwap = gpu::FarSwapState<HorizonRegion>;

struct LegacyEntry {
    uint64_t bytes = 0;
    world::FarVoxelKey key;
    std::array<float, 3> bounds_min{};
    std::array<float, 3> bounds_max{};
};

// Every tile shown as soon as it is uploaded, the farthest dropped over the cap.
struct LegacyFarState {
    std::deque<LegacyEntry> queue;
    absl::flat_hash_map<world::FarVoxelKey, LegacyEntry> resident;
    uint64_t generation = 0;
    uint64_t evicted = 0;
    bool ready = false;
};

// A resident tile's planar distance from the viewer to its box's centre, with its key and size.
struct FarTileDistance {
    float distance = 0.0f;
    world::FarVoxelKey key;
    uint64_t bytes = 0;
};
// One record per tile, in the map's order.
std::vector<FarTileDistance> far_tile_distances(
    const absl::flat_hash_map<world::FarVoxelKey, LegacyEntry>& tiles, float x, float z);

// The front is final and every wanted tile is drawn.
bool swap_settled(const HorizonSwap& s);
// Drawn: in the front set (tiles dissolving out are leaving it).
bool swap_draws(const HorizonSwap& s, const world::FarVoxelKey& key);

// Points over the top quads of a mesh: 6 × 6 per quad whose first vertex faces up.
std::vector<std::array<float, 3>> top_sample_points(const world::FarVoxelMesh& mesh);

// The legacy model's intake of one batch, upload under the budget and memory cap.
void legacy_take_batch(LegacyFarState& s, const world::FarVoxelHandoff& batch);
void legacy_upload(LegacyFarState& s, float x, float z);
uint64_t legacy_resident_bytes(const LegacyFarState& s);

// One frame of both models for the eye: the workers are asked, their newest batch taken and fed
// to both models, and each uploads its share.
void step_far_models(world::FarVoxelState& set, const std::array<float, 3>& eye, HorizonSwap& swap,
                     LegacyFarState& legacy);

// The region events the pass keeps for 40 frames, to explain flickers.
struct RegionEvent {
    uint64_t frame = 0;
    world::FarVoxelKey key;
    bool drawn = false;
    bool wanted = false;
};

// The occlusion check of one frame: the drawn tiles through the horizon cull, each hidden tile
// tested against the horizon profile the visible tiles raise.
void check_horizon_occlusion(const HorizonSwap& swap, const std::array<float, 3>& eye, PassStats& stats);

struct HorizonPassArgs {
    float x0 = 0.0f;
    float z0 = 0.0f;
    float dir_x = 0.0f;
    float dir_z = -1.0f;
    float speed = 0.0f;
    uint64_t frames = 0;
    float above_ground = 1.7f;
    bool wander = false;
};

// The eye offset along the direction at frame f.
float horizon_path_offset(const HorizonPassArgs& a, uint64_t f);

base::json::Value run_horizon_pass(const world::World& world, const HorizonPassArgs& args);

}  // namespace mf::probe
