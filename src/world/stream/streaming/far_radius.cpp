#include "world/stream/streaming/far_radius.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/num.h"
#include "base/switches.h"
#include "world/core/view_range.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

std::atomic<bool> g_far_cap_override{false};

}  // namespace

float far_radius_for(int32_t view_radius, uint8_t kind) {
    const float table = far_distance_of(view_radius);
    // The round bodies cap the far radius by their circumference.
    const float circumference = float(round_body_period(kind));
    if (circumference == 0.0f || far_cap_override()) return table;
    const float across = circumference / base::kTwoPi * 2.0f;
    const float reach = view_distance_of(view_radius) + 192.0f;
    // A comparison that meets a NaN keeps the table value.
    if (std::isnan(across) || std::isnan(reach)) return table;
    return std::min(table, std::max(across, reach));
}

float far_radius(const World& world) {
    const WorldState& ws = state_of(world);
    return far_radius_for(ws.view_radius, static_cast<uint8_t>(ws.kind));
}

void set_far_cap_override(bool on) {
    g_far_cap_override.store(on, std::memory_order_relaxed);
}

bool far_cap_override() {
    return g_far_cap_override.load(std::memory_order_relaxed);
}

void adopt_far_map_bake(World& world, int32_t dx, int32_t dz) {
    adopt_far_map_bake(state_of(world).horizon, dx, dz);
}

void forget_stream_look_ahead(World& world) {
    WorldState& ws = state_of(world);
    ws.velocity = {0.0f, 0.0f};
    ws.last_sample.reset();
    ws.wanted_key.reset();
}

bool far_bake_in_flight(const World& world) {
    return state_of(world).horizon.running != nullptr;
}

void set_far_voxel_option(World& world, bool on) {
    state_of(world).far_voxels.far_voxel_option = on;
}

void far_hand_off(World& world, float x, float y, float z, int32_t cx, int32_t cz, StreamResult& out) {
    WorldState& ws = state_of(world);
    const WorldKind seed_kind = world_kind_of_seed(ws.seed);
    ws.horizon.far_voxels_active =
        ws.far_voxels.far_voxel_option && !far_voxels_switched_off() && is_overworld(seed_kind);
    const float reach = view_distance_of(ws.view_radius);
    if (auto update = start_horizon_worker(ws.horizon, ws.seed, cx, cz, far_radius(world), reach)) {
        if (!update->mesh.vertices.empty()) out.horizon = std::move(update->mesh);
        out.horizon_bake = std::move(update->bake);
    }
    far_voxel_workers(ws.far_voxels, x, y, z, far_radius(world), reach, ws.edits);
}

StreamResult start_far_workers(World& world, float x, float y, float z) {
    StreamResult out;
    if (const auto f = clamp_focus(x, y, z)) far_hand_off(world, f->x, f->y, f->z, f->cx, f->cz, out);
    return out;
}

void World::cancel_far_bake() {
    // Only the exact text "1" keeps the far work running.
    if (base::switch_is(base::Switch::KeepFarBake, "1")) return;
    WorldState& s = *state_;
    s.horizon.cancel->cancelled.store(true);
    // Jobs not yet started are dropped; the next update sends them again while they are wanted.
    FarVoxelState& far = s.far_voxels;
    if (far.queue) {
        std::lock_guard lock(far.queue->mutex);
        for (const FarVoxelJob& job : far.queue->jobs)
            far.in_flight.erase(job.key);
        far.queue->jobs.clear();
    }
}

}  // namespace mf::world
