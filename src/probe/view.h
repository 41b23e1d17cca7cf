#pragma once
// Helpers the runner and the scenes share: the overview camera, draining uploads, turning a
// scene outcome into a value, and the grass views of the probe entry.
#include <array>
#include <optional>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "probe/context.h"

namespace mf::world {
class World;
}

namespace mf::probe {

// Looks over the land ahead of the spawn along the spawn heading (hx, hz): eye (S.x − 28 hx −
// 16 hz, S.y + 32, S.z − 28 hz + 16 hx), target (S.x + 41 hx, S.y + 9, S.z + 41 hz), 64°.
ProbeCamera overview_camera(const world::World& world);

// What a run of frames uploaded until the renderer's queue was empty.
struct DrainFigures {
    uint64_t frames = 0;
    uint64_t uploaded_chunks = 0;
    uint64_t uploaded_bytes = 0;
    gpu::RenderStats last;
};

// Renders `camera` (no actors) until a frame reports no queued uploads; the first frame takes
// `update`. Fails after 10,000 frames, which no real queue needs.
Result<DrainFigures> drain_uploads(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                   gpu::StreamingUpdate& update);

// The outcome's value, or {"error": text} for a failure.
base::json::Value value_or_error(const Result<base::json::Value>& outcome);

// A 64-bit float as a report number; null when not finite.
base::json::Value number_or_null(double v);

// One grass stand of the generation: position and height in metres.
struct GrassStand {
    std::array<float, 3> at{};
    float height = 0.0f;
};

// The close-up of the tall stand (≥ 0.7 m) nearest the spawn whose sight line is clear.
std::optional<LongGrassView> long_grass_view(const world::World& world, std::span<const GrassStand> stands,
                                             std::array<float, 3> spawn);
// The close-up of the meadow stand (> 0.25 m) nearest the spawn whose sight line is clear.
std::optional<MeadowView> meadow_view(const world::World& world, std::span<const GrassStand> stands,
                                      std::array<float, 3> spawn);

}  // namespace mf::probe
