#include "probe/shared/view.h"

#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "base/report_numbers.h"
#include "diag/stats_records.h"
#include "probe/shared/shots.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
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

Value coverage_pair(double coverage, const gpu::RenderStats& stats) {
    Value::Object o;
    o.emplace("coverage", finite_or_null(coverage));
    o.emplace("render", diag::write_render_stats(stats));
    return Value(std::move(o));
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

std::vector<models::PosedPart> instances_except(std::span<const models::PosedPart> parts, uint32_t id) {
    std::vector<models::PosedPart> kept;
    kept.reserve(4);
    for (const models::PosedPart& p : parts)
        if (p.packed_material != id) kept.push_back(p);
    return kept;
}

SeabedWorld seabed_world(const world::World& world) {
    SeabedWorld w;
    w.seed = world.seed();
    w.block = [&world](int32_t x, int32_t y, int32_t z) { return world::block_at(world, {x, y, z}); };
    w.ground_height = [&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); };
    w.column = [seed = world.seed()](int32_t x, int32_t z) {
        return world::sample_column_cached(seed, x, z);
    };
    return w;
}

SeabedView seabed_view_from(const SeabedWorld& world, std::array<float, 3> point, int direction) {
    const float a = float(direction) * base::kQuarterPi;
    const float c = std::cos(a), s = std::sin(a);
    const std::array<float, 3> eye{point[0] + 3.9f * c, point[1] + 1.28f, point[2] + 3.9f * s};
    const int32_t ground =
        world.ground_height(base::floor_to<int32_t>(eye[0]), base::floor_to<int32_t>(eye[2]));
    if (!(eye[1] > float(ground) + 0.75f)) return {};
    for (int j = 1; j <= 3; ++j) {
        const float step = float(j);
        if (world.block(base::floor_to<int32_t>(point[0] + step * c),
                        base::floor_to<int32_t>(point[1] + 1.18f),
                        base::floor_to<int32_t>(point[2] + step * s)) != world::Block::Water)
            return {};
    }
    return {true, std::abs((eye[1] - float(ground)) - 1.6f), eye};
}

bool seabed_decor_column(uint64_t seed, int32_t x, int32_t z) {
    if (!(world::value_noise(seed ^ 0xef17, float(x) * 0.18f, float(z) * 0.18f) > 0.55f)) return false;
    const uint64_t m = base::splitmix64(base::lattice_key(seed ^ 0xa196, x, z));
    return float((m >> 19) & 0xFFFFFF) * 5.9604645e-8f < 0.33f;
}

SeabedShot find_seabed_decor(const SeabedWorld& world, int32_t origin_x, int32_t origin_z, int32_t dx,
                             int32_t dz) {
    const int32_t x = origin_x + dx, z = origin_z + dz;
    const world::Column c = world.column(x, z);
    if (c.height < -7 || c.height > -1 || c.terrain_class != 0) return {};
    if (!seabed_decor_column(world.seed, x, z)) return {};
    const std::array<float, 3> point{float(x) + 0.5f, float(c.height), float(z) + 0.5f};
    std::optional<SeabedView> best;
    for (int k = 0; k < 8; ++k) {
        const SeabedView v = seabed_view_from(world, point, k);
        if (v.found && (!best || v.score < best->score)) best = v;
    }
    if (!best) return {};
    SeabedShot shot;
    shot.found = true;
    shot.offset_sq = dx * dx + dz * dz;
    shot.camera = {best->eye, {point[0], point[1] + 0.97f, point[2]}, 1.1519173f};
    return shot;
}

}  // namespace mf::probe
