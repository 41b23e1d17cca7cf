#include "probe/view.h"

#include <cmath>

#include "base/num.h"
#include "probe/shots.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::probe {

using base::json::Value;

ProbeCamera overview_camera(const world::World& world) {
    const auto s = world.spawn_point();
    const auto [hx, hz] = world::spawn_heading(world.seed(), s[0], s[2]);
    ProbeCamera c;
    c.eye = {s[0] - 28.0f * hx - 16.0f * hz, s[1] + 32.0f, s[2] - 28.0f * hz + 16.0f * hx};
    c.target = {s[0] + 41.0f * hx, s[1] + 9.0f, s[2] + 41.0f * hz};
    c.fov = 1.1170107f;
    return c;
}

Result<DrainFigures> drain_uploads(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                   gpu::StreamingUpdate& update) {
    // A guard against a queue that never drains, which would otherwise hang the run.
    constexpr uint64_t kFrameLimit = 10000;
    DrainFigures figures;
    gpu::StreamingUpdate none;
    for (gpu::StreamingUpdate* next = &update;; next = &none) {
        auto stats = render_probe_frame(ctx, camera, time, *next);
        if (!stats) return fail(std::move(stats.error()));
        ++figures.frames;
        figures.uploaded_chunks += stats->upload.meshes;
        figures.uploaded_bytes += stats->upload.bytes;
        figures.last = *stats;
        if (stats->upload.queued == 0) return figures;
        if (figures.frames >= kFrameLimit) return fail("Uploads still queued after 10000 probe frames");
    }
}

Value value_or_error(const Result<Value>& outcome) {
    if (outcome) return *outcome;
    Value::Object o;
    o.emplace("error", Value(outcome.error().chain()));
    return Value(std::move(o));
}

Value number_or_null(double v) {
    return std::isfinite(v) ? Value(v) : Value(nullptr);
}

namespace {

// Whether the twelve points from the eye toward the target, and the target itself, are open.
bool clear_sight(const world::World& world, const std::array<float, 3>& eye,
                 const std::array<float, 3>& target) {
    auto open = [&](float x, float y, float z) {
        return !world::is_solid(world::block_at(
            world, {base::floor_to<int32_t>(x), base::floor_to<int32_t>(y), base::floor_to<int32_t>(z)}));
    };
    for (int i = 0; i < 12; ++i) {
        const float t = float(i) / 12.0f;
        if (!open(eye[0] * (1.0f - t) + target[0] * t, eye[1] * (1.0f - t) + target[1] * t,
                  eye[2] * (1.0f - t) + target[2] * t))
            return false;
    }
    return open(target[0], target[1], target[2]);
}

float squared_distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

std::optional<LongGrassView> long_grass_view(const world::World& world, std::span<const GrassStand> stands,
                                             std::array<float, 3> spawn) {
    std::optional<LongGrassView> best;
    for (const GrassStand& s : stands) {
        if (!(s.height >= 0.7f)) continue;
        const auto [x, y, z] = s.at;
        const std::array<float, 3> eye{x + 1.6f, y + 1.12f, z + 2.45f}, target{x, y + 0.46f, z};
        if (!clear_sight(world, eye, target)) continue;
        const float score = squared_distance(s.at, spawn);
        if (best && !(score < best->score)) continue;
        best = LongGrassView{score, {eye, target, 1.0471976f}};
    }
    return best;
}

std::optional<MeadowView> meadow_view(const world::World& world, std::span<const GrassStand> stands,
                                      std::array<float, 3> spawn) {
    std::optional<MeadowView> best;
    for (const GrassStand& s : stands) {
        if (!(s.height > 0.25f)) continue;
        const auto [x, y, z] = s.at;
        const std::array<float, 3> eye{x - 1.5f, y + 0.74f, z + 1.62f}, target{x, y + 0.24f, z};
        if (!clear_sight(world, eye, target)) continue;
        const float score = squared_distance(s.at, spawn);
        if (best && !(score < best->score)) continue;
        best = MeadowView{score, s.at, {eye, target, 0.97738439f}};
    }
    return best;
}

}  // namespace mf::probe
