#pragma once
// Helpers the runner and the scenes share: the overview camera, draining uploads, turning a
// scene outcome into a value, and the grass views of the probe entry.
#include <array>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/report_numbers.h"
#include "probe/shared/context.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"
#include "world/water/column.h"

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

using base::json::finite_or_null;

// A point of a report as a vector.
inline glm::vec3 vec(std::array<float, 3> a) {
    return {a[0], a[1], a[2]};
}

// {"coverage", "render"}: a view's shot coverage (null when not finite) and its frame's figures.
base::json::Value coverage_pair(double coverage, const gpu::RenderStats& stats);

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

// The parts whose id (their packed material, the figure they belong to) is not `id`, in order.
std::vector<models::PosedPart> instances_except(std::span<const models::PosedPart> parts, uint32_t id);

// What the seabed search reads of a world: its seed, blocks, ground heights and columns.
struct SeabedWorld {
    uint64_t seed = 0;
    std::function<world::Block(int32_t x, int32_t y, int32_t z)> block;
    std::function<int32_t(int32_t x, int32_t z)> ground_height;
    std::function<world::Column(int32_t x, int32_t z)> column;
};
SeabedWorld seabed_world(const world::World& world);

// A view of a seabed point from direction k (0..7, eighths of a turn): the eye 3.9 out and 1.28
// up, more than 0.75 above the ground under it, with water on the three blocks toward it; its
// score is how far the eye's height over the bed is from 1.6.
struct SeabedView {
    bool found = false;
    float score = 0.0f;
    std::array<float, 3> eye{};
};
SeabedView seabed_view_from(const SeabedWorld& world, std::array<float, 3> point, int direction);

// Whether column (x, z) grows seabed decoration: a value noise of the seed above 0.55 and a
// column hash below 0.33 (its depth is tested apart).
bool seabed_decor_column(uint64_t seed, int32_t x, int32_t z);

// A camera on the kelp bed of the column at origin + (dx, dz): a sea-floor column 1 to 7 blocks
// under the sea that grows decoration, seen from the best of the eight directions (the earliest
// on a tie), looking at the bed 0.97 above it with a 66° field of view.
struct SeabedShot {
    bool found = false;
    int32_t offset_sq = 0;
    ProbeCamera camera;
};
SeabedShot find_seabed_decor(const SeabedWorld& world, int32_t origin_x, int32_t origin_z, int32_t dx,
                             int32_t dz);

}  // namespace mf::probe
