#include "world/stream/streaming/altitude_stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "base/switches.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// The residency is guarded by its mutex; the near flag lives beside it without ordering, as the
// switch-off path reads and writes it unlocked.
std::mutex g_residency_mutex;
Residency g_residency;
std::atomic<bool> g_near_streaming{true};

bool parks_in(WorldKind kind) {
    return is_overworld(kind);
}

void park_focus(Residency& r, bool& near_streaming, float x, float z) {
    r = Residency{Residency::Kind::Parked, std::pair{x, z}, false};
    near_streaming = false;
}

bool brought_horizon(const StreamResult& r) {
    return r.horizon.has_value() || r.horizon_bake.has_value();
}

template <class T>
void free_now(T& value) {
    T().swap(value);
}

}  // namespace

bool near_rule(bool& near_streaming, float y) {
    near_streaming = near_streaming ? y < kNearOffHeight : y < kNearOnHeight;
    return near_streaming;
}

bool apply_near_rule(float y) {
    bool near = g_near_streaming.load(std::memory_order_relaxed);
    near_rule(near, y);
    g_near_streaming.store(near, std::memory_order_relaxed);
    return near;
}

AltitudeStep plan_altitude_step(Residency& r, bool& near_streaming, bool parking, float x, float y, float z,
                                float vy) {
    const auto near_or_far = [&] {
        return near_rule(near_streaming, y) ? AltitudeStep::Near : AltitudeStep::FarOnly;
    };
    if (!parking) return near_or_far();
    // Only a sinking focus is looked ahead: it returns before it reaches the chunks' heights.
    const float h = y + kLookAheadSeconds * std::min(vy, 0.0f);
    const bool high = y > kParkHeight && h > kReturnHeight;
    switch (r.kind) {
        case Residency::Kind::Ground:
            if (high) {
                park_focus(r, near_streaming, x, z);
                return AltitudeStep::Park;
            }
            return near_or_far();
        case Residency::Kind::Returning:
            if (high) {
                park_focus(r, near_streaming, x, z);
                return AltitudeStep::Park;
            }
            if (y < kNearOnHeight) r = Residency{};
            near_streaming = true;
            return AltitudeStep::Near;
        case Residency::Kind::Parked: {
            if (h < kReturnHeight) {
                r = Residency{Residency::Kind::Returning, std::nullopt, false};
                near_streaming = true;
                return AltitudeStep::Near;
            }
            bool moved = false;
            if (y < kFarCeiling) {
                moved = !r.far || std::hypot(x - r.far->first, z - r.far->second) > kFarRefreshDistance;
            }
            if (!moved && !r.collecting) return AltitudeStep::Nothing;
            if (moved) r.far = std::pair{x, z};
            return AltitudeStep::ParkedFar;
        }
    }
    return AltitudeStep::Nothing;
}

void note_parked_far_pass(Residency& r, bool came) {
    r.collecting = !came;
}

bool space_park_from(std::optional<std::string_view> value) {
    return base::space_park_from(value);
}

bool space_park_enabled() {
    return base::space_park_on();
}

StreamResult park_world(World& world) {
    WorldState& ws = state_of(world);
    StreamResult out;
    out.removed.reserve(ws.loaded.size());
    for (const auto& [key, chunk] : ws.loaded)
        out.removed.push_back(key);
    std::sort(out.removed.begin(), out.removed.end());
    free_now(ws.loaded);
    free_now(ws.wanted);
    free_now(ws.wanted_order);
    ws.wanted_key.reset();
    ws.nearest_missing = std::numeric_limits<float>::max();
    ws.last_sample.reset();
    ws.velocity = {0.0f, 0.0f};
    return out;
}

StreamResult stream_far_only(World& world, float x, float y, float z) {
    // Hell has no far terrain, as its near streaming has none.
    if (world.kind() == WorldKind::Hell) return {};
    return start_far_workers(world, x, y, z);
}

StreamResult altitude_stream(World& world, float x, float y, float z, float vy) {
    const bool parking = space_park_enabled() && parks_in(world.kind());
    if (!parking) {
        // The residency is neither read nor changed here.
        bool near = g_near_streaming.load(std::memory_order_relaxed);
        Residency unused;
        const AltitudeStep step = plan_altitude_step(unused, near, false, x, y, z, vy);
        g_near_streaming.store(near, std::memory_order_relaxed);
        return step == AltitudeStep::Near ? stream_world(world, x, y, z) : stream_far_only(world, x, y, z);
    }
    std::lock_guard lock(g_residency_mutex);
    bool near = g_near_streaming.load(std::memory_order_relaxed);
    const AltitudeStep step = plan_altitude_step(g_residency, near, true, x, y, z, vy);
    g_near_streaming.store(near, std::memory_order_relaxed);
    switch (step) {
        case AltitudeStep::Near:
            return stream_world(world, x, y, z);
        case AltitudeStep::FarOnly:
            return stream_far_only(world, x, y, z);
        case AltitudeStep::ParkedFar: {
            StreamResult out = stream_far_only(world, x, y, z);
            note_parked_far_pass(g_residency, brought_horizon(out));
            return out;
        }
        case AltitudeStep::Park:
            return park_world(world);
        case AltitudeStep::Nothing:
            break;
    }
    return {};
}

bool residency_is_parked() {
    std::lock_guard lock(g_residency_mutex);
    return g_residency.kind == Residency::Kind::Parked;
}

Residency current_residency() {
    std::lock_guard lock(g_residency_mutex);
    return g_residency;
}

bool near_streaming_flag() {
    return g_near_streaming.load(std::memory_order_relaxed);
}

void reset_altitude_streaming() {
    {
        std::lock_guard lock(g_residency_mutex);
        g_residency = Residency{};
    }
    g_near_streaming.store(true, std::memory_order_relaxed);
}

}  // namespace mf::world
